#include "kerv_sim/flight/airframe_path.hpp"

#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/checkpoint/flight_state.hpp"
#include "kerv_sim/flight/airframe.hpp"
#include "kerv_sim/flight/slow_systems.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/flight/test_fixtures.hpp"
#include "kerv_sim/geometry.hpp"

#include "kerv_codec/checksum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

using namespace kerv_sim::flight;
using airframe_path::AirframePathInputs;
using kerv_formats::aircraft::Envelope;
using kerv_sim::models::config::Configuration;
using slow_systems::SlowSystems;
using test::bits;

constexpr double kG = 32.174;

Envelope band(std::int32_t g, double low, double high) {
    return {g, {{low, -5000.0}, {high, -5000.0}, {high, 40000.0}, {low, 40000.0}}};
}

// 1 G from 200 to 1000 ft/s, 7 G from 300 to 900 ft/s, -3 G from 100 to 1000 ft/s.
Configuration jet_configuration() {
    Configuration c = test::plain_configuration();
    c.aerodynamics.envelopes = {band(1, 200.0, 1000.0), band(7, 300.0, 900.0),
                                band(-3, 100.0, 1000.0)};
    c.aerodynamics.flaps_lift_f8 = 40.0;
    c.aerodynamics.roll_limit_rad_per_second = 3.0;
    return c;
}

// Flying north at `speed` ft/s at 10000 ft, wings level.
state::FlightState flying(double speed, bool research, Configuration c = jet_configuration()) {
    auto s = test::exact_state(std::move(c), {0.0, 10000.0, 0.0});
    s.heading_rad = 0.0;
    s.pitch_rad = 0.0;
    s.bank_rad = 0.0;
    s.velocity_fps = {0.0, 0.0, speed};
    s.airspeed_fps = speed;
    s.throttle = 0.6;
    if (research) {
        s.research.emplace();
        s.research->rng = *kerv_formats::flight_model::native_rng_seed_check(7);
    }
    return s;
}

struct Flight {
    gear_contact::GearContact contact;
    std::vector<std::array<double, 2>> queries;
};

// One researched tick: the slow systems, then the airframe path.
SlowSystems fly(state::FlightState& s, Flight& f, const AirframePathInputs& in = {},
                const input::GroundSample& g = {}, const input::FlightInput& working = {}) {
    const auto model = s.model;
    const SlowSystems slow = slow_systems::update_slow_systems(s, model, g, working);
    airframe_path::airframe_path(
        s, model, slow, in,
        [&](double x, double z) {
            f.queries.push_back({x, z});
            return g;
        },
        f.contact);
    return slow;
}

SlowSystems fly(state::FlightState& s, const AirframePathInputs& in = {},
                const input::GroundSample& g = {}) {
    Flight f;
    return fly(s, f, in, g);
}

AirframePathInputs stick(double pitch, double roll = 0.0, double yaw = 0.0) {
    AirframePathInputs in;
    in.shaped_stick = {pitch, roll, yaw};
    return in;
}

const report::Telemetry& telemetry(const state::FlightState& s) {
    if (!s.report.telemetry)
        throw std::logic_error("no telemetry");
    return *s.report.telemetry;
}

TEST(AirframeDemand, StickSpansTheLimitsTimesTheLiftRatio) {
    struct Case {
        double pitch, speed, demand;
    };
    // Below the 200 ft/s stall speed the lift ratio is (v / 200)^2.
    const double k = (150.0 / 200.0) * (150.0 / 200.0);
    for (const Case c : {Case{-1.0, 150.0, -3.0 * k}, Case{-0.5, 500.0, -1.0},
                         Case{0.0, 500.0, 1.0}, Case{0.5, 500.0, 4.0}, Case{1.0, 500.0, 7.0}}) {
        auto s = flying(c.speed, false);
        fly(s, stick(c.pitch));
        const auto& t = telemetry(s);
        EXPECT_EQ(t.limits.airframe.min_load_factor, -3.0);
        EXPECT_EQ(t.limits.demand, c.demand) << c.pitch << " " << c.speed;
        EXPECT_EQ(t.limits.pitch_out, c.pitch);
        // Without a research model: no flap term, no stall factor.
        EXPECT_EQ(t.envelope.final_demand, c.demand);
        EXPECT_EQ(t.envelope.stalled_demand, c.demand);
        EXPECT_EQ(s.readout.load_demand, c.demand);
    }
}

