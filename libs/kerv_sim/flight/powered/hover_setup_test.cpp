#include "kerv_sim/flight/powered/hover_setup.hpp"

#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/cruise_power.hpp"
#include "kerv_sim/flight/powered/rotor_trim.hpp"
#include "kerv_sim/flight/powered/law_fixtures.hpp"
#include "kerv_sim/flight/powered/step_fixtures.hpp"
#include "kerv_sim/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;
using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::state::FlightState;
using kerv_sim::models::config::Configuration;
namespace hover_setup = powered::hover_setup;
namespace cruise_power = powered::cruise_power;

Configuration configuration(double empty, double fuel, double max_takeoff, double thrust) {
    Configuration c = ah64_configuration();
    c.mass = {empty, fuel, max_takeoff};
    c.propulsion.military_thrust_lbf = thrust;
    return c;
}

FlightState rotorcraft(AircraftId id, const Configuration& c, double altitude = 3000.0) {
    auto s = variety_state(id, powered_lift_of_identity(id, c), c);
    s.position_ft = {0.0, altitude, 0.0};
    s.fuel_lbs = c.mass.internal_fuel_lbs;
    s.payload_lbs = 0.0;
    s.heading_rad = 0.3;
    s.airspeed_fps = 12.0;
    s.velocity_fps = {1.0, -2.0, 3.0};
    s.powered.rotor_speed_ratio = 1.0;
    s.powered.target_rotor_speed_ratio = 1.0;
    return s;
}

FlightState ch47() { return rotorcraft(AircraftId::Ch47, configuration(23400.0, 6800.0, 50000.0, 1.0)); }
FlightState v22() { return rotorcraft(AircraftId::V22, configuration(33000.0, 13000.0, 52600.0, 60000.0)); }

// A lift jet at `altitude`, 20000 lb empty with 5000 lb of fuel.
FlightState lift_jet(double altitude, double thrust) {
    auto lift = powered_lift(PoweredLiftKind::VectorJet, 120.0);
    lift.jet->vertical_efficiency = 0.9;
    lift.jet->span_ft = 30.0;
    lift.jet->lift_engines.emplace();
    lift.jet->lift_engines->thrust_lbf = 4000.0;
    auto c = plain_configuration();
    c.propulsion.military_thrust_lbf = thrust;
    auto s = variety_state(AircraftId::Av8, lift, c);
    s.position_ft = {0.0, altitude, 0.0};
    s.airspeed_fps = 50.0;
    s.velocity_fps = {0.0, 0.0, 50.0};
    s.pitch_rad = 0.1;
    s.bank_rad = -0.1;
    return s;
}

TEST(HoverSetup, TrimAtSpeedZeroWritesTheTrimAndLeavesTheMotion) {
    FlightState s = rotorcraft(AircraftId::Ah64, ah64_configuration());
    s.throttle = 0.4;
    s.powered.rotor_speed_ratio = 0.9;
    powered::controls::set_body_rates(s, {0.1, 0.2, 0.3});
    powered::controls::set_last_body_rates(s, 0.1, 0.2);
    const double weight = state::configuration_of(s).mass.empty_lbs + s.fuel_lbs;
    ASSERT_TRUE(hover_setup::trim_at_speed(s, 0.0));
    const auto& p = s.powered;
    EXPECT_GT(p.collective_position, 0.0);
    EXPECT_LT(p.collective_position, 1.0);
    EXPECT_EQ(p.collective_command, p.collective_position);
    EXPECT_EQ(p.hold_pitch_rad, s.pitch_rad);
    EXPECT_EQ(p.hold_bank_rad, s.bank_rad);
    EXPECT_NE(s.bank_rad, 0.0); // the tail rotor's side force is held by a bank
    EXPECT_EQ(p.hold_heading_rad, 0.3);
    EXPECT_GT(p.rotor_lag[2], 0.0);
    EXPECT_GT(p.engine_output, 0.0);
    EXPECT_EQ(p.rotor_speed_ratio, 1.0);
    EXPECT_EQ(p.target_rotor_speed_ratio, 1.0);
    EXPECT_EQ(p.total_thrust_lbf, weight);
    EXPECT_EQ(s.throttle, 1.0);
    EXPECT_EQ(powered::controls::body_rates(s), (kerv_sim::geometry::Vec3{0.0, 0.0, 0.0}));
    EXPECT_EQ(s.roll_rate, 0.0);
    EXPECT_EQ(s.pitch_rate, 0.0);
    // Zero airspeed leaves speed and velocity alone.
    EXPECT_EQ(s.airspeed_fps, 12.0);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{1.0, -2.0, 3.0}));
}

