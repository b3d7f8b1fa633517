#include "kerv_sim/geometry.hpp"

#include "kerv_sim/math.hpp"

namespace kerv_sim::geometry {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLengthFloor = 1e-12;
constexpr double kElevationLimit = 1.5533430342749535;
constexpr double kLineOfSightStandOffFt = 25.0;

Vec3 add(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 scale(const Vec3& v, double k) {
    return {v[0] * k, v[1] * k, v[2] * k};
}
double length(const Vec3& v) {
    return math::sqrt(vec3_dot(v, v));
}
Vec3 divided(const Vec3& v, double d) {
    return {v[0] / d, v[1] / d, v[2] / d};
}

} // namespace

double wrap_pi(double x) {
    double r = math::fmod(x + kPi, kTwoPi);
    if (r < 0.0)
        r += kTwoPi;
    r -= kPi;
    return r == -kPi ? kPi : r;
}

double wrap_2pi(double x) {
    double r = math::fmod(x, kTwoPi);
    if (r < 0.0)
        r += kTwoPi;
    return r >= kTwoPi ? 0.0 : r;
}

Vec3 vec3_sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double vec3_dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 vec3_cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 vec3_normalize(const Vec3& v) {
    return divided(v, math::fmax_keep(length(v), kLengthFloor));
}

double vec3_distance(const Vec3& a, const Vec3& b) {
    return length(vec3_sub(b, a));
}

Vec3 basis_body_to_world(const Pose& pose, const Vec3& offset) {
    const Basis& b = pose.basis;
    return add(add(add(pose.position, scale(b.right, offset[0])), scale(b.up, offset[1])),
               scale(b.forward, offset[2]));
}

std::array<double, 2> basis_angles_of_vector(const Pose& pose, const Vec3& v) {
    const Basis& b = pose.basis;
    const double r = vec3_dot(v, b.right);
    const double f = vec3_dot(v, b.forward);
    const double azimuth = math::atan2(r, f);
    const double elevation = math::atan2(vec3_dot(v, b.up), math::hypot(r, f));
    return {azimuth, math::clamp_checked(elevation, -kElevationLimit, kElevationLimit)};
}

Vec3 basis_direction_from_angles(const Pose& pose, double azimuth, double elevation) {
    const Basis& b = pose.basis;
    const double ce = math::cos(elevation);
    const Vec3 v =
        add(add(scale(b.right, ce * math::sin(azimuth)), scale(b.up, math::sin(elevation))),
            scale(b.forward, ce * math::cos(azimuth)));
    return vec3_normalize(v);
}

Vec3 los_end_point(const Vec3& from, const Vec3& to) {
    const Vec3 d = vec3_sub(to, from);
    const double distance = length(d);
    if (!(distance > kLineOfSightStandOffFt))
        return from;
    return add(from, scale(d, (distance - kLineOfSightStandOffFt) / distance));
}

TargetGeometry relative_target_geometry(const Vec3& observer, const Basis& basis,
                                        const Vec3& target) {
    const Vec3 d = vec3_sub(target, observer);
    const double r = vec3_dot(d, basis.right);
    const double f = vec3_dot(d, basis.forward);
    TargetGeometry g;
    g.bearing_rad = math::atan2(r, f);
    g.elevation_rad = math::atan2(vec3_dot(d, basis.up), math::hypot(r, f));
    g.range_ft = length(d);
    g.height_ft = d[1];
    g.depression_deg =
        d[1] < 0.0 ? math::atan2(-d[1], math::hypot(d[0], d[2])) * math::kDegreesPerRadian : 0.0;
    g.direction = divided(d, math::fmax_keep(g.range_ft, kLengthFloor));
    return g;
}

double bearing_from_heading(const TargetGeometry& geometry, double heading) {
    return wrap_2pi(math::atan2(geometry.direction[0], geometry.direction[2]) - heading);
}

double zoom_half_angle(std::uint8_t level) {
    const int halvings = level == 0 ? 2 : (level < 6 ? level : 6) - 1;
    // Dividing by a power of two only lowers the exponent: exact.
    return (kPi / 6.0) / static_cast<double>(1 << halvings);
}

std::uint8_t sight_level_of(std::uint8_t zoom) {
    if (zoom == 0)
        return 3;
    return zoom < 6 ? zoom : 6;
}

Basis basis_from_forward_right(const Vec3& forward, const Vec3& right_hint) {
    Basis b;
    b.forward = vec3_normalize(forward);
    b.up = vec3_normalize(vec3_cross(b.forward, right_hint));
    b.right = vec3_normalize(vec3_cross(b.up, b.forward));
    return b;
}

Basis basis_interpolate(const Basis& a, const Basis& b, double t) {
    const Vec3 r = add(a.right, scale(vec3_sub(b.right, a.right), t));
    const Vec3 f = add(a.forward, scale(vec3_sub(b.forward, a.forward), t));
    return basis_from_forward_right(f, r);
}

Basis basis_rotate_axis_angle(const Basis& basis, const Vec3& omega) {
    const double theta = length(omega);
    if (theta < 1e-14)
        return basis;
    const Vec3 k = divided(omega, theta);
    const double c = math::cos(theta);
    const double s = math::sin(theta);
    const auto rotate = [&](const Vec3& v) {
        return add(add(scale(v, c), scale(vec3_cross(k, v), s)),
                   scale(k, vec3_dot(k, v) * (1.0 - c)));
    };
    const Vec3 right = rotate(basis.right);
    Basis out;
    out.forward = vec3_normalize(rotate(basis.forward));
    out.up = vec3_normalize(vec3_cross(out.forward, right));
    out.right = vec3_normalize(vec3_cross(out.up, out.forward));
    return out;
}

Basis rotation_from_euler(double heading, double pitch, double bank) {
    const double sh = math::sin(heading);
    const double ch = math::cos(heading);
    const double sp = math::sin(pitch);
    const double cp = math::cos(pitch);
    const double sb = math::sin(bank);
    const double cb = math::cos(bank);
    Basis b;
    b.right = {ch * cb + sh * sp * sb, -cp * sb, ch * sp * sb - sh * cb};
    b.up = {ch * sb - sh * sp * cb, cp * cb, -sh * sb - ch * sp * cb};
    b.forward = {sh * cp, sp, ch * cp};
    return b;
}

std::array<double, 3> basis_heading_pitch_roll(const Basis& basis) {
    const Vec3& f = basis.forward;
    const double h = wrap_2pi(math::atan2(f[0], f[2]));
    const double p = math::atan2(f[1], math::hypot(f[0], f[2]));
    const double sh = math::sin(h);
    const double ch = math::cos(h);
    const double sp = math::sin(p);
    const Vec3 right0{ch, 0.0, -sh};
    const Vec3 up0{-sh * sp, math::cos(p), -ch * sp};
    const double roll = math::atan2(vec3_dot(basis.up, right0), vec3_dot(basis.up, up0));
    return {h, p, roll};
}

std::array<double, 3> attitude_after_body_rates(double heading, double pitch, double roll,
                                                const Vec3& body_rates) {
    const Basis axes = rotation_from_euler(heading, pitch, roll);
    const auto& r = body_rates;
    Vec3 omega{};
    for (int i = 0; i < 3; ++i)
        omega[i] = (r[2] * axes.up[i] - r[1] * axes.right[i] - r[0] * axes.forward[i]) / 120.0;
    return basis_heading_pitch_roll(basis_rotate_axis_angle(axes, omega));
}

} // namespace kerv_sim::geometry
