#pragma once
// Failure reporting: a failure that ends a run, or a panic on any thread, is recorded in the
// session log, on standard error, in the session's fatal report, in "last-error.txt" of the
// data directory and in the system event log; main then shows the failure dialog.

#include "kerv_app/panic.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kerv_app::diagnostics {

class SessionLog;

inline constexpr std::uint64_t kFatalReportLimit = 262'144;
inline constexpr std::size_t kFailureTextLimit = 32'768;
inline constexpr std::size_t kDialogTextLimit = 4'096;
// How long an append to the fatal report waits for another thread's append.
inline constexpr std::chrono::milliseconds kFatalAppendWait{500};

inline constexpr std::string_view kNoDiagnosticLog = "No diagnostic log could be saved.";
inline constexpr std::string_view kFatalNotSaved =
    "Fatal report could not be saved; see stderr and the session log if available.";
inline constexpr std::string_view kConcurrentPanic =
    "Kerv: concurrent or recursive panic; additional reporting skipped.";

// The report of a panic: "Kerv panicked: <payload>", "Thread: <name>", "Location: <where>".
std::string panic_report_text(const panic::PanicInfo& info,
                              const std::optional<std::string>& thread_name);

// The record with a session log: stamp, build line, stage, text (cut to 32 KiB), log path.
std::string failure_record(std::chrono::system_clock::time_point now, std::string_view stage,
                           std::string_view failure_text,
                           const std::optional<std::filesystem::path>& log_path);
// The record written before any session log exists.
std::string short_failure_record(std::chrono::system_clock::time_point now,
                                 std::string_view failure_text);
std::string event_log_text(std::string_view stage, std::string_view outcome,
                           const std::optional<std::filesystem::path>& log_path,
                           std::string_view failure_text);
std::string failure_dialog_text(std::string_view stage, std::string_view failure_text,
                                std::string_view outcome);

// Where a report goes besides files; replaced by tests.
struct ReportSinks {
    std::function<void(std::string_view)> stderr_line;
    std::function<std::expected<void, std::string>(std::string_view)> event_log;
    std::function<std::expected<void, std::string>(std::string_view, std::string_view)> error_box;
};
ReportSinks system_report_sinks();

class FailureReporter {
public:
    explicit FailureReporter(ReportSinks sinks);

    // The session log the records go to (null: none yet); set by main once it exists.
    void attach_log(SessionLog* log) { log_.store(log); }
    // The data directory for "last-error.txt"; only the first call counts.
    void record_data_dir(const std::filesystem::path& dir);

    // Writes the record everywhere and returns the outcome line.
    std::string write_failure_record(std::string_view failure_text, bool failure_path = false);

    // Reports a panic caught at a thread boundary (the panic hook).
    void panic_hook(const panic::PanicInfo& info, const std::optional<std::string>& thread_name);

    // The latest panic report without its backtrace.
    std::optional<std::string> last_panic_text();

    // Shows the failure dialog when allowed and KERV_NO_ERROR_DIALOG is not "1".
    void show_failure_dialog(std::string_view failure_text, std::string_view outcome,
                             bool dialog_allowed);

private:
    ReportSinks sinks_;
    std::atomic<SessionLog*> log_{nullptr};
    std::atomic<bool> reporting_{false};
    panic::PoisonMutex last_panic_mutex_;
    std::optional<std::string> last_panic_;
    std::atomic<std::uint64_t> fatal_bytes_written_{0};
    // Serialises appends to the fatal report across threads.
    panic::PoisonMutex fatal_append_mutex_;
    std::atomic<bool> data_dir_claimed_{false};
    std::atomic<bool> data_dir_ready_{false};
    std::filesystem::path data_dir_;
};

// The process's reporter, never destroyed.
FailureReporter& process_reporter();

// Reports a caught exception as a panic of the calling thread.
void report_panic(std::exception_ptr error);

// Installs the handler of std::terminate: it reports what it can and ends the process with
// exit code 101.
void install_terminate_handler();

} // namespace kerv_app::diagnostics
