#include "kerv_formats/flight_model.hpp"

#include "kerv_test_support/native_tables.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::flight_model;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::Envelope;

using kerv_test_support::error_of;

TEST(NativeLift, TapersBelowTheStallSpeedPlusUpTo146) {
    const Deployables clean;
    const auto lift_at = [&](std::int32_t fps, std::int32_t stall) {
        return native_lift(LiftInputs{fps * 256, 50, stall, 256, 0, 1000, 0}, clean);
    };
    EXPECT_EQ(lift_at(346, 200), 256000); // 200 + 146
    EXPECT_EQ(lift_at(345, 200), 255000); // 345 * 256 / 346
    EXPECT_EQ(lift_at(100, 200), 160000); // never below 160 per pound
    EXPECT_EQ(lift_at(200, 100), 256000); // 100 + 100
    EXPECT_EQ(lift_at(199, 100), 254000);
    EXPECT_EQ(lift_at(49, 100), 0); // below the minimum speed
    EXPECT_EQ(error_of(lift_at(400, 0)), "nonpositive native lift stall speed");
}

TEST(NativeLift, FlapsAddLiftScaledWithGearAndHalvedOnTheGround) {
    const auto lift_with = [](Deployables d, std::int16_t flaps_lift) {
        return native_lift(LiftInputs{400 * 256, 50, 100, 256, 50, 1000, flaps_lift}, d);
    };
    EXPECT_EQ(lift_with({.flaps = true}, 64), 320000);
    EXPECT_EQ(lift_with({.gear = true, .flaps = true}, 64), 288000);
    EXPECT_EQ(lift_with({.gear = true, .flaps = true, .on_ground = true}, 64), 272000);
    // -31 halves to -16 by the arithmetic shift.
    EXPECT_EQ(lift_with({.gear = true, .flaps = true, .on_ground = true}, -63), 240000);
    EXPECT_EQ(lift_with({.gear = true}, 64), 256000); // gear alone adds nothing
}

TEST(NativeDrag, AirborneTermsAndGroundFriction) {
    DragProfile profile{.rudder = 10, .flaps = 10, .gear = 7, .airbrake = 0, .bay = 0, .wheel = 30};
    DragInputs in{.speed_percent = 50,
                  .drag_factor = 400,
                  .full_thrust = 10,
                  .glide = 0,
                  .weight = 100,
                  .load_f8 = 512,
                  .pull_drag = 100,
                  .slip_offset = -512,
                  .latch_s = 2560,
                  .latch_t = -2561};
    // pull 100, rudder 20, latch 30 and 11 (-2561 >> 8 is -11), gear 7, flaps 10.
    EXPECT_EQ(native_drag(in, profile, {.gear = true, .flaps = true}), 1000 + 50 * 178);

    DragInputs ground{.full_thrust = 10, .weight = 100, .load_f8 = 256};
    EXPECT_EQ(native_drag(ground, profile, {.on_ground = true}), 160 + 100 * 384);
    EXPECT_EQ(native_drag(ground, profile, {.gear = true, .on_ground = true}), 160 + 6 * 100);
    EXPECT_EQ(native_drag(ground, profile, {.gear = true, .air_brakes = true, .on_ground = true}),
              160 + 15 * 100);
}

TEST(NativeWeight, ComponentsAndOverflow) {
    EXPECT_EQ(native_weight_components(1000, 0, 32767, 0, 32767),
              (std::array<std::int32_t, 3>{0, 0, 256000}));
    EXPECT_EQ(native_weight_components(1000, 32767, 0, 0, 32767),
              (std::array<std::int32_t, 3>{-256000, 0, 0}));
    EXPECT_EQ(native_weight_components(1000, 0, 32767, 32767, 0),
              (std::array<std::int32_t, 3>{0, 256000, 0}));
    EXPECT_EQ(error_of(native_weight_components(8388607, -32768, 0, 0, 0)),
              "native flight quotient overflow");
}

