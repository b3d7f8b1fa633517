// The run function driven without a process: banner, help, version, unknown arguments, the
// stage walk with fake services, and the built program for a few parse errors.
#include "kerv_app/parse_loop.hpp"
#include "kerv_app/run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <sstream>

namespace kerv_app::run {
namespace {

using startup::AppError;
using startup::Failed;
using startup::Finished;
using startup::ReimportMedia;
using startup::RunOutcome;

class FakeLoop final : public startup::EventLoop {};

class FakeServices final : public StageServices {
public:
    std::vector<std::string> stages;
    std::optional<std::uint32_t> code;
    bool stall_speeds = false;
    std::optional<Stage> end_at;
    bool assets = true;
    int loops_created = 0;
    std::function<GameLoopEnd()> game_loop = [] { return GameLoopEnd{}; };
    std::optional<cli::Options> parsed;

    void set_startup_stage(const char* text) override { stages.emplace_back(text); }
    void flush_startup_log() override {}
    std::optional<std::uint32_t> content_code() override { return code; }
    std::uint32_t empty_content_code() override { return 0x0000ABCD; }
    void set_retail_stall_speeds(bool on) override { stall_speeds = on; }
    StageStep after_parsing(cli::Options& options) override {
        parsed = options;
        return Continue{};
    }
    StageStep run_stage(Stage stage, StageContext& context) override {
        if (stage == Stage::AssetLoading)
            context.assets_available = assets && !context.reimport_picture;
        if (end_at == stage)
            return RunOutcome(Failed{AppError{"stage failed", {}}});
        return Continue{};
    }
    std::expected<std::unique_ptr<startup::EventLoop>, AppError>
    create_platform_event_loop() override {
        ++loops_created;
        return std::make_unique<FakeLoop>();
    }
    GameLoopEnd run_game_loop(startup::EventLoop&, StageContext&) override { return game_loop(); }
};

struct RunResult {
    RunOutcome outcome;
    std::string out;
    std::string err;
};

RunResult run_with(std::vector<std::string> arguments, FakeServices& services,
                   std::optional<std::vector<std::uint8_t>> picture = std::nullopt,
                   startup::EventLoopSlot* slot = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    RunIo io{[&] { return arguments; }, [](std::string_view) { return std::nullopt; }, &out, &err};
    startup::EventLoopSlot own;
    RunOutcome outcome = run_application(slot ? *slot : own, std::move(picture), io, services);
    return {std::move(outcome), out.str(), err.str()};
}

std::string failure_text(const RunOutcome& outcome) {
    const auto* failed = std::get_if<Failed>(&outcome);
    return failed ? failed->error.text : "(not failed)";
}

TEST(RunFunction, NoArgumentsPrintsTheBannerAndKeepsEveryDefault) {
    FakeServices services;
    const RunResult run = run_with({}, services);
    EXPECT_EQ(run.out, "Kerv - v0.2.1\n");
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(services.parsed);
    const cli::Options& o = *services.parsed;
    EXPECT_EQ(o.modes.launch_mode, cli::LaunchMode::Menus);
    EXPECT_EQ(o.modes.theater, "UKR");
    EXPECT_EQ(o.captures.snapshot_state, "normal");
    EXPECT_EQ(o.flight.maneuver, "level");
    EXPECT_EQ(o.captures.hud_snapshot_state, "forward");
    EXPECT_EQ(o.modes.window_width, 960u);
    EXPECT_EQ(o.modes.window_height, 720u);
    EXPECT_EQ(o.captures.flight_zoom, 1.0f);
    EXPECT_EQ(o.captures.damage_preview_ticks, 240u);
    EXPECT_EQ(o.modes.aaa_level, 3);
    EXPECT_EQ(o.modes.sam_level, 3);
    EXPECT_EQ(o.ai.surface_seed, 1u);
    EXPECT_EQ(o.probes.probe.test_settings.observe_every, 2u);
    EXPECT_TRUE(o.probes.probe.test_settings.lean_sensors);
    EXPECT_TRUE(o.input.controllers_enabled);
    EXPECT_EQ(o.modes.ai_mission, mission::MissionIntent::Free);
}

TEST(RunFunction, VersionAnywherePrintsOnlyTheVersionLine) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, {"-V"}, {"--free-flight", "-V", "bogus"}}) {
        FakeServices services;
        services.code = 0x1234;
        const RunResult run = run_with(arguments, services);
        EXPECT_TRUE(std::holds_alternative<Finished>(run.outcome));
        EXPECT_EQ(run.out, "Kerv - v0.2.1 (code 00001234, commit " KERV_TEST_COMMIT ")\n");
        EXPECT_TRUE(services.stages == std::vector<std::string>{kArgumentStage});
    }
    FakeServices without_content;
    EXPECT_EQ(run_with({"--version"}, without_content).out,
              "Kerv - v0.2.1 (code 0000ABCD, no imported content, commit " KERV_TEST_COMMIT ")\n");
}

