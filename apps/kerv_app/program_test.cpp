// Runs the built kerv-app in its diagnostics self-test modes and checks its exit codes, output
// and the files it writes.
#include "kerv_app/test_support.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace kerv_app {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::files_ending;
using testing::read_text;

struct Program {
    testing::TempDir dir;
    // A double quote and a space in the folder name show the quoting of the path.
    fs::path logs = dir / "log \"dir\"";
    fs::path data = dir / "data";

    testing::RunResult run(const std::vector<std::string>& args,
                           std::map<std::string, std::optional<std::string>> env = {}) const {
        env.emplace("KERV_NO_ERROR_DIALOG", "1");
        env.emplace("KERV_DATA_DIR", data.string());
        env.emplace("KERV_LOG_DIR", logs.string());
        env.emplace("DISPLAY", std::nullopt);
        env.emplace("WAYLAND_DISPLAY", std::nullopt);
        return testing::run_program(args, dir.path(), env);
    }
    fs::path only(std::string_view suffix) const {
        const auto found = files_ending(logs, suffix);
        EXPECT_EQ(found.size(), 1u) << suffix;
        return found.empty() ? fs::path() : found[0];
    }
};

std::string escaped(const fs::path& path) {
    std::string out;
    for (const char c : path.string()) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

TEST(Program, SelfTestSuccessPrintsTheLogPathAndExits0) {
    Program p;
    const auto result = p.run({"--diagnostics-self-test"});
    EXPECT_EQ(result.status, 0) << result.err;
    const fs::path log = p.only(".log");
    EXPECT_EQ(result.out, "Diagnostics self-test: PASS; log=Some(\"" + escaped(log) + "\")\n");
    const std::string text = read_text(log);
    const std::regex banner(
        R"(^\d+\.\d{3}Z \+\d+\.\d{3}s INFO Session started: version=0\.2\.1 commit=[0-9a-f]{40} )"
        R"(target=x86_64-unknown-linux-gnu OS=linux architecture=x86_64 executable=Ok\("[^\n]*"\) )"
        R"(working_directory=Ok\("[^\n]*"\) log=Some\("[^\n]*"\)\n)");
    EXPECT_TRUE(std::regex_search(text, banner)) << text;
    for (const char* line :
         {"INFO Stage started: diagnostics self-test\n",
          "INFO kerv_app::startup: Deliberate diagnostics self-test: success\n",
          "INFO Stage completed: diagnostics self-test (", "INFO Session completed successfully\n"})
        EXPECT_EQ(count_of(text, line), 1u) << line;
    EXPECT_TRUE(files_ending(p.logs, ".fatal.txt").empty());
    EXPECT_FALSE(fs::exists(p.data / "last-error.txt"));
    EXPECT_EQ(result.err, "");
}

TEST(Program, FailingModesExitWith1AndRecordTheirError) {
    struct Case {
        std::vector<std::string> args;
        std::string logged_mode; // after "Deliberate diagnostics self-test: "; none: no line
        std::string error;
        std::string stage;
    };
    const std::string expects =
        "--diagnostics-self-test expects success, error, panic, worker-panic, graphics or dialog";
    const std::vector<Case> cases = {
        {{"--diagnostics-self-test=error"},
         "error",
         "Deliberate diagnostics self-test error; no game data was loaded",
         "diagnostics self-test"},
        {{"--diagnostics-self-test=dialog"},
         "dialog",
         "Deliberate diagnostics self-test error; no game data was loaded",
         "diagnostics self-test"},
        {{"--diagnostics-self-test="}, "", expects, "diagnostics self-test"},
        {{"--diagnostics-self-test=Success"}, "Success", expects, "diagnostics self-test"},
        {{"--diagnostics-self-test", "--free-flight"},
         "-",
         "--diagnostics-self-test must be used alone",
         "startup or running (stage unavailable)"},
        {{"--free-flight", "--diagnostics-self-test=panic"},
         "-",
         "--diagnostics-self-test must be used alone",
         "startup or running (stage unavailable)"},
        {{},
         "-",
         "the first-run media-locate window is not part of this build yet; import with "
         "--import <directory>",
         "media availability and import"},
        {{"--ground-start", "12x"},
         "-",
         "--ground-start needs a number, not '12x'",
         "argument parsing and startup options"},
    };
    for (const Case& c : cases) {
        Program p;
        const auto result = p.run(c.args);
        const std::string label = c.args.empty() ? "(no arguments)" : c.args.back();
        EXPECT_EQ(result.status, 1) << label;
        // Runs that reach the argument stage print the banner first.
        const bool banner = c.args.empty() || c.args[0] == "--ground-start";
        EXPECT_EQ(result.out, banner ? "Kerv - v0.2.1\n" : "") << label;
        const std::string log = read_text(p.only(".log"));
        if (c.logged_mode != "-") {
            EXPECT_EQ(count_of(log, "INFO kerv_app::startup: Deliberate diagnostics self-test: " +
                                        c.logged_mode + "\n"),
                      1u)
                << label;
        }
        const fs::path fatal_path = p.only(".fatal.txt");
        const std::string fatal = read_text(fatal_path);
        const std::string body = "\nStage: " + c.stage + "\n" + c.error + "\nSession log: ";
        EXPECT_EQ(count_of(fatal, body), 1u) << label << "\n" << fatal;
        EXPECT_EQ(count_of(log, " ERROR "), 1u) << label;
        EXPECT_EQ(count_of(log, body), 1u) << label;
        EXPECT_EQ(read_text(p.data / "last-error.txt"),
                  fatal + "Fatal report: " + fatal_path.string() + "\n")
            << label;
        EXPECT_NE(result.err.find(body), std::string::npos) << label;
        // KERV_NO_ERROR_DIALOG=1: no dialog was tried.
        EXPECT_EQ(result.err.find("Error display unavailable"), std::string::npos) << label;
        EXPECT_EQ(log.find("Session completed successfully"), std::string::npos) << label;
    }
}

TEST(Program, DialogModeTriesTheDialogUnlessSuppressed) {
    Program p;
    const auto shown = p.run({"--diagnostics-self-test=dialog"}, {{"KERV_NO_ERROR_DIALOG", "0"}});
    EXPECT_EQ(shown.status, 1);
    // There is no display here, so the box cannot be shown and the reason goes to stderr.
    EXPECT_NE(shown.err.find("\nError display unavailable: "), std::string::npos) << shown.err;
    const auto error_mode =
        p.run({"--diagnostics-self-test=error"}, {{"KERV_NO_ERROR_DIALOG", "0"}});
    EXPECT_EQ(error_mode.status, 1);
    EXPECT_EQ(error_mode.err.find("Error display unavailable"), std::string::npos);
}

TEST(Program, PanicModeExitsWith101) {
    Program p;
    const auto result = p.run({"--diagnostics-self-test=panic"});
    EXPECT_EQ(result.status, 101);
    const fs::path fatal_path = p.only(".fatal.txt");
    const std::string fatal = read_text(fatal_path);
    EXPECT_EQ(count_of(fatal, "\nStage: diagnostics self-test\nKerv panicked: Deliberate "
                              "diagnostics self-test panic\nThread: main\nLocation: "),
              1u)
        << fatal;
    EXPECT_EQ(count_of(fatal, "\nBacktrace:\n"), 1u);
    EXPECT_EQ(read_text(p.data / "last-error.txt"),
              fatal + "Fatal report: " + fatal_path.string() + "\n");
}

TEST(Program, WorkerPanicLeavesTheWorkersRecordAndThenTheError) {
    Program p;
    const auto result = p.run({"--diagnostics-self-test=worker-panic"});
    EXPECT_EQ(result.status, 1);
    const std::string fatal = read_text(p.only(".fatal.txt"));
    const std::size_t worker =
        fatal.find("Kerv panicked: Deliberate diagnostics self-test worker panic\n"
                   "Thread: diagnostics-test-worker\nLocation: ");
    const std::size_t error =
        fatal.find("\nDeliberate diagnostics self-test worker panic was recorded\n");
    ASSERT_NE(worker, std::string::npos) << fatal;
    ASSERT_NE(error, std::string::npos) << fatal;
    EXPECT_LT(worker, fatal.find("\nBacktrace:\n"));
    EXPECT_LT(fatal.find("\nBacktrace:\n"), error);
    EXPECT_EQ(count_of(fatal, "\nStage: diagnostics self-test\n"), 2u);
    const std::string last_error = read_text(p.data / "last-error.txt");
    EXPECT_NE(last_error.find("worker panic was recorded"), std::string::npos);
    EXPECT_EQ(last_error.find("Thread: diagnostics-test-worker"), std::string::npos);
}

TEST(Program, SessionsArePrunedToTheNewestFive) {
    Program p;
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(p.run({"--diagnostics-self-test"}).status, 0);
    EXPECT_EQ(files_ending(p.logs, ".log").size(), 5u);
    // Finished sessions leave no lock behind them once their log is gone.
    EXPECT_EQ(files_ending(p.logs, ".lock").size(), 5u + 1); // and the maintenance lock
    EXPECT_TRUE(fs::exists(p.logs / ".kerv-maintenance.lock"));
}

} // namespace
} // namespace kerv_app
