#include "kerv_sim/flight/powered/tiltrotor.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/airframe.hpp"
#include "kerv_sim/flight/powered/law_fixtures.hpp"
#include "kerv_sim/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace kerv_sim::flight::powered::tiltrotor {
namespace {

using params::CorridorPoint;
using params::TiltrotorParameters;

// The V22's corridor.
std::vector<CorridorPoint> v22_corridor() {
    return {{85.0, std::nullopt, 100.0}, {80.0, 30.0, 130.0}, {60.0, 60.0, 160.0},
            {45.0, 75.0, 180.0},         {30.0, 90.0, 200.0}, {15.0, 100.0, 200.0},
            {0.0, 110.0, 280.0}};
}

// Range 90 degrees at 12 degrees per second (0.1 degree per tick); the maximum falls from 200
// kt at 0 degrees to 100 kt at 90, the minimum from 100 kt to none.
TiltrotorParameters straight_corridor() {
    TiltrotorParameters t;
    t.nacelle_range_degrees = 90.0;
    t.nacelle_rate_degrees_per_second = 12.0;
    t.airplane_rotor_speed = 0.84;
    t.rotor_speed_rate = 0.06;
    t.aft_lock_kcas = 200.0;
    t.corridor = {{90.0, std::nullopt, 100.0}, {0.0, 100.0, 200.0}};
    return t;
}

TEST(ConversionCorridor, TableLookup) {
    const auto corridor = v22_corridor();
    EXPECT_EQ(conversion_corridor_at({}, 40.0),
              (std::pair{0.0, std::numeric_limits<double>::max()}));
    // At or above the first point: its values, an absent minimum as 0.
    EXPECT_EQ(conversion_corridor_at(corridor, 97.5), (std::pair{0.0, 100.0}));
    EXPECT_EQ(conversion_corridor_at(corridor, 85.0), (std::pair{0.0, 100.0}));
    // Between points: linear.
    EXPECT_EQ(conversion_corridor_at(corridor, 70.0), (std::pair{45.0, 145.0}));
    EXPECT_EQ(conversion_corridor_at(corridor, 82.5), (std::pair{15.0, 115.0}));
    EXPECT_EQ(conversion_corridor_at(corridor, 0.0), (std::pair{110.0, 280.0}));
    // Below the last point: its values.
    EXPECT_EQ(conversion_corridor_at(corridor, -3.0), (std::pair{110.0, 280.0}));

    const auto path = corridor_path(corridor, 50.0);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(path[0], (CorridorTriple{50.0, 70.0, 173.33333333333334}));
    EXPECT_EQ(path[1], (CorridorTriple{45.0, 75.0, 180.0}));
    EXPECT_EQ(path[4], (CorridorTriple{0.0, 110.0, 280.0}));
}

TEST(ConversionCorridor, AnglesThatAdmitASpeed) {
    const auto corridor = v22_corridor();
    // Slow enough for the start: the start itself.
    EXPECT_EQ(corridor_angle_for_maximum(corridor, 97.5, 90.0), 97.5);
    // 145 kt lies halfway between the 80- and 60-degree maxima.
    EXPECT_EQ(corridor_angle_for_maximum(corridor, 97.5, 145.0), 70.0);
    // Faster than any maximum: the aeroplane end.
    EXPECT_EQ(corridor_angle_for_maximum(corridor, 97.5, 400.0), 0.0);
    // Fast enough for the aeroplane end: the end.
    EXPECT_EQ(corridor_angle_for_minimum(corridor, 97.5, 120.0), 0.0);
    // 45 kt lies halfway between the 80- and 60-degree minima.
    EXPECT_EQ(corridor_angle_for_minimum(corridor, 97.5, 45.0), 70.0);
    // 15 kt between the start (no minimum) and 80 degrees.
    EXPECT_EQ(corridor_angle_for_minimum(corridor, 85.0, 15.0), 82.5);
    // Without points nothing limits either way.
    EXPECT_EQ(corridor_angle_for_maximum({}, 40.0, 1e300), 40.0);
    EXPECT_EQ(corridor_angle_for_minimum({}, 40.0, 0.0), 40.0);
}

TEST(NacelleLimits, CommandingBackAboveTheAftLockSpeedIsLimited) {
    TiltrotorParameters t = straight_corridor();
    t.corridor = v22_corridor();
    t.nacelle_range_degrees = 97.5;
    const NacelleStep step = nacelle_limits_step(t, 0.0, 90.0, 250.0, 1.0 / 120.0);
    EXPECT_TRUE(step.limited);
    EXPECT_EQ(step.target_degrees, 0.0);
    EXPECT_EQ(step.new_degrees, 0.0);
    // At the aft-lock speed itself the nacelles may come back toward the corridor limit.
    const NacelleStep at_lock = nacelle_limits_step(t, 0.0, 90.0, 200.0, 1.0 / 120.0);
    EXPECT_GT(at_lock.new_degrees, 0.0);
}

TEST(NacelleLimits, RateSlowsNearALimitToAQuarter) {
    const TiltrotorParameters t = straight_corridor();
    // At 150 kt the highest admitted angle is 45 degrees.
    struct Case {
        double current;
        double expected_travel;
        bool limited;
    };
    for (const Case c : {Case{30.0, 0.1, true}, Case{40.0, 0.1, true}, Case{42.0, 0.06, true},
                         Case{43.75, 0.025, true}, Case{44.5, 0.025, true}}) {
        const NacelleStep step = nacelle_limits_step(t, c.current, 90.0, 150.0, 1.0 / 120.0);
        EXPECT_EQ(step.target_degrees, 45.0) << c.current;
        EXPECT_NEAR(step.new_degrees - c.current, c.expected_travel, 1e-12) << c.current;
        EXPECT_EQ(step.limited, c.limited) << c.current;
    }
    // A command inside the corridor far from its limit moves at the full rate, unlimited.
    const NacelleStep free = nacelle_limits_step(t, 10.0, 20.0, 150.0, 1.0 / 120.0);
    EXPECT_FALSE(free.limited);
    EXPECT_NEAR(free.new_degrees, 10.1, 1e-12);

    // Coming forward toward the minimum: at 50 kt the lowest admitted angle is 45 degrees.
    const NacelleStep forward = nacelle_limits_step(t, 48.0, 0.0, 50.0, 1.0 / 120.0);
    EXPECT_EQ(forward.target_degrees, 45.0);
    EXPECT_NEAR(forward.new_degrees, 48.0 - 0.06, 1e-12);
    EXPECT_TRUE(forward.limited);
    // Above the speed's maximum: down at the full rate, toward the angle 5 kt faster allows.
    const NacelleStep down = nacelle_limits_step(t, 60.0, 90.0, 150.0, 1.0 / 120.0);
    EXPECT_NEAR(down.target_degrees, 40.5, 1e-12);
    EXPECT_NEAR(down.new_degrees, 59.9, 1e-12);
}

TEST(NacelleLimits, NegativeRateIsAProgrammingError) {
    TiltrotorParameters t = straight_corridor();
    t.nacelle_rate_degrees_per_second = -1.0;
    EXPECT_THROW(nacelle_limits_step(t, 10.0, 20.0, 50.0, 1.0 / 120.0), std::logic_error);
}

TEST(NacelleActuator, RotorSpeedTargetFollowsTheConversion) {
    TiltrotorParameters t = straight_corridor();
    t.nacelle_range_degrees = 1.0;
    t.corridor.clear();
    for (const auto& [degrees, expected] :
         {std::pair{0.4, 0.9 - 0.0005}, std::pair{0.5, 0.9 + 0.0005}}) {
        PoweredState p;
        p.nacelle_fraction = degrees;
        p.nacelle_command = degrees;
        p.target_rotor_speed_ratio = 0.9;
        EXPECT_EQ(nacelle_actuator_step(p, t, 100.0, true), degrees);
        EXPECT_NEAR(p.target_rotor_speed_ratio, expected, 1e-15) << degrees;
    }
    // The target reaches the aeroplane rotor speed and stays there.
    PoweredState p;
    p.target_rotor_speed_ratio = 1.0;
    for (int i = 0; i < 400; ++i)
        nacelle_actuator_step(p, t, 100.0, false);
    EXPECT_EQ(p.target_rotor_speed_ratio, 0.84);
}

TEST(NacelleActuator, WithoutHydraulicsTheAngleHoldsWhileTheLimitsRefresh) {
    const TiltrotorParameters t = straight_corridor();
    PoweredState p;
    p.nacelle_fraction = 0.5;
    p.nacelle_command = 1.0;
    p.nacelle_target = 0.123;
    p.nacelle_limited = 0;
    // 150 kt allows 45 degrees at most: the target is cut to 0.5 of the range.
    EXPECT_EQ(nacelle_actuator_step(p, t, 150.0, false), 45.0);
    EXPECT_EQ(p.nacelle_fraction, 0.5);
    EXPECT_EQ(p.nacelle_target, 0.5);
    EXPECT_EQ(p.nacelle_limited, 1);
    // Commands and positions outside 0..1 count as their ends.
    p.nacelle_fraction = 1.5;
    p.nacelle_command = -2.0;
    // At 10 kt the nacelles may come forward only to 81 degrees.
    EXPECT_EQ(nacelle_actuator_step(p, t, 10.0, true), 89.9);
    EXPECT_EQ(p.nacelle_target, 0.9);
}

TEST(TiltrotorAirData, CalibratedAirspeedAndHubs) {
    const double rho0 = atmosphere::sea_level_air_density();
    EXPECT_EQ(calibrated_airspeed_kt(168.781, rho0), 100.0);
    EXPECT_EQ(calibrated_airspeed_kt(168.781, rho0 / 4.0), 50.0);

    rotor::SideBySideRotorInputs in;
    in.rotor.hub_height_ft = 8.0;
    in.half_hub_spacing_ft = 23.25;
    const Basis level;
    const auto hubs = nacelle_hub_positions(in, level, 0.0);
    EXPECT_EQ(hubs[0], (Vec3{-23.25, 0.0, 8.0}));
    EXPECT_EQ(hubs[1], (Vec3{23.25, 0.0, 8.0}));
    const auto up = nacelle_hub_positions(in, level, std::numbers::pi / 2.0);
    EXPECT_EQ(up[0][1], 8.0);
    EXPECT_NEAR(up[0][2], 0.0, 1e-14);
}

struct V22 {
    params::PoweredLift lift;
    models::config::Configuration config;
    rotor::SideBySideRotorInputs inputs;
};

V22 v22() {
    V22 a;
    a.config.mass = {33000.0, 13000.0, 52600.0};
    a.config.propulsion.military_thrust_lbf = 60000.0;
    a.config.tuning = models::config::standard_tuning();
    kerv_formats::aircraft::AircraftRecord record;
    record.identity = kerv_formats::aircraft::AircraftId::V22;
    a.lift = *params::powered_lift_from_record(record, a.config);
    a.inputs = *rotor::side_by_side_rotor_inputs(a.lift, a.config);
    return a;
}

// Level, at rest at sea level, nacelles up, rotors on speed, half collective.
SideBySideCondition hover_condition(const V22& a) {
    SideBySideCondition c;
    c.left_clearance_ft = 20.0;
    c.right_clearance_ft = 20.0;
    c.density_slug_ft3 = atmosphere::sea_level_air_density();
    c.nacelle_rad = std::numbers::pi / 2.0;
    c.collective = 0.5;
    c.lever_power = a.inputs.available_power;
    c.gross_weight_lbs = 46000.0;
    c.load_factor_min = -1.0;
    c.load_factor_max = 3.0;
    c.rudder_gain = a.inputs.yaw_rate_ratio;
    c.side_force_rate = a.inputs.sideslip_force;
    return c;
}

TEST(TiltrotorForces, SymmetricHoverBalancesAndCarriesTheDownload) {
    const V22 a = v22();
    const SideBySideCondition c = hover_condition(a);
    const TiltrotorForces f = tiltrotor_forces(a.lift, a.inputs, c);
    EXPECT_EQ(f.left_rotor.thrust, f.right_rotor.thrust);
    EXPECT_GT(f.total_thrust_lbf, 0.0);
    EXPECT_EQ(f.total_thrust_lbf, f.left_rotor.thrust + f.right_rotor.thrust);
    EXPECT_EQ(f.power_required, f.left_rotor.power + f.right_rotor.power);
    // The opposite rotations cancel the torques; the mirrored hubs cancel the roll.
    EXPECT_NEAR(f.moment[0], 0.0, 1e-6 * f.total_thrust_lbf);
    EXPECT_NEAR(f.moment[2], 0.0, 1e-6 * f.total_thrust_lbf);
    // At rest the whole download acts: a tenth of the thrust.
    EXPECT_EQ(f.download_lbf, f.total_thrust_lbf * 0.1);
    EXPECT_NEAR(f.force[1], 0.9 * f.total_thrust_lbf, 1e-9 * f.total_thrust_lbf);
    // Nacelles up: all the rotor damping on roll and pitch, none on yaw.
    EXPECT_GT(f.damping[0], 0.0);
    EXPECT_EQ(f.damping[0], f.damping[1]);

    // Lateral stick: more collective on the left rotor.
    SideBySideCondition rolled = c;
    rolled.lateral_cyclic = 1.0;
    const TiltrotorForces r = tiltrotor_forces(a.lift, a.inputs, rolled);
    EXPECT_GT(r.left_rotor.thrust, r.right_rotor.thrust);
}

TEST(TiltrotorForces, BladeStallCountsOnlyWithTheNacellesHigh) {
    const V22 a = v22();
    for (const auto& [degrees, stalls] : {std::pair{45.0, false}, std::pair{59.9, false},
                                          std::pair{60.0, true}, std::pair{90.0, true}}) {
        SideBySideCondition c = hover_condition(a);
        c.nacelle_rad = degrees * math::kRadiansPerDegree;
        c.collective = 1.0;
        // Fast enough forward for retreating-blade stall.
        c.air_velocity_fps = {0.0, 0.0, 500.0};
        c.blade_stall = true;
        const TiltrotorForces f = tiltrotor_forces(a.lift, a.inputs, c);
        EXPECT_EQ(f.left_rotor.blade_stall > 0.0, stalls) << degrees;
        EXPECT_EQ(f.right_rotor.blade_stall > 0.0, stalls) << degrees;
    }
}

TEST(TiltrotorForces, AirDataForTheAugmentation) {
    SideBySideCondition c;
    EXPECT_EQ(side_by_side_rotor_air_data(c), rotor::RotorAirData{});
    c.air_velocity_fps = {50.0, 0.0, 50.0};
    const rotor::RotorAirData air = side_by_side_rotor_air_data(c);
    EXPECT_EQ(air.airspeed_fps, std::hypot(50.0, 50.0));
    EXPECT_NEAR(air.sideslip_rad, std::numbers::pi / 4.0, 1e-15);
    EXPECT_EQ(air.pedal_trim, 0.0);
}

// ---------------------------------------------------------------------------------------------
// The law.

using kerv_formats::aircraft::AircraftId;
using state::FlightState;

constexpr double kNacelleRange = 97.5;

struct Flight {
    FlightState state;
    input::GroundMemo memo;
    gear_contact::GearContact contact;
    ground::FlatGroundAtZero ground;

