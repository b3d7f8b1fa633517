#include "kerv_sim/flight/engine.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kerv_sim::flight::engine::carried_mass;
using kerv_sim::flight::engine::engine_power;
using kerv_sim::flight::engine::Power;
using kerv_sim::flight::engine::set_payload_mass;
using kerv_sim::flight::engine::split_across_engines;
using kerv_sim::flight::state::FlightState;
using kerv_sim::flight::test::bits;
using kerv_sim::flight::test::exact_state;
using kerv_test_support::error_of;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CarriedMass, IgnoredWeaponWeightsCountOnlyTheTanks) {
    FlightState s = exact_state();
    s.payload_lbs = 5000.0;
    s.systems.tank_fuel_lbs[0] = 300.0;
    s.systems.tank_fuel_lbs[8] = 200.0;
    EXPECT_EQ(carried_mass(s), 5000.0);
    s.cheats.ignore_weapon_weights = true;
    EXPECT_EQ(carried_mass(s), 500.0);
}

TEST(SetPayloadMass, KeepsTheTakeOffLimit) {
    // 20000 lb empty, 10000 lb fuel, 45000 lb maximum: 15000 lb of payload fit exactly.
    const struct {
        double fuel;
        double payload;
        bool accepted;
    } cases[] = {
        {10000.0, 0.0, true},      {10000.0, -0.0, true},
        {10000.0, 15000.0, true},  {10000.0, 15000.00000001, false},
        {10000.0, -1e-310, false}, {10000.0, -1.0, false},
        {10000.0, kNaN, false},    {10000.0, kInf, false},
        {kNaN, 100.0, false},      {-kInf, 100.0, false},
    };
    for (const auto& c : cases) {
        FlightState s = exact_state();
        s.fuel_lbs = c.fuel;
        s.payload_lbs = 123.0;
        const std::string outcome = error_of(set_payload_mass(s, c.payload));
        if (c.accepted) {
            EXPECT_EQ(outcome, "<ok>") << c.payload;
            EXPECT_EQ(bits(s.payload_lbs), bits(c.payload)) << c.payload;
        } else {
            EXPECT_EQ(outcome, "payload outside aircraft mass limits")
                << c.fuel << " " << c.payload;
            EXPECT_EQ(s.payload_lbs, 123.0);
        }
    }
}

// A state at sea level with the engine's share of every slot visible: 2 engines, throttle 0.5.
FlightState running_state() {
    FlightState s = exact_state(kerv_sim::flight::test::plain_configuration(), {0.0, 0.0, 0.0});
    s.systems = kerv_sim::aircraft_systems::aircraft_systems_new(2, {});
    s.throttle = 0.5;
    s.fuel_lbs = 9000.0;
    s.payload_lbs = 1000.0;
    return s;
}

TEST(EnginePower, MilitaryThrustSharedByTheWorkingEngines) {
    FlightState s = running_state();
    // m = 9000 + 20000 + 1000; T = 16000 x 0.5; Q = 2 x 0.5.
    const Power both = engine_power(s, 2);
    const double each = 0.5 * 8000.0 * 1.0 / 30000.0 * 32.174;
    EXPECT_EQ(both.acceleration, (std::array<double, 4>{each, each, 0.0, 0.0}));
    EXPECT_EQ(both.engine_count, 2);
    EXPECT_EQ(both.fuel_seconds, 9000.0);

    s.systems.engine.engine_shut_down[1] = true;
    s.systems.engine.power_fraction = 0.75;
    s.position_ft[1] = 14000.0;
    const Power one = engine_power(s, 2);
    const double lapse = std::exp(-14000.0 / 70000.0);
    EXPECT_EQ(one.acceleration,
              (std::array<double, 4>{0.75 * 8000.0 * lapse / 30000.0 * 32.174, 0.0, 0.0, 0.0}));
    EXPECT_EQ(bits(one.acceleration[0]), bits(5.268368649906198));
    EXPECT_EQ(one.fuel_seconds, 9000.0 / 0.75);

    // Count 7 fills the four slots and reports 7; count 0 counts as one engine.
    s.systems.engine.engine_shut_down[1] = false;
    const Power seven = engine_power(s, 7);
    EXPECT_EQ(seven.engine_count, 7);
    EXPECT_NE(seven.acceleration[3], 0.0);
    EXPECT_EQ(seven.acceleration[0], seven.acceleration[3]);
    const Power zero = engine_power(s, 0);
    EXPECT_EQ(zero.engine_count, 0);
    EXPECT_EQ(zero.acceleration[0], 0.75 * 8000.0 * lapse / 30000.0 * 32.174);
    EXPECT_EQ(zero.acceleration[1], 0.0);
}