TEST(RunFunction, BannerChecksMatchWholeArguments) {
    FakeServices services;
    // A value equal to -V still suppresses the banner, and is only a value.
    RunResult run = run_with({"--callsign", "-V"}, services);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::holds_alternative<Failed>(run.outcome) &&
                 failure_text(run.outcome).starts_with("Unknown"));
    // Containing the letters is not enough.
    run = run_with({"--versions"}, services);
    EXPECT_EQ(run.out, "Kerv - v0.2.1\n");
    EXPECT_EQ(failure_text(run.outcome), "Unknown argument: --versions");
    for (const char* console : {"--browse", "--map-port", "--find-games"}) {
        run = run_with({console, "5", "--help"}, services);
        EXPECT_EQ(run.err, "Kerv - v0.2.1\n") << console;
        EXPECT_EQ(run.out, std::string(cli::help_text())) << console;
        EXPECT_TRUE(std::holds_alternative<Finished>(run.outcome));
    }
}

TEST(RunFunction, HelpEndsTheRunButOnlyWhenReached) {
    FakeServices services;
    RunResult run = run_with({"--help", "foo"}, services);
    EXPECT_TRUE(std::holds_alternative<Finished>(run.outcome));
    EXPECT_EQ(run.out, "Kerv - v0.2.1\n" + std::string(cli::help_text()));
    run = run_with({"-h"}, services);
    EXPECT_TRUE(std::holds_alternative<Finished>(run.outcome));
    EXPECT_EQ(failure_text(run_with({"foo", "--help"}, services).outcome), "Unknown argument: foo");
    EXPECT_EQ(failure_text(run_with({""}, services).outcome), "Unknown argument: ");
}

TEST(RunFunction, HelpTextHasItsSixBlocks) {
    const std::string_view help = cli::help_text();
    EXPECT_TRUE(help.starts_with("Visuals: --ejection-preview seat|freefall|chute"));
    EXPECT_EQ(std::ranges::count(help, '\n') > 30, true);
    EXPECT_NE(help.find("\n\nUsage: kerv-app [--free-flight | --viewer | --quick-mission] "
                        "[--theater CODE] [--capture-terrain OUTPUT.ppm] [--import MEDIA_DIR] "
                        "[--import-only] [--no-audio] [--smoke-test] [--snapshot OUTPUT.ppm] "
                        "[--snapshot-state STATE] [--background NAME]\n\n"),
              std::string_view::npos);
    EXPECT_TRUE(help.ends_with("checks reporting without retail media.\nTab/arrows + Enter "
                               "navigate; Escape dismisses; ? contains Exit.\n\n"));
    // The help never prints the version line.
    EXPECT_EQ(help.find("(code "), std::string_view::npos);
}

TEST(RunFunction, ArgumentsThatAreNotUtf8BecomeReplacementText) {
    FakeServices services;
    const RunResult run = run_with({"--theater", "a\xFF"
                                                 "b"},
                                   services);
    ASSERT_TRUE(services.parsed);
    EXPECT_EQ(services.parsed->modes.theater, "A\xEF\xBF\xBD"
                                              "B");
    EXPECT_EQ(failure_text(run_with({"\xC3"}, services).outcome), "Unknown argument: \xEF\xBF\xBD");
}

