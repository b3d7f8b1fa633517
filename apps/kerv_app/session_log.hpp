#pragma once
// The session log: one text file per session in the log directory, a copy of warnings and
// errors on standard error, the line format and its limits, the logging facility that every
// module writes through, and the upkeep of the log directory (the maintenance lock, stale
// session locks, pruning of old session files).

#include "kerv_app/panic.hpp"
#include "kerv_app/startup_stage.hpp"
#include "kerv_import/platform.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kerv_app::diagnostics {

using kerv_import::platform::File;
using kerv_import::platform::IoError;
using kerv_import::platform::IoResult;

enum class Level : std::uint8_t { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

inline constexpr std::size_t kMessageLimit = 16'384;
inline constexpr std::uint64_t kRoutineLimit = 5'242'752;
inline constexpr std::string_view kLimitLine =
    "Routine log limit reached; further routine output suppressed. Fatal reports remain "
    "separate.\n";
inline constexpr std::string_view kWriteFailedNotice =
    "Kerv: session log write failed; using stderr.";
// How long the panic path waits for a lock before it gives the write up.
inline constexpr std::chrono::milliseconds kPanicLockWait{250};

// The longest prefix of `text` of at most `limit` bytes that ends on a UTF-8 character
// boundary.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t limit);

// "<seconds>.<millis>Z" of the wall clock (0.000Z before the epoch).
std::string wall_stamp(std::chrono::system_clock::time_point now);
// Seconds with exactly three fraction digits.
std::string seconds_3(std::chrono::steady_clock::duration elapsed);

// One whole line: stamp, " +", elapsed seconds, "s ", the level, " ", the message cut to
// 16,384 bytes, "\n".
std::string format_log_line(std::chrono::system_clock::time_point wall,
                            std::chrono::steady_clock::duration elapsed, Level level,
                            std::string_view message);

// Writes the text and a line feed to standard error under the stream's lock; errors ignored.
void write_stderr_line(std::string_view text);

struct LogClock {
    std::function<std::chrono::system_clock::time_point()> wall = [] {
        return std::chrono::system_clock::now();
    };
    std::function<std::chrono::steady_clock::time_point()> monotonic = [] {
        return std::chrono::steady_clock::now();
    };
};

struct LineFlags {
    bool copy_to_stderr = false;
    bool no_stderr_fallback = false;
    // Written while reporting a failure: the writer lock is waited for only briefly.
    bool failure_path = false;
};

struct SessionLogSetup {
    std::optional<std::filesystem::path> log_path;
    std::optional<std::filesystem::path> fatal_path;
    File log_file;
    File lock_file;
    LogClock clock;
    std::function<void(std::string_view)> stderr_line = write_stderr_line;
};

class SessionLog {
public:
    explicit SessionLog(SessionLogSetup setup);

    const std::optional<std::filesystem::path>& log_path() const { return log_path_; }
    const std::optional<std::filesystem::path>& fatal_path() const { return fatal_path_; }
    const LogClock& clock() const { return clock_; }
    StageSlot& stage() { return stage_; }

    // Formats and writes one line. Ordinary writes wait for the writer lock (held for one
    // short write); a line is dropped only past the routine limit, on a poisoned lock, or on
    // the failure path when the lock stays busy.
    void write_line(Level level, std::string_view message, LineFlags flags = {});

    // The logging facility's record operation: drops what `logger_enabled` refuses.
    void log_record(Level level, std::string_view target, std::string_view message);
    void flush();

    // Closes the log and lock files when the writer lock is free at once and not poisoned
    // (releasing the session lock); true when closed.
    bool close_files();

    void write_stderr(std::string_view text) const { stderr_line_(text); }

private:
    std::optional<std::filesystem::path> log_path_;
    std::optional<std::filesystem::path> fatal_path_;
    std::chrono::steady_clock::time_point start_;
    LogClock clock_;
    std::function<void(std::string_view)> stderr_line_;

    panic::PoisonMutex writer_;
    // Guarded by writer_.
    File log_file_;
    File lock_file_;
    std::uint64_t routine_bytes_ = 0;
    bool limit_reached_ = false;

    StageSlot stage_;
};

// ERROR and WARN of any target; INFO only of targets beginning "kerv"; never DEBUG or TRACE.
bool logger_enabled(Level level, std::string_view target);

// The process's session log, installed once by main and never destroyed (threads still
// running at exit may log); null before that.
SessionLog* installed_session_log();
void install_session_log(SessionLog* log);

// The logging facility: hands the record to the installed session log. The maximum level is
// INFO, so DEBUG and TRACE records are never formed.
void log(Level level, std::string_view target, std::string_view message);
// write_line on the installed session log; nothing before main installed it.
void write_log_line(Level level, std::string_view message, LineFlags flags = {});

// ---- Log directory upkeep -------------------------------------------------------------------

inline constexpr std::string_view kMaintenanceLockName = ".kerv-maintenance.lock";

// Opens (creating, never truncating) and locks the directory's maintenance lock; up to 5 tries
// 5 ms apart. Closing the file releases the lock.
IoResult<File> take_maintenance_lock(const std::filesystem::path& dir);

// Deletes "kerv-*.lock" files that have neither a ".log" nor a ".fatal.txt" sibling and that
// no live session holds.
void remove_stale_session_locks(const std::filesystem::path& dir);

// True when the session of this ".log" or ".fatal.txt" file holds no lock any more.
bool session_file_unlocked(const std::filesystem::path& path, std::string_view suffix);

// Deletes all but the newest 5 unlocked "kerv-*<suffix>" files, then removes stale locks.
void prune_session_files(const std::filesystem::path& dir, std::string_view suffix);

} // namespace kerv_app::diagnostics
