#include "kerv_sim/flight/jolt.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace {

using kerv_sim::flight::state::FlightState;
using kerv_sim::flight::test::bits;
using namespace kerv_sim::flight::jolt;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

FlightState level_at(std::array<double, 3> position) {
    FlightState s = kerv_sim::flight::test::exact_state();
    s.position_ft = position;
    s.heading_rad = 0.0;
    s.pitch_rad = 0.0;
    s.bank_rad = 0.0;
    s.velocity_fps = {0.0, 0.0, 0.0};
    s.report = {};
    return s;
}

TEST(ApplyJolt, FromStraightBelow) {
    FlightState s = level_at({0.0, 1000.0, 0.0});
    apply_jolt(s, {0.0, 900.0, 0.0}, 1.0, 1.0);
    EXPECT_EQ(bits(s.jolt_rates[0]), bits(0.31415926535897926));
    EXPECT_EQ(bits(s.jolt_rates[0]), bits(0.3 * 1.0471975511965976));
    EXPECT_EQ(bits(s.jolt_rates[1]), bits(0.5235987755982988));
    EXPECT_EQ(s.jolt_rates[2], 0.0);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 15.0, 0.0}));
    ASSERT_TRUE(s.report.jolt_event.has_value());
    EXPECT_EQ(s.report.jolt_event->push_fps, 15.0);
    EXPECT_EQ(s.report.jolt_event->magnitude, 1.0);
    EXPECT_EQ(s.report.jolt_event->rate_increments[1], 0.5235987755982988);

    // The rates die out to exactly 0 after 113 steps; then nothing more happens.
    int steps = 0;
    while (s.jolt_rates != std::array<double, 3>{0.0, 0.0, 0.0} && steps < 1000) {
        jolt_step(s);
        ++steps;
    }
    EXPECT_EQ(steps, 113);
    const FlightState settled = s;
    s.report = {};
    jolt_step(s);
    EXPECT_EQ(s.report.jolt_applied, std::nullopt);
    EXPECT_EQ(s.heading_rad, settled.heading_rad);
    EXPECT_EQ(s.bank_rad, settled.bank_rad);
}

TEST(ApplyJolt, MagnitudeFromShareAndStrength) {
    struct Case {
        double strength;
        double share;
        double magnitude; // 0: nothing happens
    };
    const Case cases[] = {
        {10.0, 1.0, 2.0}, {0.1, 1.0, 0.5}, {1.0, 0.5, 0.5},  {1.0, 0.0, 0.0},
        {1.0, -1.0, 0.0}, {kNaN, 1.0, 0.0}, {1.0, kNaN, 0.0}, {kInf, kInf, 0.0},
    };
    for (const Case& c : cases) {
        FlightState s = level_at({0.0, 1000.0, 0.0});
        apply_jolt(s, {0.0, 900.0, 0.0}, c.strength, c.share);
        if (c.magnitude == 0.0) {
            EXPECT_EQ(s.jolt_rates, (std::array<double, 3>{0.0, 0.0, 0.0})) << c.strength;
            EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
            EXPECT_EQ(s.report.jolt_event, std::nullopt);
        } else {
            ASSERT_TRUE(s.report.jolt_event.has_value()) << c.strength;
            EXPECT_EQ(s.report.jolt_event->magnitude, c.magnitude);
            EXPECT_EQ(s.velocity_fps[1], 15.0 * c.magnitude);
        }
    }
    // A blast point that is not finite gives no direction.
    FlightState s = level_at({0.0, 1000.0, 0.0});
    apply_jolt(s, {kNaN, 0.0, 0.0}, 1.0, 1.0);
    EXPECT_EQ(s.report.jolt_event, std::nullopt);
    EXPECT_EQ(s.jolt_rates, (std::array<double, 3>{0.0, 0.0, 0.0}));
}