TEST(AirframeDemand, WingDamageHalvesAndAuthorityScales) {
    auto s = flying(500.0, false);
    kerv_sim::aircraft_systems::apply_system_damage(s.systems, 25, 0.0);
    AirframePathInputs in = stick(1.0);
    in.handling[5] = 0.8;
    fly(s, in);
    const auto& t = telemetry(s);
    EXPECT_TRUE(t.envelope.wing_damaged);
    EXPECT_EQ(t.limits.demand, 7.0);
    EXPECT_EQ(t.envelope.final_demand, 7.0 * 0.5 * 0.8);
}

// The speed the retail rule calls half of the 1000 ft/s upper speed at 10000 ft.
double half_upper_speed() {
    for (double v = 300.0; v < 1000.0; v += 1.0)
        if (airframe::native_speed_percent(flying(v, true), 1000.0) == 50.0)
            return v;
    throw std::logic_error("no half speed");
}

TEST(AirframeDemand, FlapLiftWithResearchModel) {
    const double half = half_upper_speed();
    struct Case {
        double speed, gear;
        bool on_runway;
        double factor;
    };
    // flapsLift 40: gear up gives the full term; gear down scales it by the speed percentage
    // (50 at half the 1000 ft/s upper speed); on an assessed runway half of that.
    for (const Case c : {Case{half, 0.0, false, (256.0 + 40.0) / 256.0},
                         Case{half, 1.0, false, (256.0 + 20.0) / 256.0},
                         Case{half, 1.0, true, (256.0 + 10.0) / 256.0}}) {
        auto s = flying(c.speed, true);
        s.flaps_position = 1.0;
        s.flaps_down = true;
        s.gear_position = c.gear;
        s.gear_down = c.gear > 0.0;
        s.research->on_ground = c.on_runway ? 1 : 0;
        fly(s, stick(0.5));
        const auto& t = telemetry(s);
        EXPECT_EQ(t.envelope.native_speed_cap, 50.0);
        EXPECT_EQ(t.surface.runway_assessed, c.on_runway);
        EXPECT_EQ(t.envelope.flap_factor, c.factor) << c.gear << c.on_runway;
        EXPECT_EQ(t.envelope.final_demand, t.limits.demand * c.factor);
    }
    // Without the research model there is no flap term and no departure stage.
    auto plain = flying(500.0, false);
    plain.flaps_position = 1.0;
    fly(plain, stick(0.5));
    EXPECT_EQ(telemetry(plain).envelope.flap_factor, 1.0);
    EXPECT_EQ(telemetry(plain).envelope.flap_lift, 0.0);
    EXPECT_EQ(plain.readout.departure_stage, 5);
    EXPECT_FALSE(telemetry(plain).research.result.has_value());
}

TEST(AirframeDemand, CrossedLimitsAreAProgrammingError) {
    Configuration c = jet_configuration();
    // A negative loading divisor turns the G range upside down.
    c.aerodynamics.loaded_elevator_percent = -400.0;
    auto s = flying(500.0, false, c);
    EXPECT_THROW(fly(s), std::logic_error);

    // A negative rate in the controls profile.
    Configuration profiled = jet_configuration();
    kerv_sim::models::control::Profile profile;
    profile.roll = {-30, 30, -60, 90};
    profiled.controls = profile;
    auto rolling = flying(500.0, false, profiled);
    EXPECT_THROW(fly(rolling, stick(0.0, 1.0)), std::logic_error);
}

TEST(AirframeDynamics, SlowAirspeedUsesTheSixtyFootFloorInTheRateTerms) {
    auto s = flying(30.0, false);
    s.bank_rad = 0.5;
    fly(s, stick(0.0));
    const auto& t = telemetry(s);
    const double n = t.envelope.final_demand;
    EXPECT_EQ(t.pitch.load_term, (n - std::cos(0.0) * std::cos(0.5)) * 1.0 * kG / 60.0);
    EXPECT_EQ(t.turn.coordinated_turn, kG * std::sin(0.5) * std::cos(0.0) / 60.0);
}

TEST(AirframeDynamics, ControlAuthorityLagsThirtyTicks) {
    auto s = flying(500.0, false);
    s.control_authority = 1.0;
    fly(s, stick(1.0));
    EXPECT_EQ(s.control_authority, 1.0 + (7.0 - 1.0) / 30.0);
    EXPECT_EQ(telemetry(s).envelope.control_authority, s.control_authority);
    EXPECT_EQ(s.readout.lift_load, s.control_authority);
}

