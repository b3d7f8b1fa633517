#include "kerv_sim/flight/powered/airborne_start.hpp"

#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/hover_setup.hpp"
#include "kerv_sim/flight/powered/law_fixtures.hpp"
#include "kerv_sim/flight/powered/step_fixtures.hpp"
#include "kerv_sim/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;
using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::state::FlightState;
using kerv_sim::models::config::Configuration;
namespace start = powered::airborne_start;
using Vec3 = kerv_sim::geometry::Vec3;

Configuration configuration(double empty, double fuel, double max_takeoff, double thrust,
                            kerv_formats::aircraft::Envelope envelope) {
    Configuration c = ah64_configuration();
    c.mass = {empty, fuel, max_takeoff};
    c.propulsion.military_thrust_lbf = thrust;
    c.aerodynamics.envelopes = {std::move(envelope)};
    return c;
}

// A rotorcraft at 3000 ft, at rest, heading 0.3, rotor on speed, before its first tick.
FlightState rotorcraft(AircraftId id, const Configuration& c) {
    auto s = variety_state(id, powered_lift_of_identity(id, c), c);
    s.position_ft = {0.0, 3000.0, 0.0};
    s.fuel_lbs = c.mass.internal_fuel_lbs;
    s.heading_rad = 0.3;
    s.airspeed_fps = 0.0;
    s.velocity_fps = {0.0, 0.0, 0.0};
    s.powered.rotor_speed_ratio = 1.0;
    s.powered.target_rotor_speed_ratio = 1.0;
    return s;
}

FlightState ah64(kerv_formats::aircraft::Envelope e = level_envelope(0.0, 300.0)) {
    return rotorcraft(AircraftId::Ah64, configuration(11400.0, 2500.0, 21000.0, 21000.0, e));
}
FlightState v22(kerv_formats::aircraft::Envelope e) {
    return rotorcraft(AircraftId::V22, configuration(33000.0, 13000.0, 52600.0, 60000.0, e));
}

FlightState lift_jet() {
    auto lift = powered_lift(PoweredLiftKind::VectorJet, 120.0);
    lift.jet->vertical_efficiency = 0.9;
    lift.jet->span_ft = 30.0;
    auto c = plain_configuration();
    auto s = variety_state(AircraftId::Av8, lift, c);
    s.airspeed_fps = 0.0;
    s.velocity_fps = {0.0, 0.0, 0.0};
    s.throttle = 0.02;
    s.powered.nozzle_command = 0.5;
    s.powered.nozzle_fraction = 0.5;
    s.powered.lift_engine_spool = 1.0;
    s.powered.trim = {0.0, 0.3, -0.2};
    return s;
}

// A tick whose accelerations are linear in throttle (or collective), pitch and pitch trim, with
// the root at `root`; counts its calls.
struct LinearPlant {
    std::array<double, 3> root{0.6, 0.05, 0.1};
    bool rotor = false;
    int* calls = nullptr;
    void operator()(FlightState& copy, double ground) const {
        ++*calls;
        EXPECT_EQ(ground, copy.position_ft[1] - 100000.0);
        const double x1 = rotor ? copy.powered.collective_position : copy.throttle;
        const double r1 = 2.0 * (x1 - root[0]);
        const double r2 = 3.0 * (copy.pitch_rad - root[1]) + 0.5 * (x1 - root[0]);
        const double q = 0.05 * (copy.powered.trim[0] - root[2]) + 0.01 * (copy.pitch_rad - root[1]);
        const auto& v = copy.velocity_fps;
        const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const double g = start::kGravityPerTick;
        for (std::size_t i = 0; i < 3; ++i)
            copy.velocity_fps[i] += v[i] / speed * r1 * g;
        copy.velocity_fps[1] += r2 * g;
        powered::controls::set_body_rates(copy, {0.0, q, 0.0});
        copy.position_ft[2] += 10.0;
        copy.tick += 1;
    }
};

start::TrialTick never_called() {
    return [](FlightState&, double) { ADD_FAILURE() << "no trial tick expected"; };
}

