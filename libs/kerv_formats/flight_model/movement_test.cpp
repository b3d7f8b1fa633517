#include "kerv_formats/flight_model.hpp"

#include "kerv_test_support/native_tables.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::flight_model;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;

using kerv_test_support::error_of;

const NativeTables& tables() {
    static const NativeTables t = kerv_test_support::native_test_tables();
    return t;
}

TEST(NativeEulerRates, LevelAndSteepAttitudes) {
    const NativeSineTable& sine = tables().sine;
    const std::array<std::int32_t, 3> rates{100 * 256, 50 * 256, 30 * 256};
    auto got = native_euler_rates(sine, rates, 0, 0);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->bank, 100 * 256); // no pitch: the roll rate alone
    EXPECT_NEAR(got->pitch, 50 * 256, 2);
    EXPECT_NEAR(got->heading, 30 * 256, 2);
    // Beyond 80 degrees the pitch is taken as 80 degrees, either way.
    EXPECT_EQ(*native_euler_rates(sine, rates, 1000, 16000),
              *native_euler_rates(sine, rates, 1000, 14560));
    EXPECT_EQ(*native_euler_rates(sine, rates, 1000, 65535 - 16000),
              *native_euler_rates(sine, rates, 1000, 65536 - 14560));
    // A table whose cosine vanishes at the clamp is refused, not divided by.
    NativeSineTable flat = sine;
    for (auto& w : flat.words)
        w = 0;
    EXPECT_EQ(error_of(native_euler_rates(flat, rates, 0, 0)), "native flight division by zero");
}

TEST(NativeTurnRate, OneGOfLiftTurnsTheBankedAircraft) {
    const NativeSineTable& sine = tables().sine;
    // Wings level: lift and gravity cancel.
    EXPECT_EQ(*native_turn_rate_step(sine, {0, 0, 0}, 300, DepartureStage::Normal, false, 256),
              (NativeAttitude{0, 0, 0}));
    // Banked 90 degrees at 125 ft/s: the nose falls and the heading turns at 5120 (20 deg/s).
    const auto banked =
        native_turn_rate_step(sine, {23040, 0, 100}, 125, DepartureStage::Normal, false, 256);
    ASSERT_TRUE(banked.has_value());
    EXPECT_NEAR(banked->pitch, -5120, 4);
    EXPECT_NEAR(banked->heading, 100 + 5120, 4);
    // Slower than 125 ft/s turns at the 125 ft/s rate.
    EXPECT_EQ(*native_turn_rate_step(sine, {23040, 0, 100}, 99, DepartureStage::Normal, false, 256),
              *banked);
    // Spinning, skipped, or the nose straight down: unchanged.
    const NativeAttitude down{23040, -23040, 100};
    EXPECT_EQ(*native_turn_rate_step(sine, down, 125, DepartureStage::Normal, false, 256), down);
    const NativeAttitude att{23040, 0, 100};
    EXPECT_EQ(*native_turn_rate_step(sine, att, 125, DepartureStage::Spinning, false, 256), att);
    EXPECT_EQ(*native_turn_rate_step(sine, att, 125, DepartureStage::Normal, true, 256), att);
    EXPECT_EQ(error_of(native_turn_rate_step(sine, att, 125, DepartureStage::Normal, false, -1)),
              "negative movement elapsed time");
    EXPECT_EQ(error_of(native_turn_rate_step(sine, att, 65536, DepartureStage::Normal, false, 1)),
              "native flight division by zero");
}

