#include "kerv_app/session_log.hpp"

#include "kerv_codec/utf8.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace kerv_app::diagnostics {

namespace fs = std::filesystem;
using panic::LockStatus;

std::string_view level_name(Level level) {
    switch (level) {
    case Level::Error:
        return "ERROR";
    case Level::Warn:
        return "WARN";
    case Level::Info:
        return "INFO";
    case Level::Debug:
        return "DEBUG";
    case Level::Trace:
        return "TRACE";
    }
    return "INFO";
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string wall_stamp(std::chrono::system_clock::time_point now) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    const std::uint64_t since = ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
    char millis[4];
    std::snprintf(millis, sizeof millis, "%03u",
                  static_cast<unsigned>(since % 1'000'000'000 / 1'000'000));
    return std::to_string(since / 1'000'000'000) + "." + millis + "Z";
}

std::string seconds_3(std::chrono::steady_clock::duration elapsed) {
    char text[64];
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const auto end =
        std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
}

std::string format_log_line(std::chrono::system_clock::time_point wall,
                            std::chrono::steady_clock::duration elapsed, Level level,
                            std::string_view message) {
    std::string line = wall_stamp(wall);
    line += " +";
    line += seconds_3(elapsed);
    line += "s ";
    line += level_name(level);
    line += ' ';
    line += cut_at_char_boundary(message, kMessageLimit);
    line += '\n';
    return line;
}

namespace {

// Never destroyed: threads that outlive main may still write.
std::mutex& stderr_mutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::atomic<SessionLog*> g_session_log{nullptr};

} // namespace

void write_stderr_line(std::string_view text) {
    std::lock_guard lock(stderr_mutex());
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

SessionLog::SessionLog(SessionLogSetup setup)
    : log_path_(std::move(setup.log_path)), fatal_path_(std::move(setup.fatal_path)),
      clock_(std::move(setup.clock)), stderr_line_(std::move(setup.stderr_line)),
      log_file_(std::move(setup.log_file)), lock_file_(std::move(setup.lock_file)) {
    start_ = clock_.monotonic();
}

void SessionLog::write_line(Level level, std::string_view message, LineFlags flags) {
    // The line is complete before the lock is taken; the lock covers counting and writing.
    const std::string line =
        format_log_line(clock_.wall(), clock_.monotonic() - start_, level, message);

    auto locked = flags.failure_path ? writer_.try_lock_for(kPanicLockWait) : writer_.lock();
    if (locked.status != LockStatus::Acquired || limit_reached_)
        return;
    if (routine_bytes_ + line.size() > kRoutineLimit) {
        limit_reached_ = true;
        if (log_file_.is_open())
            (void)log_file_.write_all(kLimitLine);
        return;
    }
    routine_bytes_ += line.size();

    if (flags.copy_to_stderr)
        stderr_line_(trim_end(line));
    if (log_file_.is_open()) {
        if (log_file_.write_all(line))
            return;
        log_file_.close();
        stderr_line_(kWriteFailedNotice);
    }
    if (!flags.copy_to_stderr && !flags.no_stderr_fallback)
        stderr_line_(trim_end(line));
}

bool logger_enabled(Level level, std::string_view target) {
    switch (level) {
    case Level::Error:
    case Level::Warn:
        return true;
    case Level::Info:
        return target.starts_with("kerv");
    case Level::Debug:
    case Level::Trace:
        return false;
    }
    return false;
}

void SessionLog::log_record(Level level, std::string_view target, std::string_view message) {
    if (!logger_enabled(level, target))
        return;
    std::string text(target);
    text += ": ";
    text += message;
    LineFlags flags;
    flags.copy_to_stderr = level == Level::Error || level == Level::Warn;
    write_line(level, text, flags);
}

void SessionLog::flush() {
    // Writes are not buffered: taking the lock waits for a write in progress.
    (void)writer_.try_lock();
}

bool SessionLog::close_files() {
    auto locked = writer_.try_lock();
    if (locked.status != LockStatus::Acquired)
        return false;
    log_file_.close();
    lock_file_.close();
    return true;
}

SessionLog* installed_session_log() {
    return g_session_log.load();
}

void install_session_log(SessionLog* log) {
    SessionLog* expected = nullptr;
    g_session_log.compare_exchange_strong(expected, log);
}

void log(Level level, std::string_view target, std::string_view message) {
    if (level > Level::Info)
        return;
    if (SessionLog* session = installed_session_log())
        session->log_record(level, target, message);
}

void write_log_line(Level level, std::string_view message, LineFlags flags) {
    if (SessionLog* session = installed_session_log())
        session->write_line(level, message, flags);
}

// ---- Log directory upkeep -------------------------------------------------------------------

IoResult<File> take_maintenance_lock(const fs::path& dir) {
    auto file = File::open(dir / kMaintenanceLockName, kerv_import::platform::OpenMode::ReadWrite);
    if (!file)
        return std::unexpected(std::move(file).error());
    for (int attempt = 1;; ++attempt) {
        IoError error;
        switch (file->try_lock_exclusive(&error)) {
        case kerv_import::platform::LockAttempt::Locked:
            return std::move(*file);
        case kerv_import::platform::LockAttempt::Failed:
            return std::unexpected(kerv_import::platform::other_error(
                "cannot lock " + std::string(kMaintenanceLockName) + ": " + error.message));
        case kerv_import::platform::LockAttempt::Busy:
            break;
        }
        if (attempt == 5)
            return std::unexpected(kerv_import::platform::other_error(
                std::string(kMaintenanceLockName) + " is held by another process"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// Regular files (not links, not folders) with a UTF-8 name that begins "kerv-" and ends
// with `suffix`.
std::vector<fs::path> session_files(const fs::path& dir, std::string_view suffix) {
    std::vector<fs::path> found;
    std::error_code code;
    fs::directory_iterator it(dir, code);
    if (code)
        return found;
    for (; it != fs::directory_iterator(); it.increment(code)) {
        if (code)
            break;
        const fs::file_status status = it->symlink_status(code);
        if (code || !fs::is_regular_file(status))
            continue;
        const std::u8string name8 = it->path().filename().u8string();
        const std::string name(name8.begin(), name8.end());
        if (kerv_codec::is_valid_utf8(name) && name.starts_with("kerv-") &&
            name.ends_with(suffix) && name.size() >= 5 + suffix.size())
            found.push_back(it->path());
    }
    return found;
}

fs::path with_suffix(const fs::path& path, std::string_view from, std::string_view to) {
    std::u8string name = path.filename().u8string();
    name.resize(name.size() - from.size());
    name.append(to.begin(), to.end());
    return path.parent_path() / fs::path(name);
}

} // namespace

void remove_stale_session_locks(const fs::path& dir) {
    for (const fs::path& lock_path : session_files(dir, ".lock")) {
        std::error_code code;
        if (fs::exists(with_suffix(lock_path, ".lock", ".log"), code) ||
            fs::exists(with_suffix(lock_path, ".lock", ".fatal.txt"), code))
            continue;
        auto file = File::open(lock_path, kerv_import::platform::OpenMode::WriteExisting);
        if (!file)
            continue;
        if (file->try_lock_exclusive() != kerv_import::platform::LockAttempt::Locked)
            continue;
        file->close();
        fs::remove(lock_path, code);
    }
}

bool session_file_unlocked(const fs::path& path, std::string_view suffix) {
    const fs::path lock_path = suffix == ".fatal.txt" ? with_suffix(path, ".fatal.txt", ".lock")
                                                      : fs::path(path).replace_extension("lock");
    auto file = File::open(lock_path, kerv_import::platform::OpenMode::WriteExisting);
    if (!file)
        return file.error().kind == kerv_formats::ErrorKind::NotFound;
    return file->try_lock_exclusive() == kerv_import::platform::LockAttempt::Locked;
}

void prune_session_files(const fs::path& dir, std::string_view suffix) {
    std::error_code code;
    fs::directory_iterator probe(dir, code);
    if (code)
        return;
    std::vector<fs::path> files = session_files(dir, suffix);
    std::erase_if(files,
                  [&](const fs::path& path) { return !session_file_unlocked(path, suffix); });
    std::sort(files.begin(), files.end());
    if (files.size() > 5)
        for (std::size_t i = 0; i < files.size() - 5; ++i)
            fs::remove(files[i], code);
    remove_stale_session_locks(dir);
}

} // namespace kerv_app::diagnostics