TEST(NativeVelocity, IntegratesWithinTheLimits) {
    const VelocityLimits limits{AxisLimits{0, 1000, 100, 100}, AxisLimits{-100, 100, 50, 50},
                                AxisLimits{-100, 100, 50, 50}};
    const NativeForces thrust{0, 25600, 0, 0};
    EXPECT_EQ(native_velocity_limits({}, thrust, 32, limits, false, false, 256)->forward, 25600);
    EXPECT_EQ(native_velocity_limits({}, thrust, 32, limits, true, false, 256)->forward, 6400);
    EXPECT_EQ(native_velocity_limits({}, thrust, 64, limits, false, false, 256)->forward, 12800);
    // Drag slows toward 0, never through it.
    EXPECT_EQ(native_velocity_limits({5120, 0, 0}, {2560, 0, 0, 0}, 32, limits, false, false, 256)
                  ->forward,
              2560);
    EXPECT_EQ(native_velocity_limits({1000, 0, 0}, {2560, 0, 0, 0}, 32, limits, false, false, 256)
                  ->forward,
              0);
    // Side and down damp by half their magnitude per second (at least 1 ft/s); grounded stops
    // downward motion only.
    const auto damped = native_velocity_limits({0, 1000, 1000}, {}, 32, limits, false, true, 256);
    EXPECT_EQ(damped->side, 500);
    EXPECT_EQ(damped->down, 0);
    EXPECT_EQ(native_velocity_limits({0, 0, -1000}, {}, 32, limits, false, true, 256)->down, -500);
    EXPECT_EQ(native_velocity_limits({0, 300, 0}, {}, 32, limits, false, false, 256)->side, 44);
    EXPECT_EQ(native_velocity_limits({300000, 0, 0}, {}, 32, limits, false, false, 0)->forward,
              256000); // clamped to the forward maximum

    EXPECT_EQ(error_of(native_velocity_limits({}, thrust, 31, limits, false, false, 256)),
              "invalid native weight/time");
    EXPECT_EQ(error_of(native_velocity_limits({}, thrust, 32, limits, false, false, -1)),
              "invalid native weight/time");
    VelocityLimits crossed = limits;
    crossed[2] = AxisLimits{10, 5, 0, 0};
    EXPECT_EQ(error_of(native_velocity_limits({}, thrust, 32, crossed, false, false, 256)),
              "invalid native velocity limits");
}

TEST(NativeVelocity, AxisVelocity) {
    const AxisLimits limits{-100, 100, 10, 20};
    EXPECT_EQ(native_axis_velocity(0, 100000, limits, false, 256), 2560);
    EXPECT_EQ(native_axis_velocity(0, -100000, limits, false, 256), -5120);
    EXPECT_EQ(native_axis_velocity(1000, 2560, limits, true, 256), 0);
    EXPECT_EQ(native_axis_velocity(-1000, 256, limits, true, 256), -744);
    EXPECT_EQ(native_axis_velocity(30000, 2560, limits, false, 256), 25600);
    EXPECT_EQ(error_of(native_axis_velocity(0, 0, limits, false, -1)),
              "negative native elapsed time");
    EXPECT_EQ(error_of(native_axis_velocity(0, 0, AxisLimits{0, 1, -1, 0}, false, -1)),
              "invalid native velocity limits");
}

Envelope envelope(std::int32_t g, std::vector<std::pair<double, double>> points) {
    Envelope e;
    e.g = g;
    for (const auto& [speed, altitude] : points)
        e.points.push_back({speed, altitude});
    return e;
}

constexpr std::uint32_t pair(std::int16_t sea_level, std::int16_t high) {
    return static_cast<std::uint16_t>(sea_level) |
           (std::uint32_t{static_cast<std::uint16_t>(high)} << 16);
}

TEST(NativeEnvelope, IntersectionsAndStructuralSpeed) {
    const Envelope chain =
        envelope(1, {{100, 0}, {150, 20000}, {300, 40000}, {600, 20000}, {700, 0}});
    const std::uint32_t structure = pair(800, 600);
    EXPECT_EQ(native_envelope_intersections(chain, 10000 * 256, false, structure),
              (EnvelopeIntersections{125, 650, 745}));
    EXPECT_EQ(native_envelope_intersections(chain, 10000 * 256, true, structure)->lower, 94);
    Envelope heavy = chain;
    heavy.g = 2;
    EXPECT_EQ(native_envelope_intersections(heavy, 10000 * 256, true, structure)->lower, 125);
    // Above the top: the top speed twice, not quartered.
    EXPECT_EQ(native_envelope_intersections(chain, 50000 * 256, true, structure),
              (EnvelopeIntersections{300, 300, 600}));
    EXPECT_EQ(native_envelope_intersections(chain, 9215999, false, structure)->structural, 601);
    EXPECT_EQ(native_envelope_intersections(chain, 9216000, false, structure)->structural, 600);
    // Far below sea level the structural product wraps in 32 bits:
    // 65535 * -8388608 leaves 8388608, and 8388608 / 36000 is 233.
    const Envelope deep = envelope(1, {{100, -8388608}, {200, 1000}, {300, -8388608}});
    EXPECT_EQ(native_envelope_intersections(deep, -8388608 * 256, false, pair(-32768, 32767)),
              (EnvelopeIntersections{100, 300, -32535}));
}

TEST(NativeEnvelope, ExtremePointsGiveQuotientOverflow) {
    // The altitude and speed differences multiply past 64 bits; the speed they give leaves 32.
    const Envelope extreme =
        envelope(1, {{-2147483648.0, -2147483648.0}, {2147483647.0, 8388607}, {0, -2147483648.0}});
    EXPECT_EQ(error_of(native_envelope_intersections(extreme, 8388607 * 256, false, 0)),
              "native flight quotient overflow");
}

