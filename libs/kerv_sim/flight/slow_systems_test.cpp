#include "kerv_sim/flight/slow_systems.hpp"

#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/checkpoint/flight_state.hpp"
#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/service_fixtures.hpp"
#include "kerv_sim/flight/state.hpp"

#include "kerv_codec/checksum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace kerv_sim::flight;
using kerv_formats::aircraft::AircraftId;
using kerv_sim::aircraft_systems::handling::runway_wind_assessment;
using slow_systems::SlowSystems;
using slow_systems::update_slow_systems;
using test::bits;

constexpr double kTick = 1.0 / 120.0;

// An F18 with a research model standing on a runway at sea level, heading north.
state::FlightState on_runway() {
    auto s = test::exact_state(test::plain_configuration(), {0.0, 0.0, 0.0});
    s.research.emplace();
    s.research->on_ground = 1;
    s.heading_rad = 0.0;
    s.velocity_fps = {0.0, 0.0, 0.0};
    s.airspeed_fps = 0.0;
    s.throttle = 0.0;
    return s;
}

input::GroundSample runway(std::array<double, 3> wind = {0.0, 0.0, 0.0}) {
    input::GroundSample g;
    g.wind_fps = wind;
    g.on_runway = true;
    return g;
}

SlowSystems step(state::FlightState& s, const input::GroundSample& g = runway(),
                 const input::FlightInput& in = {}) {
    const auto model = s.model;
    return update_slow_systems(s, model, g, in);
}

TEST(SlowSystemsWind, StandingOnTheRunwayIsAtRestWithoutCrosswind) {
    auto s = on_runway();
    // A strong crosswind: the assessment sees it, the standing aircraft does not feel it.
    const auto g = runway({40.0, 0.0, -5.0});
    const SlowSystems out = step(s, g);
    EXPECT_TRUE(out.at_rest);
    ASSERT_TRUE(out.runway_assessed());
    EXPECT_GT(out.assessment->crosswind_severity, 0.0);
    EXPECT_EQ(out.taxi_factor, 0.0);
    EXPECT_EQ(out.crosswind, 0.0);
    EXPECT_EQ(out.ground_speed_fps, 0.0);

    // Any stick, throttle or motion ends the rest.
    struct Case {
        double pitch, roll, yaw, throttle, vz;
    };
    for (const Case c : {Case{1e-6, 0, 0, 0, 0}, Case{0, -1e-6, 0, 0, 0}, Case{0, 0, 1e-6, 0, 0},
                         Case{0, 0, 0, 0.01, 0}, Case{0, 0, 0, 0, 1e-6}}) {
        auto moved = on_runway();
        moved.throttle = c.throttle;
        moved.velocity_fps[2] = c.vz;
        input::FlightInput in;
        in.pitch = c.pitch;
        in.roll = c.roll;
        in.yaw = c.yaw;
        EXPECT_FALSE(step(moved, g, in).at_rest) << c.pitch << c.roll << c.yaw << c.throttle;
    }
}

TEST(SlowSystemsWind, TaxiFactorRisesToOneAtFiveKnots) {
    const auto g = runway({25.0, 0.0, 10.0});
    const auto assessment = runway_wind_assessment(45000.0, g.wind_fps, 0.0);
    const double full = std::fmax(assessment.crosswind_severity, assessment.tailwind_severity);
    ASSERT_GT(full, 0.0);
    struct Case {
        double speed, taxi;
    };
    for (const Case c : {Case{8.43905, 1.0}, Case{20.0, 1.0}, Case{8.43905 / 2.0, 0.5},
                         Case{std::numeric_limits<double>::infinity(), 0.0}}) {
        auto s = on_runway();
        s.velocity_fps = {0.0, 0.0, c.speed};
        const SlowSystems out = step(s, g);
        EXPECT_FALSE(out.at_rest);
        EXPECT_EQ(out.taxi_factor, c.taxi) << c.speed;
        EXPECT_EQ(out.crosswind, full * c.taxi) << c.speed;
        EXPECT_EQ(out.assessment, assessment);
    }
}

