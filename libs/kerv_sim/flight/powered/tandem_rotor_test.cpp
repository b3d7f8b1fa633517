#include "kerv_sim/flight/powered/tandem_rotor.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/powered/bit_hash.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace kerv_sim::flight::powered::rotor;
namespace params = kerv_sim::flight::powered::params;
using kerv_formats::aircraft::AircraftId;
using kerv_sim::models::config::Configuration;

const double kRho0 = kerv_sim::atmosphere::sea_level_air_density();

TandemRotorInputs ch47() {
    Configuration c;
    c.mass.empty_lbs = 23400.0;
    c.mass.internal_fuel_lbs = 6800.0;
    c.mass.max_takeoff_lbs = 50000.0;
    c.propulsion.military_thrust_lbf = 1.0;
    c.tuning = kerv_sim::models::config::standard_tuning();
    kerv_formats::aircraft::AircraftRecord record;
    record.identity = AircraftId::Ch47;
    return *tandem_rotor_inputs(*params::powered_lift_from_record(record, c), c);
}

// A hover condition at sea level with the rotors at speed.
TandemLayoutCondition hover() {
    TandemLayoutCondition c;
    c.density_slug_ft3 = kRho0;
    c.rotor_speed_ratio = 1.0;
    c.collective = 0.5;
    c.front_state.induced_velocity = 30.0;
    c.rear_state.induced_velocity = 30.0;
    c.shaft_power = 2.0e6;
    return c;
}

TEST(TandemRotor, ControlMixing) {
    TandemRotorInputs in = ch47();
    in.pitch_collective_share = 0.3;
    in.pedal_cyclic_share = 0.25;
    in.trim_tilt_share = 0.4;
    struct Case {
        double collective, longitudinal, lateral, pedal, trim;
        TandemControls out;
    };
    for (const Case& k : {
             Case{0.5, 1.0, 0.0, 0.0, 0.0, {0.8, 0.2, 0.0, 0.0, 0.0}},
             Case{0.9, 1.0, 0.0, 0.0, 0.0, {1.0, 0.9 - 0.3, 0.0, 0.0, 0.0}},
             Case{0.1, 1.0, 0.0, 0.0, 0.0, {0.1 + 0.3, 0.0, 0.0, 0.0, 0.0}},
             Case{0.5, 0.0, 0.5, 1.0, 0.5, {0.5, 0.5, 0.75, 0.25, 0.2}},
             Case{0.5, 0.0, 0.9, -1.0, 1.0, {0.5, 0.5, 0.65, 1.0, 0.4}},
         }) {
        TandemLayoutCondition c = hover();
        c.collective = k.collective;
        c.longitudinal_cyclic = k.longitudinal;
        c.lateral_cyclic = k.lateral;
        c.pedal = k.pedal;
        c.trim_tilt = k.trim;
        const TandemControls mix = tandem_control_mix(in, c);
        EXPECT_DOUBLE_EQ(mix.front_collective, k.out.front_collective) << k.collective;
        EXPECT_DOUBLE_EQ(mix.rear_collective, k.out.rear_collective) << k.collective;
        EXPECT_DOUBLE_EQ(mix.front_lateral_cyclic, k.out.front_lateral_cyclic) << k.lateral;
        EXPECT_DOUBLE_EQ(mix.rear_lateral_cyclic, k.out.rear_lateral_cyclic) << k.lateral;
        EXPECT_DOUBLE_EQ(mix.longitudinal_cyclic, k.out.longitudinal_cyclic) << k.trim;
    }
    // The front rotor really flies the mixed collective.
    TandemLayoutCondition c = hover();
    c.longitudinal_cyclic = 1.0;
    TandemRotorInputs lone = in;
    lone.pitch_collective_share = 0.0;
    TandemLayoutCondition high = hover();
    high.collective = tandem_control_mix(in, c).front_collective;
    EXPECT_EQ(tandem_rotor_forces(in, c).front_rotor, tandem_rotor_forces(lone, high).front_rotor);
}

TEST(TandemRotor, HubPositions) {
    const TandemRotorInputs in = ch47();
    const Basis b = kerv_sim::geometry::rotation_from_euler(0.3, 0.1, -0.2);
    const HubPositions h = tandem_hub_positions(in, b);
    const double a = in.front_disc.hub_height_ft;
    const double d = in.half_hub_spacing_ft;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h.front[i], a * b.up[i] + d * b.forward[i]);
        EXPECT_EQ(h.rear[i], a * b.up[i] - d * b.forward[i]);
    }
}