TEST(NativeEnvelope, RefusesUnauthoredChains) {
    std::vector<std::pair<double, double>> many;
    for (int i = 0; i < 21; ++i)
        many.emplace_back(100 + i, i < 11 ? i * 1000 : (20 - i) * 1000);
    const struct {
        const char* what;
        Envelope env;
        std::int32_t altitude_ft;
        const char* expected;
    } cases[] = {
        {"21 points", envelope(1, many), 0, "envelope needs authored chains"},
        {"one point", envelope(1, {{100, 0}}), 0, "envelope needs authored chains"},
        {"fractional speed", envelope(1, {{1500.5, 0}, {1600, 1000}, {1700, 0}}), 0,
         "envelope needs authored chains"},
        {"not a number", envelope(1, {{NAN, 0}, {1600, 1000}, {1700, 0}}), 0,
         "envelope needs authored chains"},
        {"beyond 32 bits", envelope(1, {{3e9, 0}, {1600, 1000}, {1700, 0}}), 0,
         "envelope needs authored chains"},
        {"no way down", envelope(1, {{100, 0}, {200, 10000}, {300, 20000}}), 5000,
         "no upper native envelope intersection"},
        {"starts above", envelope(1, {{100, 5000}, {200, 20000}, {300, 5000}}), 1000,
         "no lower native envelope intersection"},
        {"flat low side", envelope(1, {{100, 10000}, {200, 10000}, {300, 0}}), 10000,
         "native flight division by zero"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(native_envelope_intersections(c.env, c.altitude_ft * 256, false, 0)),
                  c.expected)
            << c.what;
    }
}

std::vector<Envelope> load_levels() {
    // At sea level: lower speeds 100, 150, 200, upper speed 900 for loads 0, 1 and 2 g.
    const auto level = [](std::int32_t g, double lower) {
        return envelope(g, {{lower, 0}, {lower + 10, 40000}, {900, 0}});
    };
    return {level(0, 100), level(1, 150), level(2, 200)};
}

TEST(NativeEnvelope, ClassifiesTheSpeedAgainstTheLoadLevels) {
    const std::vector<Envelope> levels = load_levels();
    const std::uint32_t structure = pair(800, 800);
    const auto classify = [&](std::int32_t load_f8, std::int32_t fps, std::uint32_t options,
                              std::uint32_t pair_value) {
        return native_1g_envelope(levels, pair_value, load_f8, 0, fps * 256, false, options);
    };

    EXPECT_EQ(classify(512, 180, 0, structure), (EnvelopeClassification{200, 150, 150, 1, 1}));
    // Option bit 5 reads a load of exactly 2 g against the 1 g envelope.
    EXPECT_EQ(classify(512, 180, 1u << 5, structure)->class_a, 0);
    EXPECT_EQ(classify(512, 850, 1u << 5, structure)->class_a, 3);
    EXPECT_EQ(classify(256, 950, 0, pair(1000, 1000))->class_a, 2);
    // Class B uses the 0 g envelope up to a load of 255.
    EXPECT_EQ(classify(255, 120, 0, structure)->class_b, 0);
    EXPECT_EQ(classify(256, 120, 0, structure)->class_b, 1);
    // A level with no envelope classifies as below; the severity envelope must exist.
    EXPECT_EQ(error_of(classify(5 * 256, 180, 0, structure)),
              "missing native severity/clean envelopes");

    EXPECT_EQ(error_of(native_1g_envelope({}, structure, 256, 0, 0, false, 0)),
              "missing native 1G envelope");
    const std::vector<Envelope> empty{Envelope{1, {}}};
    EXPECT_EQ(error_of(native_1g_envelope(empty, structure, 256, 0, 0, false, 0)),
              "empty native 1G envelope");
}

TEST(NativeLiftStallStep, CombinesTheForcesAndRefusesBadInputs) {
    const NativeTables tables = kerv_test_support::native_test_tables();
    LiftStallAirframe airframe;
    airframe.velocity = {AxisLimits{0, 1000, 100, 100}, AxisLimits{-100, 100, 50, 50},
                         AxisLimits{-100, 100, 50, 50}};
    airframe.full_thrust = 10;
    airframe.upper_speed_fps = 1500;
    LiftStallState state;
    state.lift_stall_speed_fps = 100;
    state.minimum_speed_fps = 50;
    state.velocity = {400 * 256, 0, 0};
    state.weight = 1000;
    state.load_f8 = 768;
    state.mode = 2;
    state.commanded_load = 256;
    state.elapsed = 0;

    // No fuel: no thrust; level: the weight is all down and the lift is 1 g.
    const auto out = native_lift_stall_step(tables.sine, airframe, state);
    ASSERT_TRUE(out.has_value()) << error_of(out);
    EXPECT_EQ(out->load_f8, 256);
    EXPECT_EQ(out->lift, 256000);
    EXPECT_EQ(out->forward_force, 0);
    EXPECT_EQ(out->side_force, 0);
    EXPECT_EQ(out->down_force, 256000 - 256000);
    EXPECT_EQ(out->velocity, state.velocity);

    LiftStallAirframe no_upper = airframe;
    no_upper.upper_speed_fps = 0;
    EXPECT_EQ(error_of(native_lift_stall_step(tables.sine, no_upper, state)),
              "native upper speed must be positive");
    LiftStallState no_stall = state;
    no_stall.lift_stall_speed_fps = 0;
    EXPECT_EQ(error_of(native_lift_stall_step(tables.sine, airframe, no_stall)),
              "nonpositive native lift stall speed");
}

} // namespace
