#include "kerv_app/session_log.hpp"
#include "kerv_app/startup_stage.hpp"
#include "kerv_app/test_support.hpp"

#include <gtest/gtest.h>

namespace kerv_app::diagnostics {
namespace {

using namespace std::chrono;

// A log whose lines are collected from standard error (it has no file); the monotonic clock
// is moved by hand.
struct StageLog {
    std::vector<std::string> lines;
    std::shared_ptr<steady_clock::time_point> now =
        std::make_shared<steady_clock::time_point>(steady_clock::now());
    std::unique_ptr<SessionLog> log;

    StageLog() {
        SessionLogSetup setup;
        setup.clock.monotonic = [now = now] { return *now; };
        setup.stderr_line = [this](std::string_view text) {
            // Keep what follows the level.
            lines.emplace_back(text.substr(text.find(" INFO ") + 6));
        };
        log = std::make_unique<SessionLog>(std::move(setup));
    }
};

TEST(StartupStage, LinesForStartReplaceAndCompletion) {
    StageLog s;
    set_startup_stage(*s.log, "data directory and preferences");
    set_startup_stage(*s.log, "event loop creation");
    *s.now += milliseconds(1234) + microseconds(600);
    EXPECT_EQ(s.log->stage().text(), "event loop creation");
    flush_startup_log(*s.log);
    flush_startup_log(*s.log);
    EXPECT_EQ(s.lines, (std::vector<std::string>{
                           "Stage started: data directory and preferences",
                           "Stage started: event loop creation",
                           "Stage completed: event loop creation (1.235s)",
                       }));
    EXPECT_EQ(s.log->stage().text(), kStageUnavailable);
}

TEST(StartupStage, NothingHappensBeforeASessionLogIsInstalled) {
    // The test process never installs one.
    ASSERT_EQ(installed_session_log(), nullptr);
    const auto result = testing::run_in_child([] {
        set_startup_stage("menu construction");
        flush_startup_log();
        return stage_text() == kStageUnavailable ? 0 : 1;
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace kerv_app::diagnostics
