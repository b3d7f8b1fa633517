#include "kerv_sim/flight/powered/helicopter.hpp"

#include "kerv_sim/flight/powered/law_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;
using kerv_sim::flight::state::FlightState;
namespace helicopter = powered::helicopter;

constexpr double kDeg15 = 0.2617993877991494;
constexpr double kDeg1501 = 15.01 * 0.017453292519943295;

struct Flight {
    FlightState state;
    input::GroundMemo memo;
    gear_contact::GearContact contact;
    ground::FlatGroundAtZero ground;

    void tick() {
        state.tick += 1;
        step_once(state, ground, memo, contact);
    }
};

Flight hover_flight() {
    Flight f{ah64_state(100.0), {}, {}, {}};
    f.state.powered.stability_level = 2;
    set_hover_trim(f.state);
    f.state.powered.hold_pitch_rad = f.state.pitch_rad;
    return f;
}

TEST(HelicopterLaw, Ah64HoversFromAHoverTrimDeterministically) {
    Flight first = hover_flight();
    Flight second = hover_flight();
    std::optional<Flight> clone;
    for (int i = 0; i < 1200; ++i) {
        first.tick();
        second.tick();
        if (i == 599)
            clone = first;
        else if (clone)
            clone->tick();
        ASSERT_FALSE(first.state.destroyed) << "tick " << i;
        ASSERT_GT(first.state.position_ft[1], 70.0) << "tick " << i;
        ASSERT_LT(first.state.position_ft[1], 110.0) << "tick " << i;
    }
    const auto& s = first.state;
    // Still hovering: little speed, level, the rotor governed.
    EXPECT_LT(std::hypot(s.velocity_fps[0], s.velocity_fps[2]), 2.0);
    EXPECT_LT(std::fabs(s.pitch_rad), 0.05);
    EXPECT_LT(std::fabs(s.bank_rad), 0.1);
    EXPECT_NEAR(s.powered.rotor_speed_ratio, 1.0, 0.01);
    EXPECT_EQ(s.powered.rotor_underspeed_ticks, 0u);
    EXPECT_EQ(s.powered.rotor_overspeed_ticks, 0u);

    const std::uint64_t hash = encoded_state_hash(first.state);
    EXPECT_EQ(hash, encoded_state_hash(second.state));
    EXPECT_EQ(hash, encoded_state_hash(clone->state));
    EXPECT_EQ(first.state.report.telemetry, second.state.report.telemetry);
    EXPECT_EQ(first.state.report.telemetry, clone->state.report.telemetry);
    EXPECT_EQ(hash, 0x940949f368b34769u) << std::hex << hash;
}

TEST(HelicopterLaw, ReportOfAHoverTick) {
    Flight f = hover_flight();
    f.tick();
    ASSERT_TRUE(f.state.report.telemetry.has_value());
    const auto& t = *f.state.report.telemetry;
    EXPECT_EQ(t.limits.airframe.min_load_factor, -1.0);
    EXPECT_EQ(t.limits.airframe.max_load_factor, 1.0);
    EXPECT_EQ(t.limits.airframe.stall_speed_fps, 0.0);
    EXPECT_EQ(t.limits.airframe.upper_speed_fps, 300.0);
    EXPECT_EQ(t.engine.effective_thrust_lbf, f.state.powered.total_thrust_lbf);
    EXPECT_EQ(t.engine.fuel_flow_lbs_per_second, 0.5);
    EXPECT_EQ(t.engine.afterburner_lit, 0);
    EXPECT_EQ(t.engine.engine_running, 1);
    EXPECT_FALSE(t.speed_cap.capped);
    EXPECT_GT(t.drag.clean_drag_lbs, -1.0);
    EXPECT_EQ(t.drag.capped_drag_lbs, t.drag.clean_drag_lbs);
    EXPECT_EQ(t.masses.mass_lbs, 11400.0 + 2500.0);
    EXPECT_NEAR(t.support.vertical_force_g, 1.0, 0.01);
    EXPECT_EQ(f.state.readout.load_demand, 1.0);
    EXPECT_NEAR(f.state.readout.lift_load, f.state.powered.total_thrust_lbf / 13900.0, 1e-15);
    // The research adapter is back, its departure state clear and its clock not advanced.
    ASSERT_TRUE(f.state.research.has_value());
    EXPECT_EQ(f.state.research->ticks, 0);
}