TEST(AirborneStart, StartAirspeed) {
    EXPECT_EQ(start::start_airspeed(ah64(level_envelope(100.0, 400.0))), 260.0);
    EXPECT_EQ(start::start_airspeed(ah64(level_envelope(250.0, 300.0))), 285.0);
    FlightState moving = ah64(level_envelope(100.0, 400.0));
    moving.airspeed_fps = 50.0;
    EXPECT_EQ(start::start_airspeed(moving), 50.0);
    FlightState none = ah64(level_envelope(100.0, 400.0));
    none.position_ft[1] = 60000.0;
    EXPECT_FALSE(start::start_airspeed(none).has_value());
}

TEST(AirborneStart, PreconditionsLeaveTheStateUnchanged) {
    const Vec3 offset{5.0, 1.0, 0.0};
    std::vector<FlightState> states;
    states.push_back(ah64());
    states.back().tick = 1;
    states.push_back(ah64());
    states.back().research->on_ground = 1;
    states.push_back(ah64());
    states.back().destroyed = true;
    states.push_back(ah64());
    states.back().research.reset();
    states.push_back(exact_state());
    states.back().research.emplace();
    for (std::size_t i = 0; i < states.size(); ++i) {
        const auto before = encoded_state_hash(states[i]);
        EXPECT_FALSE(start::trim_rotorcraft_start(states[i], offset, never_called())) << i;
        EXPECT_EQ(encoded_state_hash(states[i]), before) << i;
    }
    // In native mode (a state the checkpoint does not code).
    FlightState native = ah64();
    native.native.emplace();
    EXPECT_FALSE(start::trim_rotorcraft_start(native, offset, never_called()));
    EXPECT_EQ(native.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(native.powered.collective_position, ah64().powered.collective_position);
}

TEST(AirborneStart, HelicopterTrimmedAtTheStartAirspeedPlusOffset) {
    FlightState s = ah64();
    const Vec3 offset{5.0, 1.5, -2.0};
    ASSERT_TRUE(start::trim_rotorcraft_start(s, offset, never_called()));
    // 0..300 ft/s: min(285, max(195, 0)).
    EXPECT_EQ(s.airspeed_fps, 195.0);
    EXPECT_EQ(s.velocity_fps[0], 195.0 * std::sin(0.3) + 5.0);
    EXPECT_EQ(s.velocity_fps[1], 1.5);
    EXPECT_EQ(s.velocity_fps[2], 195.0 * std::cos(0.3) - 2.0);
    EXPECT_EQ(s.climb_rate_fps, 1.5);
    EXPECT_LT(s.powered.collective_position, 1.0);
}

TEST(AirborneStart, HelicopterWithoutAnyTrimStartsAtFullPowerAtRest) {
    FlightState s = ah64();
    s.payload_lbs = 60000.0;
    s.throttle = 0.3;
    s.airspeed_fps = 80.0;
    s.velocity_fps = {0.0, 0.0, 80.0};
    const Vec3 offset{0.0, -3.0, 4.0};
    EXPECT_FALSE(start::trim_rotorcraft_start(s, offset, never_called()));
    EXPECT_EQ(s.throttle, 1.0);
    EXPECT_EQ(s.powered.collective_command, 1.0);
    EXPECT_EQ(s.powered.collective_position, 1.0);
    EXPECT_EQ(s.airspeed_fps, 0.0);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, -3.0, 4.0}));
    EXPECT_EQ(s.climb_rate_fps, -3.0);
}

TEST(AirborneStart, HelicopterAboveItsSpeedRangeStartsInAHover) {
    FlightState s = ah64(level_envelope(2000.0, 3000.0));
    EXPECT_FALSE(start::trim_rotorcraft_start(s, {0.0, 0.0, 0.0}, never_called()));
    EXPECT_EQ(s.airspeed_fps, 0.0);
    EXPECT_LT(s.powered.collective_position, 1.0); // the hover trim's
}