TEST(SlowSystemsWind, NoAssessmentInTheAirOrWithoutResearchModel) {
    auto airborne = on_runway();
    airborne.research->on_ground = 0;
    auto plain = on_runway();
    plain.research.reset();
    for (auto* s : {&airborne, &plain}) {
        const SlowSystems out = step(*s, runway({30.0, 0.0, 0.0}));
        EXPECT_FALSE(out.runway_assessed());
        EXPECT_FALSE(out.at_rest);
        EXPECT_EQ(out.crosswind, 0.0);
        EXPECT_EQ(out.taxi_factor, 0.0);
    }
}

TEST(SlowSystemsWind, UnusableWindIsAnInvariantFailure) {
    auto s = on_runway();
    try {
        step(s, runway({std::nan(""), 0.0, 0.0}));
        FAIL() << "no invariant failure";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), "validated aircraft mass and surface wind");
    }
    // In the air nothing is assessed, so the same wind does not stop the step.
    auto airborne = on_runway();
    airborne.research->on_ground = 0;
    EXPECT_NO_THROW(step(airborne, runway({std::nan(""), 0.0, 0.0})));
}

TEST(SlowSystemsAir, WindIsTakenOutOfTheVelocity) {
    const std::array<double, 3> wind{3.0, 0.0, -4.0};
    auto s = on_runway();
    s.research->on_ground = 0;
    s.velocity_fps = {10.0, 2.0, 300.0};
    s.airspeed_fps = 123.0;
    const SlowSystems out = step(s, runway(wind));
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{7.0, 2.0, 304.0}));
    EXPECT_EQ(out.air_velocity_fps, s.velocity_fps);
    EXPECT_EQ(out.ground_speed_fps, std::hypot(10.0, 300.0));
    EXPECT_EQ(s.airspeed_fps, std::sqrt(49.0 + 4.0 + 304.0 * 304.0));

    // Without a research model the airspeed waits for the airframe path.
    auto plain = on_runway();
    plain.research.reset();
    plain.velocity_fps = {10.0, 2.0, 300.0};
    plain.airspeed_fps = 123.0;
    step(plain, runway(wind));
    EXPECT_EQ(plain.velocity_fps, s.velocity_fps);
    EXPECT_EQ(plain.airspeed_fps, 123.0);
}

TEST(SlowSystemsClock, TickAdvancesByOneAndTheRotorAccumulatorByItsRate) {
    auto s = on_runway();
    s.tick = 41;
    s.powered.rotor_accumulator = 2.0;
    s.powered.rotor_accumulator_rate = 12.0;
    step(s);
    EXPECT_EQ(s.tick, 42u);
    EXPECT_EQ(s.powered.rotor_accumulator, 2.0 + 12.0 * kTick);
}

TEST(SlowSystemsControls, ThrottleMovesAtItsRateWithinZeroToOne) {
    struct Case {
        double start, rate, end;
    };
    // The standard equipment moves the throttle 0.35 per second.
    for (const Case c :
         {Case{0.5, 1.0, 0.5 + 1.0 * kTick * 0.35}, Case{0.5, -0.5, 0.5 - 0.5 * kTick * 0.35},
          Case{0.999, 1.0, 1.0}, Case{0.0, -1.0, 0.0}}) {
        auto s = on_runway();
        s.throttle = c.start;
        input::FlightInput in;
        in.throttle_rate = c.rate;
        step(s, runway(), in);
        EXPECT_EQ(s.throttle, c.end) << c.start << " " << c.rate;
    }
}

