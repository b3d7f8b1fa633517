#include "kerv_app/failure_report.hpp"
#include "kerv_app/panic.hpp"
#include "kerv_app/session_log.hpp"
#include "kerv_app/test_support.hpp"
#include "kerv_app/threads.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace kerv_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using panic::LockStatus;
using panic::PoisonMutex;

TEST(PoisonMutex, IsPoisonedByUnwindingAndNeverDeadlocksItsHolder) {
    PoisonMutex mutex;
    {
        auto held = mutex.lock();
        EXPECT_EQ(held.status, LockStatus::Acquired);
        // The holder asking again is told it is busy instead of waiting for itself.
        EXPECT_EQ(mutex.lock().status, LockStatus::Busy);
        EXPECT_EQ(mutex.try_lock_for(10ms).status, LockStatus::Busy);
        std::thread other([&] { EXPECT_EQ(mutex.try_lock().status, LockStatus::Busy); });
        other.join();
    }
    EXPECT_FALSE(mutex.poisoned());
    try {
        auto held = mutex.lock();
        throw std::runtime_error("fault while holding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(mutex.poisoned());
    auto again = mutex.try_lock();
    EXPECT_EQ(again.status, LockStatus::Poisoned);
    EXPECT_TRUE(static_cast<bool>(again.guard));
}

TEST(PoisonMutex, WaitingLockGetsTheMutexOnceReleased) {
    PoisonMutex mutex;
    std::atomic<bool> got{false};
    auto held = mutex.lock();
    std::thread waiter([&] {
        auto locked = mutex.lock();
        got = locked.status == LockStatus::Acquired;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(got.load());
    { auto release = std::move(held.guard); }
    waiter.join();
    EXPECT_TRUE(got.load());
}

TEST(Panic, DescribesWhatWasThrown) {
    int line = 0;
    try {
        line = __LINE__ + 1;
        panic::panic("bad index");
    } catch (...) {
        const panic::PanicInfo info = panic::describe_exception(std::current_exception());
        EXPECT_EQ(info.payload, "bad index");
        ASSERT_TRUE(info.location.has_value());
        EXPECT_TRUE(info.location->find("panic_test.cpp:" + std::to_string(line) + ":") !=
                    std::string::npos)
            << *info.location;
        EXPECT_FALSE(info.backtrace.empty());
    }
    try {
        throw std::logic_error("clamp bounds crossed");
    } catch (...) {
        const auto info = panic::describe_exception(std::current_exception());
        EXPECT_EQ(info.payload, "clamp bounds crossed");
        EXPECT_FALSE(info.location.has_value());
    }
    try {
        throw 42;
    } catch (...) {
        EXPECT_FALSE(panic::describe_exception(std::current_exception()).payload.has_value());
    }
}

// Installs a session log in a child process's scratch folder, for code that reports through
// the process-wide reporter.
diagnostics::SessionLog* install_child_log(const fs::path& dir) {
    diagnostics::SessionLogSetup setup;
    setup.log_path = dir / "kerv-t.log";
    setup.fatal_path = dir / "kerv-t.fatal.txt";
    setup.log_file = *kerv_import::platform::File::open(*setup.log_path,
                                                        kerv_import::platform::OpenMode::CreateNew);
    auto* log = new diagnostics::SessionLog(std::move(setup));
    diagnostics::install_session_log(log);
    diagnostics::process_reporter().attach_log(log);
    return log;
}

TEST(NamedThreads, APanicEndsOnlyItsThreadAndIsReportedWithTheFullName) {
    testing::TempDir dir;
    const auto result = testing::run_in_child([&] {
        install_child_log(dir.path());
        std::atomic<bool> ran{false};
        auto ok = threads::spawn_named_thread("kerv-replay-details", [&] { ran = true; });
        auto bad = threads::spawn_named_thread("a-rather-long-thread-name",
                                               [] { throw std::logic_error("unexpected state"); });
        if (!ok || !bad)
            return 2;
        const bool ok_joined = ok->join();
        const bool bad_joined = bad->join();
        return ran && ok_joined && !bad_joined ? 0 : 3;
    });
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string fatal = testing::read_text(dir / "kerv-t.fatal.txt");
    EXPECT_NE(fatal.find("Kerv panicked: unexpected state\nThread: a-rather-long-thread-name\n"
                         "Location: unknown\nBacktrace:\n"),
              std::string::npos);
    EXPECT_EQ(testing::count_of(fatal, "Kerv panicked"), 1u);
}

TEST(NamedThreads, BackgroundThreadsAreJoinedWithinABudget) {
    testing::TempDir dir;
    const auto result = testing::run_in_child([&] {
        install_child_log(dir.path());
        std::atomic<bool> release{false};
        std::vector<threads::ThreadHandle> handles;
        handles.push_back(*threads::spawn_named_thread("graphics-retire", [] {}));
        handles.push_back(*threads::spawn_named_thread("host-finish", [&] {
            while (!release)
                std::this_thread::sleep_for(1ms);
        }));
        const auto started = std::chrono::steady_clock::now();
        threads::join_background_threads(handles, 100ms);
        const auto waited = std::chrono::steady_clock::now() - started;
        release = true;
        return handles.empty() && waited >= 100ms && waited < 5s ? 0 : 4;
    });
    EXPECT_EQ(result.status, 0);
    const std::string log = testing::read_text(dir / "kerv-t.log");
    EXPECT_NE(log.find(" WARN kerv_app::threads: Background thread \"host-finish\" did not finish "
                       "within 0.1 s; it is left running\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("graphics-retire"), std::string::npos);
}

TEST(TerminateHandler, ReportsAndExitsWith101) {
    testing::TempDir dir;
    const auto result = testing::run_in_child([&] {
        install_child_log(dir.path());
        diagnostics::install_terminate_handler();
        // An exception leaving a thread started without the wrapper ends in std::terminate.
        std::thread rogue([] { throw std::runtime_error("escaped"); });
        rogue.join();
        return 0;
    });
    EXPECT_EQ(result.status, 101);
    EXPECT_NE(testing::read_text(dir / "kerv-t.fatal.txt")
                  .find("Kerv panicked: escaped\nThread: unnamed\n"),
              std::string::npos);
}

} // namespace
} // namespace kerv_app
