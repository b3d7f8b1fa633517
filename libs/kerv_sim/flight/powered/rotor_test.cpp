#include "kerv_sim/flight/powered/rotor.hpp"

#include "kerv_codec/checksum.hpp"
#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/powered/sas.hpp"
#include "kerv_sim/test_golden.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using namespace kerv_sim::flight::powered::rotor;
namespace params = kerv_sim::flight::powered::params;
namespace rigid_body = kerv_sim::flight::powered::rigid_body;
namespace sas = kerv_sim::flight::powered::sas;
namespace variety = kerv_sim::models::variety;
using kerv_formats::aircraft::AircraftId;
using kerv_sim::models::config::Configuration;

const double kRho0 = kerv_sim::atmosphere::sea_level_air_density();

Configuration configuration(double empty, double fuel, double max_takeoff, double thrust) {
    Configuration c;
    c.mass.empty_lbs = empty;
    c.mass.internal_fuel_lbs = fuel;
    c.mass.max_takeoff_lbs = max_takeoff;
    c.propulsion.military_thrust_lbf = thrust;
    c.propulsion.military_fuel_lbs_per_second = 1.5;
    c.tuning = kerv_sim::models::config::standard_tuning();
    return c;
}

struct Aircraft {
    params::PoweredLift lift;
    Configuration config;
};

Aircraft aircraft(AircraftId id) {
    Aircraft a;
    switch (id) {
    case AircraftId::Ah64:
        a.config = configuration(11400.0, 2500.0, 21000.0, 21000.0);
        break;
    case AircraftId::Mi24:
        a.config = configuration(18000.0, 3000.0, 26500.0, 26000.0);
        break;
    case AircraftId::Ch47:
        a.config = configuration(23400.0, 6800.0, 50000.0, 1.0);
        break;
    default:
        a.config = configuration(33000.0, 13000.0, 52600.0, 60000.0);
        break;
    }
    kerv_formats::aircraft::AircraftRecord record;
    record.identity = id;
    a.lift = *params::powered_lift_from_record(record, a.config);
    return a;
}

SingleRotorInputs single(AircraftId id) {
    const Aircraft a = aircraft(id);
    return *single_rotor_inputs(a.lift, a.config);
}

// --------------------------------------------------------------------------------------------
// Layouts and inputs.

TEST(RotorInputs, EachLayoutAnswersOnlyWithWhatItNeeds) {
    struct Case {
        const char* name;
        AircraftId id;
        void (*edit)(params::PoweredLift&);
        bool single, tandem, side_by_side;
    };
    const Case cases[] = {
        {"single", AircraftId::Ah64, [](params::PoweredLift&) {}, true, false, false},
        {"single without tail rotor", AircraftId::Ah64,
         [](params::PoweredLift& l) { l.rotor->tail_rotor.reset(); }, false, false, false},
        {"tandem", AircraftId::Ch47, [](params::PoweredLift&) {}, false, true, false},
        {"side by side", AircraftId::V22, [](params::PoweredLift&) {}, false, false, true},
        {"side by side without tiltrotor", AircraftId::V22,
         [](params::PoweredLift& l) { l.tiltrotor.reset(); }, false, false, false},
        {"jet", AircraftId::Av8, [](params::PoweredLift&) {}, false, false, false},
    };
    for (const Case& c : cases) {
        Aircraft a = aircraft(c.id);
        c.edit(a.lift);
        EXPECT_EQ(single_rotor_inputs(a.lift, a.config).has_value(), c.single) << c.name;
        EXPECT_EQ(tandem_rotor_inputs(a.lift, a.config).has_value(), c.tandem) << c.name;
        EXPECT_EQ(side_by_side_rotor_inputs(a.lift, a.config).has_value(), c.side_by_side)
            << c.name;
    }
}

TEST(RotorInputs, RotationSigns) {
    EXPECT_EQ(single(AircraftId::Ah64).main_disc.rotation_sign, 1.0);
    EXPECT_EQ(single(AircraftId::Mi24).main_disc.rotation_sign, -1.0);
    const Aircraft ch47 = aircraft(AircraftId::Ch47);
    const auto tandem = tandem_rotor_inputs(ch47.lift, ch47.config);
    EXPECT_EQ(tandem->front_disc.rotation_sign, 1.0);
    EXPECT_EQ(tandem->rear_disc.rotation_sign, -1.0);
    // Otherwise the two blocks are the same.
    RotorDisc rear = tandem->rear_disc;
    rear.rotation_sign = 1.0;
    EXPECT_EQ(rear, tandem->front_disc);
    const Aircraft v22 = aircraft(AircraftId::V22);
    const auto side = side_by_side_rotor_inputs(v22.lift, v22.config);
    EXPECT_EQ(side->left_disc.rotation_sign, -1.0);
    EXPECT_EQ(side->right_disc.rotation_sign, 1.0);
}