TEST(EnginePower, AfterburnerOnlyAboveTheDetent) {
    const struct {
        double throttle;
        std::uint8_t damage;
        double afterburner_thrust;
        double thrust;
        double flow;
    } cases[] = {
        {0.95, 0, 24000.0, 16000.0 * 0.95, 2.0 * 0.95},
        {0.96, 0, 24000.0, 24000.0, 6.0},
        {0.96, 1, 24000.0, 16000.0 * 0.96, 2.0 * 0.96},
        {0.96, 0, 0.0, 16000.0 * 0.96, 2.0 * 0.96},
    };
    for (const auto& c : cases) {
        auto config = kerv_sim::flight::test::plain_configuration();
        config.propulsion.afterburner_thrust_lbf = c.afterburner_thrust;
        FlightState s = exact_state(config, {0.0, -50.0, 0.0});
        s.afterburner_selected = true;
        s.throttle = c.throttle;
        s.systems.damage_counts[8] = c.damage;
        const Power p = engine_power(s, 1);
        EXPECT_EQ(p.acceleration[0], c.thrust / 30000.0 * 32.174) << c.throttle;
        EXPECT_EQ(p.fuel_seconds, 10000.0 / c.flow) << c.throttle;
    }
}

TEST(EnginePower, NothingWithoutRunningEnginesFuelOrPower) {
    FlightState stopped = running_state();
    stopped.engine_running = false;
    FlightState dry = running_state();
    dry.fuel_lbs = 0.0;
    FlightState flameout = running_state();
    flameout.systems.engine.flameout_seconds = 3.0;
    for (const FlightState* s : {&stopped, &dry}) {
        const Power p = engine_power(*s, 3);
        EXPECT_EQ(p, (Power{{0.0, 0.0, 0.0, 0.0}, 3, 0.0}));
    }
    // Tank fuel alone keeps the engines going.
    dry.systems.tank_fuel_lbs[4] = 10.0;
    EXPECT_NE(engine_power(dry, 2).acceleration[0], 0.0);
    EXPECT_EQ(engine_power(flameout, 2), (Power{{0.0, 0.0, 0.0, 0.0}, 2, 0.0}));
}

TEST(SplitAcrossEngines, SharesEvenlyOverAtMostFour) {
    EXPECT_EQ(split_across_engines(0, 100.0, 7.0), (Power{{100.0, 0.0, 0.0, 0.0}, 1, 7.0}));
    EXPECT_EQ(split_across_engines(6, 100.0, 7.0), (Power{{25.0, 25.0, 25.0, 25.0}, 4, 7.0}));
    EXPECT_EQ(split_across_engines(3, 90.0, 0.0), (Power{{30.0, 30.0, 30.0, 0.0}, 3, 0.0}));
}

TEST(EngineDeterminism, RunTwiceOnFreshStates) {
    const auto run = [] {
        FlightState s = running_state();
        s.position_ft[1] = 23456.5;
        s.systems.engine.power_fraction = 0.8125;
        s.throttle = 0.61;
        s.cheats.ignore_weapon_weights = true;
        s.systems.tank_fuel_lbs[2] = 333.25;
        const Power p = engine_power(s, 2);
        return std::array<std::uint64_t, 3>{bits(p.acceleration[0]), bits(p.fuel_seconds),
                                            bits(carried_mass(s))};
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    EXPECT_EQ(first[0], bits(3.1107068583697184));
    EXPECT_EQ(first[1], bits(9333.25 / (2.0 * 0.61 * 0.8125)));
}

} // namespace
