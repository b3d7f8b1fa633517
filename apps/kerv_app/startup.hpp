#pragma once
// The process's main: the panic handler, the session files in the first usable log directory,
// the session log and its banner, the data directory, pruning, the import log sink, the
// failure-dialog decision, then the diagnostics self-test or the run function (again while a
// run asks for a restart), and the exit code with its failure reports.

#include "kerv_import/platform.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kerv_app::startup {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitPanic = 101;

// An error that ends a run: its text and the texts of its chain of causes, outermost first.
struct AppError {
    std::string text;
    std::vector<std::string> causes;
};

// The window event loop; the window layer derives the real one. One per process.
class EventLoop {
public:
    virtual ~EventLoop() = default;
};

// Holds the process's event loop across runs; main owns it.
struct EventLoopSlot {
    std::unique_ptr<EventLoop> loop;
};

struct Finished {};
struct Failed {
    AppError error;
};
// Run again; the picture (640 by 480 RGBA when usable) is the next locate window's background.
struct ReimportMedia {
    std::vector<std::uint8_t> picture;
};
using RunOutcome = std::variant<Finished, Failed, ReimportMedia>;

// The run function behind main.
class Application {
public:
    virtual ~Application() = default;
    virtual RunOutcome
    run_application(EventLoopSlot& slot,
                    std::optional<std::vector<std::uint8_t>> restart_picture) = 0;
};

// The error's text, then "\nCaused by: " and each of at most 16 causes cut to 16,384 bytes.
std::string compose_error_text(const AppError& error);

// True for the options of headless and console modes, which never show the failure dialog.
bool is_noninteractive_argument(std::string_view argument);

// Whether failure dialogs may be shown: not with KERV_NO_ERROR_DIALOG=1, a headless probe
// variable or a non-interactive argument.
bool decide_dialog_allowed(const std::vector<std::optional<std::string>>& arguments);

// A log directory to try: the text it came from, the path, or the reason it cannot serve.
struct LogDirCandidate {
    std::string given;
    std::filesystem::path path;
    std::optional<std::string> error;
};
std::vector<LogDirCandidate> log_directory_candidates();

// "kerv-<39-digit ns>-<pid>-<attempt>".
std::string session_name(std::uint64_t nanoseconds, std::uint64_t process_id, unsigned attempt);

struct ClaimedSession {
    std::filesystem::path log_path;
    kerv_import::platform::File log_file;
    kerv_import::platform::File lock_file;
};
// Claims the first free session name (attempts 0 to 63) in `dir` for the time given.
kerv_import::platform::IoResult<ClaimedSession>
claim_session_files(const std::filesystem::path& dir, std::uint64_t nanoseconds,
                    std::uint64_t process_id);

// `Ok("<path>")`-style quoting: backslashes and double quotes escaped by a backslash.
std::string debug_quoted(std::string_view text);
// "Some(\"<path>\")" or "None".
std::string optional_path_text(const std::optional<std::filesystem::path>& path);

// Runs the process; `arguments` are those after the program name (absent: not Unicode).
// Returns the exit code 0, 1 or 101.
int app_main(const std::vector<std::optional<std::string>>& arguments, Application& app);

} // namespace kerv_app::startup
