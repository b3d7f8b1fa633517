#include "kerv_app/build_info.hpp"
#include "kerv_app/failure_report.hpp"
#include "kerv_app/session_log.hpp"
#include "kerv_app/test_support.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <thread>

namespace kerv_app::diagnostics {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::read_text;
using testing::TempDir;

const std::string kBuildLine = "Kerv 0.2.1 commit=" + std::string(build_info::kCommit) +
                               " target=" + std::string(build_info::target());

// A reporter with a session log in a scratch folder; everything it shows is collected.
struct Reporting {
    TempDir dir;
    fs::path log_path = dir / "logs" / "kerv-1.log";
    fs::path fatal_path = dir / "logs" / "kerv-1.fatal.txt";
    fs::path data_dir = dir / "data";
    std::vector<std::string> log_stderr;
    std::vector<std::string> stderr_lines;
    std::vector<std::string> events;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::optional<std::string> box_error;
    std::unique_ptr<SessionLog> log;
    std::unique_ptr<FailureReporter> reporter;
    std::mutex sinks_mutex; // reports may come from several threads

    explicit Reporting(bool with_log = true, std::optional<fs::path> fatal = std::nullopt) {
        fs::create_directories(log_path.parent_path());
        SessionLogSetup setup;
        setup.log_path = log_path;
        setup.fatal_path = fatal.value_or(fatal_path);
        setup.log_file = *kerv_import::platform::File::open(
            log_path, kerv_import::platform::OpenMode::CreateNew);
        setup.stderr_line = [this](std::string_view text) { log_stderr.emplace_back(text); };
        log = std::make_unique<SessionLog>(std::move(setup));
        reporter = std::make_unique<FailureReporter>(
            ReportSinks{[this](std::string_view text) {
                            std::lock_guard lock(sinks_mutex);
                            stderr_lines.emplace_back(text);
                        },
                        [this](std::string_view text) -> std::expected<void, std::string> {
                            std::lock_guard lock(sinks_mutex);
                            events.emplace_back(text);
                            return {};
                        },
                        [this](std::string_view caption,
                               std::string_view text) -> std::expected<void, std::string> {
                            boxes.emplace_back(caption, text);
                            if (box_error)
                                return std::unexpected(*box_error);
                            return {};
                        }});
        if (with_log)
            reporter->attach_log(log.get());
    }
};

TEST(FailureRecord, IsWrittenToEveryPlaceWithItsLayout) {
    Reporting r;
    r.reporter->record_data_dir(r.data_dir);
    set_startup_stage(*r.log, "terrain construction");
    const std::string outcome = r.reporter->write_failure_record("terrain grid truncated");

    EXPECT_EQ(outcome, "Fatal report: " + r.fatal_path.string());
    const std::string fatal = read_text(r.fatal_path);
    const std::string body = kBuildLine +
                             "\nStage: terrain construction\nterrain grid truncated\n"
                             "Session log: " +
                             r.log_path.string() + "\n";
    ASSERT_GT(fatal.size(), body.size());
    EXPECT_EQ(fatal.substr(fatal.find('\n') + 1), body);
    EXPECT_TRUE(std::regex_match(fatal.substr(0, fatal.find('\n')), std::regex(R"(\d+\.\d{3}Z)")));

    EXPECT_EQ(read_text(r.data_dir / "last-error.txt"), fatal + outcome + "\n");
    ASSERT_EQ(r.stderr_lines.size(), 1u);
    EXPECT_EQ(r.stderr_lines[0], fatal);
    EXPECT_EQ(count_of(read_text(r.log_path), " ERROR " + fatal), 1u);
    // The record is written to standard error by the reporter, not again by the log.
    EXPECT_TRUE(r.log_stderr.empty());
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0], kBuildLine + "\nStage: terrain construction\n" + outcome +
                               "\nSession log: " + r.log_path.string() +
                               "\nReason: terrain grid truncated");
}

