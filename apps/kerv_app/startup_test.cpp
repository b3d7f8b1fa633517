#include "kerv_app/asset_fixture.hpp"
#include "kerv_app/import_worker.hpp"
#include "kerv_app/panic.hpp"
#include "kerv_app/session_log.hpp"
#include "kerv_app/startup.hpp"
#include "kerv_app/test_support.hpp"
#include "kerv_import/import_log.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace kerv_app::startup {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::files_ending;
using testing::read_text;
using testing::TempDir;

TEST(ComposeErrorText, FollowsAtMost16CausesEachCut) {
    AppError error{"outer " + std::string(20'000, 'o'), {}};
    for (int i = 0; i < 20; ++i)
        error.causes.push_back("cause " + std::to_string(i));
    error.causes[1] = std::string(16'383, 'x') + "\xC3\xA9" + "rest";
    const std::string text = compose_error_text(error);
    EXPECT_TRUE(text.starts_with(error.text + "\nCaused by: cause 0\nCaused by: " +
                                 std::string(16'383, 'x') + "\nCaused by: cause 2\n"));
    EXPECT_EQ(count_of(text, "\nCaused by: "), 16u);
    EXPECT_TRUE(text.ends_with("\nCaused by: cause 15"));
    EXPECT_EQ(compose_error_text(AppError{"alone", {}}), "alone");
}

TEST(DialogDecision, ArgumentsAndEnvironment) {
    struct Case {
        std::vector<std::optional<std::string>> arguments;
        std::map<std::string, std::optional<std::string>> env;
        bool allowed;
    };
    const std::map<std::string, std::optional<std::string>> clean = {
        {"KERV_NO_ERROR_DIALOG", std::nullopt},
        {"KERV_ENVIRONMENT_PROBE", std::nullopt},
        {"KERV_AIRPORT_PROBE", std::nullopt},
        {"KERV_PERF_FRAMES", std::nullopt},
    };
    const auto with = [&](const std::string& name, const std::string& value) {
        auto env = clean;
        env[name] = value;
        return env;
    };
    const std::vector<Case> cases = {
        {{}, clean, true},
        {{"--free-flight", "--aircraft", "f18"}, clean, true},
        {{"--free-flight"}, with("KERV_NO_ERROR_DIALOG", "1"), false},
        {{"--free-flight"}, with("KERV_NO_ERROR_DIALOG", "true"), true},
        {{"--free-flight"}, with("KERV_NO_ERROR_DIALOG", "01"), true},
        {{}, with("KERV_PERF_FRAMES", ""), false},
        {{}, with("KERV_AIRPORT_PROBE", "0"), false},
        {{"--free-flight", "--headless-flight"}, clean, false},
        {{"-V"}, clean, false},
        {{"--versions"}, clean, true},
        {{"--diagnostics-self-test"}, clean, false},
        {{"--diagnostics-self-test=error"}, clean, false},
        {{"--diagnostics-self-test=dialog"}, clean, true},
        // An argument that is not Unicode is skipped.
        {{std::nullopt, "--free-flight"}, clean, true},
    };
    for (const Case& c : cases) {
        testing::EnvOverride env(c.env);
        EXPECT_EQ(decide_dialog_allowed(c.arguments), c.allowed)
            << (c.arguments.empty() ? std::string("(none)") : c.arguments.back().value_or("?"));
    }
}

TEST(LogDirectories, CandidatesFollowTheEnvironment) {
    struct Case {
        std::map<std::string, std::optional<std::string>> env;
        std::vector<std::string> given;
        std::optional<std::string> first_error;
    };
    const std::vector<Case> cases = {
        {{{"KERV_LOG_DIR", "/l"}, {"KERV_DATA_DIR", "/d"}}, {"/l", "/t/Kerv/logs"}, std::nullopt},
        {{{"KERV_LOG_DIR", ""}, {"KERV_DATA_DIR", "/d"}}, {"", "/t/Kerv/logs"}, std::nullopt},
        {{{"KERV_LOG_DIR", std::nullopt}, {"KERV_DATA_DIR", "/d"}},
         {"/d/logs", "/t/Kerv/logs"},
         std::nullopt},
        {{{"KERV_LOG_DIR", std::nullopt}, {"KERV_DATA_DIR", ""}},
         {"logs", "/t/Kerv/logs"},
         std::string("KERV_DATA_DIR is empty")},
        {{{"KERV_LOG_DIR", std::nullopt}, {"KERV_DATA_DIR", std::nullopt}},
         {"/s/Kerv/logs", "/t/Kerv/logs"},
         std::nullopt},
        {{{"KERV_LOG_DIR", std::nullopt},
          {"KERV_DATA_DIR", std::nullopt},
          {"XDG_STATE_HOME", std::nullopt},
          {"HOME", std::nullopt}},
         {"/t/Kerv/logs"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        testing::EnvOverride env({{"TMPDIR", "/t"}, {"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}});
        testing::EnvOverride overrides(c.env);
        const auto candidates = log_directory_candidates();
        std::vector<std::string> given;
        for (const auto& candidate : candidates)
            given.push_back(candidate.given);
        EXPECT_EQ(given, c.given);
        EXPECT_EQ(candidates.front().error, c.first_error);
    }
}

TEST(SessionFiles, NamesAndClaimAttempts) {
    EXPECT_EQ(session_name(1'700'000'000'123'456'789, 4242, 7),
              "kerv-000000000000000000001700000000123456789-4242-7");
    EXPECT_EQ(session_name(0, 1, 63).size(), 5u + 39 + 1 + 1 + 1 + 2);

    TempDir dir;
    const std::uint64_t ns = 1'000;
    const auto name = [&](unsigned attempt) { return session_name(ns, 99, attempt); };
    // Attempt 0 has a leftover lock file, attempt 1 a leftover log file.
    testing::write_text(dir / (name(0) + ".lock"), "");
    testing::write_text(dir / (name(1) + ".log"), "old");
    auto claimed = claim_session_files(dir.path(), ns, 99);
    ASSERT_TRUE(claimed.has_value()) << claimed.error().message;
    EXPECT_EQ(claimed->log_path, dir / (name(2) + ".log"));
    // The lock made for attempt 1 was removed again; attempt 2's is held.
    EXPECT_FALSE(fs::exists(dir / (name(1) + ".lock")));
    EXPECT_FALSE(diagnostics::session_file_unlocked(claimed->log_path, ".log"));

    for (unsigned attempt = 0; attempt < 64; ++attempt)
        testing::write_text(dir / (session_name(5, 99, attempt) + ".log"), "");
    const auto exhausted = claim_session_files(dir.path(), 5, 99);
    ASSERT_FALSE(exhausted.has_value());
    EXPECT_EQ(exhausted.error().message, "session names exhausted");
    EXPECT_EQ(exhausted.error().kind, kerv_formats::ErrorKind::AlreadyExists);
}

// A run function with scripted outcomes.
class FakeApp final : public Application {
public:
    explicit FakeApp(std::vector<std::function<RunOutcome()>> script)
        : script_(std::move(script)) {}

    RunOutcome run_application(EventLoopSlot& slot,
                               std::optional<std::vector<std::uint8_t>> picture) override {
        if (!slot.loop)
            slot.loop = std::make_unique<EventLoop>();
        loops.push_back(slot.loop.get());
        pictures.push_back(std::move(picture));
        return script_.at(calls++)();
    }

    std::size_t calls = 0;
    std::vector<EventLoop*> loops;
    std::vector<std::optional<std::vector<std::uint8_t>>> pictures;

private:
    std::vector<std::function<RunOutcome()>> script_;
};

// Runs main in a child with its own log and data folders.
struct MainRun {
    TempDir dir;
    fs::path logs = dir / "logs";
    fs::path data = dir / "data";
    std::map<std::string, std::optional<std::string>> env = {
        {"KERV_LOG_DIR", logs.string()},
        {"KERV_DATA_DIR", data.string()},
        {"KERV_NO_ERROR_DIALOG", "1"},
        {"TMPDIR", (dir / "tmp").string()},
        {"KERV_ENVIRONMENT_PROBE", std::nullopt},
    };

    testing::RunResult run(std::vector<std::optional<std::string>> arguments,
                           std::function<int(int, FakeApp&)> check,
                           std::vector<std::function<RunOutcome()>> script = {}) {
        return testing::run_in_child([&] {
            testing::EnvOverride overrides(env);
            FakeApp app(script);
            const int code = app_main(arguments, app);
            return check(code, app);
        });
    }
    std::string log_text() const {
        const auto logs_found = files_ending(logs, ".log");
        return logs_found.size() == 1 ? read_text(logs_found[0]) : std::string();
    }
};

TEST(Main, RestartsRunAgainWithTheSameEventLoopAndEndSuccessfully) {
    MainRun m;
    const auto result =
        m.run({},
              [&](int code, FakeApp& app) {
                  const bool same_loop = app.loops.size() == 3 && app.loops[0] == app.loops[1] &&
                                         app.loops[1] == app.loops[2];
                  const bool pictures = !app.pictures[0] &&
                                        app.pictures[1] == std::vector<std::uint8_t>{1} &&
                                        app.pictures[2] == std::vector<std::uint8_t>{2, 2};
                  // The session lock is released, so a later process may prune this session.
                  const auto log_path = files_ending(m.logs, ".log").at(0);
                  const bool unlocked = diagnostics::session_file_unlocked(log_path, ".log");
                  return code == 0 && same_loop && pictures && unlocked ? 0 : 10 + code;
              },
              {[] {
                   kerv_import::import_log(true, "menu-3.pack unusable; re-import media");
                   kerv_import::import_log(false, "imported 12 resources");
                   return RunOutcome(ReimportMedia{{1}});
               },
               [] {
                   return RunOutcome(ReimportMedia{{2, 2}});
               },
               [] { return RunOutcome(Finished{}); }});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string log = m.log_text();
    EXPECT_TRUE(log.ends_with(" INFO Session completed successfully\n")) << log;
    EXPECT_EQ(count_of(log, "Session started: version=0.2.1 commit="), 1u);
    EXPECT_EQ(count_of(log, " INFO Data directory: " + m.data.string() + "\n"), 1u);
    EXPECT_FALSE(fs::exists(m.data / "last-error.txt"));
    // The import library's messages reach the log through the sink main registered.
    EXPECT_EQ(count_of(log, " WARN kerv_app: menu-3.pack unusable; re-import media\n"), 1u);
    EXPECT_EQ(count_of(log, " INFO kerv_app: imported 12 resources\n"), 1u);
}

// The session log of a first-run import: the source, the worker's start, each stage, each
// archive at its start and the worker's end, in that order; a folder that is no source is
// logged as a warning and starts nothing.
TEST(Main, TheImportWorkerLogsItsStepsInOrder) {
    MainRun m;
    const auto media = testing::synthetic_media();
    testing::write_installed_folder(media, m.dir / "game");
    fs::create_directories(m.dir / "empty");
    std::vector<import_worker::ImportMessage> sent;
    const auto result = m.run(
        {}, [](int code, FakeApp&) { return code; },
        {[&] {
            import_worker::WorkerView view;
            if (import_worker::open_import_source(view, (m.dir / "empty").string()))
                return RunOutcome(Failed{AppError{"no source was opened", {}}});
            auto source = import_worker::open_import_source(view, (m.dir / "game").string());
            if (!source)
                return RunOutcome(Failed{AppError{"the source was not opened", {}}});
            const std::array builds{media.build()};
            auto options = import_worker::own_import_options();
            options.builds = builds;
            import_worker::first_run_import_worker(
                [&](import_worker::ImportMessage message) { sent.push_back(std::move(message)); }, *source,
                m.data, options);
            if (sent.empty() || !std::holds_alternative<import_worker::ImportDone>(sent.back()))
                return RunOutcome(Failed{AppError{"the import did not finish", {}}});
            return RunOutcome(Finished{});
        }});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string log = m.log_text();
    const std::string empty = (m.dir / "empty").string();
    EXPECT_EQ(count_of(log, " WARN kerv_app: Import source detection failed: " + empty +
                                " is not a Varnholm source. Choose an installed game folder, or the "
                                "folder of a mounted disc 1.\n"),
              1u);
    std::size_t at = log.find(" INFO kerv_app: Import source: " + (m.dir / "game").string() + "\n");
    ASSERT_NE(at, std::string::npos) << log;
    for (const char* line :
         {" INFO kerv_app: Import worker started\n", " INFO kerv_app: Import step: Identifying the game build\n",
          " INFO kerv_app: Import step: Finding aircraft and theaters\n",
          " INFO kerv_app: Import step: Finding ground targets\n", " INFO kerv_app: Import archive: VH_1.LIB\n",
          " INFO kerv_app: Import archive: VH_2.LIB\n",
          " INFO kerv_app: Imported menu and all theater resources to ",
          " INFO kerv_app: Import worker completed successfully\n"}) {
        const std::size_t next = log.find(line, at);
        ASSERT_NE(next, std::string::npos) << line << "\n" << log;
        at = next;
    }
    EXPECT_EQ(count_of(log, "Import archive: "), 2u);
}

TEST(Main, AFailedRunIsReportedWithItsCausesAndExitsWith1) {
    MainRun m;
    const auto result =
        m.run({"--free-flight"}, [](int code, FakeApp&) { return code; }, {[] {
                  return RunOutcome(Failed{AppError{"Cannot start the host: ", {"port in use"}}});
              }});
    EXPECT_EQ(result.status, 1);
    const auto fatal = files_ending(m.logs, ".fatal.txt");
    ASSERT_EQ(fatal.size(), 1u);
    const std::string record = read_text(fatal[0]);
    EXPECT_NE(record.find("\nStage: startup or running (stage unavailable)\nCannot start the host: "
                          "\nCaused by: port in use\nSession log: "),
              std::string::npos);
    EXPECT_EQ(read_text(m.data / "last-error.txt"),
              record + "Fatal report: " + fatal[0].string() + "\n");
    EXPECT_NE(result.err.find("Caused by: port in use"), std::string::npos);
}

TEST(Main, APanicInTheRunExitsWith101) {
    MainRun m;
    const auto result = m.run({}, [](int code, FakeApp&) { return code; },
                              {[]() -> RunOutcome { panic::panic("world tick out of order"); }});
    EXPECT_EQ(result.status, 101);
    const std::string record = read_text(files_ending(m.logs, ".fatal.txt").at(0));
    EXPECT_NE(record.find("Kerv panicked: world tick out of order\nThread: main\nLocation: "),
              std::string::npos);
    EXPECT_NE(record.find("\nBacktrace:\n"), std::string::npos);
}

TEST(Main, SelfTestMustBeAlone) {
    MainRun m;
    const auto result = m.run({"--diagnostics-self-test", "--free-flight"},
                              [](int code, FakeApp& app) { return app.calls == 0 ? code : 50; });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(m.log_text().find("\n--diagnostics-self-test must be used alone\n"),
              std::string::npos);
}

TEST(Main, UnusableLogDirectoryFallsBackToTheTemporaryFolder) {
    struct Case {
        std::optional<std::string> log_dir;
        std::optional<std::string> data_dir;
        std::string warning; // after "Log directory "
        std::string data_line;
    };
    MainRun base;
    testing::write_text(base.dir / "file", "x");
    const std::vector<Case> cases = {
        {(base.dir / "file" / "logs").string(), base.data.string(),
         (base.dir / "file" / "logs").string() + " unavailable: ", "INFO Data directory: "},
        {std::string(), base.data.string(), " unavailable: cannot make an empty path absolute",
         "INFO Data directory: "},
        {std::nullopt, std::string(), "logs unavailable: KERV_DATA_DIR is empty",
         "WARN Data directory unavailable: KERV_DATA_DIR is empty"},
    };
    for (const Case& c : cases) {
        MainRun m;
        m.env["KERV_LOG_DIR"] = c.log_dir;
        m.env["KERV_DATA_DIR"] = c.data_dir;
        const auto result = m.run({}, [](int code, FakeApp&) { return code; },
                                  {[] { return RunOutcome(Finished{}); }});
        EXPECT_EQ(result.status, 0);
        const auto logs = files_ending(m.dir / "tmp" / "Kerv" / "logs", ".log");
        ASSERT_EQ(logs.size(), 1u);
        const std::string log = read_text(logs[0]);
        // The banner comes first, then the warning about the directory.
        const std::regex start(R"(^\d+\.\d{3}Z \+\d+\.\d{3}s INFO Session started: [^\n]*\n)"
                               R"(\d+\.\d{3}Z \+\d+\.\d{3}s WARN Log directory )");
        EXPECT_TRUE(std::regex_search(log, start)) << log;
        EXPECT_NE(log.find("WARN Log directory " + c.warning), std::string::npos) << log;
        EXPECT_NE(log.find(c.data_line), std::string::npos) << log;
        EXPECT_NE(result.err.find("WARN Log directory "), std::string::npos);
    }
}

} // namespace
} // namespace kerv_app::startup
