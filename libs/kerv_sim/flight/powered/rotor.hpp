#pragma once
// Rotors of the rotorcraft and the tiltrotor.
//
// - The rotor layouts: each aircraft's rotor parameters, stated in degrees, rpm, knots and
//   horsepower, turned with its design weight into a derived record per layout (single main
//   rotor with a tail rotor, tandem, side by side) holding one `RotorDisc` per rotor in
//   simulation units and the power figures of the layout. Rebuilt whenever needed; no state.
// - The disc model: thrust, thrust axis, hub moment and power of one rotor disc from its
//   controls, its carried state (disc tilt and induced velocity) and the air, with the targets
//   toward which the carried state moves; the tail rotor; the engine power reaching a rotor.
// - The forces of the single-rotor helicopter and its air data for the stability augmentation.
// - The rotor power figures and the fuel burn laws built on them.
//
// Units: feet, seconds, lbf, slug/ft^3, radians, power in ft lbf/s. World axes x east, y up,
// z north. Everything here is a pure function of its arguments; nothing fails or allocates.

#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/powered/rigid_body.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/models/config.hpp"
#include "kerv_sim/models/variety.hpp"

#include <array>
#include <optional>
#include <utility>

namespace kerv_sim::flight::powered::rotor {

using geometry::Basis;
using geometry::Vec3;

// One rotor in simulation units.
struct RotorDisc {
    // Bottom and top of the collective range.
    std::array<double, 2> collective_rad{};
    // Longitudinal and lateral cyclic limits.
    std::array<double, 2> cyclic_rad{};
    double radius_ft = 0.0;
    double disc_area_ft2 = 0.0;
    double tip_speed_fps = 0.0;
    double omega_rad_per_second = 0.0;
    double solidity = 0.0;
    // +1 or -1: the sense of rotation.
    double rotation_sign = 1.0;
    // Above the centre of mass along the body up axis.
    double hub_height_ft = 0.0;
    double hub_moment_per_rad = 0.0;
    double blowback = 0.0;
    double lock_number = 0.0;
    double profile_drag = 0.0;
    double ground_effect_constant = 0.0;
    double vortex_ring_rise = 0.0;
    double never_exceed_advance_ratio = 0.0;
    // Thrust coefficient over solidity in hover at the design load, at sea level.
    double design_blade_loading = 0.0;
    bool operator==(const RotorDisc&) const = default;
};

// A main rotor with a tail rotor. The powered-lift parameters themselves are not copied: the
// caller holds them.
struct SingleRotorInputs {
    params::RotorcraftAirframe airframe;
    RotorDisc main_disc;
    double tail_radius_ft = 0.0;
    double tail_tip_speed_fps = 0.0;
    double tail_solidity = 0.0;
    double pedal_authority = 0.0;
    double tail_rotor_arm_ft = 0.0;
    double design_weight_lbs = 0.0;
    double hover_torque_ft_lbf = 0.0;
    // The tail thrust that balances the hover torque.
    double hover_tail_thrust_lbf = 0.0;
    double available_power = 0.0;
    double hover_power = 0.0;
    double rotor_energy = 0.0;
    double max_thrust_lbf = 0.0;
    bool operator==(const SingleRotorInputs&) const = default;
};

// Two rotors one behind the other; the blocks differ only in their rotation sign.
struct TandemRotorInputs {
    params::RotorcraftAirframe airframe;
    RotorDisc front_disc;
    RotorDisc rear_disc;
    double half_hub_spacing_ft = 0.0;
    double interference = 0.0;
    // Fraction of the collective range that full longitudinal stick moves the rotors apart.
    double pitch_collective_share = 0.0;
    double pedal_cyclic_share = 0.0;
    double trim_tilt_share = 0.0;
    double design_weight_lbs = 0.0;
    double max_thrust_lbf = 0.0;
    double available_power = 0.0;
    double hover_power = 0.0;
    double rotor_energy = 0.0;
    bool operator==(const TandemRotorInputs&) const = default;
};

// The two nacelle rotors of a tiltrotor. The tiltrotor record is read from the caller's
// powered-lift parameters.
struct SideBySideRotorInputs {
    params::RotorParameters rotor;
    RotorDisc left_disc;
    RotorDisc right_disc;
    double available_power = 0.0;
    double hover_power = 0.0;
    double rotor_energy = 0.0;
    double half_hub_spacing_ft = 0.0;
    double design_weight_lbs = 0.0;
    double max_thrust_lbf = 0.0;
    // The wing's rudder gain and side-force rate, from the handling tuning.
    double yaw_rate_ratio = 0.0;
    double sideslip_force = 0.0;
    bool operator==(const SideBySideRotorInputs&) const = default;
};

// None unless the rotor is present with the Single layout and a tail rotor.
std::optional<SingleRotorInputs> single_rotor_inputs(const params::PoweredLift& lift,
                                                     const models::config::Configuration& config);
// None unless the rotor is present with the Tandem layout.
std::optional<TandemRotorInputs> tandem_rotor_inputs(const params::PoweredLift& lift,
                                                     const models::config::Configuration& config);
// None unless the rotor (SideBySide layout) and the tiltrotor record are both present.
std::optional<SideBySideRotorInputs>
side_by_side_rotor_inputs(const params::PoweredLift& lift,
                          const models::config::Configuration& config);

// ---------------------------------------------------------------------------------------------
// The disc model.

// Carried from tick to tick for every rotor.
struct DiscState {
    // The thrust axis leans from `up` toward `forward` by tan(tilt_forward) and toward `right`
    // by tan(tilt_right).
    double tilt_forward = 0.0;
    double tilt_right = 0.0;
    double induced_velocity = 0.0;
    bool operator==(const DiscState&) const = default;
};

struct DiscConditions {
    bool ground_effect = false;
    // Height above the ground used for ground effect.
    double height_ft = 0.0;
    Vec3 up{0.0, 1.0, 0.0};
    Vec3 forward{0.0, 0.0, 1.0};
    Vec3 right{1.0, 0.0, 0.0};
    Vec3 air_velocity{};
    double density = 0.0;
    // Fraction of the nominal rotor speed.
    double rotor_speed = 1.0;
    // 0..1 in use; not clamped here.
    double collective = 0.0;
    // Longitudinal and lateral stick, each clamped to -1..1 here.
    std::array<double, 2> cyclic{};
    // Mission time; phases the vortex-ring buffet.
    double time_s = 0.0;
    // Switches of the vortex-ring state, retreating-blade stall and low-rotor-speed stall.
    bool vortex_ring = false;
    bool blade_stall = false;
    bool rotor_droop = false;
};

struct RotorDiscResult {
    // Targets of tilt_forward and tilt_right, each within -0.45..0.45.
    std::array<double, 2> tilt_target{};
    double thrust = 0.0;
    Vec3 axis{};
    Vec3 hub_moment{};
    double power = 0.0;
    double axial_speed = 0.0;
    double edge_speed = 0.0;
    double advance_ratio = 0.0;
    double hover_inflow = 0.0;
    double inflow_target = 0.0;
    double vortex_ring = 0.0;
    // Reported whether or not the switch is on.
    double blade_stall = 0.0;
    // 0 while the switch is off.
    double droop = 0.0;
    double hub_gain = 0.0;
    double flap_time_s = 0.0;
    bool operator==(const RotorDiscResult&) const = default;
};

RotorDiscResult rotor_disc_forces(const RotorDisc& disc, const DiscState& state,
                                  const DiscConditions& conditions);

// Moves the tilt toward its targets with a 0.08 s lag and the induced velocity toward its
// target with a 0.1 s lag; a step of at least the lag lands on the target.
void smooth_toward_target(DiscState& state, const RotorDiscResult& result, double dt);

// The engine power reaching the rotors: (rho / rho0)^0.8 x available power x engine factor x
// throttle clamped to 0..1.
double rotor_power_available(const SingleRotorInputs& inputs, double density, double engine_factor,
                             double throttle);

// ---------------------------------------------------------------------------------------------
// The single-rotor helicopter.

// One tick's flight condition of a single-rotor helicopter.
struct SingleLayoutCondition {
    // Height of the main rotor hub above the ground; absent away from the ground.
    std::optional<double> hub_clearance_ft;
    Basis basis;
    Vec3 air_velocity_fps{};
    double density_slug_ft3 = 0.0;
    double rotor_speed_ratio = 1.0;
    DiscState rotor_state;
    // Shaft power delivered to the rotors this tick.
    double shaft_power = 0.0;
    // After augmentation: collective 0..1, the others -1..1.
    double collective = 0.0;
    double longitudinal_cyclic = 0.0;
    double lateral_cyclic = 0.0;
    double pedal = 0.0;
    double time_seconds = 0.0;
    double drag_factor = 1.0;
    double stub_wing_factor = 1.0;
    // The tail thrust follows the hover tail thrust, moved by the pedal, instead of balancing
    // the torque by itself.
    bool torque_coupled_pedal = false;
    bool vortex_ring = false;
    bool blade_stall = false;
    bool rotor_droop = false;
};

struct TailRotorResult {
    // Along the body right axis.
    double thrust = 0.0;
    double power = 0.0;
    double yaw_damping = 0.0;
    bool operator==(const TailRotorResult&) const = default;
};

// The tail rotor's thrust, power and yaw damping for a main-rotor torque (ft lbf) at an airspeed
// (ft/s).
TailRotorResult tail_rotor_forces(const SingleRotorInputs& inputs,
                                  const SingleLayoutCondition& condition, double torque,
                                  double airspeed);

struct SingleRotorForces {
    RotorDiscResult main_rotor;
    // Roll, pitch, yaw.
    Vec3 moment{};
    Vec3 damping{};
    // World axes, lbf.
    Vec3 force{};
    TailRotorResult tail_rotor;
    rigid_body::AirframeLoads airframe;
    // Main plus tail rotor.
    double power_required = 0.0;
    // The main rotor's reaction torque about the up axis.
    double torque_reaction = 0.0;
    bool operator==(const SingleRotorForces&) const = default;
};

// The air data every rotor layout hands to the stability augmentation.
struct RotorAirData {
    double airspeed_fps = 0.0;
    double sideslip_rad = 0.0;
    double pedal_trim = 0.0;
    bool operator==(const RotorAirData&) const = default;
};

SingleRotorForces single_rotor_forces(const SingleRotorInputs& inputs,
                                      const SingleLayoutCondition& condition);
RotorAirData single_rotor_air_data(const SingleRotorInputs& inputs,
                                   const SingleLayoutCondition& condition);

// ---------------------------------------------------------------------------------------------
// Power figures and fuel burn.

struct RotorPowerFigures {
    std::optional<double> cruise_power;
    double available_power = 0.0;
    double hover_power = 0.0;
    double design_weight_lbs = 0.0;
    bool operator==(const RotorPowerFigures&) const = default;
};

// Present for a variety model whose powered lift has a rotor and is not a vectored-thrust jet,
// from the first layout that answers (single, tandem, side by side).
std::optional<RotorPowerFigures> rotor_power_required(const models::variety::FlightModel& model);
std::optional<RotorPowerFigures> rotor_power_required(const state::FlightState& state);

// The burn of a rotor engine delivering `power` out of `available_power` (lb/s): the part-load
// law 0.22 + 0.78 x load with the load at most 1.2, at 0.6 lb per horsepower-hour.
double rotor_engine_fuel_flow(double power, double available_power);

// (is rotorcraft, engine fuel flow lb/s): 0 while the engine is stopped, else the burn at the
// power the engine delivers.
std::pair<bool, double> rotor_fuel_flow(const state::FlightState& state);

// The endurance burn rate (lb/s, at least 0.01): without rotor figures the military flow times
// the throttle (at least 0.1); with them the rotor burn at the power the present weight demands
// (the cruise power scaled by the weight over the design weight, or the hover power by the
// 1.5th power of that ratio).
double fuel_burn_rate(const state::FlightState& state);
// The same at the design weight (empty with full internal fuel).
double nominal_fuel_burn_rate(const state::FlightState& state);

} // namespace kerv_sim::flight::powered::rotor
