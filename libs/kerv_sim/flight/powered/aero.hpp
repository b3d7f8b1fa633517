#pragma once
// The wing of the powered-lift aircraft: the air relative to the body, the lift the wing can
// give now (from the aircraft's V-n envelopes), and the lift, side force and control moments
// of a rate-command control law driven by the stick.
//
// Lift is not looked up from a coefficient table: it follows the load factor the pilot
// commands, limited by what the envelopes allow at this speed, and the attitude follows
// second-order laws whose natural frequencies scale with the square root of the dynamic
// pressure.
//
// Units: feet, ft/s, lbf, slug/ft^3, lbf/ft^2 (dynamic pressure), radians, rad/s. World axes
// x east, y up, z north. All pure functions.

#include "kerv_formats/aircraft.hpp"
#include "kerv_sim/geometry.hpp"

#include <array>
#include <span>

namespace kerv_sim::flight::powered::aero {

using geometry::Basis;
using geometry::Vec3;

// Air density at an altitude (clamped to -2000..100000 ft); 0.0023769 where the standard
// atmosphere has no answer.
double aero_air_density(double altitude_ft);

struct RelativeWind {
    Vec3 velocity{};
    double speed_fps = 0.0;
    double forward_fps = 0.0;
    // Positive when the aircraft moves toward its right side.
    double right_fps = 0.0;
    double up_fps = 0.0;
    // atan2(-up, forward).
    double alpha_rad = 0.0;
    // 0 at or below 1e-9 ft/s.
    double beta_rad = 0.0;
    double density_slug_ft3 = 0.0;
    double dynamic_pressure = 0.0;
    bool operator==(const RelativeWind&) const = default;
};

RelativeWind relative_wind(const Basis& basis, const Vec3& velocity_fps, double altitude_ft);

struct LiftCapacity {
    double max_lift_lbs = 0.0;
    // At the stall speed and the density of the reference altitude.
    double stall_dynamic_pressure = 0.0;
    // Clean 1-G stall speed at the reference altitude; 200 when the envelopes give none.
    double stall_speed_fps = 0.0;
    bool operator==(const LiftCapacity&) const = default;
};

// The lift the wing can give at this altitude, airspeed, weight and flap setting (0..1). The
// 1-G envelope gives the stall speed (cut by a quarter at full flap); higher-G envelopes whose
// lower speeds rise strictly give the rest of the table; the available load factor goes with
// the square of the speed below the first point and linearly between points.
LiftCapacity aero_coefficients(std::span<const kerv_formats::aircraft::Envelope> envelopes,
                               double altitude_ft, double weight_lbs, double flap_fraction,
                               const RelativeWind& wind);

// The handling of one kind of wing.
struct WingConstants {
    double zero_lift_alpha_rad = 0.0;
    double stall_alpha_rad = 0.0;
    // Held with the stick centred at low speed.
    double neutral_alpha_rad = 0.0;
    // At the stall dynamic pressure (rad/s).
    double pitch_frequency = 0.0;
    double pitch_damping_ratio = 0.0;
    double max_pitch_rate_rad_per_second = 0.0;
    // Roll time constant at the stall dynamic pressure, and its floor.
    double roll_response_seconds = 0.0;
    double min_roll_response_seconds = 0.0;
    // Roll moment per unit sin(sideslip), as a fraction of the roll inertia.
    double dihedral = 0.0;
    double yaw_frequency = 0.0;
    double yaw_damping_ratio = 0.0;
    bool operator==(const WingConstants&) const = default;
};

// The vectored-thrust jet's wing.
inline constexpr WingConstants kJetWing{
    .zero_lift_alpha_rad = 0.0,
    .stall_alpha_rad = 0.3141592653589793,
    .neutral_alpha_rad = 0.06981317007977318,
    .pitch_frequency = 2.0,
    .pitch_damping_ratio = 0.7,
    .max_pitch_rate_rad_per_second = 0.4363323129985824,
    .roll_response_seconds = 0.5,
    .min_roll_response_seconds = 0.12,
    .dihedral = 0.35,
    .yaw_frequency = 1.5,
    .yaw_damping_ratio = 0.6,
};

// The tiltrotor's wing.
inline constexpr WingConstants kTiltrotorWing{
    .zero_lift_alpha_rad = -0.03490658503988659,
    .stall_alpha_rad = 0.24434609527920614,
    .neutral_alpha_rad = 0.05235987755982988,
    .pitch_frequency = 1.5,
    .pitch_damping_ratio = 0.7,
    .max_pitch_rate_rad_per_second = 0.2617993877991494,
    .roll_response_seconds = 0.6,
    .min_roll_response_seconds = 0.25,
    .dihedral = 0.2,
    .yaw_frequency = 1.2,
    .yaw_damping_ratio = 0.6,
};

struct AeroInputs {
    // Structural load-factor range (G); min above max is a programming error.
    double load_factor_min = 0.0;
    double load_factor_max = 0.0;
    WingConstants wing;
    // The roll axis limits; negative accelerations are a programming error.
    double roll_rate_max_rad_per_second = 0.0;
    double roll_acceleration_rad_per_second2 = 0.0;
    double roll_deceleration_rad_per_second2 = 0.0;
    Basis basis;
    // Roll, pitch, yaw; only the roll rate is read.
    Vec3 body_rates{};
    // Roll, pitch, yaw (slug ft^2).
    Vec3 inertia{};
    double weight_lbs = 0.0;
    LiftCapacity lift;
    // Scale of the usable lift.
    double lift_factor = 1.0;
    // -1..1 each; the yaw input is carried but not read.
    double pitch_input = 0.0;
    double roll_input = 0.0;
    double yaw_input = 0.0;
    // Added to the sideslip in the directional law, times the rudder gain.
    double rudder = 0.0;
    // Thrust and the other forces of the tick, world axes.
    Vec3 other_force{};
    double rudder_gain = 0.0;
    // Side-force damping (1/s).
    double side_force_rate = 0.0;
};

struct AeroForces {
    // Roll, pitch, yaw.
    Vec3 moment{};
    // Roll (always 0), pitch and yaw gains; the integrator subtracts gain x rate.
    Vec3 damping{};
    // Lift plus side force, world axes.
    Vec3 force{};
    double load_factor = 0.0;
    double commanded_load_factor = 0.0;
    double target_alpha_rad = 0.0;
    // min(dynamic pressure / stall dynamic pressure, 1).
    double pressure_ratio = 0.0;
    bool operator==(const AeroForces&) const = default;
};

// The lift fraction at an angle of attack measured from zero lift: linear to 1 at the stall
// angle, down to 0.7 over the next 15 degrees, 0.7 to 45 degrees, 0 at 90 degrees and beyond.
double lift_fraction(double alpha_from_zero_lift_rad, double stall_from_zero_lift_rad);

AeroForces aero_forces(const RelativeWind& wind, const AeroInputs& inputs);

} // namespace kerv_sim::flight::powered::aero
