#include "kerv_sim/flight/powered/support.hpp"

#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/step_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;
using kerv_formats::aircraft::AircraftId;
using powered::params::PoweredLiftKind;
namespace support = powered::support;
namespace controls = powered::controls;

constexpr double kDeg = std::numbers::pi / 180.0;

state::FlightState on_gear() {
    auto s = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet));
    s.gear_position = 1.0;
    s.velocity_fps = {0.0, 0.0, 0.0};
    s.pitch_rad = 0.05;
    return s;
}

TEST(GroundRolloverCheck, RollOnTheGear) {
    struct Case {
        const char* name;
        bool roll_free;
        double roll_rate;
        double bank_before;
        double roll_after;
        double bank_after;
    };
    // The state's bank (this step's) is 0.1 and its roll rate 0.4; the rate handed in decides.
    const Case cases[] = {
        {"held on the gear", false, 0.4, 0.05, 0.0, 0.1},
        {"free, rolling back toward level", true, 0.4, -0.05, 0.0, 0.1},
        {"free, rolling further", true, 0.4, 0.05, 0.4, 0.05},
        {"free, at rest", true, 1e-7, -0.05, 0.4, -0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = on_gear();
        s.bank_rad = 0.1;
        controls::set_body_rates(s, {0.4, 0.0, 0.0});
        support::ground_rollover_check(s, c.roll_free, c.roll_rate, c.bank_before, 0.0);
        EXPECT_EQ(controls::body_rates(s)[0], c.roll_after);
        EXPECT_EQ(s.roll_rate, c.roll_after);
        EXPECT_EQ(s.bank_rad, c.bank_after);
        EXPECT_FALSE(s.destroyed);
    }
}

TEST(GroundRolloverCheck, RolledOverBeyond15Degrees) {
    auto s = on_gear();
    s.velocity_fps = {1.0, 0.0, 2.0};
    s.airspeed_fps = 2.2;
    support::ground_rollover_check(s, true, 0.2, 15.01 * kDeg, 0.0);
    EXPECT_TRUE(s.destroyed);
    EXPECT_FALSE(s.engine_running);
    EXPECT_FALSE(s.afterburner_selected);
    EXPECT_EQ(s.airspeed_fps, 0.0);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    ASSERT_EQ(s.systems.messages.size(), 1u);
    EXPECT_EQ(s.systems.messages[0], "Rolled over on the ground");

    // Exactly 15 degrees stays; a full message list takes no more.
    auto edge = on_gear();
    support::ground_rollover_check(edge, true, 0.2, 15.0 * kDeg, 0.0);
    EXPECT_FALSE(edge.destroyed);
    auto full = on_gear();
    full.systems.messages.assign(64, "x");
    support::ground_rollover_check(full, true, 0.2, 0.5, 0.0);
    EXPECT_TRUE(full.destroyed);
    EXPECT_EQ(full.systems.messages.size(), 64u);
}

TEST(GroundRolloverCheck, PitchStopsAndNoseWheel) {
    // Nose down at or below level: no further nose-down rate; 20 degrees up: no further up.
    auto low = on_gear();
    low.pitch_rad = 0.0;
    controls::set_body_rates(low, {0.0, -0.2, 0.0});
    support::ground_rollover_check(low, false, 0.0, 0.0, 0.0);
    EXPECT_EQ(controls::body_rates(low)[1], 0.0);
    auto high = on_gear();
    high.pitch_rad = 20.0 * kDeg;
    controls::set_body_rates(high, {0.0, 0.2, 0.0});
    support::ground_rollover_check(high, false, 0.0, 0.0, 0.0);
    EXPECT_EQ(controls::body_rates(high)[1], 0.0);
    EXPECT_EQ(high.pitch_rate, 0.0);
    auto mid = on_gear();
    controls::set_body_rates(mid, {0.0, 0.2, 0.0});
    support::ground_rollover_check(mid, false, 0.0, 0.0, 0.0);
    EXPECT_EQ(mid.pitch_rate, 0.2);

    // Full rudder at taxi speed turns toward sin(90 deg) x forward speed / 18, by the blend.
    auto taxi = on_gear();
    taxi.pitch_rad = 0.0;
    taxi.control_lag[0] = 1.0;
    taxi.velocity_fps = {0.0, 0.0, 9.0};
    controls::set_body_rates(taxi, {0.0, 0.0, 0.1});
    support::ground_rollover_check(taxi, false, 0.0, 0.0, 0.5);
    EXPECT_EQ(controls::body_rates(taxi)[2], 0.1 + (0.5 - 0.1) * 0.5);
    // Above 50 mph the nose wheel no longer steers; with the gear up nothing is blended.
    auto fast = taxi;
    fast.velocity_fps = {0.0, 0.0, 80.0};
    controls::set_body_rates(fast, {0.0, 0.0, 0.1});
    support::ground_rollover_check(fast, false, 0.0, 0.0, 1.0);
    EXPECT_EQ(controls::body_rates(fast)[2], 0.0);
    auto up = taxi;
    up.gear_position = 0.5;
    controls::set_body_rates(up, {0.0, 0.0, 0.1});
    support::ground_rollover_check(up, false, 0.0, 0.0, 1.0);
    EXPECT_EQ(controls::body_rates(up)[2], 0.1);
}

TEST(FuelWeightFactor, LoadRaisesTheDrag) {
    auto c = plain_configuration();
    c.aerodynamics.loaded_drag_percent = 10.0;
    auto s = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet), c);
    s.payload_lbs = 2000.0;
    auto [with_stores, factor] = support::fuel_weight_factor(s, c, 50.0);
    EXPECT_EQ(factor, 1.0 + 2000.0 / 20000.0 * 10.0 / 100.0);
    EXPECT_EQ(with_stores, factor * 1.5);
    // Ignoring weapon weights counts only the nine tanks.
    s.cheats.ignore_weapon_weights = true;
    s.systems.tank_fuel_lbs = {};
    EXPECT_EQ(support::fuel_weight_factor(s, c, 0.0), (std::pair<double, double>{1.0, 1.0}));
}