TEST(AirborneStart, RefinementConvergesWithinFortyOneTrials) {
    int calls = 0;
    const auto trial = [&calls](const start::TrialValues& x) {
        ++calls;
        return start::TrialResidual{x[0] - 0.3, 2.0 * (x[1] - 0.02), x[2] + 0.05};
    };
    const auto r = start::refine_by_trials(trial, {0.5, 0.06, 0.0}, 0.01, 0.3);
    EXPECT_EQ(r.trials, calls);
    EXPECT_NEAR(r.x[0], 0.3, 1e-9);
    EXPECT_NEAR(r.x[1], 0.02, 1e-9);
    EXPECT_NEAR(r.x[2], -0.05, 1e-9);
    EXPECT_LE(calls, 41);
    // A root out of reach of ten clamped corrections: exactly 41 trials, the last values kept.
    calls = 0;
    const auto far = [&calls](const start::TrialValues& x) {
        ++calls;
        return start::TrialResidual{x[0] - 100.0, x[1], x[2]};
    };
    const auto f = start::refine_by_trials(far, {0.0, 0.0, 0.0}, 0.01, 0.3);
    EXPECT_EQ(calls, 41);
    EXPECT_EQ(f.trials, 41);
    EXPECT_NEAR(f.x[0], 3.0, 1e-12);
    // A singular Jacobian stops after its four trials.
    calls = 0;
    const auto flat = [&calls](const start::TrialValues&) {
        ++calls;
        return start::TrialResidual{1.0, 1.0, 1.0};
    };
    EXPECT_EQ(start::refine_by_trials(flat, {0.2, 0.0, 0.0}, 0.01, 0.3).x,
              (start::TrialValues{0.2, 0.0, 0.0}));
    EXPECT_EQ(calls, 4);
}

TEST(AirborneStart, TrialsLeaveTheStateByteIdentical) {
    int calls = 0;
    const LinearPlant plant{{0.6, 0.05, 0.1}, false, &calls};
    const FlightState jet = lift_jet();
    const auto before = encoded_state_hash(jet);
    const auto r = start::jet_start_trial(jet, {0.6, 0.05, 0.1}, plant);
    EXPECT_EQ(encoded_state_hash(jet), before);
    EXPECT_EQ(calls, 1);
    (void)r;
    const FlightState heli = ah64();
    const auto heli_before = encoded_state_hash(heli);
    (void)start::rotor_start_trial(heli, {0.2, 0.1, 0.0}, plant);
    EXPECT_EQ(encoded_state_hash(heli), heli_before);
}

TEST(AirborneStart, JetStartsLevelWithRefinedThrottleAndPitch) {
    int calls = 0;
    FlightState s = lift_jet();
    const Vec3 offset{1.0, 2.0, 3.0};
    ASSERT_TRUE(start::trim_rotorcraft_start(s, offset, LinearPlant{{0.6, 0.05, 0.1}, false, &calls}));
    EXPECT_LE(calls, 41);
    EXPECT_NEAR(s.throttle, 0.6, 1e-6);
    EXPECT_NEAR(s.pitch_rad, 0.05, 1e-6);
    EXPECT_NEAR(s.powered.trim[0], 0.1, 1e-6);
    EXPECT_EQ(s.powered.trim[1], 0.0);
    EXPECT_EQ(s.powered.trim[2], 0.0);
    EXPECT_EQ(s.bank_rad, 0.0);
    EXPECT_EQ(s.powered.nozzle_command, 0.0);
    EXPECT_EQ(s.powered.nozzle_fraction, 0.0);
    EXPECT_EQ(s.powered.lift_engine_spool, 0.0);
    EXPECT_EQ(s.powered.engine_output, start::jet_start_thrust(s, s.throttle));
    EXPECT_EQ(s.powered.total_thrust_lbf, s.powered.engine_output);
    // 200..1000 ft/s: min(950, max(650, 260)).
    EXPECT_EQ(s.airspeed_fps, 650.0);
    EXPECT_EQ(s.velocity_fps[0], 1.0);
    EXPECT_EQ(s.velocity_fps[1], 2.0);
    EXPECT_EQ(s.velocity_fps[2], 653.0);
    EXPECT_EQ(s.climb_rate_fps, 2.0);
}