TEST(RotorInputs, HubMomentNeverUsesAHeightBelowOneFoot) {
    for (const double height : {0.0, 0.5, -0.5}) {
        Aircraft a = aircraft(AircraftId::Ah64);
        a.lift.rotor->hub_height_ft = height;
        const double weight = a.config.mass.empty_lbs + a.config.mass.internal_fuel_lbs;
        EXPECT_EQ(single_rotor_inputs(a.lift, a.config)->main_disc.hub_moment_per_rad,
                  1.5 * weight);
        a = aircraft(AircraftId::Ch47);
        a.lift.rotor->hub_height_ft = height;
        const double half = (a.config.mass.empty_lbs + a.config.mass.internal_fuel_lbs) / 2.0;
        EXPECT_EQ(tandem_rotor_inputs(a.lift, a.config)->front_disc.hub_moment_per_rad, 1.0 * half);
    }
}

TEST(RotorInputs, AvailablePower) {
    // Rated: exactly 550 ft lbf/s per horsepower.
    EXPECT_EQ(single(AircraftId::Mi24).available_power, 3315.25 * 550.0);
    const Aircraft ch47 = aircraft(AircraftId::Ch47);
    EXPECT_EQ(tandem_rotor_inputs(ch47.lift, ch47.config)->available_power,
              *ch47.lift.rotor->rated_power_hp * 550.0);

    // Unrated: the power at the maximum thrust, with the tail rotor's share; at a maximum thrust
    // equal to the design weight that is the hover power itself.
    Aircraft ah64 = aircraft(AircraftId::Ah64);
    ASSERT_FALSE(ah64.lift.rotor->rated_power_hp.has_value());
    const SingleRotorInputs heavy = *single_rotor_inputs(ah64.lift, ah64.config);
    EXPECT_GT(heavy.available_power, heavy.hover_power);
    ah64.lift.rotor->max_thrust_lbf = heavy.design_weight_lbs;
    const SingleRotorInputs balanced = *single_rotor_inputs(ah64.lift, ah64.config);
    EXPECT_EQ(balanced.available_power, balanced.hover_power);
    EXPECT_EQ(balanced.rotor_energy, 4.0 * 1.8 * balanced.hover_power);

    Aircraft tandem = aircraft(AircraftId::Ch47);
    tandem.lift.rotor->rated_power_hp.reset();
    tandem.lift.rotor->max_thrust_lbf =
        tandem.config.mass.empty_lbs + tandem.config.mass.internal_fuel_lbs;
    const TandemRotorInputs t = *tandem_rotor_inputs(tandem.lift, tandem.config);
    EXPECT_EQ(t.available_power, t.hover_power);

    // The tiltrotor hovers against the download of its wing.
    const Aircraft v22 = aircraft(AircraftId::V22);
    Aircraft clean = v22;
    clean.lift.tiltrotor->wing_download = 0.0;
    EXPECT_GT(side_by_side_rotor_inputs(v22.lift, v22.config)->hover_power,
              side_by_side_rotor_inputs(clean.lift, clean.config)->hover_power);
}

TEST(RotorInputs, LayoutSharesInRadiansOverRadians) {
    const Aircraft ch47 = aircraft(AircraftId::Ch47);
    const TandemRotorInputs t = *tandem_rotor_inputs(ch47.lift, ch47.config);
    // 1.32 degrees of a 1..17 degree collective range; 2.5 degrees of an 8 degree cyclic.
    EXPECT_NEAR(t.pitch_collective_share, 1.32 / 16.0, 1e-15);
    EXPECT_NEAR(t.trim_tilt_share, 2.5 / 8.0, 1e-15);
    EXPECT_EQ(t.half_hub_spacing_ft, 38.9 / 2.0);
    EXPECT_EQ(t.pedal_cyclic_share, 0.85);
    EXPECT_EQ(t.interference, 0.3);
    const Aircraft v22 = aircraft(AircraftId::V22);
    const SideBySideRotorInputs s = *side_by_side_rotor_inputs(v22.lift, v22.config);
    EXPECT_EQ(s.yaw_rate_ratio, 0.12 / 0.7);
    EXPECT_EQ(s.sideslip_force, 0.8);
    EXPECT_EQ(s.half_hub_spacing_ft, 46.5 / 2.0);
}

TEST(RotorInputs, HoverTorqueBalancedByTheTailRotor) {
    const SingleRotorInputs in = single(AircraftId::Ah64);
    EXPECT_NEAR(in.hover_tail_thrust_lbf * in.tail_rotor_arm_ft, in.hover_torque_ft_lbf, 1e-9);
    // The tip speed at design rotor speed, and the advance ratio at the never-exceed speed.
    EXPECT_NEAR(in.main_disc.tip_speed_fps, 289.0 * 2.0 * std::numbers::pi / 60.0 * 24.0, 1e-9);
    EXPECT_NEAR(in.main_disc.never_exceed_advance_ratio * in.main_disc.tip_speed_fps,
                197.0 * 1.68781, 1e-9);
}

