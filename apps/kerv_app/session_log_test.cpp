#include "kerv_app/session_log.hpp"
#include "kerv_app/test_support.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace kerv_app::diagnostics {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using kerv_import::platform::File;
using kerv_import::platform::LockAttempt;
using kerv_import::platform::OpenMode;
using testing::count_of;
using testing::read_text;
using testing::TempDir;

system_clock::time_point wall_at(std::int64_t ns) {
    return system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(ns)));
}

// A clock fixed at 1700000000.123456789 s, whose monotonic reading never moves.
LogClock fixed_clock() {
    LogClock clock;
    clock.wall = [] { return wall_at(1'700'000'000'123'456'789); };
    const auto start = steady_clock::now();
    clock.monotonic = [start] { return start; };
    return clock;
}

struct Captured {
    std::vector<std::string> lines;
};

// A session log writing to `path` (none when empty), with standard error captured.
std::unique_ptr<SessionLog> make_log(const std::optional<fs::path>& path, Captured& stderr_out,
                                     OpenMode mode = OpenMode::CreateNew) {
    SessionLogSetup setup;
    if (path) {
        setup.log_path = path;
        auto file = File::open(*path, mode);
        EXPECT_TRUE(file.has_value());
        setup.log_file = std::move(*file);
    }
    setup.clock = fixed_clock();
    setup.stderr_line = [&stderr_out](std::string_view text) {
        stderr_out.lines.emplace_back(text);
    };
    return std::make_unique<SessionLog>(std::move(setup));
}