TEST(AirborneStart, JetValuesStayInTheirRanges) {
    int calls = 0;
    FlightState s = lift_jet();
    ASSERT_TRUE(start::trim_rotorcraft_start(s, {0.0, 0.0, 0.0},
                                             LinearPlant{{1.8, 0.9, -3.0}, false, &calls}));
    EXPECT_LE(calls, 41);
    EXPECT_GE(s.throttle, 0.0);
    EXPECT_LE(s.throttle, 1.0);
    EXPECT_GE(s.pitch_rad, -0.3);
    EXPECT_LE(s.pitch_rad, 0.6);
    EXPECT_GE(s.powered.trim[0], -1.0);
    // A stopped engine gives no thrust.
    FlightState stopped = lift_jet();
    stopped.engine_running = false;
    ASSERT_TRUE(start::trim_rotorcraft_start(stopped, {0.0, 0.0, 0.0},
                                             LinearPlant{{0.6, 0.05, 0.1}, false, &calls}));
    EXPECT_EQ(stopped.powered.engine_output, 0.0);
}

TEST(AirborneStart, JetWithoutStartAirspeedIsUnchanged) {
    FlightState s = lift_jet();
    s.position_ft[1] = 60000.0; // above the envelope
    const auto before = encoded_state_hash(s);
    EXPECT_FALSE(start::trim_rotorcraft_start(s, {1.0, 0.0, 0.0}, never_called()));
    EXPECT_EQ(encoded_state_hash(s), before);
}

TEST(AirborneStart, TiltrotorInAeroplaneModeOrInAHover) {
    int calls = 0;
    FlightState s = v22(level_envelope(100.0, 400.0));
    ASSERT_TRUE(start::trim_rotorcraft_start(s, {0.0, 0.0, 0.0},
                                             LinearPlant{{0.5, 0.02, 0.0}, true, &calls}));
    EXPECT_EQ(s.powered.nacelle_fraction, 0.0);
    EXPECT_EQ(s.airspeed_fps, 260.0);
    EXPECT_LE(calls, 41);
    EXPECT_NEAR(s.powered.collective_position, 0.5, 1e-6);
    EXPECT_EQ(s.powered.collective_command, s.powered.collective_position);
    EXPECT_NEAR(s.pitch_rad, 0.02, 1e-6);

    // Too fast for any aeroplane trim: a hover at the helicopter nacelle angle.
    FlightState fast = v22(level_envelope(2000.0, 3000.0));
    const auto& tilt = *lift_of(fast).tiltrotor;
    EXPECT_FALSE(start::trim_rotorcraft_start(fast, {0.0, 0.0, 0.0}, never_called()));
    EXPECT_EQ(fast.airspeed_fps, 0.0);
    EXPECT_EQ(fast.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_DOUBLE_EQ(fast.powered.nacelle_fraction,
                     tilt.helicopter_nacelle_degrees / tilt.nacelle_range_degrees);
}

TEST(AirborneStart, GroundStartSpinsTheRotorUpOnACopy) {
    FlightState s = ah64();
    s.powered.rotor_speed_ratio = 0.0;
    const auto position = s.position_ft;
    int calls = 0;
    start::spin_up_rotor(s, [&calls](FlightState& copy) {
        ++calls;
        copy.position_ft[0] += 1.0;
        copy.powered.rotor_speed_ratio = 0.97;
        copy.powered.rotor_accumulator += 1.0;
        copy.powered.engine_output = 1234.0;
    });
    EXPECT_EQ(calls, 240);
    EXPECT_EQ(s.position_ft, position);
    EXPECT_EQ(s.powered.rotor_speed_ratio, 0.97);
    EXPECT_EQ(s.powered.rotor_accumulator, 240.0);
    EXPECT_EQ(s.powered.engine_output, 1234.0);
    EXPECT_GT(s.powered.rotor_lag[2], 0.0); // the hover inflow it started from

    // Without rotor data the rotor values are cleared and nothing is flown.
    FlightState jet = lift_jet();
    jet.powered.rotor_speed_ratio = 0.5;
    jet.powered.engine_output = 10.0;
    start::spin_up_rotor(jet, [](FlightState&) { ADD_FAILURE(); });
    EXPECT_EQ(jet.powered.rotor_speed_ratio, 0.0);
    EXPECT_EQ(jet.powered.engine_output, 0.0);

    // A tiltrotor whose helicopter angle is past half its range starts with the nacelles up.
    FlightState tilt = v22(level_envelope(100.0, 400.0));
    tilt.powered.nacelle_fraction = 0.0;
    start::spin_up_rotor(tilt, [](FlightState&) {}, 2);
    EXPECT_EQ(tilt.powered.nacelle_fraction, 1.0);
    EXPECT_EQ(tilt.powered.nacelle_command, 1.0);
}

} // namespace

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;