// --------------------------------------------------------------------------------------------
// The disc model.

DiscConditions hover_conditions(double collective) {
    DiscConditions c;
    c.density = kRho0;
    c.collective = collective;
    return c;
}

TEST(RotorDiscForces, ZeroBladeThrustGivesNoThrustAndNoInflow) {
    RotorDisc disc = single(AircraftId::Ah64).main_disc;
    disc.collective_rad = {0.0, 0.25};
    DiscConditions c = hover_conditions(0.0);
    c.ground_effect = true;
    c.vortex_ring = true;
    c.blade_stall = true;
    const RotorDiscResult r = rotor_disc_forces(disc, DiscState{}, c);
    EXPECT_EQ(r.thrust, 0.0);
    EXPECT_EQ(r.hover_inflow, 0.0);
    EXPECT_EQ(r.inflow_target, 0.0);
    EXPECT_TRUE(std::isfinite(r.power));
}

TEST(RotorDiscForces, NoStallOrVortexRingWithoutPositiveBladeThrust) {
    const RotorDisc disc = single(AircraftId::Ah64).main_disc;
    for (const double speed : {0.0, -80.0, 400.0}) {
        DiscConditions c = hover_conditions(-0.5);
        c.air_velocity = {0.0, speed, speed * 2.0};
        c.vortex_ring = true;
        c.blade_stall = true;
        const RotorDiscResult r = rotor_disc_forces(disc, DiscState{0.0, 0.0, 30.0}, c);
        EXPECT_LE(r.thrust, 0.0);
        EXPECT_EQ(r.blade_stall, 0.0) << speed;
        EXPECT_EQ(r.vortex_ring, 0.0) << speed;
    }
}

TEST(RotorDiscForces, StoppedRotor) {
    const RotorDisc disc = single(AircraftId::Ah64).main_disc;
    DiscConditions c = hover_conditions(0.6);
    c.rotor_speed = 0.0;
    c.air_velocity = {10.0, 0.0, 0.0}; // in the disc plane: no axial flow
    const RotorDiscResult r = rotor_disc_forces(disc, DiscState{}, c);
    // Floored tip speed of 1 ft/s.
    EXPECT_EQ(r.advance_ratio, r.edge_speed);
    EXPECT_EQ(r.power, 0.0);
    EXPECT_EQ(r.hub_gain, 0.0);
    EXPECT_EQ(r.flap_time_s, 16.0 / (0.05 * disc.lock_number * disc.omega_rad_per_second));
}

TEST(RotorDiscForces, TiltTargetsStayWithinLimits) {
    const RotorDisc disc = single(AircraftId::Ah64).main_disc;
    bool reached = false;
    for (const double stick : {-40.0, -1.0, 0.3, 1.0, 40.0}) {
        for (const double speed : {-3000.0, 0.0, 150.0, 3000.0}) {
            DiscConditions c = hover_conditions(0.7);
            c.cyclic = {stick, -stick};
            c.air_velocity = {speed, 0.0, -speed};
            c.blade_stall = true;
            c.vortex_ring = true;
            const RotorDiscResult r = rotor_disc_forces(disc, DiscState{}, c);
            for (const double t : r.tilt_target) {
                EXPECT_LE(std::fabs(t), 0.45) << stick << " " << speed;
                reached = reached || std::fabs(t) == 0.45;
            }
        }
    }
    EXPECT_TRUE(reached);
}

TEST(RotorDiscForces, HoverInflowSolvesTheMomentumEquation) {
    const RotorDisc disc = single(AircraftId::Ah64).main_disc;
    for (const double collective : {0.2, 0.6, 0.95}) {
        const RotorDiscResult r =
            rotor_disc_forces(disc, DiscState{}, hover_conditions(collective));
        ASSERT_GT(r.thrust, 0.0);
        // Without flow through the disc, x^2 = T / (2 rho A); from below, the search closes in
        // by halving.
        EXPECT_NEAR(r.inflow_target, r.hover_inflow, 1e-7 * r.hover_inflow) << collective;
    }
    // Negative thrust blows the other way.
    const RotorDiscResult down = rotor_disc_forces(disc, DiscState{}, hover_conditions(-0.5));
    ASSERT_LT(down.thrust, 0.0);
    EXPECT_NEAR(down.inflow_target, -down.hover_inflow, 1e-7 * down.hover_inflow);
}