TEST(AirframeDynamics, SpeedIsCappedAt6000InTheSameDirection) {
    auto s = flying(5990.0, false);
    s.velocity_fps = {3000.0, 1000.0, 6000.0};
    s.throttle = 1.0;
    s.airspeed_fps = std::sqrt(3000.0 * 3000.0 + 1000.0 * 1000.0 + 6000.0 * 6000.0);
    fly(s);
    const auto& t = telemetry(s);
    EXPECT_TRUE(t.speed_cap.capped);
    EXPECT_GT(t.speed_cap.speed_before_fps, 6000.0);
    EXPECT_EQ(s.airspeed_fps, 6000.0);
    const auto& v = s.velocity_fps;
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 6000.0, 1e-9);
    // Not turned by the cap: parallel to the uncapped velocity it came from.
    EXPECT_NEAR(v[0] / v[2], 0.5, 1e-3);
}

TEST(AirframeDynamics, StandingOnTheRunwayHoldsStill) {
    auto s = flying(0.0, true);
    s.position_ft = {100.0, 8.0, -50.0};
    s.velocity_fps = {0.0, 0.0, 0.0};
    s.airspeed_fps = 0.0;
    s.throttle = 0.0;
    s.heading_rad = 1.0;
    s.gear_position = 1.0;
    s.gear_down = true;
    s.research->on_ground = 1;
    Flight f;
    f.contact.on_ground = true;
    input::GroundSample g;
    g.on_runway = true;
    g.wind_fps = {12.0, 0.0, 5.0};
    for (int i = 0; i < 120; ++i) {
        const SlowSystems slow = fly(s, f, {}, g);
        ASSERT_TRUE(slow.at_rest) << i;
        const auto& t = telemetry(s);
        EXPECT_EQ(t.holds.at_rest, 1);
        EXPECT_EQ(t.holds.ground_hold, 1) << i;
        EXPECT_EQ(s.readout.roll_rate_out, 0.0);
        EXPECT_EQ(s.readout.pitch_rate_out, 0.0);
        EXPECT_EQ(s.readout.yaw_rate_out, 0.0);
        EXPECT_EQ(s.velocity_fps[0], 0.0);
        EXPECT_EQ(s.velocity_fps[2], 0.0);
    }
    EXPECT_EQ(s.heading_rad, 1.0);
    EXPECT_EQ(s.bank_rad, 0.0);
    EXPECT_EQ(s.position_ft[0], 100.0);
    EXPECT_EQ(s.position_ft[2], -50.0);
    ASSERT_TRUE(s.research.has_value());
    EXPECT_EQ(s.research->on_ground, 1);
}

TEST(AirframeDynamics, StickAndRudderTurnTheRightWay) {
    struct Case {
        double pitch, roll, yaw_lag;
        int axis; // 0 roll, 1 pitch, 2 yaw
    };
    for (const Case c : {Case{0.0, 1.0, 0.0, 0}, Case{1.0, 0.0, 0.0, 1}, Case{0.0, 0.0, 1.0, 2}}) {
        auto s = flying(500.0, false);
        s.control_lag[0] = c.yaw_lag;
        const std::array<double, 3> before{s.bank_rad, s.pitch_rad, s.heading_rad};
        for (int i = 0; i < 30; ++i)
            fly(s, stick(c.pitch, c.roll));
        const std::array<double, 3> rates{s.readout.roll_rate_out, s.readout.pitch_rate_out,
                                          s.readout.yaw_rate_out};
        const std::array<double, 3> after{s.bank_rad, s.pitch_rad, s.heading_rad};
        EXPECT_GT(rates[c.axis], 0.0) << c.axis;
        EXPECT_GT(after[c.axis], before[c.axis]) << c.axis;
    }
}