TEST(TandemRotor, RearRotorInterferenceFadesBy40Knots) {
    TandemRotorInputs in = ch47();
    in.interference = 0.8;
    TandemRotorInputs none = in;
    none.interference = 0.0;
    const auto rear = [](const TandemRotorInputs& inputs, double speed, double induced) {
        TandemLayoutCondition c = hover();
        c.air_velocity_fps = {0.0, 0.0, speed};
        c.front_state.induced_velocity = induced;
        return tandem_rotor_forces(inputs, c).rear_rotor;
    };
    for (const double v : {67.5124, 80.0, 200.0})
        EXPECT_EQ(rear(in, v, 30.0), rear(none, v, 30.0)) << v;
    for (const double v : {0.0, 30.0, 67.5})
        EXPECT_NE(rear(in, v, 30.0).axial_speed, rear(none, v, 30.0).axial_speed) << v;
    // In the hover the rear hub meets the full downwash along the front thrust axis.
    EXPECT_DOUBLE_EQ(rear(in, 0.0, 30.0).axial_speed, 0.8 * 30.0);
    // A negative front inflow adds nothing; the front rotor is never affected.
    EXPECT_EQ(rear(in, 0.0, -30.0), rear(none, 0.0, -30.0));
    TandemLayoutCondition c = hover();
    EXPECT_EQ(tandem_rotor_forces(in, c).front_rotor, tandem_rotor_forces(none, c).front_rotor);
}

TEST(TandemRotor, TorqueReactionAndPedalTrim) {
    // Without the rear rotor's interference the two discs see the same air.
    TandemRotorInputs in = ch47();
    in.interference = 0.0;
    TandemLayoutCondition c = hover();
    c.torque_coupled_pedal = true;
    c.pedal = 0.4;
    const TandemRotorForces coupled = tandem_rotor_forces(in, c);
    ASSERT_GT(coupled.power_required, 1.0);
    // The pedal tilts the discs apart but leaves their powers equal: the opposite senses cancel.
    EXPECT_EQ(coupled.front_rotor.power, coupled.rear_rotor.power);
    EXPECT_EQ(coupled.torque_reaction, 0.0);

    // Give the front rotor more collective: its sense wins.
    c.longitudinal_cyclic = 0.5;
    const TandemRotorForces nose_down = tandem_rotor_forces(in, c);
    const double omega = in.front_disc.omega_rad_per_second;
    const double expected =
        (nose_down.front_rotor.power * 1.0 + nose_down.rear_rotor.power * -1.0) *
        (c.shaft_power / (1.0 * omega)) / nose_down.power_required;
    EXPECT_EQ(nose_down.torque_reaction, expected);
    EXPECT_GT(nose_down.torque_reaction, 0.0);

    const RotorAirData air = tandem_rotor_air_data(in, c, nose_down);
    const double authority = std::sin(in.front_disc.cyclic_rad[1] * in.pedal_cyclic_share) *
                             nose_down.total_thrust_lbf * in.half_hub_spacing_ft;
    EXPECT_EQ(air.pedal_trim, std::fmax(-nose_down.torque_reaction / authority, -1.0));

    // The flag clear: no torque reaction and no pedal trim.
    c.torque_coupled_pedal = false;
    const TandemRotorForces free = tandem_rotor_forces(in, c);
    EXPECT_EQ(free.torque_reaction, 0.0);
    EXPECT_EQ(tandem_rotor_air_data(in, c, nose_down).pedal_trim, 0.0);

    // Rotors stopped and no inflow: no power, so no torque reaction whatever the shaft power.
    TandemLayoutCondition stopped = hover();
    stopped.torque_coupled_pedal = true;
    stopped.rotor_speed_ratio = 0.0;
    stopped.front_state.induced_velocity = 0.0;
    stopped.rear_state.induced_velocity = 0.0;
    const TandemRotorForces idle = tandem_rotor_forces(in, stopped);
    EXPECT_LE(idle.power_required, 1.0);
    EXPECT_EQ(idle.torque_reaction, 0.0);
    EXPECT_TRUE(std::isfinite(idle.moment[2]));
}