TEST(RotorDiscForces, GroundEffect) {
    const RotorDisc disc = single(AircraftId::Ah64).main_disc;
    const DiscState state{0.0, 0.0, 25.0};
    DiscConditions free = hover_conditions(0.6);
    DiscConditions ground = free;
    ground.ground_effect = true;
    ground.height_ft = 0.0;
    const RotorDiscResult away = rotor_disc_forces(disc, state, free);
    const RotorDiscResult near = rotor_disc_forces(disc, state, ground);
    EXPECT_EQ(near.inflow_target, away.inflow_target * 0.5);

    // At 1.5 times the hover inflow in the disc plane the ground no longer acts.
    free.air_velocity = {0.0, 0.0, 200.0};
    ground = free;
    ground.ground_effect = true;
    ground.height_ft = 0.0;
    const RotorDiscResult fast_away = rotor_disc_forces(disc, state, free);
    ASSERT_GE(fast_away.edge_speed, 1.5 * fast_away.hover_inflow);
    EXPECT_EQ(rotor_disc_forces(disc, state, ground).inflow_target, fast_away.inflow_target);
}

TEST(RotorDiscForces, LowRotorSpeedDroop) {
    const RotorDisc disc = single(AircraftId::Ah64).main_disc;
    const auto run = [&](double speed, bool droop) {
        DiscConditions c = hover_conditions(0.7);
        c.rotor_speed = speed;
        c.rotor_droop = droop;
        return rotor_disc_forces(disc, DiscState{}, c);
    };
    const RotorDiscResult half = run(0.70, true);
    EXPECT_NEAR(half.droop, 0.5, 1e-12);
    EXPECT_NEAR(half.thrust / run(0.70, false).thrust, 0.7, 1e-12);
    EXPECT_EQ(run(0.68, true).droop, 1.0);
    for (const double speed : {0.72, 0.8, 1.0}) {
        EXPECT_EQ(run(speed, true).droop, 0.0) << speed;
        EXPECT_EQ(run(speed, true), run(speed, false)) << speed;
    }
}

TEST(RotorDiscForces, VortexRingInAxialDescent) {
    const RotorDisc disc = single(AircraftId::Ah64).main_disc;
    DiscConditions c = hover_conditions(0.6);
    const double w = rotor_disc_forces(disc, DiscState{}, c).hover_inflow;
    // Descending along the axis at the hover inflow, with that inflow carried: the same blade
    // thrust, and the ring at its peak.
    c.air_velocity = {0.0, -w, 0.0};
    c.vortex_ring = true;
    const DiscState carried{0.0, 0.0, w};
    const RotorDiscResult ring = rotor_disc_forces(disc, carried, c);
    EXPECT_EQ(ring.hover_inflow, w);
    EXPECT_EQ(ring.vortex_ring, 1.0);
    // A 3 Hz buffet of 4 % of the thrust at full intensity.
    c.time_s = 1.0 / 12.0;
    EXPECT_NEAR(rotor_disc_forces(disc, carried, c).thrust / ring.thrust, 1.04, 1e-12);
    c.vortex_ring = false;
    EXPECT_EQ(rotor_disc_forces(disc, carried, c).vortex_ring, 0.0);
}

TEST(SmoothTowardTarget, LagsAndLandsOnTheTargets) {
    RotorDiscResult r;
    r.tilt_target = {0.3, -0.2};
    r.inflow_target = 40.0;
    for (const double dt : {0.1, 0.5}) {
        DiscState s{-0.1, 0.25, 7.3};
        smooth_toward_target(s, r, dt);
        EXPECT_EQ(s, (DiscState{0.3, -0.2, 40.0})) << dt;
    }
    DiscState s{0.0, 0.0, 0.0};
    smooth_toward_target(s, r, 1.0 / 120.0);
    EXPECT_NEAR(s.induced_velocity, 40.0 / 12.0, 1e-12);
    EXPECT_NEAR(s.tilt_forward, 0.3 * 5.0 / 48.0, 1e-15);
    EXPECT_NEAR(s.tilt_right, -0.2 * 5.0 / 48.0, 1e-15);
}

TEST(RotorPowerAvailable, DensityLapseAndThrottle) {
    const SingleRotorInputs in = single(AircraftId::Mi24);
    EXPECT_EQ(rotor_power_available(in, kRho0, 0.9, 1.5),
              rotor_power_available(in, kRho0, 0.9, 1.0));
    EXPECT_EQ(rotor_power_available(in, kRho0, 0.9, 0.5), in.available_power * 0.9 * 0.5);
    EXPECT_EQ(rotor_power_available(in, kRho0, 0.9, -0.5), 0.0);
    EXPECT_TRUE(std::isnan(rotor_power_available(in, kRho0, 1.0, std::nan(""))));
    const double thin = kerv_sim::atmosphere::air_density_at(10000.0);
    EXPECT_NEAR(rotor_power_available(in, thin, 1.0, 1.0),
                std::pow(thin / kRho0, 0.8) * in.available_power, 1e-6);
}