TEST(HoverSetup, TrimAtSpeedFliesLevelAlongTheHeading) {
    FlightState s = rotorcraft(AircraftId::Ah64, ah64_configuration());
    ASSERT_TRUE(hover_setup::trim_at_speed(s, 100.0));
    EXPECT_EQ(s.airspeed_fps, 100.0);
    EXPECT_EQ(s.velocity_fps,
              (std::array<double, 3>{100.0 * std::sin(0.3), 0.0, 100.0 * std::cos(0.3)}));
    EXPECT_LT(s.pitch_rad, 0.0); // nose down in forward flight
}

TEST(HoverSetup, NoTrimLeavesTheStateAsItWas) {
    FlightState s = rotorcraft(AircraftId::Ah64, ah64_configuration());
    s.payload_lbs = 60000.0;
    const auto before = encoded_state_hash(s);
    EXPECT_FALSE(hover_setup::trim_at_speed(s, 0.0));
    EXPECT_EQ(encoded_state_hash(s), before);
    // set_up_hover zeroes speed and velocity for its search and puts them back.
    EXPECT_FALSE(hover_setup::set_up_hover(s));
    EXPECT_EQ(encoded_state_hash(s), before);
    // Layouts that do not fit.
    EXPECT_FALSE(hover_setup::trim_tandem_at_speed(s, 0.0));
    EXPECT_FALSE(hover_setup::trim_side_by_side_at_speed(s, 0.0, 90.0));
    EXPECT_EQ(encoded_state_hash(s), before);
    // No powered lift at all.
    FlightState plain = exact_state();
    const auto plain_before = encoded_state_hash(plain);
    EXPECT_FALSE(hover_setup::set_up_hover(plain));
    EXPECT_FALSE(hover_setup::trim_at_speed(plain, 0.0));
    EXPECT_EQ(encoded_state_hash(plain), plain_before);
}

TEST(HoverSetup, RotorcraftHoverZeroesTheMotion) {
    for (FlightState s : {rotorcraft(AircraftId::Ah64, ah64_configuration()), ch47(), v22()}) {
        ASSERT_TRUE(hover_setup::set_up_hover(s));
        EXPECT_EQ(s.airspeed_fps, 0.0);
        EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
        EXPECT_EQ(s.throttle, 1.0);
    }
}

TEST(HoverSetup, TandemWritesBothDiscs) {
    FlightState s = ch47();
    ASSERT_TRUE(hover_setup::trim_tandem_at_speed(s, 41.0 * 1.68781));
    EXPECT_GT(s.powered.rotor_lag[2], 0.0);
    EXPECT_GT(s.powered.second_rotor_lag[2], 0.0);
    EXPECT_EQ(s.airspeed_fps, 41.0 * 1.68781);
}

TEST(HoverSetup, TiltrotorNacelleRangeAndRotorSpeed) {
    const FlightState base = v22();
    const auto& tilt = *lift_of(base).tiltrotor;
    const double range = tilt.nacelle_range_degrees;
    // Above the range trims at the range.
    FlightState above = base;
    FlightState at_range = base;
    ASSERT_TRUE(hover_setup::trim_side_by_side_at_speed(above, 0.0, range + 50.0));
    ASSERT_TRUE(hover_setup::trim_side_by_side_at_speed(at_range, 0.0, range));
    EXPECT_EQ(encoded_state_hash(above), encoded_state_hash(at_range));
    EXPECT_EQ(above.powered.nacelle_fraction, 1.0);
    EXPECT_EQ(above.powered.nacelle_command, 1.0);
    EXPECT_EQ(above.powered.target_rotor_speed_ratio, 1.0);
    EXPECT_EQ(above.powered.nacelle_limited, 0);
    EXPECT_EQ(above.control_lag[0], above.powered.trim[2]);
    // A negative angle trims at 0: aeroplane mode with the aeroplane rotor speed.
    FlightState negative = base;
    FlightState zero = base;
    ASSERT_TRUE(hover_setup::trim_side_by_side_at_speed(negative, 250.0, -5.0));
    ASSERT_TRUE(hover_setup::trim_side_by_side_at_speed(zero, 250.0, 0.0));
    EXPECT_EQ(encoded_state_hash(negative), encoded_state_hash(zero));
    EXPECT_EQ(zero.powered.nacelle_fraction, 0.0);
    EXPECT_EQ(zero.powered.target_rotor_speed_ratio, tilt.airplane_rotor_speed);
    EXPECT_EQ(zero.powered.rotor_speed_ratio, tilt.airplane_rotor_speed);
}