TEST(TandemRotor, SumsOfBothRotorsAndTheAirframe) {
    const TandemRotorInputs in = ch47();
    TandemLayoutCondition c = hover();
    c.air_velocity_fps = {3.0, -2.0, 20.0};
    c.body_rates = {0.05, -0.02, 0.1};
    c.front_clearance_ft = 20.0;
    c.rear_clearance_ft = 15.0;
    c.front_state = {0.02, -0.01, 25.0};
    c.rear_state = {0.01, 0.015, 28.0};
    const TandemRotorForces out = tandem_rotor_forces(in, c);
    const RotorDiscResult& f = out.front_rotor;
    const RotorDiscResult& r = out.rear_rotor;
    EXPECT_EQ(out.total_thrust_lbf, f.thrust + r.thrust);
    EXPECT_EQ(out.power_required, f.power + r.power);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out.force[i],
                  (f.axis[i] * f.thrust + r.axis[i] * r.thrust) + out.airframe.force[i]);
    const double h = std::fabs(in.front_disc.hub_height_ft);
    const double rotor = f.flap_time_s * (h * std::fmax(f.thrust, 0.0) + f.hub_gain) +
                         r.flap_time_s * (h * std::fmax(r.thrust, 0.0) + r.hub_gain);
    EXPECT_EQ(out.damping[0], rotor + out.airframe.damping[0]);
    EXPECT_EQ(out.damping[1], rotor + out.airframe.damping[1]);
    EXPECT_EQ(out.damping[2], out.airframe.damping[2]);
    // Ground effect reaches each disc from its own clearance.
    TandemLayoutCondition high = c;
    high.rear_clearance_ft.reset();
    EXPECT_EQ(tandem_rotor_forces(in, high).front_rotor, f);
    EXPECT_NE(tandem_rotor_forces(in, high).rear_rotor.inflow_target, r.inflow_target);
}

TEST(TandemRotor, LapsedPowerIsTheSingleRotorRule) {
    const TandemRotorInputs in = ch47();
    EXPECT_EQ(lapsed_rotor_power(in, kRho0, 1.0, 1.0), in.available_power);
    EXPECT_EQ(lapsed_rotor_power(in, kRho0, 0.5, 2.0), in.available_power * 0.5);
    EXPECT_EQ(lapsed_rotor_power(in, kRho0, 1.0, -1.0), 0.0);
    const double rho = kerv_sim::atmosphere::air_density_at(8000.0);
    EXPECT_EQ(lapsed_rotor_power(in, rho, 0.9, 0.7),
              std::pow(rho / kRho0, 0.8) * in.available_power * 0.9 * 0.7);
}

TEST(TandemRotor, SameInputsSameBits) {
    const auto run = [] {
        const TandemRotorInputs in = ch47();
        kerv_sim::flight::test::BitHash hash;
        for (int i = 0; i < 30; ++i) {
            TandemLayoutCondition c = hover();
            c.basis =
                kerv_sim::geometry::rotation_from_euler(0.2 * i, 0.01 * i - 0.1, 0.3 - 0.02 * i);
            c.air_velocity_fps = {1.0 * i - 5.0, 0.5 - 0.1 * i, 6.0 * i};
            c.body_rates = {0.01 * i - 0.1, 0.05, -0.002 * i};
            c.front_clearance_ft = i % 3 == 0 ? std::optional<double>{} : 4.0 * i;
            c.rear_clearance_ft = 3.0 * i;
            c.front_state = {0.01 * i - 0.1, 0.05, 20.0 + i};
            c.rear_state = {0.02, -0.004 * i, 30.0 - i};
            c.collective = 0.03 * i;
            c.longitudinal_cyclic = 0.06 * i - 0.9;
            c.lateral_cyclic = 0.5 - 0.03 * i;
            c.pedal = 0.8 - 0.05 * i;
            c.trim_tilt = i / 30.0;
            c.rotor_speed_ratio = 0.7 + 0.015 * i;
            c.time_seconds = 0.25 * i;
            c.torque_coupled_pedal = i % 2 == 0;
            c.vortex_ring = c.blade_stall = c.rotor_droop = i % 4 != 1;
            const TandemRotorForces out = tandem_rotor_forces(in, c);
            const RotorAirData air = tandem_rotor_air_data(in, c, out);
            for (const Vec3& v :
                 {out.moment, out.damping, out.force, out.front_rotor.axis, out.rear_rotor.axis})
                hash.add(v);
            for (const double x : {out.power_required, out.total_thrust_lbf, out.torque_reaction,
                                   out.front_rotor.blade_stall, out.rear_rotor.inflow_target,
                                   air.airspeed_fps, air.sideslip_rad, air.pedal_trim})
                hash.add(x);
        }
        return hash.value();
    };
    const std::uint64_t first = run();
    EXPECT_EQ(first, run());
    EXPECT_EQ(first, 0x231e8ab5b92d4c13ull);
}

} // namespace