// --------------------------------------------------------------------------------------------
// Tail rotor and single-rotor forces.

SingleLayoutCondition hover_condition(double shaft_power) {
    SingleLayoutCondition c;
    c.density_slug_ft3 = kRho0;
    c.shaft_power = shaft_power;
    c.collective = 0.55;
    c.rotor_state.induced_velocity = 30.0;
    return c;
}

TEST(TailRotorForces, TorqueCoupledDemandFollowsTheHoverTailThrust) {
    for (const AircraftId id : {AircraftId::Ah64, AircraftId::Mi24}) {
        const SingleRotorInputs in = single(id);
        SingleLayoutCondition c = hover_condition(0.0);
        c.torque_coupled_pedal = true;
        c.density_slug_ft3 = kerv_sim::atmosphere::air_density_at(4000.0);
        c.rotor_speed_ratio = 0.97;
        const double rho_p = c.density_slug_ft3 * (0.97 * 0.97) / kRho0;
        const double s = in.main_disc.rotation_sign;
        const double g = in.hover_tail_thrust_lbf;
        for (const double torque : {0.0, 12345.0, -1e6})
            EXPECT_EQ(tail_rotor_forces(in, c, torque, 0.0).thrust, s * (g * rho_p));
        c.pedal = 1.0;
        EXPECT_EQ(tail_rotor_forces(in, c, 777.0, 0.0).thrust,
                  s * (g * rho_p) - rho_p * g * in.pedal_authority);
        c.pedal = 3.0; // the pedal stops at full travel
        EXPECT_EQ(tail_rotor_forces(in, c, 777.0, 0.0).thrust,
                  s * (g * rho_p) - rho_p * g * in.pedal_authority);
    }
}

TEST(TailRotorForces, SideslipReducesThrust) {
    const SingleRotorInputs in = single(AircraftId::Ah64);
    SingleLayoutCondition c = hover_condition(0.0);
    const double still = tail_rotor_forces(in, c, 30000.0, 0.0).thrust;
    c.air_velocity_fps = {20.0, 0.0, 0.0};
    const TailRotorResult drifting = tail_rotor_forces(in, c, 30000.0, 20.0);
    EXPECT_LT(drifting.thrust, still);
    EXPECT_GT(drifting.yaw_damping, 0.0);
}

TEST(SingleRotorForces, StoppedRotorTorqueDividesByTheFloor) {
    const SingleRotorInputs in = single(AircraftId::Ah64);
    SingleLayoutCondition c = hover_condition(200000.0);
    c.rotor_speed_ratio = 0.0;
    const SingleRotorForces f = single_rotor_forces(in, c);
    const double tail_power = tail_rotor_forces(in, c, 0.0, 0.0).power;
    EXPECT_EQ(f.torque_reaction,
              in.main_disc.rotation_sign *
                  ((200000.0 - tail_power) / (0.05 * in.main_disc.omega_rad_per_second)));
    EXPECT_TRUE(std::isfinite(f.moment[2]));
}

TEST(SingleRotorForces, FreeTailRotorBalancesTheTorque) {
    for (const AircraftId id : {AircraftId::Ah64, AircraftId::Mi24}) {
        const SingleRotorInputs in = single(id);
        const SingleLayoutCondition c = hover_condition(in.hover_power);
        const SingleRotorForces f = single_rotor_forces(in, c);
        // Second evaluation with the torque that the first one left over.
        const double torque = f.torque_reaction / in.main_disc.rotation_sign;
        EXPECT_EQ(f.tail_rotor, tail_rotor_forces(in, c, torque, 0.0));
        EXPECT_NE(f.tail_rotor, tail_rotor_forces(in, c, 0.0, 0.0));
        EXPECT_NEAR(f.tail_rotor.thrust * in.tail_rotor_arm_ft, f.torque_reaction,
                    1e-9 * std::fabs(f.torque_reaction));
        EXPECT_EQ(single_rotor_air_data(in, c).pedal_trim, 0.0);
    }
}

TEST(SingleRotorForces, PedalTrimBalancesTheTorqueWhenCoupled) {
    for (const AircraftId id : {AircraftId::Ah64, AircraftId::Mi24}) {
        const SingleRotorInputs in = single(id);
        SingleLayoutCondition c = hover_condition(in.hover_power * 0.9);
        c.torque_coupled_pedal = true;
        c.rotor_speed_ratio = 0.98;
        const double trim = single_rotor_air_data(in, c).pedal_trim;
        ASSERT_LT(std::fabs(trim), 1.0);
        // The torque the trim was found for: the shaft power less the tail's at the pedal held.
        const double torque = (c.shaft_power - tail_rotor_forces(in, c, 0.0, 0.0).power) /
                              (0.98 * in.main_disc.omega_rad_per_second);
        c.pedal = trim;
        const SingleRotorForces f = single_rotor_forces(in, c);
        EXPECT_EQ(f.tail_rotor, tail_rotor_forces(in, c, 0.0, 0.0));
        EXPECT_NEAR(f.tail_rotor.thrust * in.tail_rotor_arm_ft, in.main_disc.rotation_sign * torque,
                    1e-9 * std::fabs(torque));
    }
}