TEST(HoverSetup, StoppedEngineGivesNoPowerAndNoTiltrotorTrim) {
    FlightState s = v22();
    EXPECT_GT(hover_setup::side_by_side_power_limit(s, 1000.0), 0.0);
    s.engine_running = false;
    EXPECT_EQ(hover_setup::side_by_side_power_limit(s, 1000.0), 0.0);
    const auto before = encoded_state_hash(s);
    EXPECT_FALSE(hover_setup::trim_side_by_side_at_speed(s, 0.0, 90.0));
    EXPECT_EQ(encoded_state_hash(s), before);
}

TEST(HoverSetup, JetHoversWithTheNozzlesDown) {
    FlightState s = lift_jet(2000.0, 40000.0);
    ASSERT_TRUE(hover_setup::set_up_hover(s));
    const auto& c = state::configuration_of(s);
    const double lapse = std::exp(-2000.0 / c.tuning.thrust_lapse_feet);
    const double weight = c.mass.empty_lbs + s.fuel_lbs;
    // Far above the ground: no ground loss.
    EXPECT_DOUBLE_EQ(s.throttle, weight / ((0.9 * 40000.0 + 4000.0) * lapse));
    EXPECT_EQ(s.powered.nozzle_command, 0.75);
    EXPECT_EQ(s.powered.nozzle_fraction, 0.75);
    EXPECT_DOUBLE_EQ(s.powered.engine_output, lapse * s.throttle * 40000.0);
    EXPECT_DOUBLE_EQ(s.powered.lift_engine_output, lapse * s.throttle * 4000.0);
    EXPECT_EQ(s.powered.lift_engine_spool, 1.0);
    EXPECT_EQ(s.pitch_rad, 0.0);
    EXPECT_EQ(s.bank_rad, 0.0);
    EXPECT_EQ(s.airspeed_fps, 0.0);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    // At the ground clearance height the jet loses 6 % of its thrust.
    FlightState low = lift_jet(8.0, 40000.0);
    ASSERT_TRUE(hover_setup::set_up_hover(low));
    EXPECT_DOUBLE_EQ(low.throttle, weight / ((0.9 * 40000.0 + 4000.0) *
                                             std::exp(-8.0 / c.tuning.thrust_lapse_feet) * 0.94));
}

TEST(HoverSetup, JetThatCannotHoverChangesNothing) {
    FlightState s = lift_jet(2000.0, 16000.0);
    const auto before = encoded_state_hash(s);
    EXPECT_FALSE(hover_setup::set_up_hover(s));
    EXPECT_EQ(encoded_state_hash(s), before);
}

TEST(HoverSetup, FlightSetupStartsAHelicopterTrimmed) {
    const auto c = ah64_configuration();
    kerv_sim::models::variety::VarietyFlightModel model;
    model.id = AircraftId::Ah64;
    model.configuration = shared(c);
    model.lift = std::make_shared<const PoweredLift>(powered_lift_of_identity(AircraftId::Ah64, c));
    const FlightState s =
        setup::flight_setup(model, {0.0, 3000.0, 0.0}, hover_setup::rotor_start_with_trim());
    FlightState untrimmed =
        setup::flight_setup(model, {0.0, 3000.0, 0.0}, rotor_start(true));
    ASSERT_TRUE(hover_setup::set_up_hover(untrimmed));
    EXPECT_EQ(s.powered.collective_position, untrimmed.powered.collective_position);
    EXPECT_EQ(s.powered.lift_engine_fractions[2], untrimmed.powered.collective_position);
    EXPECT_EQ(s.powered.total_thrust_lbf, untrimmed.powered.total_thrust_lbf);
    EXPECT_LT(s.powered.collective_position, 1.0);
}

// ---------------------------------------------------------------------------------------------