TEST(HelicopterLaw, RolloverPrecheck) {
    struct Case {
        const char* name;
        double bank;
        double lateral_state;
        double thrust_share;
        bool switches;
        bool on_ground;
        bool rolls;
    };
    const Case cases[] = {
        {"exactly 15 degrees", kDeg15, 0.1, 0.5, true, true, false},
        {"15.01 degrees leaning the same way", kDeg1501, 0.1, 0.5, true, true, true},
        {"15.01 degrees to the left", -kDeg1501, -0.1, 0.5, true, true, true},
        {"lateral state just against", kDeg1501, -0.01, 0.5, true, true, false},
        {"lateral state nearly against", kDeg1501, -0.0099, 0.5, true, true, true},
        {"thrust a tenth of the weight", kDeg1501, 0.1, 0.1, true, true, false},
        {"easy physics", 1.0, 0.1, 0.5, false, true, false},
        {"airborne", kDeg1501, 0.1, 0.5, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = ah64_state(6.0);
        s.bank_rad = c.bank;
        s.powered.rotor_lag[1] = c.lateral_state;
        s.powered.total_thrust_lbf = c.thrust_share * 10000.0;
        s.research->on_ground = c.on_ground ? 1 : 0;
        EXPECT_EQ(helicopter::rolling_over(s, 10000.0, c.switches), c.rolls);
    }
}

TEST(HelicopterLaw, RolloverDestroysWithoutAMessage) {
    auto s = ah64_state(6.0);
    s.research->on_ground = 1;
    s.velocity_fps = {1.0, -2.0, 3.0};
    s.airspeed_fps = 3.7;
    s.climb_rate_fps = -2.0;
    s.afterburner_selected = true;
    helicopter::settle_after_contact(s, true, {});
    EXPECT_TRUE(s.destroyed);
    EXPECT_FALSE(s.engine_running);
    EXPECT_FALSE(s.afterburner_selected);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(s.airspeed_fps, 0.0);
    EXPECT_EQ(s.climb_rate_fps, 0.0);
    EXPECT_TRUE(s.systems.messages.empty());
}

TEST(HelicopterLaw, RolloverThroughTheStep) {
    // Standing on the ground, banked beyond 15 degrees, the rotor pulling and leaning the same
    // way: the step destroys the aircraft, and posts nothing of its own.
    Flight f{ah64_state(6.0), {}, {}, {}};
    f.state.research->on_ground = 1;
    f.state.bank_rad = 0.4;
    f.state.powered.collective_position = 0.5;
    f.state.powered.collective_command = 0.5;
    f.state.powered.rotor_lag[1] = 0.1;
    f.state.powered.engine_output = 2.0e6;
    f.tick();
    EXPECT_TRUE(f.state.destroyed);
    EXPECT_FALSE(f.state.engine_running);
    EXPECT_EQ(f.state.airspeed_fps, 0.0);
    for (const auto& m : f.state.systems.messages)
        EXPECT_NE(m, "Rolled over on the ground");
}

TEST(HelicopterLaw, SettlingOnTheGround) {
    struct Case {
        const char* name;
        double support;
        double roll_moment;
        bool switches;
        bool yaw_kept;
        bool roll_kept;
    };
    // Weight 10000 lb, half track 4 ft: with 96 % carried the gear holds 400 x 4 = 1600 ft lbf.
    const Case cases[] = {
        {"96 % carried", 0.96, 0.0, true, true, false},
        {"94 % carried", 0.94, 0.0, true, false, false},
        {"roll moment beyond the gear", 0.96, 1601.0, true, true, true},
        {"roll moment within the gear", 0.96, 1599.0, true, true, false},
        {"easy physics zeroes the roll", 0.96, 1.0e6, false, true, false},
        {"more than the weight carried", 1.2, 1.0, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = ah64_state(6.0);
        s.research->on_ground = 1;
        s.bank_rad = 0.05;
        powered::controls::set_body_rates(s, {0.3, 0.2, 0.1});
        helicopter::GroundSettling settling;
        settling.weight_lbs = 10000.0;
        settling.vertical_force_lbf = c.support * 10000.0;
        settling.roll_moment = c.roll_moment;
        settling.half_track_ft = 4.0;
        settling.rotated_bank_rad = 0.07;
        settling.switches = c.switches;
        helicopter::settle_after_contact(s, false, settling);
        const auto rates = powered::controls::body_rates(s);
        EXPECT_EQ(rates[1], 0.0);
        EXPECT_EQ(s.pitch_rate, 0.0);
        EXPECT_EQ(rates[2], c.yaw_kept ? 0.1 : 0.0);
        EXPECT_EQ(rates[0], c.roll_kept ? 0.3 : 0.0);
        EXPECT_EQ(s.roll_rate, c.roll_kept ? 0.3 : 0.0);
        EXPECT_EQ(s.bank_rad, c.roll_kept ? 0.07 : 0.05);
    }
}

TEST(HelicopterLaw, AirborneOrDestroyedAircraftAreNotSettled) {
    auto s = ah64_state(100.0);
    powered::controls::set_body_rates(s, {0.3, 0.2, 0.1});
    helicopter::settle_after_contact(s, false, {10000.0, 0.0, 0.0, 4.0, 0.0, true});
    EXPECT_EQ(powered::controls::body_rates(s), (std::array<double, 3>{0.3, 0.2, 0.1}));
    s.research->on_ground = 1;
    s.destroyed = true;
    helicopter::settle_after_contact(s, true, {10000.0, 0.0, 0.0, 4.0, 0.0, true});
    EXPECT_EQ(powered::controls::body_rates(s), (std::array<double, 3>{0.3, 0.2, 0.1}));
    EXPECT_TRUE(s.engine_running);
}

TEST(HelicopterLaw, EnginePowerAvailable) {
    auto s = ah64_state();
    const auto& c = kerv_sim::flight::state::configuration_of(s);
    const auto inputs = *powered::rotor::single_rotor_inputs(lift_of(s), c);
    const double rho = kerv_sim::atmosphere::air_density_at(100.0);
    EXPECT_GT(helicopter::power_available(s, inputs, rho), 0.0);
    s.systems.engine.flameout_seconds = 3.0;
    EXPECT_EQ(helicopter::engine_power_level(s), 0.0);
    EXPECT_EQ(helicopter::power_available(s, inputs, rho), 0.0);
    s.systems.engine.flameout_seconds = 0.0;
    s.engine_running = false;
    EXPECT_EQ(helicopter::power_available(s, inputs, rho), 0.0);
}

TEST(HelicopterLaw, StoppedEngineLetsTheRotorRunDown) {
    Flight f = hover_flight();
    f.state.engine_running = false;
    f.tick();
    const double first = f.state.powered.rotor_speed_ratio;
    EXPECT_EQ(f.state.powered.engine_output, 0.0);
    for (int i = 0; i < 60; ++i)
        f.tick();
    EXPECT_LT(f.state.powered.rotor_speed_ratio, first);
    EXPECT_LT(f.state.powered.rotor_speed_ratio, 0.95);
    EXPECT_EQ(f.state.report.telemetry->engine.density_ratio, 0.0);
    EXPECT_EQ(f.state.report.telemetry->engine.fuel_flow_lbs_per_second, 0.0);
}

} // namespace