TEST(SingleRotorForces, TailThrustMomentArms) {
    // Moving only the pedal changes only the tail rotor's thrust and the torque it leaves.
    const SingleRotorInputs in = single(AircraftId::Ah64);
    SingleLayoutCondition c = hover_condition(in.hover_power);
    c.torque_coupled_pedal = true;
    const SingleRotorForces centred = single_rotor_forces(in, c);
    c.pedal = -0.6;
    const SingleRotorForces pushed = single_rotor_forces(in, c);
    EXPECT_EQ(pushed.main_rotor, centred.main_rotor);
    const double more_thrust = pushed.tail_rotor.thrust - centred.tail_rotor.thrust;
    ASSERT_GT(more_thrust, 0.0);
    EXPECT_NEAR(pushed.moment[0] - centred.moment[0], 0.35 * 6.5 * more_thrust, 1e-6);
    EXPECT_NEAR(pushed.moment[2] - centred.moment[2],
                -30.0 * more_thrust + (pushed.torque_reaction - centred.torque_reaction), 1e-6);
    EXPECT_EQ(pushed.moment[1], centred.moment[1]);
    EXPECT_NEAR(pushed.force[0] - centred.force[0], more_thrust, 1e-9);
}

TEST(SingleRotorAirData, Sideslip) {
    const SingleRotorInputs in = single(AircraftId::Ah64);
    SingleLayoutCondition c = hover_condition(0.0);
    EXPECT_EQ(single_rotor_air_data(in, c), (RotorAirData{0.0, 0.0, 0.0}));
    c.air_velocity_fps = {30.0, 0.0, 30.0};
    const RotorAirData d = single_rotor_air_data(in, c);
    EXPECT_NEAR(d.airspeed_fps, std::sqrt(1800.0), 1e-12);
    EXPECT_NEAR(d.sideslip_rad, std::numbers::pi / 4.0, 1e-12);
}

// --------------------------------------------------------------------------------------------
// Power figures and fuel burn.

kerv_sim::flight::state::FlightState state_of(variety::VarietyFlightModel model) {
    kerv_sim::flight::state::FlightState s;
    s.model = std::move(model);
    return s;
}

kerv_sim::flight::state::FlightState rotorcraft_state(const Aircraft& a,
                                                      std::optional<double> cruise = std::nullopt) {
    variety::VarietyFlightModel m;
    m.configuration = std::make_shared<const Configuration>(a.config);
    m.lift = std::make_shared<const params::PoweredLift>(a.lift);
    m.cruise_power = cruise;
    return state_of(std::move(m));
}

kerv_sim::flight::state::FlightState fixed_wing_state(double military_flow) {
    variety::VarietyFlightModel m;
    Configuration c = configuration(20000.0, 8000.0, 40000.0, 15000.0);
    c.propulsion.military_fuel_lbs_per_second = military_flow;
    m.configuration = std::make_shared<const Configuration>(c);
    return state_of(std::move(m));
}

TEST(FuelBurn, FixedWingAndJetsBurnAtLeastATenthOfMilitaryFlow) {
    auto jet = rotorcraft_state(aircraft(AircraftId::Av8));
    jet.engine_running = true;
    jet.powered.engine_output = 5000.0;
    EXPECT_FALSE(rotor_power_required(jet).has_value());
    EXPECT_EQ(rotor_fuel_flow(jet), (std::pair<bool, double>{false, 0.0}));
    EXPECT_EQ(fuel_burn_rate(jet), 0.1 * 1.5);
    EXPECT_EQ(nominal_fuel_burn_rate(jet), 0.1 * 1.5);
    struct Case {
        double military_flow, throttle, rate;
    };
    for (const Case c : {Case{2.0, 0.0, 0.2}, Case{2.0, 0.05, 0.2}, Case{2.0, 0.5, 1.0},
                         Case{2.0, std::nan(""), 0.2}, Case{0.05, 0.0, 0.01}}) {
        auto s = fixed_wing_state(c.military_flow);
        s.throttle = c.throttle;
        s.fuel_lbs = 5000.0;
        EXPECT_EQ(fuel_burn_rate(s), c.rate) << c.military_flow << " " << c.throttle;
        EXPECT_EQ(nominal_fuel_burn_rate(s), c.rate);
    }
}

