#include "kerv_app/self_test.hpp"

#include "kerv_app/panic.hpp"
#include "kerv_app/session_log.hpp"
#include "kerv_app/threads.hpp"

#include <cstdio>

namespace kerv_app::startup {

namespace {

constexpr const char* kDeliberateError =
    "Deliberate diagnostics self-test error; no game data was loaded";

std::expected<void, AppError> fail(std::string text) {
    return std::unexpected(AppError{std::move(text), {}});
}

} // namespace

std::expected<void, AppError> run_diagnostics_self_test(const std::optional<std::string>& mode) {
    diagnostics::set_startup_stage("diagnostics self-test");
    diagnostics::log(diagnostics::Level::Info, "kerv_app::startup",
                     "Deliberate diagnostics self-test: " + mode.value_or("success"));

    if (!mode || *mode == "success") {
        diagnostics::flush_startup_log();
        diagnostics::SessionLog* log = diagnostics::installed_session_log();
        const std::string line = "Diagnostics self-test: PASS; log=" +
                                 optional_path_text(log ? log->log_path() : std::nullopt) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return {};
    }
    if (*mode == "error" || *mode == "dialog")
        return fail(kDeliberateError);
    if (*mode == "panic")
        panic::panic("Deliberate diagnostics self-test panic");
    if (*mode == "worker-panic") {
        auto worker = threads::spawn_named_thread("diagnostics-test-worker", [] {
            panic::panic("Deliberate diagnostics self-test worker panic");
        });
        if (!worker)
            return fail(worker.error());
        worker->join();
        return fail("Deliberate diagnostics self-test worker panic was recorded");
    }
    if (*mode == "graphics") {
        // The window layer that this mode presents through is not part of this build yet.
        diagnostics::set_startup_stage("diagnostic event loop creation");
        return fail("diagnostic event loop unavailable: this build has no window layer");
    }
    return fail("--diagnostics-self-test expects success, error, panic, worker-panic, graphics or "
                "dialog");
}

} // namespace kerv_app::startup