    void tick(const step::Controls& controls = {0.0, 0.0, 0.0}) {
        test::law_tick(state, ground, memo, contact, controls, test::tiltrotor_tick);
    }
};

void set_nacelle(FlightState& s, double degrees) {
    s.powered.nacelle_fraction = degrees / kNacelleRange;
    s.powered.nacelle_command = s.powered.nacelle_fraction;
}

// Nacelles up, rotors governed, the collective that carries the weight with settled discs, the
// engine delivering the power that needs.
void set_tiltrotor_hover(FlightState& s) {
    const auto& c = state::configuration_of(s);
    const auto& lift = test::lift_of(s);
    const auto in = *rotor::side_by_side_rotor_inputs(lift, c);
    set_nacelle(s, 90.0);
    s.powered.rotor_speed_ratio = 1.0;
    s.powered.target_rotor_speed_ratio = 1.0;
    const double weight = c.mass.empty_lbs + s.fuel_lbs;
    SideBySideCondition cond;
    cond.nacelle_rad = 90.0 * math::kRadiansPerDegree;
    const auto hubs = nacelle_hub_positions(in, cond.basis, cond.nacelle_rad);
    cond.left_clearance_ft = s.position_ft[1] + hubs[0][1];
    cond.right_clearance_ft = s.position_ft[1] + hubs[1][1];
    cond.altitude_ft = s.position_ft[1];
    cond.density_slug_ft3 = atmosphere::air_density_at(s.position_ft[1]);
    cond.gross_weight_lbs = weight;
    cond.vortex_ring = cond.blade_stall = cond.rotor_droop = true;
    TiltrotorForces forces;
    const auto settle = [&] {
        cond.left_state = cond.right_state = {};
        for (int i = 0; i < 8; ++i) {
            forces = tiltrotor_forces(lift, in, cond);
            rotor::smooth_toward_target(cond.left_state, forces.left_rotor, 1.0);
            rotor::smooth_toward_target(cond.right_state, forces.right_rotor, 1.0);
        }
        forces = tiltrotor_forces(lift, in, cond);
    };
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 60; ++i) {
        cond.collective = 0.5 * (lo + hi);
        settle();
        (forces.force[1] < weight ? lo : hi) = cond.collective;
    }
    s.powered.collective_position = s.powered.collective_command = lo;
    s.powered.rotor_lag = {cond.left_state.tilt_forward, cond.left_state.tilt_right,
                           cond.left_state.induced_velocity};
    s.powered.second_rotor_lag = {cond.right_state.tilt_forward, cond.right_state.tilt_right,
                                  cond.right_state.induced_velocity};
    s.powered.engine_output = forces.power_required;
    s.powered.total_thrust_lbf = forces.total_thrust_lbf;
}

