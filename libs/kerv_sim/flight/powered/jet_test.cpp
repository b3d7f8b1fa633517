#include "kerv_sim/flight/powered/jet.hpp"

#include "kerv_sim/flight/powered/law_fixtures.hpp"
#include "kerv_sim/flight/trim.hpp"
#include "kerv_sim/test_golden.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace kerv_sim::flight::powered::jet {
namespace {

params::JetParameters jet_parameters() {
    params::JetParameters j;
    j.nozzle_range_degrees = 100.0;
    j.nozzle_rate_degrees_per_second = 100.0;
    j.spool_up_seconds = 0.8;
    j.spool_down_seconds = 0.6;
    return j;
}

TEST(JetLaw, NozzleBlendOfThePuffers) {
    struct Case {
        double degrees;
        double blend;
    };
    for (const Case c : {Case{-5.0, 0.0}, Case{0.0, 0.0}, Case{10.0, 0.0}, Case{15.0, 0.5},
                         Case{20.0, 1.0}, Case{90.0, 1.0}}) {
        EXPECT_EQ(nozzle_blend(c.degrees), c.blend) << c.degrees;
    }
}

TEST(JetLaw, MainEngineSpoolsUpSlowlyFromLowThrust) {
    const params::JetParameters j = jet_parameters();
    // From zero thrust three times the spool-up time, at full thrust once.
    EXPECT_EQ(main_spool_seconds(j, 0.0, 10000.0, 1.0, 20000.0), 3.0 * 0.8);
    EXPECT_EQ(main_spool_seconds(j, 20000.0, 21000.0, 1.0, 20000.0), 0.8);
    EXPECT_EQ(main_spool_seconds(j, 10000.0, 15000.0, 1.0, 20000.0), 1.5 * 0.8);
    // Thinner air: full thrust is less, so the same output is nearer to it.
    EXPECT_EQ(main_spool_seconds(j, 10000.0, 15000.0, 0.5, 20000.0), 0.8);
    // Spooling down, or holding, takes the spool-down time.
    EXPECT_EQ(main_spool_seconds(j, 10000.0, 5000.0, 1.0, 20000.0), 0.6);
    EXPECT_EQ(main_spool_seconds(j, 10000.0, 10000.0, 1.0, 20000.0), 0.6);
}

TEST(JetLaw, LiftEnginesKeepTheirStateBetweenStopAndStartAngles) {
    params::LiftEngines lift;
    lift.start_nozzle_degrees = 30.0;
    lift.stop_nozzle_degrees = 20.0;
    lift.stop_speed_kt = 200.0;
    const double slow = 100.0;
    struct Case {
        double nozzle;
        double spool;
        double demand;
    };
    for (const Case c : {Case{30.0, 0.0, 1.0}, Case{25.0, 0.5, 1.0}, Case{25.0, 0.0, 0.0},
                         Case{20.0, 1.0, 1.0}, Case{19.9, 1.0, 0.0}, Case{80.0, 0.0, 1.0}}) {
        EXPECT_EQ(lift_engine_demand(lift, true, slow, c.nozzle, c.spool), c.demand)
            << c.nozzle << " " << c.spool;
    }
    // At 200 kt and above, or with the engine stopped, they spool down.
    EXPECT_EQ(lift_engine_demand(lift, true, 200.0 * 1.68781, 90.0, 1.0), 0.0);
    EXPECT_EQ(lift_engine_demand(lift, true, 199.0 * 1.68781, 90.0, 1.0), 1.0);
    EXPECT_EQ(lift_engine_demand(lift, false, slow, 90.0, 1.0), 0.0);
}

// ---------------------------------------------------------------------------------------------
// The law.

using kerv_formats::aircraft::AircraftId;
using state::FlightState;

using Flight = test::LawFlight<test::jet_tick>;

double lapse_at(const FlightState& s) {
    return trim::trim_alpha_and_thrust_lapse(state::configuration_of(s), s.position_ft[1],
                                             s.airspeed_fps, s.load_factor)
        .lapse;
}

// Nozzles down, the throttle at which main and lift engines carry the weight, both spooled.
Flight jet_hover(AircraftId id, double fuel_lbs) {
    Flight f{test::lift_state(id, 1000.0, fuel_lbs), {}, {}, {}};
    FlightState& s = f.state;
    const auto& c = state::configuration_of(s);
    const auto& jet = *test::lift_of(s).jet;
    s.powered.stability_level = 2;
    s.powered.nozzle_fraction = s.powered.nozzle_command = 90.0 / jet.nozzle_range_degrees;
    const double weight = c.mass.empty_lbs + fuel_lbs;
    const double sigma = lapse_at(s);
    const double lift_thrust = jet.lift_engines ? jet.lift_engines->thrust_lbf : 0.0;
    s.throttle =
        weight /
        (sigma * (jet.vertical_efficiency * c.propulsion.military_thrust_lbf + lift_thrust));
    s.powered.engine_output = sigma * s.throttle * c.propulsion.military_thrust_lbf;
    if (jet.lift_engines) {
        s.powered.lift_engine_spool = 1.0;
        s.powered.lift_engine_output = sigma * s.throttle * lift_thrust;
    }
    return f;
}

void expect_deterministic_flight(AircraftId id, double fuel_lbs, std::uint64_t expected) {
    Flight first = jet_hover(id, fuel_lbs);
    Flight second = jet_hover(id, fuel_lbs);
    // A gentle stick pattern; from tick 200 the nozzles come forward to 60 degrees.
    const auto controls = [](int i) {
        return step::Controls{0.1 * std::sin(i / 100.0), 0.1 * std::sin(i / 70.0), 0.05};
    };
    const auto convert = [](int i, Flight& f) {
        if (i == 200)
            f.state.powered.nozzle_command = 60.0 / 100.0;
    };
    const Flight clone = test::fly_with_clone(first, second, 1200, controls, convert);
    const auto& s = first.state;
    ASSERT_FALSE(s.destroyed);
    // Converted part way: flying forward, still well above the ground.
    EXPECT_EQ(s.powered.nozzle_fraction, 0.6);
    EXPECT_GT(s.velocity_fps[2], 50.0);
    EXPECT_GT(s.position_ft[1], 800.0);
    EXPECT_LE(s.throttle, 1.0);
    const std::uint64_t hash = test::encoded_state_hash(s);
    EXPECT_EQ(hash, test::encoded_state_hash(second.state));
    EXPECT_EQ(hash, test::encoded_state_hash(clone.state));
    EXPECT_EQ(s.report.telemetry, second.state.report.telemetry);
    KERV_EXPECT_GOLDEN(hash, expected) << std::hex << hash;
}

TEST(JetLaw, Av8FliesFromTheHoverDeterministically) {
    expect_deterministic_flight(AircraftId::Av8, 2500.0, 0x257d62e4c8b41a11u);
}

TEST(JetLaw, Yak141FliesFromTheHoverDeterministically) {
    expect_deterministic_flight(AircraftId::Yak141, 8000.0, 0x21910396db297b76u);
}

// Flying north at `speed_fps` and 3000 ft with the nozzles and their command at `nozzle`.
Flight cruising(AircraftId id, double speed_fps, double nozzle) {
    Flight f{test::lift_state(id, 3000.0, 2500.0), {}, {}, {}};
    f.state.velocity_fps = {0.0, 0.0, speed_fps};
    f.state.airspeed_fps = speed_fps;
    f.state.powered.nozzle_fraction = f.state.powered.nozzle_command = nozzle;
    f.state.powered.engine_output = 10000.0;
    f.state.research->ticks = 100;
    return f;
}

TEST(JetLaw, ResearchModelRunsOnlyWingBorne) {
    struct Case {
        double speed;
        double nozzle;
        bool runs;
    };
    // The reference stall speed is the 1-G envelope's 150 ft/s.
    for (const Case c : {Case{200.0, 0.44, true}, Case{200.0, 0.45, false}, Case{150.0, 0.0, false},
                         Case{150.5, 0.0, true}}) {
        Flight f = cruising(AircraftId::Av8, c.speed, c.nozzle);
        f.tick();
        ASSERT_TRUE(f.state.report.telemetry.has_value());
        EXPECT_EQ(f.state.report.telemetry->research.result.has_value(), c.runs)
            << c.speed << " " << c.nozzle;
        EXPECT_EQ(f.state.research->ticks != 100, c.runs) << c.speed << " " << c.nozzle;
    }
}

TEST(JetLaw, NozzleFollowsItsCommandWhileTheHydraulicsWork) {
    Flight f = cruising(AircraftId::Av8, 200.0, 0.0);
    f.state.powered.nozzle_command = 1.0;
    f.state.powered.nozzle_command_value = 0.7;
    f.state.powered.nozzle_settle = 0.5;
    f.tick();
    // 100 degrees per second over a 100-degree range.
    EXPECT_EQ(f.state.powered.nozzle_fraction, 1.0 / 120.0);
    EXPECT_EQ(f.state.powered.nozzle_settle, 0.5 - 1.0 / 120.0);
    EXPECT_EQ(f.state.powered.nozzle_command_value, 0.0);
    f.state.systems.fluids.hydraulic_pressure = 0.0;
    f.tick();
    EXPECT_EQ(f.state.powered.nozzle_fraction, 1.0 / 120.0);
}

TEST(JetLaw, LiftEnginesBetweenTheStopAndStartAngles) {
    for (const double spool : {0.0, 0.5}) {
        Flight f = cruising(AircraftId::Yak141, 50.0, 0.25);
        f.state.powered.lift_engine_spool = spool;
        f.tick();
        EXPECT_EQ(f.state.powered.lift_engine_spool, spool == 0.0 ? 0.0 : 0.5 + 1.0 / 240.0);
    }
    // At 200 kt they spool down whatever the nozzle.
    Flight fast = cruising(AircraftId::Yak141, 200.0 * 1.68781, 0.9);
    fast.state.powered.lift_engine_spool = 0.5;
    fast.tick();
    EXPECT_EQ(fast.state.powered.lift_engine_spool, 0.5 - 1.0 / 240.0);
    // The Av8 has none.
    Flight av8 = cruising(AircraftId::Av8, 50.0, 0.9);
    av8.state.powered.lift_engine_spool = 0.5;
    av8.state.powered.lift_engine_output = 100.0;
    av8.tick();
    EXPECT_EQ(av8.state.powered.lift_engine_spool, 0.0);
    EXPECT_EQ(av8.state.powered.lift_engine_output, 0.0);
}

TEST(JetLaw, EasyPhysicsRequestsNoAugmentationAndGetsTheDamper) {
    // Hovering with a roll rate: the rate after a tick shows the augmentation level in force.
    const auto roll_rate_after = [](std::uint8_t level, bool easy) {
        Flight f = jet_hover(AircraftId::Av8, 2500.0);
        f.state.powered.stability_level = level;
        f.state.cheats.easy_physics = easy;
        powered::controls::set_body_rates(f.state, {0.3, 0.0, 0.0});
        f.tick();
        return powered::controls::body_rates(f.state)[0];
    };
    const double damper = roll_rate_after(1, false);
    EXPECT_EQ(roll_rate_after(0, true), damper);
    EXPECT_NE(roll_rate_after(0, false), damper);
}

TEST(JetLaw, GearHoldsTheWingsWithEasyPhysics) {
    Flight f = cruising(AircraftId::Av8, 0.0, 0.0);
    f.state.position_ft[1] = 7.0;
    f.state.research->on_ground = 1;
    f.state.cheats.easy_physics = true;
    powered::controls::set_body_rates(f.state, {0.4, 0.0, 0.0});
    f.tick();
    EXPECT_FALSE(f.state.destroyed);
    EXPECT_EQ(powered::controls::body_rates(f.state)[0], 0.0);
}

TEST(JetLaw, ConfigurationWithoutAControlProfileIsAProgrammingError) {
    Flight f = cruising(AircraftId::Av8, 200.0, 0.0);
    auto c = test::lift_configuration(AircraftId::Av8);
    c.controls.reset();
    auto lift = test::lift_of(f.state);
    auto telemetry = test::prepared_telemetry();
    step::PoweredTick tick{.state = f.state,
                           .lift = lift,
                           .configuration = c,
                           .report = telemetry,
                           .ground = step::GroundLookup(f.memo, f.ground),
                           .contact = f.contact};
    try {
        jet_law(tick, *lift.jet);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "variety aircraft carry a handling profile");
    }
}

} // namespace
} // namespace kerv_sim::flight::powered::jet