TEST(SlowSystemsDeployables, NoHydraulicPressureHoldsEverything) {
    auto s = on_runway();
    s.systems.fluids.hydraulic_pressure = 0.0;
    s.gear_down = true;
    s.flaps_down = true;
    s.airbrake_out = true;
    s.hook_down = true;
    s.control_lag = {0.1, 0.2, 0.3};
    input::FlightInput in;
    in.pitch = 1.0;
    in.roll = -1.0;
    in.yaw = 1.0;
    const SlowSystems out = step(s, runway(), in);
    EXPECT_EQ(out.deployment_status, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(s.gear_position, 0.0);
    EXPECT_EQ(s.flaps_position, 0.0);
    EXPECT_EQ(s.airbrake_position, 0.0);
    EXPECT_EQ(s.hook_position, 0.0);
    EXPECT_EQ(s.control_lag, (std::array<double, 3>{0.1, 0.2, 0.3}));
}

TEST(SlowSystemsDeployables, GearDamageHoldsTheGearOnly) {
    auto s = on_runway();
    kerv_sim::aircraft_systems::apply_system_damage(s.systems, 16, 0.0);
    s.gear_down = true;
    s.flaps_down = true;
    s.hook_down = true;
    const SlowSystems out = step(s);
    EXPECT_EQ(out.deployment_status, (std::array<std::uint8_t, 4>{1, 2, 2, 2}));
    EXPECT_EQ(s.gear_position, 0.0);
    const double travel = kTick / 3.0;
    EXPECT_EQ(s.flaps_position, travel);
    EXPECT_EQ(s.hook_position, travel);
    EXPECT_EQ(s.airbrake_position, 0.0);
}

TEST(SlowSystemsDeployables, TwoSecondTravelCyclesTheGearIn240Ticks) {
    auto c = test::plain_configuration();
    c.equipment.deployment_seconds = 2.0;
    auto s = test::exact_state(c, {0.0, 5000.0, 0.0});
    s.gear_down = true;
    for (int i = 0; i < 239; ++i)
        step(s);
    EXPECT_LT(s.gear_position, 1.0);
    step(s);
    EXPECT_EQ(s.gear_position, 1.0);
    s.gear_down = false;
    for (int i = 0; i < 239; ++i)
        step(s);
    EXPECT_GT(s.gear_position, 0.0);
    step(s);
    EXPECT_EQ(s.gear_position, 0.0);
}

TEST(SlowSystemsControls, LagsFollowTheStickYawPitchRoll) {
    auto s = on_runway();
    input::FlightInput in;
    in.yaw = 1.0;
    in.pitch = -0.5;
    in.roll = 0.25;
    step(s, runway(), in);
    // Control lag 0.1 s: each tick moves a twelfth of the way.
    const double f = kTick / 0.1;
    EXPECT_EQ(s.control_lag, (std::array<double, 3>{f * 1.0, f * -0.5, f * 0.25}));
}

TEST(SlowSystemsControls, OnlyTheVectoringModelMovesItsNozzles) {
    const auto f22 = [] {
        auto s = on_runway();
        s.model =
            kerv_sim::models::variety::F22FlightModel{test::shared(test::plain_configuration())};
        return s;
    };
    struct Case {
        bool lock;
        std::int8_t command;
        double start, end;
    };
    for (const Case c :
         {Case{true, -1, 0.0, kTick}, Case{false, -1, 0.0, -kTick},
          Case{false, 0, 0.5, 0.5 - kTick}, Case{false, 1, 1.0 - kTick / 2.0, 1.0}}) {
        auto s = f22();
        s.vector_lock = c.lock;
        s.vector_command = c.command;
        s.vector_position = c.start;
        step(s);
        EXPECT_EQ(s.vector_position, c.end) << c.lock << int(c.command) << c.start;
    }
    auto other = on_runway();
    other.vector_lock = true;
    other.vector_position = 0.5;
    step(other);
    EXPECT_EQ(other.vector_position, 0.5 - kTick);
}

TEST(SlowSystemsEngine, AfterburnerLightsSpoolsAndBurnsItsFlow) {
    auto s = on_runway();
    s.afterburner_selected = true;
    s.throttle = 1.0;
    s.fuel_lbs = 1000.0;
    const SlowSystems lit = step(s);
    EXPECT_TRUE(lit.afterburner_lit);
    EXPECT_EQ(lit.engine_status_code, 7);
    // Afterburner spool 0.2 s.
    EXPECT_EQ(s.afterburner_spool, kTick / 0.2);
    EXPECT_EQ(lit.fuel_flow_lbs_per_second, 6.0);
    EXPECT_EQ(s.fuel_lbs, 1000.0 - 6.0 * kTick);

    s.throttle = 0.5;
    const SlowSystems dry = step(s);
    EXPECT_FALSE(dry.afterburner_lit);
    EXPECT_EQ(dry.engine_status_code, 5);
    EXPECT_EQ(dry.fuel_flow_lbs_per_second, 2.0 * 0.5);
    EXPECT_EQ(s.afterburner_spool, 0.0);

    auto c = test::plain_configuration();
    c.equipment.exhaust_seconds = -1.0;
    auto bad = test::exact_state(c);
    EXPECT_THROW(step(bad), std::logic_error);
}

TEST(SlowSystemsEngine, NoFuelStopsEngineAndAfterburner) {
    auto s = on_runway();
    s.fuel_lbs = 0.0;
    s.afterburner_selected = true;
    s.throttle = 1.0;
    const SlowSystems out = step(s);
    EXPECT_TRUE(out.fuel_exhausted);
    EXPECT_FALSE(s.engine_running);
    EXPECT_FALSE(s.afterburner_selected);
    EXPECT_FALSE(out.afterburner_lit);
    EXPECT_EQ(out.engine_status_code, 7);

    // Fuel in a tank keeps it running.
    auto tank = on_runway();
    tank.fuel_lbs = 0.0;
    tank.systems.tank_fuel_lbs[8] = 1.0;
    EXPECT_FALSE(step(tank).fuel_exhausted);
    EXPECT_TRUE(tank.engine_running);
}

TEST(SlowSystemsEngine, StoppedEnginesBurnNothing) {
    // A jet computes its flow but does not burn it.
    auto jet = on_runway();
    jet.engine_running = false;
    jet.throttle = 0.5;
    jet.fuel_lbs = 500.0;
    const SlowSystems jet_out = step(jet);
    EXPECT_FALSE(jet_out.rotorcraft);
    EXPECT_EQ(jet_out.fuel_flow_lbs_per_second, 1.0);
    EXPECT_EQ(jet.fuel_lbs, 500.0);

    // A rotorcraft flown with a research model: no flow while stopped, the rotor law running.
    auto config = test::plain_configuration();
    kerv_formats::aircraft::AircraftRecord record;
    record.identity = AircraftId::Ah64;
    const auto lift = powered::params::powered_lift_from_record(record, config);
    ASSERT_TRUE(lift.has_value());
    auto heli = test::variety_state(AircraftId::Ah64, *lift, config);
    const auto figures = powered::rotor::rotor_power_required(heli);
    ASSERT_TRUE(figures.has_value());
    heli.engine_running = false;
    heli.powered.engine_output = 0.5 * figures->available_power;
    const double fuel = heli.fuel_lbs;
    const SlowSystems stopped = step(heli, runway());
    EXPECT_TRUE(stopped.rotorcraft);
    EXPECT_EQ(stopped.fuel_flow_lbs_per_second, 0.0);
    EXPECT_EQ(heli.fuel_lbs, fuel);

    heli.engine_running = true;
    const SlowSystems running = step(heli, runway());
    const double flow = (0.22 + 0.78 * 0.5) * (figures->available_power / 550.0) * 0.6 / 3600.0;
    EXPECT_NEAR(running.fuel_flow_lbs_per_second, flow, 1e-15);
    EXPECT_EQ(heli.fuel_lbs, fuel - running.fuel_flow_lbs_per_second * kTick);

    // Without the research model the same aircraft burns as a jet.
    heli.research.reset();
    EXPECT_FALSE(step(heli, runway()).rotorcraft);
}

TEST(SlowSystemsEngine, TankBurnLowersThePayloadOnce) {
    auto s = on_runway();
    s.throttle = 1.0;
    s.systems.tank_fuel_lbs[0] = 100.0;
    s.payload_lbs = 300.0; // 100 lb of tank fuel and 200 lb of stores
    s.fuel_lbs = 1000.0;
    step(s);
    const double burned = 2.0 * kTick;
    EXPECT_EQ(s.systems.tank_fuel_lbs[0], 100.0 - burned);
    EXPECT_EQ(s.payload_lbs, 300.0 - burned);
    EXPECT_EQ(s.fuel_lbs, 1000.0);

    // Frozen fuel burns nothing and keeps the payload.
    s.cheats.unlimited_fuel = true;
    step(s);
    EXPECT_EQ(s.payload_lbs, 300.0 - burned);
}

TEST(SlowSystemsTelemetry, RecordsWhatTheSlowSystemsKnow) {
    auto s = on_runway();
    s.gear_down = true;
    s.gear_position = 0.5;
    s.control_damage = {0.1, 0.2, 0.3};
    s.velocity_fps = {0.0, 0.0, 20.0};
    const auto g = runway({10.0, 0.0, 0.0});
    const SlowSystems out = step(s, g);
    const std::array<double, 7> handling{1, 2, 3, 4, 5, 6, 7};
    const report::Telemetry t = slow_systems::slow_systems_telemetry(s, out, handling);
    EXPECT_EQ(t.surface.altitude_ft, 0.0);
    EXPECT_EQ(t.surface.airspeed_fps, s.airspeed_fps);
    EXPECT_EQ(t.surface.wind_fps, g.wind_fps);
    EXPECT_EQ(t.surface.ground_speed_fps, 20.0);
    EXPECT_TRUE(t.surface.runway_assessed);
    EXPECT_EQ(t.deployments[0].position, s.gear_position);
    EXPECT_EQ(t.deployments[0].status, 2);
    EXPECT_EQ(t.deployments[0].command, 1);
    EXPECT_EQ(t.deployments[3].command, 0);
    EXPECT_EQ(t.crosswind.crosswind, out.crosswind);
    EXPECT_EQ(t.crosswind.assessment, out.assessment);
    EXPECT_EQ(t.damage.control_damage, s.control_damage);
    EXPECT_EQ(t.damage.handling, handling);
    // Everything else is left for the path that moves the aircraft.
    const report::Telemetry reset;
    EXPECT_EQ(t.engine, reset.engine);
    EXPECT_EQ(t.limits, reset.limits);
    EXPECT_FALSE(t.research.result.has_value());
}

// The state's own bits (the checkpoint encoding) with the tick's hand-over record.
std::uint64_t digest(const state::FlightState& s, const SlowSystems& out) {
    kerv_codec::BitWriter writer;
    EXPECT_TRUE(kerv_sim::checkpoint::flight_state::encode_flight_state(s, writer).has_value());
    std::vector<std::uint8_t> bytes = writer.take_bytes();
    const auto put = [&](double x) {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(bits(x) >> (8 * i)));
    };
    for (double x : out.air_velocity_fps)
        put(x);
    for (double x :
         {out.ground_speed_fps, out.taxi_factor, out.crosswind, out.fuel_flow_lbs_per_second})
        put(x);
    for (std::uint8_t b : out.deployment_status)
        bytes.push_back(b);
    bytes.push_back(static_cast<std::uint8_t>(out.at_rest));
    bytes.push_back(out.engine_status_code);
    return kerv_codec::fnv1a_64(bytes);
}

TEST(SlowSystemsDeterminism, TwoRunsOnCopiesAreBitIdentical) {
    const auto scripted = [] {
        auto s = on_runway();
        s.systems.tank_fuel_lbs[2] = 50.0;
        s.payload_lbs = 50.0;
        s.gear_down = true;
        s.afterburner_selected = true;
        s.velocity_fps = {0.5, 0.0, 3.0};
        return s;
    };
    const auto run = [](state::FlightState s) {
        std::uint64_t h = 0;
        for (int i = 0; i < 200; ++i) {
            input::FlightInput in;
            in.pitch = 0.01 * (i % 7);
            in.yaw = -0.02 * (i % 5);
            in.roll = 0.3;
            in.throttle_rate = i < 100 ? 1.0 : -0.5;
            s.velocity_fps[2] += 0.25;
            const SlowSystems out = step(s, runway({6.0, 0.0, -2.0}), in);
            h ^= digest(s, out) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            s.velocity_fps[0] += out.surface.wind_fps[0];
            s.velocity_fps[2] += out.surface.wind_fps[2];
        }
        return h;
    };
    const auto base = scripted();
    const std::uint64_t first = run(base);
    const std::uint64_t second = run(base);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, 2437812047531335652u);
}

} // namespace
