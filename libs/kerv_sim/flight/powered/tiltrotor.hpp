#pragma once
// The tiltrotor: two rotors side by side on nacelles that tilt from the helicopter position
// (90 degrees, rotors lifting) toward the aeroplane position (0 degrees), with a wing.
//
// - The conversion corridor: the calibrated airspeed band allowed at each nacelle angle, and the
//   nacelle angles that keep a given airspeed inside it.
// - The nacelle actuator: moves the nacelles toward the commanded angle without leaving the
//   corridor, and the rotor-speed target that follows the conversion.
// - The forces of one tick: two rotor discs on the nacelles, the wing and the airframe.
//
// Nacelle angles are degrees from the forward axis unless a name says radians; corridor speeds
// are calibrated knots. Units otherwise as the rotor models: feet, seconds, lbf, slug/ft^3.

#include "kerv_sim/flight/powered.hpp"
#include "kerv_sim/flight/powered/aero.hpp"
#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/powered/rigid_body.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/step.hpp"

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kerv_sim::flight::powered::tiltrotor {

using geometry::Basis;
using geometry::Vec3;

// ---------------------------------------------------------------------------------------------
// Conversion corridor.

// (minimum, maximum) calibrated knots at a nacelle angle: piecewise linear between the points
// (listed by decreasing angle), the end values beyond them. An absent minimum counts as 0; no
// points at all allow every speed: (0, the largest finite double).
std::pair<double, double> conversion_corridor_at(std::span<const params::CorridorPoint> points,
                                                 double nacelle_degrees);

struct CorridorTriple {
    double nacelle_degrees = 0.0;
    double minimum_kcas = 0.0;
    double maximum_kcas = 0.0;
    bool operator==(const CorridorTriple&) const = default;
};

// The corridor at the angle, followed by the points below that angle in their order (toward the
// aeroplane end).
std::vector<CorridorTriple> corridor_path(std::span<const params::CorridorPoint> points,
                                          double nacelle_degrees);

// The highest angle at or below `from_degrees` whose corridor maximum admits the speed; the
// aeroplane end when none does.
double corridor_angle_for_maximum(std::span<const params::CorridorPoint> points,
                                  double from_degrees, double speed_kcas);
// The lowest angle at or below `from_degrees` whose corridor minimum the speed reaches; the
// starting angle when none does.
double corridor_angle_for_minimum(std::span<const params::CorridorPoint> points,
                                  double from_degrees, double speed_kcas);

// ---------------------------------------------------------------------------------------------
// Nacelles.

struct NacelleStep {
    // The command was cut back or the rate slowed.
    bool limited = false;
    // The target after the corridor limits.
    double target_degrees = 0.0;
    double new_degrees = 0.0;
    bool operator==(const NacelleStep&) const = default;
};

// One actuator step of `dt` seconds from `current_degrees` toward `commanded_degrees` at
// `speed_kcas`. A negative or NaN travel (from a negative rate) is a programming error.
NacelleStep nacelle_limits_step(const params::TiltrotorParameters& tiltrotor,
                                double current_degrees, double commanded_degrees,
                                double speed_kcas, double dt);

// Moves the nacelles of the powered state one tick (only when `moving`; the limits, the target
// and the limited flag are refreshed either way) and the rotor-speed target toward the
// aeroplane or helicopter value. Returns the new nacelle angle in degrees.
double nacelle_actuator_step(PoweredState& powered, const params::TiltrotorParameters& tiltrotor,
                             double speed_kcas, bool moving);

// sqrt(density / sea-level density) x true airspeed, in knots.
double calibrated_airspeed_kt(double true_airspeed_fps, double density);

// The left and right hub positions relative to the centre of mass, world axes.
std::array<Vec3, 2> nacelle_hub_positions(const rotor::SideBySideRotorInputs& inputs,
                                          const Basis& basis, double nacelle_rad);

// ---------------------------------------------------------------------------------------------
// Forces.

// One tick's flight condition of a tiltrotor.
struct SideBySideCondition {
    // Hub heights above the ground; absent away from the ground.
    std::optional<double> left_clearance_ft;
    std::optional<double> right_clearance_ft;
    Basis basis;
    // Roll, pitch, yaw (rad/s).
    Vec3 body_rates{};
    Vec3 air_velocity_fps{};
    double altitude_ft = 0.0;
    double density_slug_ft3 = 0.0;
    double rotor_speed_ratio = 1.0;
    double target_rotor_speed_ratio = 1.0;
    rotor::DiscState left_state;
    rotor::DiscState right_state;
    double nacelle_rad = 0.0;
    // 0..1; the power lever in aeroplane flight.
    double collective = 0.0;
    // ft lbf/s that a full lever demands.
    double lever_power = 0.0;
    // -1..1.
    double longitudinal_cyclic = 0.0;
    double lateral_cyclic = 0.0;
    double pedal = 0.0;
    // The wing's inputs: pitch, roll, yaw, each -1..1.
    std::array<double, 3> wing_inputs{};
    double rudder = 0.0;
    double flaps = 0.0;
    double gross_weight_lbs = 0.0;
    double time_seconds = 0.0;
    double drag_factor = 1.0;
    double stub_wing_factor = 1.0;
    // The wing's lift factor and load-factor range.
    double lift_factor = 1.0;
    double load_factor_min = -1.0;
    double load_factor_max = 1.0;
    double rudder_gain = 0.0;
    double side_force_rate = 0.0;
    // Switches of the disc model: vortex-ring state, retreating-blade stall, low-rotor-speed
    // stall.
    bool vortex_ring = false;
    bool blade_stall = false;
    bool rotor_droop = false;
};

// The retreating-blade stall switch acts from this nacelle angle up; below it the discs report
// no stall at all.
inline constexpr double kBladeStallNacelleDegrees = 60.0;

struct TiltrotorForces {
    // Their retreating-blade-stall factors read 0 below 60 degrees of nacelle.
    rotor::RotorDiscResult left_rotor;
    rotor::RotorDiscResult right_rotor;
    // Roll, pitch, yaw.
    Vec3 moment{};
    Vec3 damping{};
    // World axes, lbf.
    Vec3 force{};
    aero::AeroForces wing;
    rigid_body::AirframeLoads airframe;
    double download_lbf = 0.0;
    // Left plus right.
    double power_required = 0.0;
    double total_thrust_lbf = 0.0;
    bool operator==(const TiltrotorForces&) const = default;
};

// The two rotor discs on the nacelles, the wing's download under them, the wing flown by its
// control law, and the airframe. The radii of gyration of `lift` give the wing's inertia.
TiltrotorForces tiltrotor_forces(const params::PoweredLift& lift,
                                 const rotor::SideBySideRotorInputs& inputs,
                                 const SideBySideCondition& condition);

// Airspeed and sideslip for the stability augmentation; no pedal trim.
rotor::RotorAirData side_by_side_rotor_air_data(const SideBySideCondition& condition);

// ---------------------------------------------------------------------------------------------
// The force law.

// One tick of the powered step with the tiltrotor law: nacelles, rotors, wing and airframe;
// wing-borne flight (nacelles below 35 degrees) runs the research model; on the ground a bank
// beyond 15 degrees under rotor thrust rolls the aircraft over ("Rolled over on the ground"),
// and taxiing below 10 kt with the nacelles below 60 degrees strikes the rotors ("Rotor
// strike").
void tiltrotor_law(step::PoweredTick& tick, const rotor::SideBySideRotorInputs& inputs);

// Wing-borne flight, with the research model, below this nacelle angle.
inline constexpr double kWingborneNacelleDegrees = 35.0;

} // namespace kerv_sim::flight::powered::tiltrotor