TEST(CruisePower, RotorcraftOfEveryLayout) {
    struct Case {
        AircraftId id;
        Configuration c;
    };
    Configuration ah64 = ah64_configuration();
    Configuration ch47 = configuration(23400.0, 6800.0, 50000.0, 1.0);
    ch47.aerodynamics.envelopes = {level_envelope(0.0, 250.0)};
    Configuration v22 = configuration(33000.0, 13000.0, 52600.0, 60000.0);
    v22.aerodynamics.envelopes = {level_envelope(100.0, 400.0)};
    for (const auto& [id, c] : {Case{AircraftId::Ah64, ah64}, Case{AircraftId::Ch47, ch47},
                                Case{AircraftId::V22, v22}}) {
        const auto lift = powered_lift_of_identity(id, c);
        const auto power = cruise_power::rotor_cruise_power(lift, c);
        ASSERT_TRUE(power.has_value()) << static_cast<int>(id);
        EXPECT_GT(*power, 0.0);
        EXPECT_EQ(cruise_power::rotor_cruise_power(lift, c), power);
    }
    // The figure reaches the variety model through the builder's hook.
    const kerv_sim::models::variety::CruisePower hook = cruise_power::rotor_cruise_power;
    EXPECT_TRUE(hook(powered_lift_of_identity(AircraftId::Ah64, ah64), ah64).has_value());
}

TEST(CruisePower, NoneWithoutRotorOrSeaLevelEnvelope) {
    Configuration c = ah64_configuration();
    auto lift = powered_lift_of_identity(AircraftId::Ah64, c);
    auto jet_kind = lift;
    jet_kind.kind = PoweredLiftKind::VectorJet;
    EXPECT_FALSE(cruise_power::rotor_cruise_power(jet_kind, c).has_value());
    auto no_rotor = lift;
    no_rotor.rotor.reset();
    EXPECT_FALSE(cruise_power::rotor_cruise_power(no_rotor, c).has_value());
    // Envelopes from 1000 ft up: no top speed at sea level.
    c.aerodynamics.envelopes = {{1, {{0.0, 1000.0}, {300.0, 1000.0}, {300.0, 9000.0}}}};
    EXPECT_FALSE(cruise_power::cruise_speed_fps(c).has_value());
    EXPECT_FALSE(cruise_power::rotor_cruise_power(lift, c).has_value());
    c.aerodynamics.envelopes.clear();
    EXPECT_FALSE(cruise_power::cruise_speed_fps(c).has_value());
    // A top speed of 0 is no speed.
    c.aerodynamics.envelopes = {level_envelope(0.0, 0.0)};
    EXPECT_FALSE(cruise_power::cruise_speed_fps(c).has_value());
}

TEST(CruisePower, TopSpeedOfAllEnvelopes) {
    Configuration c = ah64_configuration();
    c.aerodynamics.envelopes = {level_envelope(50.0, 200.0), level_envelope(60.0, 260.0)};
    c.aerodynamics.envelopes[1].g = 2;
    EXPECT_EQ(cruise_power::cruise_speed_fps(c), 208.0);
    std::swap(c.aerodynamics.envelopes[0], c.aerodynamics.envelopes[1]);
    EXPECT_EQ(cruise_power::cruise_speed_fps(c), 208.0);
}

TEST(CruisePower, OnlyPositiveFinitePower) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double subnormal = std::numeric_limits<double>::denorm_min();
    for (const double bad : {0.0, -0.0, -5.0, inf, -inf, nan})
        EXPECT_FALSE(cruise_power::positive_finite_power(bad).has_value()) << bad;
    EXPECT_EQ(cruise_power::positive_finite_power(subnormal), subnormal);
    EXPECT_EQ(cruise_power::positive_finite_power(1.5e6), 1.5e6);
}

} // namespace

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;

TEST(HoverSetup, EasyPhysicsTrimsWithTheSwitchesOff) {
    FlightState normal = ah64_state(3000.0);
    FlightState easy = normal;
    easy.cheats.easy_physics = true;
    ASSERT_TRUE(powered::hover_setup::trim_at_speed(normal, 0.0));
    ASSERT_TRUE(powered::hover_setup::trim_at_speed(easy, 0.0));
    // The tail rotor balances the torque by itself: another pedal trim.
    EXPECT_NE(normal.powered.trim[2], easy.powered.trim[2]);
}

TEST(HoverSetup, HoverTrimHoldsInThePoweredStep) {
    FlightState s = ah64_state(3000.0);
    ASSERT_TRUE(powered::hover_setup::set_up_hover(s));
    input::GroundMemo memo;
    gear_contact::GearContact contact;
    const ground::FlatGroundAtZero ground;
    for (int i = 0; i < 120; ++i) {
        s.tick += 1;
        step_once(s, ground, memo, contact);
    }
    EXPECT_FALSE(s.destroyed);
    EXPECT_LT(std::fabs(s.velocity_fps[1]), 2.0);
    EXPECT_LT(std::hypot(s.velocity_fps[0], s.velocity_fps[2]), 2.0);
    EXPECT_NEAR(s.position_ft[1], 3000.0, 2.0);
}

} // namespace