Flight v22_hover() {
    Flight f{test::lift_state(AircraftId::V22, 100.0, 6000.0), {}, {}, {}};
    f.state.powered.stability_level = 2;
    set_tiltrotor_hover(f.state);
    return f;
}

// Standing on its gear at the contact height, taxiing north at `knots`.
Flight v22_on_ground(double nacelle_degrees, double knots) {
    Flight f{test::lift_state(AircraftId::V22, 13.0, 6000.0), {}, {}, {}};
    f.state.research->on_ground = 1;
    set_nacelle(f.state, nacelle_degrees);
    f.state.powered.rotor_speed_ratio = 1.0;
    f.state.powered.target_rotor_speed_ratio = 1.0;
    f.state.velocity_fps = {0.0, 0.0, knots * 1.68781};
    f.state.airspeed_fps = knots * 1.68781;
    return f;
}

TEST(TiltrotorLaw, V22HoversDeterministically) {
    Flight first = v22_hover();
    Flight second = v22_hover();
    std::optional<Flight> clone;
    for (int i = 0; i < 1200; ++i) {
        first.tick();
        second.tick();
        if (i == 599)
            clone = first;
        else if (clone)
            clone->tick();
        ASSERT_FALSE(first.state.destroyed) << "tick " << i;
    }
    const auto& s = first.state;
    // Still hovering over its spot, level, the rotors governed.
    EXPECT_NEAR(s.position_ft[1], 100.0, 5.0);
    EXPECT_LT(std::hypot(s.velocity_fps[0], s.velocity_fps[2]), 1.0);
    EXPECT_LT(std::fabs(s.pitch_rad), 0.01);
    EXPECT_LT(std::fabs(s.bank_rad), 0.01);
    EXPECT_NEAR(s.powered.nacelle_fraction * kNacelleRange, 90.0, 1e-9);
    EXPECT_NEAR(s.powered.rotor_speed_ratio, 1.0, 0.05);
    const std::uint64_t hash = test::encoded_state_hash(s);
    EXPECT_EQ(hash, test::encoded_state_hash(second.state));
    EXPECT_EQ(hash, test::encoded_state_hash(clone->state));
    EXPECT_EQ(s.report.telemetry, second.state.report.telemetry);
    EXPECT_EQ(hash, 0x4b55b90336df6a19u) << std::hex << hash;
}

