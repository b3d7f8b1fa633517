#include "kerv_sim/aircraft_systems/handling.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace kerv_sim::aircraft_systems::handling;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFpsPerKnot = 1.68781;

TEST(RunwayWind, UnusableInputsGiveNoAnswer) {
    const std::array<double, 3> calm{};
    EXPECT_EQ(runway_wind_assessment(0.0, calm, 0.0), RunwayWind{});
    EXPECT_EQ(runway_wind_assessment(-1.0, calm, 0.0), RunwayWind{});
    EXPECT_EQ(runway_wind_assessment(kNaN, calm, 0.0), RunwayWind{});
    EXPECT_EQ(runway_wind_assessment(kInf, calm, 0.0), RunwayWind{});
    EXPECT_EQ(runway_wind_assessment(1000.0, {0.0, kNaN, 0.0}, 0.0), RunwayWind{});
    EXPECT_EQ(runway_wind_assessment(1000.0, {kInf, 0.0, 0.0}, 0.0), RunwayWind{});
    EXPECT_EQ(runway_wind_assessment(1000.0, calm, kNaN), RunwayWind{});
    EXPECT_EQ(runway_wind_assessment(1000.0, calm, 0.0).unsafe, false);
}

TEST(RunwayWind, BandsByWeight) {
    struct Case {
        double weight;
        double caution, limit, maximum;
    };
    const Case cases[] = {
        {5999.0, 6, 10, 15},   {6000.0, 8, 14, 20},    {15000.0, 8, 14, 20},
        {19999.9, 8, 14, 20},  {20000.0, 10, 18, 30},  {79999.0, 10, 18, 30},
        {80000.0, 13, 22, 33}, {200000.0, 13, 22, 33}, {200001.0, 15, 26, 38},
        {4.9e-324, 6, 10, 15},
    };
    for (const Case& c : cases) {
        const RunwayWind wind = runway_wind_assessment(c.weight, {0.0, 0.0, 0.0}, 0.0);
        EXPECT_EQ(wind.caution_kt, c.caution) << c.weight;
        EXPECT_EQ(wind.limit_kt, c.limit) << c.weight;
        EXPECT_EQ(wind.maximum_kt, c.maximum) << c.weight;
    }
}

TEST(RunwayWind, CrosswindSeverityAndBands) {
    // A direct crosswind from the west on a north runway, 15,000 lb: 8 / 14 / 20 kt.
    struct Case {
        double knots;
        double severity;
        std::uint8_t band;
        bool unsafe;
    };
    const Case cases[] = {
        {0.0, 0.0, 0, false},  {8.0, 0.0, 1, false},   {10.0, 1.0 / 6.0, 1, false},
        {14.0, 0.5, 2, false}, {17.0, 0.75, 2, false}, {20.0, 1.0, 3, true},
        {-20.0, 1.0, 3, true}, {40.0, 1.0, 3, true},
    };
    for (const Case& c : cases) {
        const RunwayWind wind =
            runway_wind_assessment(15000.0, {c.knots * kFpsPerKnot, 0.0, 0.0}, 0.0);
        EXPECT_EQ(wind.crosswind_kt, c.knots);
        EXPECT_DOUBLE_EQ(wind.crosswind_severity, c.severity) << c.knots;
        EXPECT_EQ(wind.crosswind_band, c.band) << c.knots;
        EXPECT_EQ(wind.unsafe, c.unsafe) << c.knots;
        EXPECT_EQ(wind.tailwind_kt, 0.0);
        EXPECT_EQ(wind.headwind_kt, 0.0);
    }
}

TEST(RunwayWind, TenKnotsAlongTheHeadingIsAnUnsafeTailwind) {
    const RunwayWind tail = runway_wind_assessment(15000.0, {0.0, 0.0, 16.8781}, 0.0);
    EXPECT_EQ(tail.tailwind_kt, 10.0);
    EXPECT_EQ(tail.tailwind_severity, 1.0);
    EXPECT_EQ(tail.unsafe, true);
    EXPECT_EQ(tail.crosswind_kt, 0.0);

    const RunwayWind head = runway_wind_assessment(15000.0, {0.0, 0.0, -16.8781}, 0.0);
    EXPECT_EQ(head.headwind_kt, 10.0);
    EXPECT_EQ(head.tailwind_kt, 0.0);
    EXPECT_EQ(head.unsafe, false);

    // An east runway: wind blowing east is the tailwind, wind blowing north the crosswind.
    const double east = 1.5707963267948966;
    const RunwayWind turned = runway_wind_assessment(15000.0, {5.0 * kFpsPerKnot, 0.0, 0.0}, east);
    EXPECT_NEAR(turned.tailwind_kt, 5.0, 1e-12);
    EXPECT_NEAR(turned.crosswind_kt, 0.0, 1e-12);
    EXPECT_NEAR(turned.tailwind_severity, 0.5, 1e-12);
    const RunwayWind across = runway_wind_assessment(15000.0, {0.0, 0.0, 12.0}, east);
    EXPECT_NEAR(across.crosswind_kt, -12.0 / kFpsPerKnot, 1e-12);
}

TEST(HandlingFactors, AtTheEndsOfTheLevels) {
    const std::array<double, 7> none{1.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0};
    EXPECT_EQ(damage_handling_factors(0.0, 0.0, 0.0), none);
    EXPECT_EQ(damage_handling_factors(-3.0, -0.5, -1.0), none);
    const std::array<double, 7> full{
        0.19999999999999996, 0.4, 0.19999999999999996, 0.0, 0.15, 0.15, 65.0};
    EXPECT_EQ(damage_handling_factors(1.0, 1.0, 1.0), full);
    EXPECT_EQ(damage_handling_factors(2.0, 7.0, 1e300), full);
}