struct LevelGround {
    double height_ft = 0.0;
    input::GroundSample operator()(double, double) const {
        return ground::level_sample(height_ft, false);
    }
};

// One powered step on the copy over level ground.
void powered_trial_tick(state::FlightState& copy, double ground_height_ft) {
    input::GroundMemo memo;
    gear_contact::GearContact contact;
    copy.tick += 1;
    step_once(copy, LevelGround{ground_height_ft}, memo, contact);
}

TEST(AirborneStart, TrialOfTheHoverTrimInThePoweredStep) {
    state::FlightState s = ah64_state(3000.0);
    ASSERT_TRUE(powered::hover_setup::set_up_hover(s));
    const powered::airborne_start::TrialValues x{s.powered.collective_position, s.pitch_rad,
                                                 s.powered.trim[0]};
    const auto r = powered::airborne_start::rotor_start_trial(s, x, &powered_trial_tick);
    EXPECT_EQ(r[0], 0.0); // no speed: no flight path
    EXPECT_LT(std::fabs(r[1]), 0.05);
    EXPECT_LT(std::fabs(r[2]), 0.05);
    // The same trial again gives the same bits; more collective climbs.
    EXPECT_EQ(powered::airborne_start::rotor_start_trial(s, x, &powered_trial_tick), r);
    auto more = x;
    more[0] += 0.05;
    EXPECT_GT(powered::airborne_start::rotor_start_trial(s, more, &powered_trial_tick)[1], r[1]);
}

} // namespace

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;

template <LawFunction Law> powered::airborne_start::TrialTick law_trial(int* calls) {
    return [calls](state::FlightState& copy, double ground_height_ft) {
        ++*calls;
        input::GroundMemo memo;
        gear_contact::GearContact contact;
        law_tick(copy, LevelGround{ground_height_ft}, memo, contact, {0.0, 0.0, 0.0}, Law);
    };
}

TEST(AirborneStart, JetAndTiltrotorStartThroughTheirLaws) {
    using kerv_formats::aircraft::AircraftId;
    for (const AircraftId id : {AircraftId::Av8, AircraftId::Yak141}) {
        int calls = 0;
        state::FlightState s = lift_state(id, 10000.0, 5000.0);
        state::FlightState again = s;
        ASSERT_TRUE(powered::airborne_start::trim_rotorcraft_start(s, {0.0, 0.0, 0.0},
                                                                   law_trial<jet_tick>(&calls)));
        EXPECT_LE(calls, 41);
        EXPECT_GE(s.throttle, 0.0);
        EXPECT_LE(s.throttle, 1.0);
        EXPECT_GE(s.pitch_rad, -0.3);
        EXPECT_LE(s.pitch_rad, 0.6);
        EXPECT_EQ(s.powered.trim[1], 0.0);
        EXPECT_EQ(s.powered.trim[2], 0.0);
        calls = 0;
        ASSERT_TRUE(powered::airborne_start::trim_rotorcraft_start(again, {0.0, 0.0, 0.0},
                                                                   law_trial<jet_tick>(&calls)));
        EXPECT_EQ(encoded_state_hash(again), encoded_state_hash(s));
    }
    int calls = 0;
    state::FlightState v22 = lift_state(AircraftId::V22, 5000.0, 5000.0);
    ASSERT_TRUE(powered::airborne_start::trim_rotorcraft_start(
        v22, {0.0, 0.0, 0.0}, law_trial<tiltrotor_tick>(&calls)));
    EXPECT_LE(calls, 41);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(v22.powered.nacelle_fraction, 0.0);
    EXPECT_GE(v22.pitch_rad, -0.3);
    EXPECT_LE(v22.pitch_rad, 0.6);
}

} // namespace