TEST(NativeSinkAngle, GrowsAsTheSpeedFallsTowardTheBase) {
    // At the base speed with a 20 ft/s margin: q = -(20 * 256 * 10 * 256) / (20 * 256).
    EXPECT_EQ(native_sink_angle(100 * 256, 100, 20, 10, 0, false), -2560);
    EXPECT_EQ(native_sink_angle(110 * 256, 100, 20, 10, 0, false), -1280);
    EXPECT_EQ(native_sink_angle(120 * 256, 100, 20, 10, 0, false), 0);
    EXPECT_EQ(native_sink_angle(100 * 256, 100, 20, 30, 0, false), -7680);
    EXPECT_EQ(native_sink_angle(100 * 256, 100, 20, 30, 0, true), -5120);
    // Nose 45 degrees up: k = 128 halves it.
    EXPECT_EQ(native_sink_angle(100 * 256, 100, 20, 10, 11520, false), -1280);
    EXPECT_EQ(native_sink_angle(100 * 256, 100, 0, 10, 0, false), 0);
}

TEST(NativePositionStep, VelocityAndWind) {
    const std::array<std::int32_t, 3> pos{1000, 2000, 3000};
    const std::array<std::int32_t, 3> vel{256, -512, 1024};
    auto got = native_position_step(pos, vel, 10, 16384, -32768, false, 512);
    ASSERT_TRUE(got.has_value());
    // Wind 10 ft/s for 2 s: 20 ft, half of it east, all of it south.
    EXPECT_EQ(got->position, (std::array<std::int32_t, 3>{1512 + 2560, 976, 5048 - 5120}));
    EXPECT_EQ(got->seconds, 2);
    got = native_position_step(pos, vel, 10, 16384, -32768, true, 512);
    EXPECT_EQ(got->position, (std::array<std::int32_t, 3>{1512, 976, 5048}));
    EXPECT_EQ(error_of(native_position_step(pos, vel, 0, 0, 0, true, -1)),
              "negative position elapsed time");
}

MovementInputs level_flight() {
    MovementInputs in;
    in.position = {0, 5000 * 256, 0};
    in.body_velocity = {400 * 256, 0, 0};
    in.speed_fps = 400;
    in.base_speed_fps = 100;
    in.margin_fps = 20;
    in.sink_rate = 10;
    in.elapsed = 256;
    return in;
}

TEST(NativeMovement, LevelFlightMovesAlongTheHeading) {
    const MovementInputs in = level_flight();
    const auto got = native_movement_step(tables().sine, tables().atan, in);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->attitude, (NativeAttitude{0, 0, 0}));
    EXPECT_EQ(got->sink_f8, 0);
    EXPECT_EQ(got->body_velocity, in.body_velocity);
    EXPECT_FALSE(got->turned);
    EXPECT_EQ(got->seconds, 1);
    // About 400 ft along one horizontal axis, none vertically.
    const std::int32_t moved = std::abs(got->position[0]) + std::abs(got->position[2]);
    EXPECT_NEAR(moved, 400 * 256, 256);
    EXPECT_NEAR(got->position[1], 5000 * 256, 16);
}

TEST(NativeMovement, PassingTheVerticalTurnsBankAndHeadingRound) {
    MovementInputs in = level_flight();
    in.attitude = {0, 22000, 0};
    in.body_rates_f8 = {0, 10 * 256, 0};
    in.flag = true; // no lift turn, no wind
    const auto got = native_movement_step(tables().sine, tables().atan, in);
    ASSERT_TRUE(got.has_value());
    EXPECT_LT(got->attitude.pitch, 23040);
    EXPECT_NEAR(got->attitude.pitch, 46080 - (22000 + 2560), 8);
    EXPECT_EQ(got->attitude.bank, 46080);
    EXPECT_EQ(got->attitude.heading, 46080);
}

TEST(NativeMovement, TurnedFlagAndErrors) {
    MovementInputs in = level_flight();
    in.last_heading = 32768;
    EXPECT_TRUE(native_movement_step(tables().sine, tables().atan, in)->turned);
    in.last_heading = 65536 - 30940;
    EXPECT_FALSE(native_movement_step(tables().sine, tables().atan, in)->turned);
    in.elapsed = -1;
    EXPECT_EQ(error_of(native_movement_step(tables().sine, tables().atan, in)),
              "negative movement elapsed time");
}

} // namespace