TEST(TiltrotorLaw, RotorStrikeOnTheGround) {
    struct Case {
        double nacelle;
        double knots;
        bool strike;
    };
    for (const Case c : {Case{59.0, 9.0, true}, Case{59.0, 11.0, false}, Case{60.0, 9.0, false},
                         Case{59.0, 0.0, true}}) {
        Flight f = v22_on_ground(c.nacelle, c.knots);
        f.tick();
        EXPECT_EQ(f.state.destroyed, c.strike) << c.nacelle << " " << c.knots;
        if (c.strike) {
            ASSERT_EQ(f.state.systems.messages.size(), 1u);
            EXPECT_EQ(f.state.systems.messages[0], "Rotor strike");
            EXPECT_EQ(f.state.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
        } else {
            EXPECT_TRUE(f.state.systems.messages.empty());
        }
    }
    // In the air nothing strikes.
    Flight airborne = v22_on_ground(40.0, 5.0);
    airborne.state.research->on_ground = 0;
    airborne.state.position_ft[1] = 500.0;
    airborne.tick();
    EXPECT_FALSE(airborne.state.destroyed);
}

TEST(TiltrotorLaw, RolloverWinsOverRotorStrike) {
    Flight f = v22_on_ground(59.0, 9.0);
    f.state.bank_rad = 20.0 * math::kRadiansPerDegree;
    f.state.powered.collective_position = f.state.powered.collective_command = 1.0;
    f.tick();
    ASSERT_GT(f.state.powered.total_thrust_lbf, 0.1 * (43000.0 - 10000.0 + 6000.0));
    EXPECT_TRUE(f.state.destroyed);
    ASSERT_EQ(f.state.systems.messages.size(), 1u);
    EXPECT_EQ(f.state.systems.messages[0], "Rolled over on the ground");

    // With easy physics nothing rolls over, and at 15 degrees exactly neither.
    for (const auto& [bank, easy] : {std::pair{20.0, true}, std::pair{15.0, false}}) {
        Flight g = v22_on_ground(70.0, 0.0);
        g.state.cheats.easy_physics = easy;
        g.state.bank_rad = bank * math::kRadiansPerDegree;
        g.state.powered.collective_position = g.state.powered.collective_command = 1.0;
        g.tick();
        EXPECT_FALSE(g.state.destroyed) << bank;
    }
}

TEST(TiltrotorLaw, EasyPhysicsKeepsTheRotorTurningInTheAir) {
    for (const bool on_ground : {false, true}) {
        Flight f = v22_on_ground(90.0, 0.0);
        f.state.cheats.easy_physics = true;
        f.state.engine_running = false;
        f.state.powered.rotor_speed_ratio = 0.5;
        f.state.powered.target_rotor_speed_ratio = 1.0;
        if (!on_ground) {
            f.state.research->on_ground = 0;
            f.state.position_ft[1] = 1000.0;
        }
        f.tick();
        if (on_ground)
            EXPECT_LT(f.state.powered.rotor_speed_ratio, 0.85);
        else
            EXPECT_EQ(f.state.powered.rotor_speed_ratio, 0.85);
    }
}

TEST(TiltrotorLaw, GearDownAboveTheLimitSpeedCounts) {
    Flight f = v22_on_ground(0.0, 150.0);
    f.state.research->on_ground = 0;
    f.state.position_ft[1] = 3000.0;
    f.state.powered.rotor_speed_ratio = 0.84;
    f.state.powered.target_rotor_speed_ratio = 0.84;
    f.tick();
    f.tick();
    EXPECT_EQ(f.state.powered.gear_overspeed_ticks, 2u);
    f.state.gear_position = 0.0;
    f.tick();
    EXPECT_EQ(f.state.powered.gear_overspeed_ticks, 0u);
    // Saturates instead of wrapping.
    f.state.gear_position = 1.0;
    f.state.powered.gear_overspeed_ticks = 4294967295u;
    f.tick();
    EXPECT_EQ(f.state.powered.gear_overspeed_ticks, 4294967295u);
}

TEST(TiltrotorLaw, ResearchModelRunsOnlyBelow35Degrees) {
    for (const auto& [degrees, runs] : {std::pair{35.0, false}, std::pair{34.0, true}}) {
        Flight f = v22_on_ground(degrees, 150.0);
        f.state.research->on_ground = 0;
        f.state.position_ft[1] = 3000.0;
        f.state.research->ticks = 100;
        f.tick();
        ASSERT_TRUE(f.state.report.telemetry.has_value());
        EXPECT_EQ(f.state.report.telemetry->research.result.has_value(), runs) << degrees;
        // Only a research tick advances the model's clock.
        EXPECT_EQ(f.state.research->ticks != 100, runs) << degrees;
        // The uncapped speed is not recorded below the cap.
        EXPECT_FALSE(f.state.report.telemetry->speed_cap.capped);
    }
}

TEST(TiltrotorLaw, ReportOfATick) {
    Flight f = v22_hover();
    f.tick();
    const auto& r = *f.state.report.telemetry;
    const auto& lift = test::lift_of(f.state);
    const auto in = *rotor::side_by_side_rotor_inputs(lift, state::configuration_of(f.state));
    EXPECT_EQ(r.engine.thrust_lbf, in.max_thrust_lbf);
    EXPECT_EQ(r.engine.effective_thrust_lbf, f.state.powered.total_thrust_lbf);
    EXPECT_EQ(r.engine.density_ratio,
              airframe::engine_power_available(f.state, in.available_power) / in.available_power);
    EXPECT_EQ(r.drag.clean_drag_lbs, r.drag.capped_drag_lbs);
    EXPECT_EQ(r.masses.mass_lbs, 43000.0 - 10000.0 + 6000.0);
    EXPECT_EQ(r.engine.engine_running, 1);
}

} // namespace
} // namespace kerv_sim::flight::powered::tiltrotor
