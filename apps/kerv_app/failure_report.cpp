#include "kerv_app/failure_report.hpp"

#include "kerv_app/build_info.hpp"
#include "kerv_app/session_log.hpp"
#include "kerv_app/shell_platform.hpp"
#include "kerv_app/threads.hpp"
#include "kerv_import/platform.hpp"
#include "kerv_import/settings.hpp"

#include <cstdlib>
#include <limits>

namespace kerv_app::diagnostics {

namespace fs = std::filesystem;
using kerv_import::platform::path_to_utf8;
using panic::LockStatus;

namespace {

std::string build_line() {
    return "Kerv " + std::string(build_info::kVersion) +
           " commit=" + std::string(build_info::kCommit) +
           " target=" + std::string(build_info::target());
}

std::string log_path_text(const std::optional<fs::path>& log_path) {
    return log_path ? path_to_utf8(*log_path) : std::string("unavailable");
}

} // namespace

std::string panic_report_text(const panic::PanicInfo& info,
                              const std::optional<std::string>& thread_name) {
    std::string text = "Kerv panicked: ";
    text += info.payload ? cut_at_char_boundary(*info.payload, kMessageLimit)
                         : std::string_view("non-string panic payload");
    text += "\nThread: ";
    text += thread_name ? *thread_name : std::string("unnamed");
    text += "\nLocation: ";
    text += info.location ? *info.location : std::string("unknown");
    return text;
}

std::string failure_record(std::chrono::system_clock::time_point now, std::string_view stage,
                           std::string_view failure_text, const std::optional<fs::path>& log_path) {
    std::string record = wall_stamp(now);
    record += '\n';
    record += build_line();
    record += "\nStage: ";
    record += stage;
    record += '\n';
    record += cut_at_char_boundary(failure_text, kFailureTextLimit);
    record += "\nSession log: ";
    record += log_path_text(log_path);
    record += '\n';
    return record;
}

std::string short_failure_record(std::chrono::system_clock::time_point now,
                                 std::string_view failure_text) {
    std::string record = wall_stamp(now);
    record += ' ';
    record += build_line();
    record += "\nStage: diagnostics initialization\n";
    record += cut_at_char_boundary(failure_text, kFailureTextLimit);
    record += '\n';
    record += kNoDiagnosticLog;
    return record;
}

std::string event_log_text(std::string_view stage, std::string_view outcome,
                           const std::optional<fs::path>& log_path, std::string_view failure_text) {
    std::string text = build_line();
    text += "\nStage: ";
    text += stage;
    text += '\n';
    text += outcome;
    text += "\nSession log: ";
    text += log_path_text(log_path);
    text += "\nReason: ";
    text += cut_at_char_boundary(failure_text, kDialogTextLimit);
    return text;
}

std::string failure_dialog_text(std::string_view stage, std::string_view failure_text,
                                std::string_view outcome) {
    std::string text = "Kerv failed during ";
    text += stage;
    text += ".\n\n";
    text += cut_at_char_boundary(failure_text, kDialogTextLimit);
    text += "\n\n";
    text += outcome;
    return text;
}

ReportSinks system_report_sinks() {
    return ReportSinks{write_stderr_line, shell_platform::report_to_event_log,
                       shell_platform::show_error_box};
}

FailureReporter::FailureReporter(ReportSinks sinks) : sinks_(std::move(sinks)) {}

void FailureReporter::record_data_dir(const fs::path& dir) {
    if (data_dir_claimed_.exchange(true))
        return;
    data_dir_ = dir;
    data_dir_ready_.store(true, std::memory_order_release);
}

std::string FailureReporter::write_failure_record(std::string_view failure_text,
                                                  bool failure_path) {
    const auto now = std::chrono::system_clock::now();
    SessionLog* log = log_.load();
    if (log == nullptr) {
        const std::string record = short_failure_record(now, failure_text);
        sinks_.stderr_line(record);
        (void)sinks_.event_log(record);
        return std::string(kNoDiagnosticLog);
    }

    const std::string record =
        failure_record(now, log->stage().text(), failure_text, log->log_path());
    LineFlags error_flags;
    error_flags.no_stderr_fallback = true;
    error_flags.failure_path = failure_path;
    log->write_line(Level::Error, record, error_flags);
    sinks_.stderr_line(record);

    // The budget counts every record offered, written or not, so once it is spent no later
    // record of the process is appended.
    const std::uint64_t before = fatal_bytes_written_.fetch_add(record.size());
    const std::uint64_t total = before > std::numeric_limits<std::uint64_t>::max() - record.size()
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : before + record.size();
    bool saved = false;
    if (total <= kFatalReportLimit && log->fatal_path()) {
        auto locked = fatal_append_mutex_.try_lock_for(kFatalAppendWait);
        if (locked.status != LockStatus::Busy) {
            auto file = kerv_import::platform::File::open(*log->fatal_path(),
                                                          kerv_import::platform::OpenMode::Append);
            saved = file && file->write_all(record) && file->sync();
        }
    }
    std::string outcome =
        saved ? "Fatal report: " + path_to_utf8(*log->fatal_path()) : std::string(kFatalNotSaved);

    if (data_dir_ready_.load(std::memory_order_acquire)) {
        const fs::path last_error = data_dir_ / "last-error.txt";
        const auto written = kerv_import::save_settings(last_error, record + outcome + "\n");
        if (!written) {
            LineFlags warn_flags;
            warn_flags.copy_to_stderr = true;
            warn_flags.failure_path = failure_path;
            log->write_line(Level::Warn,
                            "Could not save " + path_to_utf8(last_error) + ": " +
                                written.error().message,
                            warn_flags);
        } else if (!saved) {
            outcome = "Error summary: " + path_to_utf8(last_error) +
                      "\nThe separate fatal log could not be saved.";
        }
    }

    (void)sinks_.event_log(
        event_log_text(log->stage().text(), outcome, log->log_path(), failure_text));
    return outcome;
}

void FailureReporter::panic_hook(const panic::PanicInfo& info,
                                 const std::optional<std::string>& thread_name) {
    if (reporting_.exchange(true)) {
        sinks_.stderr_line(kConcurrentPanic);
        return;
    }
    const std::string report = panic_report_text(info, thread_name);
    {
        auto locked = last_panic_mutex_.try_lock_for(kPanicLockWait);
        if (locked.status == LockStatus::Acquired)
            last_panic_ = report;
    }
    write_failure_record(report + "\nBacktrace:\n" + info.backtrace, true);
    reporting_.store(false);
}

std::optional<std::string> FailureReporter::last_panic_text() {
    auto locked = last_panic_mutex_.try_lock_for(kPanicLockWait);
    if (locked.status != LockStatus::Acquired)
        return std::nullopt;
    return last_panic_;
}

void FailureReporter::show_failure_dialog(std::string_view failure_text, std::string_view outcome,
                                          bool dialog_allowed) {
    if (!dialog_allowed)
        return;
    const auto suppress = kerv_import::platform::env_var("KERV_NO_ERROR_DIALOG");
    if (suppress && *suppress == "1")
        return;
    SessionLog* log = log_.load();
    const std::string stage = log != nullptr ? log->stage().text() : std::string("startup");
    const auto shown =
        sinks_.error_box("Kerv error", failure_dialog_text(stage, failure_text, outcome));
    if (!shown)
        sinks_.stderr_line("Error display unavailable: " + shown.error());
}

FailureReporter& process_reporter() {
    static FailureReporter* reporter = new FailureReporter(system_report_sinks());
    return *reporter;
}

void report_panic(std::exception_ptr error) {
    process_reporter().panic_hook(panic::describe_exception(std::move(error)),
                                  threads::current_thread_name());
}

namespace {

[[noreturn]] void on_terminate() {
    if (std::exception_ptr error = std::current_exception())
        report_panic(error);
    else
        process_reporter().panic_hook(
            panic::PanicInfo{std::string("terminate called without an active exception"),
                             std::nullopt, shell_platform::capture_backtrace()},
            threads::current_thread_name());
    std::_Exit(101);
}

} // namespace

void install_terminate_handler() {
    std::set_terminate(on_terminate);
}

} // namespace kerv_app::diagnostics
