// The media stages' own rules: the ground-start rules of the data directory stage and whether
// the first-run locate window may be used.
#include "kerv_app/media_stages.hpp"
#include "kerv_app/parse_loop.hpp"

#include <gtest/gtest.h>

namespace kerv_app::media_stages {
namespace {

using cli::LaunchMode;

cli::Options parsed(std::vector<std::string> arguments) {
    auto outcome = cli::parse_arguments(std::move(arguments));
    if (!outcome) {
        ADD_FAILURE() << outcome.error();
        return {};
    }
    return std::get<cli::Options>(*outcome);
}

TEST(GroundStartRules, CheckedInOrderAndAMenusStartBecomesAFlight) {
    constexpr const char* kResearched =
        "Ground start requires the researched flight model; choose Airborne for this adapter.";
    constexpr const char* kPose = "ground start cannot combine with other pose overrides";
    constexpr const char* kViewer = "ground start is for flight or the Quick Mission creator";
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> error;
        LaunchMode mode;
    } cases[] = {
        {{}, std::nullopt, LaunchMode::Menus}, // no ground start: nothing is checked
        {{"--legacy-flight", "--viewer"}, std::nullopt, LaunchMode::Viewer},
        {{"--ground-start", "2"}, std::nullopt, LaunchMode::FreeFlight},
        {{"--ground-start", "2", "--quick-mission"}, std::nullopt, LaunchMode::QuickMission},
        {{"--ground-start", "2", "--legacy-flight", "--viewer", "--flight-bay", "1"},
         kResearched,
         LaunchMode::Viewer},
        {{"--ground-start", "2", "--native-flight-tables", "tables"},
         kResearched,
         LaunchMode::Menus},
        {{"--ground-start", "2", "--researched-flight"}, std::nullopt, LaunchMode::FreeFlight},
        {{"--ground-start", "2", "--flight-throttle", "0.5", "--viewer"},
         kPose,
         LaunchMode::Viewer},
        {{"--ground-start", "2", "--damage-preview", "0.5"}, kPose, LaunchMode::FreeFlight},
        {{"--ground-start", "2", "--flight-probe-ticks", "10"}, kPose, LaunchMode::Menus},
        // A probe of ticks is allowed in a free-flight capture that starts level, takes off or
        // sits on its nose wheel.
        {{"--ground-start", "2", "--flight-probe-ticks", "10", "--capture-flight", "a.ppm"},
         std::nullopt,
         LaunchMode::FreeFlight},
        {{"--ground-start", "2", "--flight-probe-ticks", "10", "--capture-flight", "a.ppm",
          "--maneuver", "takeoff"},
         std::nullopt,
         LaunchMode::FreeFlight},
        {{"--ground-start", "2", "--flight-probe-ticks", "10", "--capture-flight", "a.ppm",
          "--maneuver", "loop"},
         kPose,
         LaunchMode::FreeFlight},
        {{"--ground-start", "2", "--flight-probe-ticks", "10", "--capture-terrain", "a.ppm"},
         kPose,
         LaunchMode::Viewer},
        {{"--ground-start", "2", "--viewer"}, kViewer, LaunchMode::Viewer},
    };
    for (const auto& row : cases) {
        cli::Options options = parsed(row.arguments);
        const std::string shown = ::testing::PrintToString(row.arguments);
        EXPECT_EQ(apply_ground_start_rules(options), row.error) << shown;
        EXPECT_EQ(options.modes.launch_mode, row.mode) << shown;
    }
}

TEST(LocateAllowed, OnlyInteractiveRunsWithoutTheEnvironmentProbe) {
    const auto no_probe = [](std::string_view) -> std::optional<std::string> {
        return std::nullopt;
    };
    const auto probe = [](std::string_view name) -> std::optional<std::string> {
        if (name == "KERV_ENVIRONMENT_PROBE")
            return std::string();
        return std::nullopt;
    };
    EXPECT_TRUE(locate_allowed(parsed({}), no_probe));
    EXPECT_FALSE(locate_allowed(parsed({}), probe)); // set, even empty
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--import-only"},
                                                      {"--validate-maps"},
                                                      {"--snapshot", "a.ppm"},
                                                      {"--headless-flight", "10"},
                                                      {"--airport-probe", "1,0,0,0,0,0"}})
        EXPECT_FALSE(locate_allowed(parsed(arguments), no_probe)) << arguments[0];
    EXPECT_TRUE(locate_allowed(
        parsed({"--free-flight", "--smoke-test", "--airport-probe", "1,0,0,0,0,0"}), no_probe));
}

} // namespace
} // namespace kerv_app::media_stages
