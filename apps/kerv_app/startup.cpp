#include "kerv_app/startup.hpp"

#include "kerv_app/build_info.hpp"
#include "kerv_app/failure_report.hpp"
#include "kerv_app/self_test.hpp"
#include "kerv_app/session_log.hpp"
#include "kerv_app/shell_platform.hpp"
#include "kerv_app/threads.hpp"
#include "kerv_import/data_dir.hpp"
#include "kerv_import/import_log.hpp"

#include <array>
#include <chrono>
#include <system_error>

namespace kerv_app::startup {

namespace fs = std::filesystem;
namespace platform = kerv_import::platform;
using diagnostics::Level;
using diagnostics::LineFlags;

namespace {

std::uint64_t wall_nanoseconds() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

constexpr std::array<std::string_view, 31> kNoninteractiveArguments = {
    "-h",
    "-V",
    "--help",
    "--version",
    "--snapshot",
    "--reel-music",
    "--smoke-test",
    "--import-only",
    "--reel-render",
    "--rotor-probe",
    "--list-inputs",
    "--test-rumble",
    "--replay-input",
    "--combat-smoke",
    "--replay-combat",
    "--validate-maps",
    "--airport-probe",
    "--panel-snapshot",
    "--capture-flight",
    "--ai-probe-ticks",
    "--sensor-summary",
    "--monitor-inputs",
    "--headless-flight",
    "--capture-terrain",
    "--validate-creator",
    "--validate-weather",
    "--combat-probe-ticks",
    "--missile-acceptance",
    "--write-input-profile",
    "--native-flight-report",
    "--ai-roster-probe-ticks",
};

constexpr std::string_view kSelfTestOption = "--diagnostics-self-test";

} // namespace

std::string compose_error_text(const AppError& error) {
    std::string text = error.text;
    const std::size_t count = std::min<std::size_t>(error.causes.size(), 16);
    for (std::size_t i = 0; i < count; ++i) {
        text += "\nCaused by: ";
        text += diagnostics::cut_at_char_boundary(error.causes[i], diagnostics::kMessageLimit);
    }
    return text;
}

bool is_noninteractive_argument(std::string_view argument) {
    for (const std::string_view name : kNoninteractiveArguments)
        if (argument == name)
            return true;
    return argument.starts_with(kSelfTestOption) && argument != "--diagnostics-self-test=dialog";
}

std::vector<LogDirCandidate> log_directory_candidates() {
    std::vector<LogDirCandidate> candidates;
    if (const auto log_dir = platform::env_var("KERV_LOG_DIR")) {
        candidates.push_back({*log_dir, platform::path_from_utf8(*log_dir), std::nullopt});
    } else if (const auto data_dir = platform::env_var("KERV_DATA_DIR")) {
        // An empty data directory is refused as it is for the data itself, rather than
        // putting the logs in the working directory.
        const fs::path logs = platform::path_from_utf8(*data_dir) / "logs";
        candidates.push_back({platform::path_to_utf8(logs), logs,
                              data_dir->empty()
                                  ? std::optional<std::string>("KERV_DATA_DIR is empty")
                                  : std::nullopt});
    } else if (const auto local = platform::local_data_folder()) {
        const fs::path logs = *local / "Kerv" / "logs";
        candidates.push_back({platform::path_to_utf8(logs), logs, std::nullopt});
    }
    const fs::path temp_logs = platform::temp_folder() / "Kerv" / "logs";
    candidates.push_back({platform::path_to_utf8(temp_logs), temp_logs, std::nullopt});
    return candidates;
}

bool decide_dialog_allowed(const std::vector<std::optional<std::string>>& arguments) {
    const auto suppress = platform::env_var("KERV_NO_ERROR_DIALOG");
    if (suppress && *suppress == "1")
        return false;
    for (const char* probe : {"KERV_ENVIRONMENT_PROBE", "KERV_AIRPORT_PROBE", "KERV_PERF_FRAMES"})
        if (platform::env_var(probe))
            return false;
    for (const auto& argument : arguments)
        if (argument && is_noninteractive_argument(*argument))
            return false;
    return true;
}

std::string session_name(std::uint64_t nanoseconds, std::uint64_t process_id, unsigned attempt) {
    std::string time = std::to_string(nanoseconds);
    time.insert(0, 39 - time.size(), '0');
    return "kerv-" + time + "-" + std::to_string(process_id) + "-" + std::to_string(attempt);
}

platform::IoResult<ClaimedSession>
claim_session_files(const fs::path& dir, std::uint64_t nanoseconds, std::uint64_t process_id) {
    using kerv_formats::ErrorKind;
    for (unsigned attempt = 0; attempt < 64; ++attempt) {
        const std::string name = session_name(nanoseconds, process_id, attempt);
        const fs::path log_path = dir / (name + ".log");
        const fs::path lock_path = dir / (name + ".lock");

        auto lock_file = platform::File::open(lock_path, platform::OpenMode::CreateNew);
        if (!lock_file) {
            if (lock_file.error().kind == ErrorKind::AlreadyExists)
                continue;
            return std::unexpected(std::move(lock_file).error());
        }
        std::error_code ignored;
        platform::IoError lock_error;
        if (lock_file->try_lock_exclusive(&lock_error) != platform::LockAttempt::Locked) {
            lock_file->close();
            fs::remove(lock_path, ignored);
            return std::unexpected(platform::other_error(
                "cannot lock the session lock file" +
                (lock_error.message.empty() ? std::string() : ": " + lock_error.message)));
        }
        auto log_file = platform::File::open(log_path, platform::OpenMode::CreateNew);
        if (!log_file) {
            lock_file->close();
            fs::remove(lock_path, ignored);
            if (log_file.error().kind == ErrorKind::AlreadyExists)
                continue;
            return std::unexpected(std::move(log_file).error());
        }
        return ClaimedSession{log_path, std::move(*log_file), std::move(*lock_file)};
    }
    return std::unexpected(kerv_formats::resource::make_format_error(ErrorKind::AlreadyExists,
                                                                     "session names exhausted"));
}

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string optional_path_text(const std::optional<fs::path>& path) {
    return path ? "Some(" + debug_quoted(platform::path_to_utf8(*path)) + ")" : std::string("None");
}

namespace {

std::string outcome_text(const std::expected<fs::path, std::string>& path) {
    return path ? "Ok(" + debug_quoted(platform::path_to_utf8(*path)) + ")"
                : "Err(" + path.error() + ")";
}

void import_log_sink(bool warning, std::string_view text) {
    diagnostics::log(warning ? Level::Warn : Level::Info, "kerv_app", text);
}

// Tries each candidate in turn; the claimed session, and a message for each that failed.
std::optional<ClaimedSession> claim_log_directory(std::vector<std::string>& messages) {
    for (const LogDirCandidate& candidate : log_directory_candidates()) {
        const auto fail = [&](const std::string& why) {
            messages.push_back("Log directory " + candidate.given + " unavailable: " + why);
        };
        if (candidate.error) {
            fail(*candidate.error);
            continue;
        }
        if (candidate.path.empty()) {
            fail("cannot make an empty path absolute");
            continue;
        }
        std::error_code code;
        const fs::path dir = fs::absolute(candidate.path, code);
        if (code) {
            fail(code.message());
            continue;
        }
        fs::create_directories(dir, code);
        if (code) {
            fail(code.message());
            continue;
        }
        auto maintenance = diagnostics::take_maintenance_lock(dir);
        if (!maintenance) {
            fail(maintenance.error().message);
            continue;
        }
        diagnostics::remove_stale_session_locks(dir);
        auto claimed = claim_session_files(dir, wall_nanoseconds(), platform::process_id());
        maintenance->close();
        if (!claimed) {
            fail(claimed.error().message);
            continue;
        }
        return std::move(*claimed);
    }
    return std::nullopt;
}

void prune_log_directory(const std::optional<fs::path>& log_path) {
    if (!log_path)
        return;
    const fs::path dir = log_path->parent_path();
    auto maintenance = diagnostics::take_maintenance_lock(dir);
    if (!maintenance)
        return;
    diagnostics::prune_session_files(dir, ".log");
    diagnostics::prune_session_files(dir, ".fatal.txt");
}

// Runs the self-test or the run loop; an error is the failure to report.
std::expected<void, AppError> run(const std::vector<std::optional<std::string>>& arguments,
                                  Application& app) {
    for (const auto& argument : arguments) {
        if (!argument)
            continue;
        if (*argument != kSelfTestOption &&
            !argument->starts_with(std::string(kSelfTestOption) + "="))
            continue;
        if (arguments.size() != 1)
            return std::unexpected(AppError{"--diagnostics-self-test must be used alone", {}});
        std::optional<std::string> mode;
        if (argument->size() > kSelfTestOption.size())
            mode = argument->substr(kSelfTestOption.size() + 1);
        return run_diagnostics_self_test(mode);
    }

    EventLoopSlot slot;
    std::optional<std::vector<std::uint8_t>> picture;
    for (;;) {
        RunOutcome outcome = app.run_application(slot, std::move(picture));
        if (std::holds_alternative<Finished>(outcome))
            return {};
        if (auto* failed = std::get_if<Failed>(&outcome))
            return std::unexpected(std::move(failed->error));
        picture = std::move(std::get<ReimportMedia>(outcome).picture);
    }
}

constexpr std::string_view kPanicFallbackText =
    "Kerv stopped because of an internal fault. The fatal report holds the details.";

int run_process(const std::vector<std::optional<std::string>>& arguments, Application& app) {
    diagnostics::FailureReporter& reporter = diagnostics::process_reporter();

    // The session files, the session log and its first lines.
    std::vector<std::string> directory_messages;
    std::optional<ClaimedSession> claimed = claim_log_directory(directory_messages);
    diagnostics::SessionLogSetup setup;
    if (claimed) {
        setup.log_path = claimed->log_path;
        setup.fatal_path = fs::path(claimed->log_path).replace_extension("fatal.txt");
        setup.log_file = std::move(claimed->log_file);
        setup.lock_file = std::move(claimed->lock_file);
    }
    // Never destroyed: threads that outlive main may still log.
    auto* session_log = new diagnostics::SessionLog(std::move(setup));
    diagnostics::install_session_log(session_log);
    reporter.attach_log(session_log);

    std::error_code code;
    const fs::path cwd = fs::current_path(code);
    const std::expected<fs::path, std::string> working_directory =
        code ? std::expected<fs::path, std::string>(std::unexpected(code.message()))
             : std::expected<fs::path, std::string>(cwd);
    session_log->write_line(Level::Info,
                            "Session started: version=" + std::string(build_info::kVersion) +
                                " commit=" + std::string(build_info::kCommit) +
                                " target=" + std::string(build_info::target()) +
                                " OS=" + std::string(build_info::kOs) +
                                " architecture=" + std::string(build_info::kArchitecture) +
                                " executable=" + outcome_text(shell_platform::executable_path()) +
                                " working_directory=" + outcome_text(working_directory) +
                                " log=" + optional_path_text(session_log->log_path()));
    LineFlags warn;
    warn.copy_to_stderr = true;
    for (const std::string& message : directory_messages)
        session_log->write_line(Level::Warn, message, warn);

    // The data directory, recorded for failure reports.
    auto data_dir = kerv_import::data_dir();
    if (data_dir) {
        const fs::path absolute = fs::absolute(*data_dir, code);
        if (code)
            data_dir = std::unexpected(code.message());
        else
            data_dir = absolute;
    }
    if (data_dir) {
        session_log->write_line(Level::Info,
                                "Data directory: " + platform::path_to_utf8(*data_dir));
        reporter.record_data_dir(*data_dir);
    } else {
        session_log->write_line(Level::Warn, "Data directory unavailable: " + data_dir.error(),
                                warn);
    }

    // Pruning, the import sink and whether failure dialogs may be shown.
    prune_log_directory(session_log->log_path());
    kerv_import::set_import_log_sink(import_log_sink);
    const bool dialog_allowed = decide_dialog_allowed(arguments);

    // The self-test or the runs, and their outcome, with panics caught here.
    try {
        auto result = run(arguments, app);
        if (result) {
            diagnostics::flush_startup_log();
            session_log->write_line(Level::Info, "Session completed successfully");
            session_log->close_files();
            prune_log_directory(session_log->log_path());
            return kExitSuccess;
        }
        const std::string text = compose_error_text(result.error());
        const std::string outcome = reporter.write_failure_record(text);
        reporter.show_failure_dialog(text, outcome, dialog_allowed);
        return kExitFailure;
    } catch (...) {
        diagnostics::report_panic(std::current_exception());
        const std::string text =
            reporter.last_panic_text().value_or(std::string(kPanicFallbackText));
        const auto& fatal = session_log->fatal_path();
        const std::string outcome =
            fatal && fs::is_regular_file(*fatal, code)
                ? "Fatal report: " + platform::path_to_utf8(*fatal)
                : std::string("Fatal report could not be saved; see stderr.");
        reporter.show_failure_dialog(text, outcome, dialog_allowed);
        return kExitPanic;
    }
}

} // namespace

int app_main(const std::vector<std::optional<std::string>>& arguments, Application& app) {
    // From here on every panic is reported.
    threads::name_current_thread("main");
    diagnostics::install_terminate_handler();
    try {
        return run_process(arguments, app);
    } catch (...) {
        // A panic before the run: the report alone, no dialog.
        diagnostics::report_panic(std::current_exception());
        return kExitPanic;
    }
}

} // namespace kerv_app::startup
