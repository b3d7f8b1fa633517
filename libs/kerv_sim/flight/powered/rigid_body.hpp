#pragma once
// Rigid-body helpers of the rotorcraft: a small dense linear solver, moments of inertia from
// weight and radii of gyration, one attitude step with implicit damping, and the aerodynamic
// loads of a rotorcraft's fuselage, tail and fin.
//
// Units: pounds, feet, seconds, slug/ft^3, radians. World axes x east, y up, z north. Body rates
// are (roll, pitch, yaw) about -forward, -right and up. All pure functions; none fails.

#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/geometry.hpp"

#include <array>
#include <optional>

namespace kerv_sim::flight::powered::rigid_body {

using geometry::Basis;
using geometry::Vec3;

// Vector arithmetic of the rotor models, beside the geometry's difference, dot and normalize.
inline Vec3 vec3_scale(const Vec3& v, double k) {
    return {v[0] * k, v[1] * k, v[2] * k};
}
inline Vec3 vec3_add(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vec3 vec3_cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double vec3_length(const Vec3& v);

using Matrix6 = std::array<std::array<double, 6>, 6>;
using Vector6 = std::array<double, 6>;

// Solves a x = b by Gaussian elimination with partial pivoting (the first row with the largest
// absolute pivot is swapped up) and back substitution. None as soon as a pivot's magnitude is
// below 1e-14. Both arguments are overwritten.
std::optional<Vector6> solve_linear_6x6(Matrix6& a, Vector6& b);

// (weight / 32.174) x radius^2 per axis.
Vec3 mass_times_squares(double weight_lbs, const Vec3& radii_ft);

struct BodyMotion {
    Basis basis;
    // Roll, pitch, yaw (rad/s).
    Vec3 body_rates{};
    bool operator==(const BodyMotion&) const = default;
};

// One step of dt: the rates take the moments with implicit damping, then the basis turns by
// the mean of the rotation at the start and the rotation the held angular momentum gives in the
// predicted basis.
BodyMotion integrate_body_attitude(const Basis& basis, const Vec3& body_rates, const Vec3& inertia,
                                   const Vec3& moments, const Vec3& damping, double dt);

// What the airframe loads read of the moment.
struct AirframeState {
    Basis basis;
    // Relative to the air, world axes.
    Vec3 air_velocity{};
    double density = 0.0;
    // Scales the flat-plate drag.
    double drag_factor = 1.0;
    // Scales the tail and fin damping (the single-rotor layout passes its tail arm).
    double damping_scale = 0.0;
    // The main rotor's rotation sign and hover torque: with the fin's torque share they give the
    // fin's part of the torque balance.
    double rotation_sign = 0.0;
    double hover_torque_ft_lbf = 0.0;
    // Scales the stub-wing lift.
    double wing_factor = 1.0;
};

struct AirframeLoads {
    // World axes, lbf.
    Vec3 force{};
    // Magnitude of the flat-plate drag.
    double drag = 0.0;
    // Stub-wing lift.
    double lift = 0.0;
    // Roll (always 0), pitch of the horizontal tail, yaw of the fin and its torque share.
    Vec3 moment{};
    // Roll (always 0), pitch and yaw damping of the tail surfaces.
    Vec3 damping{};
    bool operator==(const AirframeLoads&) const = default;
};

// Dynamic pressure of 120 kt at sea level (lbf/ft^2); the fin's torque share grows with the
// dynamic pressure relative to it, to at most twice.
inline constexpr double kFinReferenceDynamicPressure = 48.75383571069385;

// Below 5 ft/s of airspeed only the drag acts.
AirframeLoads rotorcraft_airframe_loads(const params::RotorcraftAirframe& airframe,
                                        const AirframeState& state);

} // namespace kerv_sim::flight::powered::rigid_body