TEST(FailureRecord, LongTextsAreCutPerPlace) {
    Reporting r;
    const std::string text(10'000, 'e');
    const std::string outcome = r.reporter->write_failure_record(text);
    EXPECT_EQ(count_of(read_text(r.fatal_path), text), 1u);
    EXPECT_TRUE(r.events[0].ends_with("\nReason: " + std::string(4096, 'e')));
    r.reporter->show_failure_dialog(text, outcome, true);
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0].first, "Kerv error");
    EXPECT_EQ(r.boxes[0].second, "Kerv failed during " + std::string(kStageUnavailable) + ".\n\n" +
                                     std::string(4096, 'e') + "\n\n" + outcome);

    const std::string huge(40'000, 'h');
    r.reporter->write_failure_record(huge);
    const std::string fatal = read_text(r.fatal_path);
    EXPECT_EQ(count_of(fatal, std::string(32'768, 'h')), 1u);
    EXPECT_EQ(count_of(fatal, std::string(32'769, 'h')), 0u);
}

TEST(FailureRecord, FatalReportStopsGrowingPastItsBudget) {
    Reporting r;
    // Records of 30,000-byte texts, then one sized to fill the budget exactly.
    r.reporter->write_failure_record("");
    const std::uint64_t overhead = fs::file_size(r.fatal_path);
    while (kFatalReportLimit - fs::file_size(r.fatal_path) > overhead + 30'000)
        r.reporter->write_failure_record(std::string(30'000, 'a'));
    const std::string last = r.reporter->write_failure_record(
        std::string(kFatalReportLimit - fs::file_size(r.fatal_path) - overhead, 'c'));
    EXPECT_EQ(last, "Fatal report: " + r.fatal_path.string());
    EXPECT_EQ(fs::file_size(r.fatal_path), kFatalReportLimit);
    EXPECT_EQ(r.reporter->write_failure_record(""), kFatalNotSaved);
    EXPECT_EQ(fs::file_size(r.fatal_path), kFatalReportLimit);
}

TEST(FailureRecord, SummaryOutcomeWhenOnlyTheFatalReportFails) {
    // A folder in the fatal report's place cannot be appended to.
    TempDir other;
    fs::create_directories(other / "fatal.txt");
    Reporting r(true, other / "fatal.txt");
    r.reporter->record_data_dir(r.data_dir);
    const std::string outcome = r.reporter->write_failure_record("broken");
    const fs::path last_error = r.data_dir / "last-error.txt";
    EXPECT_EQ(outcome, "Error summary: " + last_error.string() +
                           "\nThe separate fatal log could not be saved.");
    // The file keeps the outcome as it stood before it was written.
    EXPECT_TRUE(read_text(last_error).ends_with(std::string(kFatalNotSaved) + "\n"));
    r.reporter->show_failure_dialog("broken", outcome, true);
    EXPECT_TRUE(r.boxes.at(0).second.ends_with("\n\nError summary: " + last_error.string() +
                                               "\nThe separate fatal log could not be saved."));
}

TEST(FailureRecord, UnsavableLastErrorIsWarnedAbout) {
    Reporting r;
    testing::write_text(r.data_dir, "a file where the folder should be");
    r.reporter->record_data_dir(r.data_dir);
    r.reporter->record_data_dir(r.dir.path()); // only the first counts
    const std::string outcome = r.reporter->write_failure_record("broken");
    EXPECT_EQ(outcome, "Fatal report: " + r.fatal_path.string());
    const std::string log = read_text(r.log_path);
    EXPECT_EQ(
        count_of(log, " WARN Could not save " + (r.data_dir / "last-error.txt").string() + ": "),
        1u);
    ASSERT_EQ(r.log_stderr.size(), 1u);
    EXPECT_NE(r.log_stderr[0].find("Could not save"), std::string::npos);
}

TEST(FailureRecord, WithoutASessionLogOnlyStandardErrorAndTheEventLog) {
    Reporting r(false);
    const std::string outcome = r.reporter->write_failure_record("early");
    EXPECT_EQ(outcome, kNoDiagnosticLog);
    ASSERT_EQ(r.stderr_lines.size(), 1u);
    const std::string& record = r.stderr_lines[0];
    EXPECT_TRUE(record.ends_with(" " + kBuildLine +
                                 "\nStage: diagnostics initialization\nearly\n"
                                 "No diagnostic log could be saved."));
    EXPECT_EQ(r.events, std::vector<std::string>{record});
    EXPECT_FALSE(fs::exists(r.fatal_path));
    r.reporter->show_failure_dialog("early", outcome, true);
    EXPECT_TRUE(r.boxes.at(0).second.starts_with("Kerv failed during startup.\n\nearly"));
}

TEST(FailureRecord, ConcurrentRecordsAreAppendedWhole) {
    Reporting r;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&r, t] {
            for (int i = 0; i < 5; ++i)
                r.reporter->write_failure_record(std::string(3000, static_cast<char>('a' + t)));
        });
    for (auto& thread : threads)
        thread.join();
    const std::string fatal = read_text(r.fatal_path);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(count_of(fatal, "\n" + std::string(3000, static_cast<char>('a' + t)) + "\n"), 5u);
}

TEST(PanicHook, ReportsPayloadThreadAndLocation) {
    struct Case {
        panic::PanicInfo info;
        std::optional<std::string> thread;
        std::string report;
    };
    const Case cases[] = {
        {{std::string("index out of range"), std::string("a.cpp:10:5"), "#0 frame\n"},
         std::string("kerv-recorder"),
         "Kerv panicked: index out of range\nThread: kerv-recorder\nLocation: a.cpp:10:5"},
        {{std::nullopt, std::nullopt, ""},
         std::nullopt,
         "Kerv panicked: non-string panic payload\nThread: unnamed\nLocation: unknown"},
    };
    for (const Case& c : cases) {
        Reporting r;
        r.reporter->panic_hook(c.info, c.thread);
        EXPECT_EQ(r.reporter->last_panic_text(), c.report);
        EXPECT_EQ(count_of(read_text(r.fatal_path), c.report + "\nBacktrace:\n" + c.info.backtrace),
                  1u);
    }
}

TEST(PanicHook, APanicDuringAReportIsNotReportedAgain) {
    Reporting r;
    // The event log entry of the first report raises a second one.
    r.reporter = std::make_unique<FailureReporter>(ReportSinks{
        [&r](std::string_view text) { r.stderr_lines.emplace_back(text); },
        [&r](std::string_view) -> std::expected<void, std::string> {
            r.reporter->panic_hook({std::string("second"), std::nullopt, ""}, std::nullopt);
            return {};
        },
        nullptr});
    r.reporter->attach_log(r.log.get());
    r.reporter->panic_hook({std::string("first"), std::nullopt, ""}, std::string("main"));
    ASSERT_EQ(r.stderr_lines.size(), 2u);
    EXPECT_EQ(r.stderr_lines[1], kConcurrentPanic);
    EXPECT_EQ(count_of(read_text(r.fatal_path), "Kerv panicked:"), 1u);
    EXPECT_EQ(r.reporter->last_panic_text()->substr(0, 20), "Kerv panicked: first");
    // The guard is clear again afterwards.
    r.reporter->panic_hook({std::string("third"), std::nullopt, ""}, std::nullopt);
    EXPECT_EQ(count_of(read_text(r.fatal_path), "Kerv panicked:"), 2u);
}

TEST(FailureDialog, ShownOnlyWhenAllowedAndNotSuppressed) {
    struct Case {
        std::optional<std::string> no_dialog;
        bool allowed;
        bool shown;
    };
    const Case cases[] = {
        {std::nullopt, true, true},        {std::string("1"), true, false},
        {std::string("true"), true, true}, {std::string("01"), true, true},
        {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        testing::EnvOverride env({{"KERV_NO_ERROR_DIALOG", c.no_dialog}});
        Reporting r;
        r.reporter->show_failure_dialog("text", "outcome", c.allowed);
        EXPECT_EQ(r.boxes.size(), c.shown ? 1u : 0u) << c.no_dialog.value_or("unset");
    }
    testing::EnvOverride env({{"KERV_NO_ERROR_DIALOG", std::nullopt}});
    Reporting r;
    r.box_error = "SDL_ShowSimpleMessageBox: No available video device";
    r.reporter->show_failure_dialog("text", "outcome", true);
    EXPECT_EQ(r.stderr_lines,
              std::vector<std::string>{"Error display unavailable: SDL_ShowSimpleMessageBox: No "
                                       "available video device"});
}

} // namespace
} // namespace kerv_app::diagnostics