TEST(FuelBurn, StoppedRotorcraft) {
    auto s = rotorcraft_state(aircraft(AircraftId::Ah64));
    ASSERT_TRUE(rotor_power_required(s).has_value());
    s.engine_running = false;
    s.powered.engine_output = 1e6;
    EXPECT_EQ(rotor_fuel_flow(s), (std::pair<bool, double>{true, 0.0}));
    EXPECT_GE(fuel_burn_rate(s), 0.01);

    // A rotor small enough that its idle burn falls below the floor.
    Aircraft tiny = aircraft(AircraftId::Mi24);
    tiny.lift.rotor->rated_power_hp = 10.0;
    tiny.config.mass.empty_lbs = 0.0;
    EXPECT_EQ(fuel_burn_rate(rotorcraft_state(tiny)), 0.01);
}

TEST(FuelBurn, DemandGrowsWithWeightToTheOneAndAHalf) {
    const Aircraft ah64 = aircraft(AircraftId::Ah64);
    auto s = rotorcraft_state(ah64);
    const RotorPowerFigures f = *rotor_power_required(s);
    EXPECT_FALSE(f.cruise_power.has_value());
    const double full_load_flow = f.available_power / 550.0 * 0.6 / 3600.0;
    const auto demand_of = [&](double rate) {
        return (rate / full_load_flow - 0.22) / 0.78 * f.available_power;
    };
    // Half a design weight over: in the reserve and the payload.
    s.fuel_lbs = 0.5 * f.design_weight_lbs;
    s.payload_lbs = f.design_weight_lbs - ah64.config.mass.empty_lbs;
    EXPECT_NEAR(demand_of(fuel_burn_rate(s)) / f.hover_power, 1.8371173070873836, 1e-9);
    // The design weight demands the hover power.
    EXPECT_NEAR(demand_of(nominal_fuel_burn_rate(s)) / f.hover_power, 1.0, 1e-12);

    // The load stops at 1.2, in the endurance estimate and the engine's own flow alike.
    s.payload_lbs = 6.0 * f.design_weight_lbs;
    EXPECT_NEAR(fuel_burn_rate(s), (0.22 + 0.78 * 1.2) * full_load_flow, 1e-15);
    s.engine_running = true;
    s.powered.engine_output = 1e12;
    EXPECT_EQ(rotor_fuel_flow(s).second, fuel_burn_rate(s));
    EXPECT_TRUE(rotor_fuel_flow(s).first);

    // With a cruise power the demand grows in proportion to the weight.
    auto cruising = rotorcraft_state(ah64, 0.5 * f.hover_power);
    cruising.fuel_lbs = 0.5 * f.design_weight_lbs;
    cruising.payload_lbs = f.design_weight_lbs - ah64.config.mass.empty_lbs;
    EXPECT_NEAR(demand_of(fuel_burn_rate(cruising)), 0.75 * f.hover_power, 1e-6);
}

// --------------------------------------------------------------------------------------------
// Golden flights: the same inputs give the same bits, run to run and build to build.

