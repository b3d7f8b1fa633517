#include "kerv_sim/flight/powered/rigid_body.hpp"

#include "kerv_sim/math.hpp"

#include <numbers>
#include <utility>

namespace kerv_sim::flight::powered::rigid_body {

namespace {

using math::kGravity;
constexpr double kPivotTolerance = 1e-14;
constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
// Tail and fin angles stop at about 15 degrees.
constexpr double kSurfaceAngleLimit = 0.26;
constexpr double kLoadsMinimumAirspeed = 5.0;

// The rotation axes of roll, pitch and yaw.
std::array<Vec3, 3> rate_axes(const Basis& b) {
    return {Vec3{-b.forward[0], -b.forward[1], -b.forward[2]},
            Vec3{-b.right[0], -b.right[1], -b.right[2]}, b.up};
}

Vec3 weighted_axes(const std::array<Vec3, 3>& axes, const Vec3& w) {
    return vec3_add(vec3_add(vec3_scale(axes[0], w[0]), vec3_scale(axes[1], w[1])),
                    vec3_scale(axes[2], w[2]));
}

} // namespace

double vec3_length(const Vec3& v) {
    return math::sqrt(geometry::vec3_dot(v, v));
}

std::optional<Vector6> solve_linear_6x6(Matrix6& a, Vector6& b) {
    for (std::size_t i = 0; i < 6; ++i) {
        std::size_t pivot = i;
        double largest = math::fabs(a[i][i]);
        for (std::size_t k = i + 1; k < 6; ++k) {
            const double magnitude = math::fabs(a[k][i]);
            if (magnitude > largest) {
                largest = magnitude;
                pivot = k;
            }
        }
        if (largest < kPivotTolerance)
            return std::nullopt;
        if (pivot != i) {
            std::swap(a[pivot], a[i]);
            std::swap(b[pivot], b[i]);
        }
        for (std::size_t k = i + 1; k < 6; ++k) {
            const double factor = a[k][i] / a[i][i];
            for (std::size_t j = i; j < 6; ++j)
                a[k][j] -= factor * a[i][j];
            b[k] -= factor * b[i];
        }
    }
    Vector6 x{};
    for (std::size_t n = 6; n-- > 0;) {
        double s = b[n];
        for (std::size_t j = n + 1; j < 6; ++j)
            s -= a[n][j] * x[j];
        x[n] = s / a[n][n];
    }
    return x;
}

Vec3 mass_times_squares(double weight_lbs, const Vec3& radii_ft) {
    const double mass = weight_lbs / kGravity;
    return {mass * (radii_ft[0] * radii_ft[0]), mass * (radii_ft[1] * radii_ft[1]),
            mass * (radii_ft[2] * radii_ft[2])};
}

BodyMotion integrate_body_attitude(const Basis& basis, const Vec3& body_rates, const Vec3& inertia,
                                   const Vec3& moments, const Vec3& damping, double dt) {
    Vec3 rates{};
    for (std::size_t i = 0; i < 3; ++i)
        rates[i] =
            (body_rates[i] + moments[i] * dt / inertia[i]) / (1.0 + damping[i] * dt / inertia[i]);

    const std::array<Vec3, 3> axes = rate_axes(basis);
    const Vec3 first = vec3_scale(weighted_axes(axes, rates), dt);
    const Basis predicted = geometry::basis_rotate_axis_angle(basis, first);

    // The angular momentum is held while the rates are read again in the predicted basis.
    const Vec3 momentum = weighted_axes(
        axes, Vec3{inertia[0] * rates[0], inertia[1] * rates[1], inertia[2] * rates[2]});
    const std::array<Vec3, 3> predicted_axes = rate_axes(predicted);
    Vec3 predicted_rates{};
    for (std::size_t i = 0; i < 3; ++i)
        predicted_rates[i] = geometry::vec3_dot(momentum, predicted_axes[i]) / inertia[i];
    const Vec3 second = vec3_scale(weighted_axes(predicted_axes, predicted_rates), dt);

    BodyMotion out;
    out.basis = geometry::basis_rotate_axis_angle(basis, vec3_scale(vec3_add(first, second), 0.5));
    const std::array<Vec3, 3> new_axes = rate_axes(out.basis);
    for (std::size_t i = 0; i < 3; ++i)
        out.body_rates[i] = geometry::vec3_dot(momentum, new_axes[i]) / inertia[i];
    return out;
}

AirframeLoads rotorcraft_airframe_loads(const params::RotorcraftAirframe& airframe,
                                        const AirframeState& state) {
    const Basis& e = state.basis;
    const Vec3& v = state.air_velocity;
    const double rho = state.density;
    const double m = vec3_length(v);
    const double q = 0.5 * rho * m * m;
    const double v1 = geometry::vec3_dot(v, e.right);
    const double v2 = geometry::vec3_dot(v, e.up);
    const double v3 = geometry::vec3_dot(v, e.forward);

    // The flat-plate areas are listed forward, right, up.
    const auto& plate = airframe.flat_plate_ft2;
    const Vec3 areas_times_speeds =
        vec3_add(vec3_add(vec3_scale(e.right, plate[1] * v1), vec3_scale(e.up, plate[2] * v2)),
                 vec3_scale(e.forward, plate[0] * v3));
    const Vec3 drag = vec3_scale(areas_times_speeds, -state.drag_factor * 0.5 * rho * m);

    AirframeLoads out;
    out.force = drag;
    out.drag = vec3_length(drag);
    if (m < kLoadsMinimumAirspeed)
        return out;

    const double alpha = math::atan2(-v2, math::fmax_keep(v3, 1e-9));
    const double beta = math::clamp_checked(math::asin(math::clamp_checked(v1 / m, -1.0, 1.0)),
                                            -kSurfaceAngleLimit, kSurfaceAngleLimit);
    const double u = math::clamp_checked(v3 / m, 0.0, 1.0);

    const double tail_angle =
        math::clamp_checked(alpha - airframe.tail_trim_degrees * kDegreesToRadians,
                            -kSurfaceAngleLimit, kSurfaceAngleLimit);
    out.moment[1] = -airframe.tail_pitch_ft3 * q * tail_angle * u;
    const double torque_scale = math::fmin_keep(q * (u * u) / kFinReferenceDynamicPressure, 2.0);
    out.moment[2] = u * beta * q * airframe.fin_yaw_ft3 - torque_scale * state.rotation_sign *
                                                              state.hover_torque_ft_lbf *
                                                              airframe.fin_torque_share;

    const double damping_base = state.damping_scale * u * 0.5 * rho * m;
    out.damping[1] = damping_base * airframe.tail_pitch_ft3;
    out.damping[2] = damping_base * airframe.fin_yaw_ft3;

    if (airframe.stub_wing.has_value() && v3 > 0.0) {
        const params::StubWing& wing = *airframe.stub_wing;
        const double stall = wing.stall_degrees * kDegreesToRadians;
        const double wing_alpha =
            math::clamp_data(alpha + wing.incidence_degrees * kDegreesToRadians, -stall, stall);
        const double w = math::sqrt(v2 * v2 + v3 * v3);
        out.lift = 0.5 * rho * (w * w) * wing.lift_area_ft2 * wing_alpha * state.wing_factor;
        const Vec3 across = vec3_add(vec3_scale(e.up, v3), vec3_scale(e.forward, -v2));
        const Vec3 lift_direction{across[0] / w, across[1] / w, across[2] / w};
        out.force = vec3_add(out.force, vec3_scale(lift_direction, out.lift));
    }
    return out;
}

} // namespace kerv_sim::flight::powered::rigid_body