TEST(HandlingFactors, ThePairAndTheSingleLevel) {
    const auto f = damage_handling_factors(0.0, 0.0, 0.5);
    EXPECT_EQ(f, (std::array<double, 7>{0.6, 1.0, 0.6, 0.0, 0.075, 0.9, 7.5}));
    const auto g = damage_handling_factors(1.0, 0.0, 0.0);
    EXPECT_EQ(g[1], 0.4);
    EXPECT_EQ(g[3], -0.35);
    EXPECT_EQ(g[5], 0.65);
    EXPECT_EQ(g[6], 25.0);
    EXPECT_EQ(damage_handling_factors(0.0, 1.0, 0.0)[3], 0.35);
}

Power power_of(std::array<double, 4> acceleration, std::uint8_t count, double fuel_seconds) {
    return Power{acceleration, count, fuel_seconds};
}

TEST(EngineAsymmetry, OuterEnginesWeighOneAndTheCountIsCappedAtFour) {
    EXPECT_DOUBLE_EQ(engine_asymmetry_moment(power_of({1, 0, 0, 0}, 4, 10.0)), 0.03);
    EXPECT_DOUBLE_EQ(engine_asymmetry_moment(power_of({0, 0, 0, 1}, 4, 10.0)), -0.03);
    EXPECT_DOUBLE_EQ(engine_asymmetry_moment(power_of({5, 2, 0, 0}, 2, 10.0)), 0.03 * 3);
    EXPECT_DOUBLE_EQ(engine_asymmetry_moment(power_of({1, 7, 0, 0}, 3, 10.0)), 0.03);
    // Inner engines of four weigh one third.
    EXPECT_DOUBLE_EQ(engine_asymmetry_moment(power_of({0, 3, 0, 0}, 4, 10.0)), 0.03);
    // A count of 7 reads four slots and weighs them as four engines.
    EXPECT_DOUBLE_EQ(engine_asymmetry_moment(power_of({1, 0, 0, 0}, 7, 10.0)),
                     engine_asymmetry_moment(power_of({1, 0, 0, 0}, 4, 10.0)));
    EXPECT_DOUBLE_EQ(engine_asymmetry_moment(power_of({0, 0, 0, 1}, 255, 10.0)), -0.03);
    // Nothing without fuel time or with fewer than two engines.
    EXPECT_EQ(engine_asymmetry_moment(power_of({1, 0, 0, 0}, 4, 0.0)), 0.0);
    EXPECT_EQ(engine_asymmetry_moment(power_of({1, 0, 0, 0}, 4, -1.0)), 0.0);
    EXPECT_EQ(engine_asymmetry_moment(power_of({1, 0, 0, 0}, 1, 10.0)), 0.0);
    EXPECT_EQ(engine_asymmetry_moment(power_of({1, 0, 0, 0}, 0, 10.0)), 0.0);
}

TEST(EngineThrustTotal, SumsAllSlotsWhileFuelLasts) {
    EXPECT_EQ(engine_thrust_total(power_of({1, 2, 3, 4}, 2, 0.5)), 10.0);
    EXPECT_EQ(engine_thrust_total(power_of({1, 2, 3, 4}, 4, 0.0)), 0.0);
    EXPECT_EQ(engine_thrust_total(power_of({1, 2, 3, 4}, 4, kNaN)), 0.0);
}

TEST(EnvelopeRowFactor, FadesLevelThreeAndBeyond) {
    struct Case {
        std::int32_t level;
        std::int32_t limit;
        double expected;
    };
    const Case cases[] = {
        {0, 9, 3.0},
        {2, 9, 3.0},
        {-2, 9, 3.0},
        {3, 2, 3.0},
        {3, 4, 2.0},
        {-3, 4, 2.0},
        {3, 9, 2.0},
        {4, 4, 1.0},
        {3, 3, 1.0},
        {7, 9, 1.0},
        {std::numeric_limits<std::int32_t>::min(), 9, 1.0},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(envelope_row_factor(c.level, c.limit, 3.0), c.expected)
            << c.level << " " << c.limit;
}

TEST(HandlingDeterminism, RepeatsBitForBit) {
    const auto run = [] {
        std::vector<std::uint64_t> out;
        for (int i = 0; i < 200; ++i) {
            const double x = i * 0.37 - 20.0;
            const RunwayWind wind =
                runway_wind_assessment(1000.0 + i * 997.0, {x, 1.0, 30.0 - x}, i * 0.1);
            for (const double v : {wind.crosswind_kt, wind.tailwind_kt, wind.headwind_kt,
                                   wind.crosswind_severity, wind.tailwind_severity})
                out.push_back(std::bit_cast<std::uint64_t>(v));
            for (const double v : damage_handling_factors(i / 150.0, i / 300.0, i / 170.0))
                out.push_back(std::bit_cast<std::uint64_t>(v));
            const Power power =
                power_of({x, x * 0.5, 1.0, -x}, static_cast<std::uint8_t>(i % 6), i % 3 - 0.5);
            out.push_back(std::bit_cast<std::uint64_t>(engine_asymmetry_moment(power)));
            out.push_back(std::bit_cast<std::uint64_t>(engine_thrust_total(power)));
            out.push_back(std::bit_cast<std::uint64_t>(envelope_row_factor(i % 9 - 4, i % 6, x)));
        }
        return out;
    };
    EXPECT_EQ(run(), run());
}

} // namespace