TEST(ApplyJolt, BlastOnTheAircraftRollsPositive) {
    FlightState s = level_at({10.0, 1000.0, 10.0});
    apply_jolt(s, {10.0, 1000.0, 10.0}, 1.0, 1.0);
    EXPECT_EQ(s.jolt_rates[0], 0.3 * 1.0471975511965976);
    EXPECT_EQ(s.jolt_rates[1], 0.0);
    EXPECT_EQ(s.jolt_rates[2], 0.0);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
}

TEST(ApplyJolt, DestroyedOrNativeAircraftIgnoresIt) {
    FlightState destroyed = level_at({0.0, 1000.0, 0.0});
    destroyed.destroyed = true;
    FlightState native = level_at({0.0, 1000.0, 0.0});
    native.native.emplace();
    for (FlightState* s : {&destroyed, &native}) {
        apply_jolt(*s, {0.0, 900.0, 0.0}, 1.0, 1.0);
        EXPECT_EQ(s->jolt_rates, (std::array<double, 3>{0.0, 0.0, 0.0}));
        EXPECT_EQ(s->velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
        EXPECT_EQ(s->report.jolt_event, std::nullopt);
    }
    // A destroyed aircraft's remaining rates are dropped without turning it.
    destroyed.jolt_rates = {1.0, 1.0, 1.0};
    jolt_step(destroyed);
    EXPECT_EQ(destroyed.jolt_rates, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(destroyed.heading_rad, 0.0);
    EXPECT_EQ(destroyed.report.jolt_applied, std::nullopt);
}

TEST(JoltStep, AxesOfTheRates) {
    // r0 rolls, r1 pitches, r2 yaws; positive yaw past north stays within one turn.
    FlightState roll = level_at({0, 1000, 0});
    roll.jolt_rates = {1.2, 0.0, 0.0};
    jolt_step(roll);
    EXPECT_NE(roll.bank_rad, 0.0);
    EXPECT_NEAR(roll.pitch_rad, 0.0, 1e-12);
    ASSERT_TRUE(roll.report.jolt_applied.has_value());
    EXPECT_EQ(*roll.report.jolt_applied, (std::array<double, 3>{1.2, 0.0, 0.0}));
    EXPECT_EQ(roll.jolt_rates[0], 1.2 * 0.9459594689067654);

    FlightState pitch = level_at({0, 1000, 0});
    pitch.jolt_rates = {0.0, 1.2, 0.0};
    jolt_step(pitch);
    EXPECT_NE(pitch.pitch_rad, 0.0);
    EXPECT_NEAR(pitch.bank_rad, 0.0, 1e-12);

    for (const double yaw : {1.2, -1.2}) {
        FlightState s = level_at({0, 1000, 0});
        s.jolt_rates = {0.0, 0.0, yaw};
        jolt_step(s);
        EXPECT_GE(s.heading_rad, 0.0);
        EXPECT_LT(s.heading_rad, 2 * std::numbers::pi);
        EXPECT_NEAR(s.heading_rad, yaw > 0 ? 0.01 : 2 * std::numbers::pi - 0.01, 1e-3);
    }
}

TEST(JoltStep, SameInputsSameBits) {
    const auto run = [] {
        FlightState s = level_at({0, 1000, 0});
        s.heading_rad = 6.2;
        s.pitch_rad = 0.3;
        s.bank_rad = -0.7;
        apply_jolt(s, {40.0, 980.0, -25.0}, 1.7, 0.8);
        apply_jolt(s, {-60.0, 1010.0, 5.0}, 0.9, 0.4);
        std::vector<std::uint64_t> trail;
        for (int k = 0; k < 200; ++k) {
            jolt_step(s);
            for (double c : {s.heading_rad, s.pitch_rad, s.bank_rad, s.jolt_rates[0],
                             s.jolt_rates[1], s.jolt_rates[2], s.velocity_fps[0]})
                trail.push_back(bits(c));
        }
        return trail;
    };
    EXPECT_EQ(run(), run());
}

} // namespace