TEST(RequestGateWord, LevelWordForTheJet) {
    using Word = std::array<std::uint8_t, 4>;
    struct Case {
        const char* name;
        bool variety;
        double hydraulics;
        std::uint8_t level;
        std::uint32_t word;
        Word gates;
    };
    const Case cases[] = {
        {"easy physics, Off: Damper instead", true, 1.0, 0, 0, {1, 0, 0, 0}},
        {"requested, Off stays", true, 1.0, 0, 0x100, {0, 3, 0, 0}},
        {"requested, Attitude", true, 1.0, 2, 0x100, {2, 3, 0, 0}},
        {"easy physics, Attitude", true, 1.0, 2, 0, {2, 3, 0, 0}},
        {"other bits are no request", true, 1.0, 0, 0xff, {1, 0, 0, 0}},
        {"no hydraulics, requested", true, 0.0, 2, 0x100, {0, 0, 0, 0}},
        {"no hydraulics", true, 0.0, 2, 0, {0, 0, 0, 0}},
        {"fixed wing", false, 1.0, 2, 0, {1, 0, 0, 0}},
        {"fixed wing, requested", false, 1.0, 2, 0x100, {0, 0, 0, 0}},
        {"fixed wing, no hydraulics", false, 0.0, 2, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = c.variety
                     ? variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet))
                     : exact_state();
        s.systems.fluids.hydraulic_pressure = c.hydraulics;
        s.powered.stability_level = c.level;
        s.powered.trim_mode = 3;
        EXPECT_EQ(support::request_gate_word(s, c.word), c.gates);
    }
}

TEST(LiftControlSetting, NozzleDegreesOrPercent) {
    auto jet = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet, 98.5));
    jet.powered.nozzle_fraction = 0.5;
    EXPECT_EQ(support::lift_control_setting(jet), (std::pair<double, double>{49.25, 98.5}));
    jet.powered.nozzle_fraction = 1.5;
    EXPECT_EQ(support::lift_control_setting(jet).first, 98.5);
    auto heli = helicopter_state();
    heli.powered.nozzle_fraction = 0.25;
    EXPECT_EQ(support::lift_control_setting(heli), (std::pair<double, double>{25.0, 100.0}));
    auto fixed = exact_state();
    fixed.powered.nozzle_fraction = -1.0;
    EXPECT_EQ(support::lift_control_setting(fixed), (std::pair<double, double>{0.0, 100.0}));
}

} // namespace