TEST(AirframeResearch, StalledControlsUseTheNativeScaling) {
    auto s = flying(250.0, true);
    auto& r = *s.research;
    r.stage = 2;
    r.departure_timer = 512;
    AirframePathInputs in = stick(0.0);
    in.research_record.max_spin_rate_deg = 90;
    in.research_record.profile.departure.severity = 256;
    in.research_record.profile.departure.stall_delay = 30000;
    fly(s, in);
    const auto& nf = telemetry(s).native_factors;
    // Stall fraction 256 x 512 / 1024 = 128.
    EXPECT_TRUE(nf.applied);
    EXPECT_EQ(nf.research_counter, 128u);
    EXPECT_EQ(nf.k1, 150.0 / 1024.0);
    EXPECT_EQ(nf.k2, 150.0 / 256.0);
    EXPECT_EQ(nf.k3, 150.0 / 1024.0);
    EXPECT_EQ(nf.k4, 128.0 / 256.0);
    EXPECT_EQ(s.readout.research_counter, 128u);
    EXPECT_EQ(s.readout.lift_load, s.control_authority * 0.5);

    // Without a stall evaluation the factors are 1.
    auto calm = flying(500.0, true);
    fly(calm, in);
    const auto& calm_nf = telemetry(calm).native_factors;
    EXPECT_FALSE(calm_nf.applied);
    EXPECT_EQ(calm_nf.k1, 1.0);
    EXPECT_EQ(calm_nf.k4, 1.0);
    EXPECT_EQ(calm_nf.lambda, 1.0);
    EXPECT_EQ(calm.readout.departure_stage, 0);
}

TEST(AirframeResearch, SpinRateSoftensTheDemandAndYaws) {
    auto s = flying(500.0, true);
    s.research->spin_rate = 0.5;
    s.research->spin_direction = 1;
    s.research->stage = 3;
    AirframePathInputs in = stick(1.0);
    in.research_record.max_spin_rate_deg = 90;
    in.research_record.recovery_rate = 0.0;
    fly(s, in);
    const auto& t = telemetry(s);
    ASSERT_TRUE(t.research.result.has_value());
    const double r0 = s.research->spin_rate;
    const double rho = std::fmin(std::fabs(r0) / t.research.result->max_rate, 1.0);
    EXPECT_GT(rho, 0.0);
    EXPECT_EQ(t.turn.research_rate, r0);
    EXPECT_EQ(t.envelope.stall_factor, 1.0 - 0.85 * rho);
    EXPECT_EQ(t.envelope.stalled_demand, t.envelope.final_demand * (1.0 - 0.85 * rho));
    EXPECT_EQ(t.native_factors.sigma, rho);
    EXPECT_EQ(s.readout.departure_stage, 3);
}

TEST(AirframeResearch, OnTheGroundTheResearchModelStartsOver) {
    for (const bool on_ground : {false, true}) {
        auto s = flying(300.0, true);
        s.research->on_ground = on_ground ? 1 : 0;
        s.research->spin_rate = -0.5;
        s.research->spin_direction = -1;
        s.research->stage = 3;
        AirframePathInputs in = stick(0.0);
        in.research_record.max_spin_rate_deg = 90;
        fly(s, in);
        const auto& result = telemetry(s).research.result;
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->was_reset, on_ground ? 1 : 0);
        EXPECT_EQ(s.research->stage, on_ground ? 0 : 3);
        EXPECT_EQ(s.research->spin_rate == 0.0, on_ground);
    }
}

TEST(AirframeResearch, RecordOfAConfiguration) {
    struct Case {
        std::int16_t spin_entry, low, high;
        std::uint16_t mode;
        std::int16_t rate;
    };
    for (const Case c : {Case{0, 40, 120, 0, 120}, Case{1, -200, 30, 1, 200}, Case{2, 0, 0, 2, 0},
                         Case{3, -32768, 5, 0, 32767}}) {
        Configuration config = jet_configuration();
        config.native.departure.spin_entry = c.spin_entry;
        config.native.departure.spin_yaw = {c.low, c.high};
        config.native.extended_warning = c.spin_entry == 1;
        const auto r = airframe_path::research_record_of(config);
        EXPECT_EQ(r.departure_mode, c.mode);
        EXPECT_EQ(r.max_spin_rate_deg, c.rate);
        EXPECT_EQ(r.departure_flag, c.spin_entry == 1);
        EXPECT_EQ(r.recovery_rate, 0.25 * std::fmax(c.rate * 0.017453292519943295, 0.01));
        EXPECT_EQ(r.profile, config.native);
    }
}

