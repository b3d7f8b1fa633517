#pragma once
// Forces of the tandem-rotor helicopter: a front and a rear rotor turning in opposite senses,
// no tail rotor. Longitudinal stick moves the two collectives apart, pedal moves the two
// lateral cyclics apart, and the discs tilt together only by the airspeed trim schedule. At low
// speed the rear rotor flies in the front rotor's downwash.
//
// Units: feet, seconds, lbf, slug/ft^3, radians, power in ft lbf/s. World axes x east, y up,
// z north. Pure functions.

#include "kerv_sim/flight/powered/rotor.hpp"

#include <optional>

namespace kerv_sim::flight::powered::rotor {

// One tick's flight condition of a tandem-rotor helicopter.
struct TandemLayoutCondition {
    // Height of each hub above the ground; absent away from the ground.
    std::optional<double> front_clearance_ft;
    std::optional<double> rear_clearance_ft;
    Basis basis;
    Vec3 air_velocity_fps{};
    // Roll, pitch, yaw (rad/s).
    Vec3 body_rates{};
    double density_slug_ft3 = 0.0;
    double rotor_speed_ratio = 1.0;
    DiscState front_state;
    DiscState rear_state;
    double shaft_power = 0.0;
    // Collective 0..1, the others -1..1.
    double collective = 0.0;
    double longitudinal_cyclic = 0.0;
    double lateral_cyclic = 0.0;
    double pedal = 0.0;
    // The augmentation's airspeed schedule, 0..1.
    double trim_tilt = 0.0;
    double time_seconds = 0.0;
    double drag_factor = 1.0;
    double stub_wing_factor = 1.0;
    // The engine torque reacts on the airframe (the pedal then has to hold it).
    bool torque_coupled_pedal = false;
    bool vortex_ring = false;
    bool blade_stall = false;
    bool rotor_droop = false;
};

struct TandemRotorForces {
    RotorDiscResult front_rotor;
    RotorDiscResult rear_rotor;
    // Roll, pitch, yaw.
    Vec3 moment{};
    Vec3 damping{};
    // World axes, lbf.
    Vec3 force{};
    rigid_body::AirframeLoads airframe;
    // Front plus rear.
    double power_required = 0.0;
    double total_thrust_lbf = 0.0;
    double torque_reaction = 0.0;
    bool operator==(const TandemRotorForces&) const = default;
};

struct HubPositions {
    // Relative to the centre of mass, world axes.
    Vec3 front{};
    Vec3 rear{};
    bool operator==(const HubPositions&) const = default;
};

// What each disc gets of the pilot's controls.
struct TandemControls {
    double front_collective = 0.0;
    double rear_collective = 0.0;
    double front_lateral_cyclic = 0.0;
    double rear_lateral_cyclic = 0.0;
    // Both discs: the trim tilt share times the trim schedule.
    double longitudinal_cyclic = 0.0;
    bool operator==(const TandemControls&) const = default;
};

// Longitudinal stick moves the collectives apart by the pitch collective share (each held to
// 0..1), pedal the lateral cyclics by the pedal cyclic share (each held to -1..1).
TandemControls tandem_control_mix(const TandemRotorInputs& inputs,
                                  const TandemLayoutCondition& condition);

// Both hubs at the front disc's hub height, half the hub spacing ahead and behind.
HubPositions tandem_hub_positions(const TandemRotorInputs& inputs, const Basis& basis);

TandemRotorForces tandem_rotor_forces(const TandemRotorInputs& inputs,
                                      const TandemLayoutCondition& condition);

// Airspeed, sideslip and the pedal that holds the torque reaction of `previous`.
RotorAirData tandem_rotor_air_data(const TandemRotorInputs& inputs,
                                   const TandemLayoutCondition& condition,
                                   const TandemRotorForces& previous);

// The engine power reaching the rotors: the same lapse rule as the single rotor's, with the
// tandem's available power.
double lapsed_rotor_power(const TandemRotorInputs& inputs, double density, double engine_factor,
                          double throttle);

} // namespace kerv_sim::flight::powered::rotor
