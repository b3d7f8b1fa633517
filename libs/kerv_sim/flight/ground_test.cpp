#include "kerv_sim/flight/ground.hpp"

#include "kerv_sim/native/step.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kerv_sim::flight::ground {

// A stand-in for the theater's ground data: its surface height is x + z, in single precision.
struct FakeTerrain {
    float offset = 0.0f;
};
float surface_height_at(const FakeTerrain& terrain, float x_ft, float z_ft) {
    return x_ft + z_ft + terrain.offset;
}

namespace {

static_assert(GroundQuery<SampleFunction>);
static_assert(GroundQuery<HeightFunction>);
static_assert(GroundQuery<FlatRunwayAtHeight>);
static_assert(GroundQuery<FlatRunwayInWind>);
static_assert(GroundQuery<FlatGroundAtZero>);
static_assert(GroundQuery<TerrainHeight<FakeTerrain>>);
static_assert(GroundQuery<OptionalTerrainHeight<FakeTerrain>>);

const std::vector<std::array<double, 2>> kPoints = {
    {0.0, 0.0},
    {-120000.5, 3.5e5},
    {1.0e9, -1.0e9},
    {std::numeric_limits<double>::quiet_NaN(), 2.0}};

GroundSample sample(double height, std::array<double, 3> wind, bool flag, bool runway) {
    return GroundSample{height, 0.0, wind, flag, runway};
}

TEST(GroundQueries, FixedAnswersHoldEverywhere) {
    const double height = -45.0;
    const std::array<double, 3> wind = kProbeWinds[1].wind_fps;
    struct Case {
        std::string name;
        std::function<GroundSample(double, double)> ask;
        GroundSample expected;
    };
    const std::vector<Case> cases = {
        {"flat runway at height", FlatRunwayAtHeight(height), sample(-45.0, {}, false, true)},
        {"flat runway in wind", FlatRunwayInWind(wind),
         sample(0.0, {25.31715, 0.0, 0.0}, false, true)},
        {"flat ground at zero", FlatGroundAtZero{}, sample(0.0, {}, false, false)},
    };
    for (const Case& c : cases)
        for (const auto& [x, z] : kPoints)
            EXPECT_EQ(c.ask(x, z), c.expected) << c.name << " at " << x << ", " << z;
}

TEST(GroundQueries, ProbeWindsAreCalmAndFifteenKnots) {
    EXPECT_EQ(kProbeWinds[0].name, "calm");
    EXPECT_EQ(kProbeWinds[0].wind_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(kProbeWinds[1].name, "wind15");
    EXPECT_EQ(kProbeWinds[1].wind_fps, (std::array<double, 3>{25.31715, 0.0, 0.0}));
}

TEST(GroundQueries, ReferencedValuesAreReadAgainAtEveryQuery) {
    double height = 100.0;
    const FlatRunwayAtHeight runway(height);
    EXPECT_EQ(runway(1.0, 2.0).height_ft, 100.0);
    height = -100000.0;
    EXPECT_EQ(runway(1.0, 2.0).height_ft, -100000.0);

    std::array<double, 3> wind{};
    const FlatRunwayInWind windy(wind);
    wind = {1.0, 2.0, 3.0};
    EXPECT_EQ(windy(0.0, 0.0).wind_fps, wind);
}

TEST(GroundQueries, CallerFunctionsAreAskedAtThePoint) {
    const SampleFunction::Function function = [](double x, double z) {
        return GroundSample{x, z, {1.0, 2.0, 3.0}, true, true};
    };
    EXPECT_EQ(SampleFunction(function)(5.0, 0.25),
              (GroundSample{5.0, 0.25, {1, 2, 3}, true, true}));

    const HeightFunction::Function height = [](double x, double z) { return x - z; };
    EXPECT_EQ(HeightFunction(height)(5.0, 0.25), sample(4.75, {}, false, false));
}

TEST(GroundQueries, TerrainIsAskedInSinglePrecisionAndNeverARunway) {
    const FakeTerrain terrain{0.5f};
    const GroundSample at = TerrainHeight<FakeTerrain>(terrain)(0.1, 0.2);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(at.height_ft),
              std::bit_cast<std::uint64_t>(static_cast<double>(0.1f + 0.2f + 0.5f)));
    EXPECT_FALSE(at.on_runway);

    std::optional<FakeTerrain> theater;
    const OptionalTerrainHeight<FakeTerrain> optional(theater);
    for (const auto& [x, z] : kPoints)
        EXPECT_EQ(optional(x, z), sample(0.0, {}, false, false));
    theater = terrain;
    EXPECT_EQ(optional(0.1, 0.2), at);
}

TEST(GroundQueries, OneQueryServesTheStepMemoAndTheNativeGround) {
    double height = 10.0;
    FlatRunwayAtHeight runway(height);
    input::GroundMemo memo;
    const GroundSample first = input::sample_ground(memo, runway, 3.0, 4.0);
    EXPECT_TRUE(first.on_runway);
    // The native tick asks through the same memo and the same query object.
    const auto checked =
        native::step::native_ground_check(memo, runway, {3 * 256, 20 * 256, 4 * 256});
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(checked->sample, first);
    EXPECT_EQ(checked->height_f8, 10 * 256);
    native::step::NativeGround<FlatRunwayAtHeight> ground(memo, runway);
    EXPECT_TRUE(ground.height({3 * 256, 20 * 256, 4 * 256}).has_value());
}

} // namespace
} // namespace kerv_sim::flight::ground
