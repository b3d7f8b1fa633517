#include "kerv_sim/flight/services.hpp"

#include "kerv_sim/flight/powered/step_fixtures.hpp"
#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <string>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight::services;
using namespace kerv_sim::flight::test;
using kerv_sim::flight::test::bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SeedFlightRng, ResearchModeAndItsRefusals) {
    FlightState s = exact_state();
    ASSERT_TRUE(seed_flight_rng(s, 7));
    ASSERT_TRUE(s.research.has_value());
    EXPECT_EQ(s.research->rng, *kerv_formats::flight_model::native_rng_seed_check(7));
    s.research->on_ground = 1;
    ASSERT_TRUE(seed_flight_rng(s, 9));
    EXPECT_EQ(s.research->on_ground, 0);
    EXPECT_EQ(s.research->rng, *kerv_formats::flight_model::native_rng_seed_check(9));

    FlightState bad_seed = exact_state();
    EXPECT_FALSE(seed_flight_rng(bad_seed, 0));
    EXPECT_FALSE(bad_seed.research.has_value());

    FlightState hybrid = exact_state();
    hybrid.native.emplace();
    const auto refused = seed_flight_rng(hybrid, 7);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "native and hybrid modes are mutually exclusive");
    EXPECT_FALSE(hybrid.research.has_value());
}

TEST(EnterHybridMode, NeedsAResolvingConfiguration) {
    FlightState s = exact_state();
    const auto before = s.native_rng;
    EXPECT_FALSE(enter_hybrid_mode(s, nullptr, 7));
    EXPECT_FALSE(s.native.has_value());
    EXPECT_EQ(s.native_rng, before);
}

TEST(GroundStart, RefusalsAndPlacement) {
    FlightState legacy = exact_state();
    const auto outside = prepare_ground_start(legacy, {0.0, 100.0, 0.0}, 1.0);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().message,
              "Ground start requires the researched flight model; choose Airborne for this "
              "adapter.");
    EXPECT_EQ(outside.error().message.size(), 84u);

    FlightState s = exact_state();
    s.research.emplace();
    s.autopilot.mode = kerv_sim::flight::autopilot::AutopilotMode::Autopilot;
    const FlightState before = s;
    for (const auto& pose : {std::array<double, 3>{kNaN, 0, 0}, std::array<double, 3>{0, 0, 0}}) {
        const auto bad = prepare_ground_start(s, pose, pose[0] == 0.0 ? kNaN : 0.0);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message, "Invalid runway start pose");
        EXPECT_EQ(s.position_ft, before.position_ft);
    }
    ASSERT_TRUE(prepare_ground_start(s, {10.0, 100.0, 20.0}, 1.5));
    EXPECT_EQ(s.position_ft, (std::array<double, 3>{10.0, 108.0, 20.0}));
    EXPECT_EQ(s.heading_rad, 1.5);
    EXPECT_EQ(s.research->on_ground, 1);
    EXPECT_TRUE(s.gear_down);
    EXPECT_TRUE(s.airbrake_out);
    EXPECT_TRUE(s.engine_running);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(s.autopilot, kerv_sim::flight::autopilot::Autopilot{});
    EXPECT_TRUE(is_on_ground(s, 0.0));
}

// The rotor of a helicopter is spun up by two seconds of hands-off flight steps on a copy
// standing on the runway; the state itself stays where it was placed and does not advance.
TEST(GroundStart, HelicopterRotorSpinsUpOnACopy) {
    FlightState heli = ah64_state(500.0);
    heli.powered.rotor_speed_ratio = 0.0;
    heli.powered.target_rotor_speed_ratio = 0.0;
    const auto tick = heli.tick;
    ASSERT_TRUE(prepare_ground_start(heli, {10.0, 50.0, 20.0}, 0.5));
    EXPECT_EQ(heli.tick, tick);
    EXPECT_EQ(heli.position_ft[0], 10.0);
    EXPECT_EQ(heli.position_ft[2], 20.0);
    EXPECT_EQ(heli.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_FALSE(heli.destroyed);
    // At the ground start's closed throttle the rotor turns on, short of its governed speed.
    EXPECT_GT(heli.powered.rotor_speed_ratio, 0.85);
    EXPECT_LT(heli.powered.rotor_speed_ratio, 1.0);

    FlightState again = ah64_state(500.0);
    again.powered.rotor_speed_ratio = 0.0;
    again.powered.target_rotor_speed_ratio = 0.0;
    ASSERT_TRUE(prepare_ground_start(again, {10.0, 50.0, 20.0}, 0.5));
    EXPECT_EQ(bits(again.powered.rotor_speed_ratio), bits(heli.powered.rotor_speed_ratio));
    EXPECT_EQ(again.powered, heli.powered);
}

TEST(IsOnGround, ByMode) {
    FlightState s = exact_state(plain_configuration(), {0.0, 108.0, 0.0});
    EXPECT_TRUE(is_on_ground(s, 100.0));
    EXPECT_FALSE(is_on_ground(s, 99.9));
    s.destroyed = true;
    EXPECT_FALSE(is_on_ground(s, 100.0));
}

TEST(StartAirspeed, OnlyBeforeTheFirstTick) {
    FlightState s = variety_state(AircraftId::C130);
    s.tick = 0;
    s.airspeed_fps = 1.0;
    set_start_airspeed(s, {5.0, 0.0, 0.0});
    // Envelope 200..1000 ft/s: min(max(260, 650), 950).
    EXPECT_EQ(s.airspeed_fps, 650.0);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{5.0, 0.0, 650.0}));
    s.tick = 1;
    s.airspeed_fps = 1.0;
    set_start_airspeed(s, {});
    EXPECT_EQ(s.airspeed_fps, 1.0);
}