TEST(AirframeGround, OneQueryAtTheNewPositionAndTheResearchModelReturns) {
    auto s = flying(500.0, true);
    Flight f;
    fly(s, f, stick(0.2));
    ASSERT_EQ(f.queries.size(), 1u);
    EXPECT_EQ(f.queries[0][0], s.position_ft[0]);
    EXPECT_EQ(f.queries[0][1], s.position_ft[2]);
    ASSERT_TRUE(s.research.has_value());
    EXPECT_EQ(s.report.ground_contact.code, 3u); // airborne
    EXPECT_NEAR(s.position_ft[2], 500.0 / 120.0, 0.1);

    // Below the gear without a research model: a ground strike.
    auto low = flying(500.0, false);
    low.position_ft[1] = 5.0;
    fly(low);
    EXPECT_EQ(low.report.ground_contact.code, 8u);
    EXPECT_TRUE(low.destroyed);
}

TEST(AirframeTelemetry, EveryMemberIsWritten) {
    Configuration c = jet_configuration();
    kerv_sim::models::control::Profile profile;
    profile.roll = {-30, 30, 60, 90};
    profile.auxiliary = {profile.roll, profile.roll, profile.roll};
    c.controls = profile;
    c.native.drag.flaps = 20;
    auto s = flying(180.0, true, c);
    s.flaps_position = 0.5;
    s.flaps_down = true;
    s.gear_position = 0.25;
    s.afterburner_selected = true;
    s.throttle = 1.0;
    s.payload_lbs = 1000.0;
    s.control_damage = {0.1, 0.0, 0.2};
    s.control_lag = {0.3, 0.2, 0.1};
    s.bank_rad = 0.2;
    AirframePathInputs in = stick(0.4, 0.3, 0.2);
    in.handling = {0.84, 0.94, 0.84, -0.035, 0.03, 0.925, 4.0};
    input::GroundSample g;
    g.wind_fps = {5.0, 0.0, 3.0};
    Flight f;
    fly(s, f, in, g);
    const auto& t = telemetry(s);
    const report::Telemetry empty;
    EXPECT_NE(t.limits, empty.limits);
    EXPECT_TRUE(t.trim_blend.applied);
    EXPECT_EQ(t.ground_flags.profile_branch, 1);
    EXPECT_EQ(t.ground_flags.engine_with_fuel, 1);
    EXPECT_NE(t.roll.target, 0.0);
    EXPECT_NE(t.roll.low_speed_deflection, 0.0);
    EXPECT_NE(t.pitch.load_term, 0.0);
    EXPECT_NE(t.pitch.direct_term, 0.0);
    EXPECT_NE(t.pitch.blended_target, 0.0);
    EXPECT_NE(t.angles.trim_alpha_rad, t.angles.alpha_rad);
    EXPECT_NE(t.turn.alignment_rate, 0.0);
    EXPECT_NE(t.turn.coordinated_turn, 0.0);
    EXPECT_NE(t.turn.rudder, 0.0);
    EXPECT_NE(t.turn.yaw_deflection, 0.0);
    EXPECT_NE(t.drag, empty.drag);
    EXPECT_TRUE(t.drag.speed_cap_lbs.has_value());
    EXPECT_EQ(t.speed_cap.speed_before_fps, s.airspeed_fps);
    EXPECT_EQ(t.masses.carried_mass_lbs, 1000.0);
    EXPECT_GT(t.masses.mass_lbs, 21000.0);
    EXPECT_NE(t.support, empty.support);
    EXPECT_EQ(t.surface.altitude_ft, 10000.0);
    EXPECT_EQ(t.surface.wind_fps, g.wind_fps);
    EXPECT_NE(t.surface.airspeed_fps, 0.0);
    EXPECT_NE(t.envelope.native_speed_cap, 0.0);
    EXPECT_NE(t.envelope.flap_lift, 0.0);
    EXPECT_EQ(t.deployments[1].command, 1);
    EXPECT_EQ(t.deployments[1].status, 2);
    EXPECT_EQ(t.deployments[0].position, s.gear_position);
    EXPECT_EQ(t.engine.afterburner_lit, 1);
    EXPECT_EQ(t.engine.status_code, 7);
    EXPECT_EQ(t.engine.fuel_flow_lbs_per_second, 6.0);
    EXPECT_EQ(t.engine.thrust_lbf, 24000.0);
    EXPECT_NE(t.engine.density_ratio, 0.0);
    EXPECT_EQ(t.engine.power_fraction, 1.0);
    EXPECT_EQ(t.engine.effective_thrust_lbf, 24000.0 * t.engine.density_ratio);
    EXPECT_EQ(t.engine.afterburner_throttle, 0.95);
    EXPECT_EQ(t.engine.engine_running, 1);
    EXPECT_TRUE(t.research.result.has_value());
    EXPECT_NE(t.research.further[0], 0.0);
    EXPECT_EQ(t.damage.control_damage, s.control_damage);
    EXPECT_EQ(t.damage.handling, in.handling);
    EXPECT_EQ(t.stick, in.shaped_stick);
    EXPECT_EQ(t.crosswind.assessment, std::nullopt);
    // The readout.
    EXPECT_EQ(s.readout.tick, s.tick);
    EXPECT_EQ(s.readout.yaw_out, 0.2);
    EXPECT_EQ(s.readout.yaw_lag, s.control_lag[0]);
    EXPECT_NE(s.readout.rudder, 0.0);
    EXPECT_EQ(s.readout.load_factor, s.load_factor);
    EXPECT_EQ(s.readout.load_factor, t.support.body_up_load_g);
}