struct Hash {
    std::vector<std::uint8_t> bytes;
    void add(double v) {
        const auto word = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    void add(const Vec3& v) {
        for (const double x : v)
            add(x);
    }
    std::uint64_t value() const { return kerv_codec::fnv1a_64(bytes); }
};

void add_disc(Hash& h, const RotorDisc& d) {
    for (const double v :
         {d.collective_rad[0], d.collective_rad[1], d.cyclic_rad[0], d.cyclic_rad[1], d.radius_ft,
          d.disc_area_ft2, d.tip_speed_fps, d.omega_rad_per_second, d.solidity, d.rotation_sign,
          d.hub_height_ft, d.hub_moment_per_rad, d.blowback, d.lock_number, d.profile_drag,
          d.ground_effect_constant, d.vortex_ring_rise, d.never_exceed_advance_ratio,
          d.design_blade_loading})
        h.add(v);
}

std::uint64_t inputs_hash() {
    Hash h;
    for (const AircraftId id : {AircraftId::Ah64, AircraftId::Mi24}) {
        const SingleRotorInputs in = single(id);
        add_disc(h, in.main_disc);
        for (const double v : {in.hover_torque_ft_lbf, in.hover_tail_thrust_lbf, in.available_power,
                               in.hover_power, in.rotor_energy})
            h.add(v);
    }
    const Aircraft ch47 = aircraft(AircraftId::Ch47);
    const TandemRotorInputs t = *tandem_rotor_inputs(ch47.lift, ch47.config);
    add_disc(h, t.front_disc);
    for (const double v : {t.pitch_collective_share, t.trim_tilt_share, t.available_power,
                           t.hover_power, t.rotor_energy})
        h.add(v);
    const Aircraft v22 = aircraft(AircraftId::V22);
    const SideBySideRotorInputs s = *side_by_side_rotor_inputs(v22.lift, v22.config);
    add_disc(h, s.left_disc);
    for (const double v :
         {s.available_power, s.hover_power, s.rotor_energy, s.yaw_rate_ratio, s.sideslip_force})
        h.add(v);
    return h.value();
}

// Two seconds of a single-rotor helicopter near the hover, flown with the augmentation at the
// Attitude level and a stick pulse: rotor, tail, airframe, rotor speed and attitude together.
std::uint64_t hover_flight_hash(AircraftId id) {
    const Aircraft a = aircraft(id);
    const SingleRotorInputs in = *single_rotor_inputs(a.lift, a.config);
    const double weight = in.design_weight_lbs;
    const double mass = weight / 32.174;
    const Vec3 inertia = rigid_body::mass_times_squares(weight, a.lift.body.radii_of_gyration_ft);
    const double dt = 1.0 / 120.0;

    kerv_sim::geometry::Basis basis = kerv_sim::geometry::rotation_from_euler(0.3, 0.02, 0.0);
    Vec3 rates{};
    Vec3 velocity{1.0, 0.0, 6.0};
    double altitude = 12.0;
    DiscState disc{0.0, 0.0, 35.0};
    kerv_sim::flight::powered::PoweredState powered;
    powered.rotor_speed_ratio = 1.0;
    powered.target_rotor_speed_ratio = 1.0;
    powered.engine_output = in.hover_power;
    const double& ratio = powered.rotor_speed_ratio;
    Hash h;
    for (int tick = 0; tick < 240; ++tick) {
        const auto angles = kerv_sim::geometry::basis_heading_pitch_roll(basis);
        SingleLayoutCondition c;
        c.hub_clearance_ft = altitude + in.main_disc.hub_height_ft;
        c.basis = basis;
        c.air_velocity_fps = velocity;
        c.density_slug_ft3 = kerv_sim::atmosphere::air_density_at(altitude);
        c.rotor_speed_ratio = ratio;
        c.rotor_state = disc;
        c.shaft_power = powered.engine_output;
        c.collective = 0.52;
        c.time_seconds = tick * dt;
        c.torque_coupled_pedal = tick % 2 == 0;
        c.vortex_ring = c.blade_stall = c.rotor_droop = true;

        const RotorAirData air = single_rotor_air_data(in, c);
        const double stick = tick >= 60 && tick < 90 ? 0.4 : 0.0;
        const sas::SasOutput aug = sas::stability_augmentation(
            a.lift, sas::StabilityLevel::Attitude, powered, {stick, -0.5 * stick, 0.0},
            sas::Attitude{angles[1], angles[2], angles[0], rates}, air);
        c.longitudinal_cyclic = aug.augmented[0];
        c.lateral_cyclic = aug.augmented[1];
        c.pedal = aug.augmented[2];

        const SingleRotorForces f = single_rotor_forces(in, c);
        smooth_toward_target(disc, f.main_rotor, dt);
        const double limit = rotor_power_available(in, c.density_slug_ft3, 1.0, 0.95);
        sas::rotor_speed_update(in.available_power, in.rotor_energy, powered,
                                sas::RotorDrive{f.power_required, limit, dt, {true, false}});
        const rigid_body::BodyMotion motion =
            rigid_body::integrate_body_attitude(basis, rates, inertia, f.moment, f.damping, dt);
        basis = motion.basis;
        rates = motion.body_rates;
        for (std::size_t i = 0; i < 3; ++i)
            velocity[i] += f.force[i] / mass * dt;
        velocity[1] -= 32.174 * dt;
        altitude += velocity[1] * dt;

        h.add(f.force);
        h.add(f.moment);
        h.add(f.damping);
        h.add(f.power_required);
        h.add(aug.augmented);
        h.add(rates);
        h.add(basis.forward);
        h.add(Vec3{disc.tilt_forward, disc.tilt_right, disc.induced_velocity});
        h.add(Vec3{ratio, powered.engine_output, powered.hold_heading_rad});
    }
    // Still flying near the hover.
    EXPECT_GT(altitude, 5.0);
    EXPECT_LT(altitude, 30.0);
    EXPECT_NEAR(ratio, 1.0, 0.02);
    return h.value();
}

TEST(RotorGolden, SameBitsEveryRun) {
    const std::uint64_t inputs = inputs_hash();
    EXPECT_EQ(inputs, inputs_hash());
    const std::uint64_t ah64 = hover_flight_hash(AircraftId::Ah64);
    const std::uint64_t mi24 = hover_flight_hash(AircraftId::Mi24);
    EXPECT_EQ(ah64, hover_flight_hash(AircraftId::Ah64));
    EXPECT_EQ(mi24, hover_flight_hash(AircraftId::Mi24));
    EXPECT_NE(ah64, mi24);
    KERV_EXPECT_GOLDEN(inputs, 13297733740484654056ull);
    KERV_EXPECT_GOLDEN(ah64, 16779321581354706591ull);
    KERV_EXPECT_GOLDEN(mi24, 3529100027510847537ull);
}

} // namespace