TEST(AiAttitude, TurnsByTheBodyRatesForOneTick) {
    struct Case {
        std::array<double, 3> rates;    // roll, pitch, yaw
        std::array<double, 3> attitude; // heading, pitch, bank after the tick
    };
    const Case cases[] = {
        {{0.0, 0.0, 1.2}, {0.01, 0.0, 0.0}},
        {{0.0, 0.0, -1.2}, {2.0 * std::numbers::pi - 0.01, 0.0, 0.0}},
        {{0.0, 2.4, 0.0}, {0.0, 0.02, 0.0}},
        {{-3.6, 0.0, 0.0}, {0.0, 0.0, -0.03}},
    };
    for (const Case& c : cases) {
        FlightState s = exact_state();
        s.heading_rad = 0.0;
        s.pitch_rad = 0.0;
        s.bank_rad = 0.0;
        apply_ai_attitude(s, {12.0, c.rates});
        EXPECT_NEAR(s.heading_rad, c.attitude[0], 1e-12);
        EXPECT_NEAR(s.pitch_rad, c.attitude[1], 1e-12);
        EXPECT_NEAR(s.bank_rad, c.attitude[2], 1e-12);
        EXPECT_GE(s.heading_rad, 0.0);
        EXPECT_LT(s.heading_rad, 2.0 * std::numbers::pi);
        EXPECT_EQ(s.position_ft[1], 10000.0 + 12.0 / 120.0);
    }

    // Destroyed, hybrid mode or a command that is not finite: nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FlightState s = exact_state();
    const auto unchanged = [&s](const FlightState& before) {
        return bits(s.heading_rad) == bits(before.heading_rad) &&
               bits(s.pitch_rad) == bits(before.pitch_rad) &&
               bits(s.bank_rad) == bits(before.bank_rad) &&
               bits(s.position_ft[1]) == bits(before.position_ft[1]);
    };
    FlightState before = s;
    apply_ai_attitude(s, {nan, {0.0, 0.1, 0.0}});
    EXPECT_TRUE(unchanged(before));
    apply_ai_attitude(s, {1.0, {0.0, std::numeric_limits<double>::infinity(), 0.0}});
    EXPECT_TRUE(unchanged(before));
    s.native.emplace();
    apply_ai_attitude(s, {1.0, {0.1, 0.1, 0.1}});
    EXPECT_TRUE(unchanged(before));
    s.native.reset();
    s.destroyed = true;
    apply_ai_attitude(s, {1.0, {0.1, 0.1, 0.1}});
    EXPECT_TRUE(unchanged(before));
}

TEST(Rebound, BackAtHalfSpeed) {
    FlightState s = exact_state();
    s.heading_rad = 0.5;
    s.velocity_fps = {100.0, -40.0, 200.0};
    rebound_from(s, {1.0, 2.0, 3.0});
    EXPECT_EQ(s.position_ft, (std::array<double, 3>{1.0, 2.0, 3.0}));
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{-50.0, 20.0, -100.0}));
    EXPECT_EQ(s.climb_rate_fps, 20.0);
    EXPECT_EQ(s.heading_rad, 0.5 + std::numbers::pi);
    EXPECT_EQ(s.report.rebound, 1);
}

TEST(Interpolate, EndStatesExactly) {
    FlightState older = exact_state(plain_configuration(), {0.1, 1000.3, -7.7});
    FlightState newer = older;
    newer.position_ft = {10.7, 1010.9, 3.3};
    older.heading_rad = 6.2;
    newer.heading_rad = 0.1;
    newer.throttle = 1.0;
    older.throttle = 0.0;
    const FlightState late = interpolate_flight_state(newer, older, 1.5);
    const FlightState early = interpolate_flight_state(newer, older, -1.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bits(late.position_ft[i]), bits(newer.position_ft[i]));
        EXPECT_EQ(bits(early.position_ft[i]), bits(older.position_ft[i]));
    }
    EXPECT_EQ(early.heading_rad, 6.2);
    const FlightState mid = interpolate_flight_state(newer, older, 0.5);
    EXPECT_EQ(mid.throttle, 0.5);
    // Across north the heading blends the short way.
    EXPECT_TRUE(mid.heading_rad > 6.1 || mid.heading_rad < 0.1);
    // A destroyed state with a wreck is drawn as it is.
    newer.destroyed = true;
    newer.wreck.emplace();
    EXPECT_EQ(interpolate_flight_state(newer, older, 0.5).position_ft, newer.position_ft);
}

} // namespace