TEST(RunFunction, ReimportCallPrintsNoBanner) {
    FakeServices services;
    const RunResult run = run_with({"--free-flight"}, services, std::vector<std::uint8_t>{1, 2});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(RunFunction, StageWalkRecordsEachStageInOrder) {
    FakeServices services;
    services.assets = false;
    const RunResult run = run_with({"--watch-replay", "r.kerv-replay"}, services);
    EXPECT_TRUE(std::holds_alternative<Finished>(run.outcome));
    const std::vector<std::string> expected{kArgumentStage,
                                            "data directory and preferences",
                                            "asset loading or import",
                                            "media source discovery",
                                            "media availability and import",
                                            "aircraft loading",
                                            "audio initialization",
                                            "terrain construction",
                                            "menu construction",
                                            "menu and flight state setup",
                                            "replay loading",
                                            "controller and input initialization",
                                            "application state construction",
                                            "saved preferences",
                                            kEventLoopStage};
    EXPECT_EQ(services.stages, expected);
}

TEST(RunFunction, AStageErrorEndsTheWalkThere) {
    FakeServices services;
    services.end_at = Stage::TerrainConstruction;
    const RunResult run = run_with({}, services);
    EXPECT_EQ(failure_text(run.outcome), "stage failed");
    EXPECT_EQ(services.stages.back(), "terrain construction");
    EXPECT_EQ(services.loops_created, 0);
}

TEST(RunFunction, EventLoopIsCreatedOncePerSlot) {
    FakeServices services;
    services.game_loop = [] {
        GameLoopEnd end;
        end.reimport_picture = std::vector<std::uint8_t>(4, 9);
        return end;
    };
    startup::EventLoopSlot slot;
    RunResult run = run_with({}, services, std::nullopt, &slot);
    ASSERT_TRUE(std::holds_alternative<ReimportMedia>(run.outcome));
    EXPECT_EQ(std::get<ReimportMedia>(run.outcome).picture, std::vector<std::uint8_t>(4, 9));
    run = run_with({}, services, std::get<ReimportMedia>(run.outcome).picture, &slot);
    EXPECT_EQ(services.loops_created, 1);
    EXPECT_EQ(std::ranges::count(services.stages, std::string(kEventLoopStage)), 1);
}

TEST(RunFunction, AfterTheLoopThreadsAreWaitedForBeforeTheHandlersError) {
    std::atomic<int> finished{0};
    GameLoopEnd end;
    end.pending_loading_job.emplace([&] { ++finished; });
    end.background_threads.emplace_back([&] { ++finished; });
    end.background_threads.emplace_back([&] { ++finished; });
    end.handler_error = AppError{"renderer lost", {}};
    end.reimport_picture = std::vector<std::uint8_t>{1};
    const RunOutcome outcome = finish_after_event_loop(std::move(end));
    EXPECT_EQ(finished.load(), 3);
    EXPECT_EQ(failure_text(outcome), "renderer lost");

    GameLoopEnd loop_failed;
    loop_failed.loop_error = AppError{"exit code 3", {}};
    loop_failed.handler_error = AppError{"ignored", {}};
    EXPECT_EQ(failure_text(finish_after_event_loop(std::move(loop_failed))), "exit code 3");
    EXPECT_TRUE(std::holds_alternative<Finished>(finish_after_event_loop(GameLoopEnd{})));
}

TEST(RunFunction, RetailStallSpeedsAreSetOnlyAfterASuccessfulParse) {
    FakeServices services;
    run_with({"--retail-stall-speeds", "--ground-start", "x"}, services);
    EXPECT_FALSE(services.stall_speeds);
    run_with({"--retail-stall-speeds"}, services);
    EXPECT_TRUE(services.stall_speeds);
}

TEST(RunFunction, APasswordNeverReachesAMessage) {
    FakeServices services;
    // The password taken as a value of --connect's neighbour becomes an unknown argument.
    RunResult run = run_with({"--connect", "--password", "hunter2"}, services);
    EXPECT_EQ(failure_text(run.outcome).find("hunter2"), std::string::npos);
    services.end_at = Stage::DataDirectory;
    run = run_with({"--password", "stage"}, services);
    EXPECT_EQ(failure_text(run.outcome).find("stage"), std::string::npos);
}

// The built program: exit code 1 and the failure record's stage.
std::pair<int, std::string> run_program(const std::string& arguments) {
    const std::string command = "KERV_NO_ERROR_DIALOG=1 KERV_LOG_DIR=$(mktemp -d) '" +
                                std::string(KERV_APP_PROGRAM) + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return {WEXITSTATUS(status), output};
}

TEST(Program, ParseErrorsExitWith1NamingTheArgumentStage) {
    const std::pair<const char*, const char*> cases[] = {
        {"--ground-start 12x", "--ground-start needs a number, not '12x'"},
        {"foo --help", "Unknown argument: foo"},
        {"--aircraft", "--aircraft needs a supported aircraft ID (see --help)"},
        {"--window-size 639x480", "window size outside 640x480..3840x2160"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto [code, output] = run_program(arguments);
        EXPECT_EQ(code, 1) << arguments;
        EXPECT_NE(output.find(message), std::string::npos) << output;
        EXPECT_NE(output.find("argument parsing and startup options"), std::string::npos) << output;
    }
    const auto [code, output] = run_program("--version");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(output.starts_with("Kerv - v0.2.1 (code ")) << output;
}

} // namespace
} // namespace kerv_app::run