TEST(AirframeDynamics, HandsOffFlightHoldsItsPath) {
    for (const bool research : {false, true}) {
        auto s = flying(500.0, research);
        s.throttle = 0.8;
        Flight f;
        for (int i = 0; i < 1200; ++i)
            fly(s, f, stick(0.0));
        // The nose settles at the trim angle: the path stays level within a few dozen feet
        // while the speed builds slowly; nothing rolls or turns.
        EXPECT_NEAR(s.position_ft[1], 10000.0, 50.0) << research;
        EXPECT_GT(s.airspeed_fps, 520.0);
        EXPECT_LT(s.airspeed_fps, 600.0);
        EXPECT_NEAR(s.pitch_rad, 4.6 * 0.017453292519943295, 0.01);
        EXPECT_EQ(s.bank_rad, 0.0);
        EXPECT_EQ(s.heading_rad, 0.0);
        EXPECT_NEAR(s.load_factor, 1.0, 0.02);
        // Only the research model's gear contact reports flight above the ground.
        EXPECT_EQ(s.report.ground_contact.code, research ? 3u : 9u);
    }
}

// The state's own bits (its checkpoint encoding) with the step report's figures.
std::vector<std::uint8_t> state_bytes(const state::FlightState& s) {
    kerv_codec::BitWriter writer;
    EXPECT_TRUE(kerv_sim::checkpoint::flight_state::encode_flight_state(s, writer).has_value());
    return writer.take_bytes();
}

TEST(AirframeDeterminism, ScriptedFlightTwiceOnCopiesIsBitIdentical) {
    Configuration c = jet_configuration();
    c.native.departure.severity = 256;
    c.native.departure.warning_delay = 64;
    c.native.departure.stall_delay = 256;
    c.native.departure.spin_yaw = {60, 120};
    const auto base = flying(420.0, true, c);
    const auto run = [&](state::FlightState s) {
        Flight f;
        input::GroundSample g;
        g.wind_fps = {8.0, 0.0, -6.0};
        AirframePathInputs in;
        in.research_record = airframe_path::research_record_of(c);
        std::vector<std::uint8_t> trace;
        for (int i = 0; i < 600; ++i) {
            input::FlightInput working;
            working.pitch = i < 300 ? 0.9 : -0.2;
            working.roll = i % 200 < 100 ? 0.5 : -0.5;
            working.yaw = i % 150 < 75 ? 0.4 : -0.4;
            working.throttle_rate = i < 200 ? -1.0 : 1.0;
            in.shaped_stick = {working.pitch, working.roll, working.yaw};
            fly(s, f, in, g, working);
            // The research model would rather stay on its own bits; record them and the report.
            const auto& t = *s.report.telemetry;
            for (double x : {t.limits.demand, t.envelope.stalled_demand, t.drag.drag_lbs,
                             t.support.unsupported_share, s.readout.yaw_rate_out})
                for (int b = 0; b < 8; ++b)
                    trace.push_back(static_cast<std::uint8_t>(bits(x) >> (8 * b)));
        }
        auto bytes = state_bytes(s);
        trace.insert(trace.end(), bytes.begin(), bytes.end());
        return std::pair{s, kerv_codec::fnv1a_64(trace)};
    };
    const auto first = run(base);
    const auto second = run(base);
    EXPECT_EQ(first.second, second.second);
    EXPECT_EQ(state_bytes(first.first), state_bytes(second.first));
    EXPECT_EQ(first.first.report, second.first.report);
    EXPECT_EQ(first.second, 7610496631579775000u);
}

} // namespace