TEST(LogLine, HasTheStampElapsedSecondsLevelAndMessage) {
    struct Case {
        std::int64_t wall_ns;
        nanoseconds elapsed;
        Level level;
        std::string expected;
    };
    const Case cases[] = {
        {1'700'000'000'123'456'789, nanoseconds(0), Level::Info,
         "1700000000.123Z +0.000s INFO hello\n"},
        {1'700'000'000'999'999'999, milliseconds(1500), Level::Warn,
         "1700000000.999Z +1.500s WARN hello\n"},
        {5'000'000, seconds(3725) + microseconds(2500), Level::Error,
         "0.005Z +3725.003s ERROR hello\n"},
        // A wall clock before the epoch reads as 0.
        {-86'400'000'000'000, nanoseconds(999'400), Level::Info, "0.000Z +0.001s INFO hello\n"},
    };
    const std::regex shape(R"(^\d+\.\d{3}Z \+\d+\.\d{3}s (ERROR|WARN|INFO) )");
    for (const Case& c : cases) {
        const std::string line = format_log_line(wall_at(c.wall_ns), c.elapsed, c.level, "hello");
        EXPECT_EQ(line, c.expected);
        EXPECT_TRUE(std::regex_search(line, shape)) << line;
    }
}

TEST(LogLine, CutsTheMessageAt16KiBOnACharacterBoundary) {
    const std::string euro = "\xE2\x82\xAC";
    struct Case {
        std::string message;
        std::size_t kept;
    };
    const Case cases[] = {
        {std::string(20'000, 'x'), 16'384},
        {std::string(16'384, 'x'), 16'384},
        // The 16,385th byte is the second byte of a three-byte character: cut before it.
        {std::string(16'383, 'x') + euro + "tail", 16'383},
        // The character ends exactly at the limit: kept.
        {std::string(16'381, 'x') + euro + "tail", 16'384},
    };
    for (const Case& c : cases) {
        const std::string line =
            format_log_line(wall_at(0), nanoseconds(0), Level::Info, c.message);
        const std::string prefix = "0.000Z +0.000s INFO ";
        ASSERT_TRUE(line.starts_with(prefix));
        EXPECT_EQ(line.substr(prefix.size()), c.message.substr(0, c.kept) + "\n");
    }
}

TEST(SessionLog, RoutineLimitDropsTheLineThatWouldPassItAndWritesTheLimitLineOnce) {
    const std::string prefix =
        format_log_line(wall_at(1'700'000'000'123'456'789), nanoseconds(0), Level::Info, "");
    const std::size_t overhead = prefix.size(); // prefix and line feed
    for (const bool exact : {false, true}) {
        TempDir dir;
        Captured err;
        const fs::path path = dir / "session.log";
        auto log = make_log(path, err);
        // Lines of 16,000 bytes up to 5,242,700 bytes in all, then one filler line.
        std::uint64_t total = 0;
        const std::size_t full = 16'000;
        while (total + full <= 5'242'700) {
            log->write_line(Level::Info, std::string(full - overhead, 'a'));
            total += full;
        }
        const std::size_t filler = 5'242'700 - total;
        log->write_line(Level::Info, std::string(filler - overhead, 'b'));
        ASSERT_EQ(fs::file_size(path), 5'242'700u);

        if (exact) {
            // 52 bytes bring the total to the limit exactly: still written.
            log->write_line(Level::Info, std::string(52 - overhead, 'c'));
            EXPECT_EQ(fs::file_size(path), 5'242'752u);
            log->write_line(Level::Info, "x");
        } else {
            log->write_line(Level::Info, std::string(100 - overhead, 'c'));
        }
        log->write_line(Level::Error, "later error");
        log->write_line(Level::Warn, "later warning", LineFlags{true, false, false});
        const std::string text = read_text(path);
        EXPECT_EQ(count_of(text, kLimitLine), 1u);
        EXPECT_TRUE(text.ends_with(kLimitLine));
        EXPECT_EQ(text.size(), (exact ? 5'242'752u : 5'242'700u) + kLimitLine.size());
        EXPECT_EQ(text.find("later"), std::string::npos);
        EXPECT_TRUE(err.lines.empty());
    }
}

TEST(SessionLog, StandardErrorCopiesAndFallback) {
    // Without a file: INFO from the facility goes to standard error, WARN once, not twice.
    {
        Captured err;
        auto log = make_log(std::nullopt, err);
        log->log_record(Level::Info, "kerv_app::loading", "info line");
        log->log_record(Level::Warn, "wgpu_core", "warn line");
        ASSERT_EQ(err.lines.size(), 2u);
        EXPECT_TRUE(err.lines[0].ends_with("INFO kerv_app::loading: info line"));
        EXPECT_TRUE(err.lines[1].ends_with("WARN wgpu_core: warn line"));
    }
    // A failing write closes the file for good: the notice, then standard error only.
    {
        Captured err;
        auto log = make_log("/dev/full", err, OpenMode::WriteExisting);
        log->write_line(Level::Info, "first");
        log->write_line(Level::Info, "second");
        log->write_line(Level::Error, "record", LineFlags{false, true, false});
        ASSERT_EQ(err.lines.size(), 3u);
        EXPECT_EQ(err.lines[0], kWriteFailedNotice);
        EXPECT_TRUE(err.lines[1].ends_with("INFO first"));
        EXPECT_TRUE(err.lines[2].ends_with("INFO second"));
    }
    // With a file, WARN and ERROR are copied without the trailing line feed; INFO is not.
    {
        TempDir dir;
        Captured err;
        auto log = make_log(dir / "s.log", err);
        log->log_record(Level::Info, "kerv_app", "quiet");
        log->log_record(Level::Error, "kerv_app", "loud");
        ASSERT_EQ(err.lines.size(), 1u);
        EXPECT_TRUE(err.lines[0].ends_with("ERROR kerv_app: loud"));
        EXPECT_EQ(count_of(read_text(dir / "s.log"), "\n"), 2u);
    }
}

TEST(SessionLog, LoggerKeepsWarningsOfAnyTargetAndInfoOnlyOfOwnTargets) {
    struct Case {
        Level level;
        const char* target;
        bool enabled;
    };
    const Case cases[] = {
        {Level::Info, "kerv_app::loading", true},
        {Level::Info, "kerv", true},
        {Level::Info, "ker", false},
        {Level::Info, "wgpu_hal", false},
        {Level::Warn, "wgpu_hal", true},
        {Level::Error, "", true},
        {Level::Debug, "kerv_app", false},
        {Level::Trace, "kerv_app", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logger_enabled(c.level, c.target), c.enabled) << c.target;
}

TEST(SessionLog, ConcurrentWritersLoseNoLine) {
    TempDir dir;
    Captured err;
    auto log = make_log(dir / "s.log", err);
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&log, t] {
            for (int i = 0; i < 400; ++i)
                log->write_line(Level::Info,
                                "thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& writer : writers)
        writer.join();
    const std::string text = read_text(dir / "s.log");
    EXPECT_EQ(count_of(text, "\n"), 3200u);
    EXPECT_EQ(count_of(text, " INFO thread "), 3200u);
}

// Creates a session's files; the lock file stays held while the returned file is open.
File make_session(const fs::path& dir, const std::string& name, bool with_log, bool held) {
    testing::write_text(dir / (name + ".lock"), "");
    if (with_log)
        testing::write_text(dir / (name + ".log"), "log");
    if (!held)
        return File();
    auto lock = File::open(dir / (name + ".lock"), OpenMode::WriteExisting);
    EXPECT_EQ(lock->try_lock_exclusive(), LockAttempt::Locked);
    return std::move(*lock);
}

TEST(LogDirectoryUpkeep, PruningKeepsTheNewestFiveAndEveryLiveSession) {
    TempDir dir;
    // kerv-1 is the oldest and still running; kerv-2 to kerv-8 have finished.
    File live = make_session(dir.path(), "kerv-1", true, true);
    for (int i = 2; i <= 8; ++i)
        make_session(dir.path(), "kerv-" + std::to_string(i), true, false);
    testing::write_text(dir / "notes.log", "not a session");
    prune_session_files(dir.path(), ".log");
    EXPECT_EQ(testing::names_in(dir.path()),
              (std::vector<std::string>{"kerv-1.lock", "kerv-1.log", "kerv-4.lock", "kerv-4.log",
                                        "kerv-5.lock", "kerv-5.log", "kerv-6.lock", "kerv-6.log",
                                        "kerv-7.lock", "kerv-7.log", "kerv-8.lock", "kerv-8.log",
                                        "notes.log"}));
}

TEST(LogDirectoryUpkeep, StaleLockPassDeletesOnlyUnheldLocksWithoutSiblings) {
    TempDir dir;
    File held = make_session(dir.path(), "kerv-held", false, true);
    make_session(dir.path(), "kerv-stale", false, false);
    make_session(dir.path(), "kerv-logged", true, false);
    testing::write_text(dir / "kerv-fatal.lock", "");
    testing::write_text(dir / "kerv-fatal.fatal.txt", "record");
    remove_stale_session_locks(dir.path());
    EXPECT_EQ(testing::names_in(dir.path()),
              (std::vector<std::string>{"kerv-fatal.fatal.txt", "kerv-fatal.lock", "kerv-held.lock",
                                        "kerv-logged.lock", "kerv-logged.log"}));
    // Pruning fatal reports looks at the lock beside each report.
    EXPECT_FALSE(session_file_unlocked(dir / "kerv-held.fatal.txt", ".fatal.txt"));
    EXPECT_TRUE(session_file_unlocked(dir / "kerv-fatal.fatal.txt", ".fatal.txt"));
    EXPECT_TRUE(session_file_unlocked(dir / "kerv-none.log", ".log"));
}

TEST(LogDirectoryUpkeep, MaintenanceLockFailsWhileAnotherHolderKeepsIt) {
    TempDir dir;
    auto first = take_maintenance_lock(dir.path());
    ASSERT_TRUE(first.has_value()) << first.error().message;
    const auto started = steady_clock::now();
    const auto second = take_maintenance_lock(dir.path());
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, kerv_formats::ErrorKind::Other);
    EXPECT_GE(steady_clock::now() - started, milliseconds(20));
    first->close();
    EXPECT_TRUE(take_maintenance_lock(dir.path()).has_value());
    EXPECT_TRUE(fs::exists(dir / ".kerv-maintenance.lock"));
}

} // namespace
} // namespace kerv_app::diagnostics
