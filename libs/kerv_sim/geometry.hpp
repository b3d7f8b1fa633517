#pragma once
// Small pure geometry shared by the sight, the gunsight, the decoys, the delivery step, the
// gunship guns and the missiles: angles of a vector in an aircraft's basis and back, body
// offsets to world points, the sight's zoom field, the line-of-sight end point, relative
// target geometry, and building, blending, rotating and reading an orientation basis.
//
// World vectors are feet (or ft/s): x east, y up, z north. Angles are radians; azimuth runs in
// the basis from `forward` toward `right`, elevation from the right-forward plane toward `up`,
// heading from north toward east. None of these functions fails or keeps state.

#include <array>
#include <cstdint>

namespace kerv_sim::geometry {

using Vec3 = std::array<double, 3>;

// Right-handed: up = forward x right, right = up x forward.
struct Basis {
    Vec3 right{1.0, 0.0, 0.0};
    Vec3 up{0.0, 1.0, 0.0};
    Vec3 forward{0.0, 0.0, 1.0};
    bool operator==(const Basis&) const = default;
};

struct Pose {
    Vec3 position{};
    Basis basis;
};

struct TargetGeometry {
    double bearing_rad = 0.0;
    double elevation_rad = 0.0;
    double range_ft = 0.0;
    double height_ft = 0.0;
    double depression_deg = 0.0;
    // Unit world vector toward the target; zero when the target is at the observer.
    Vec3 direction{};
};

// Into (-pi, pi].
double wrap_pi(double x);
// Into [0, 2 pi); a remainder that rounds up to 2 pi becomes 0.
double wrap_2pi(double x);

Vec3 vec3_sub(const Vec3& a, const Vec3& b);
double vec3_dot(const Vec3& a, const Vec3& b);
Vec3 vec3_cross(const Vec3& a, const Vec3& b);
// v / max(|v|, 1e-12): the zero vector stays zero.
Vec3 vec3_normalize(const Vec3& v);
double vec3_distance(const Vec3& a, const Vec3& b);

// position + right x + up y + forward z.
Vec3 basis_body_to_world(const Pose& pose, const Vec3& offset);
// (azimuth, elevation) of a world vector; the elevation is held within +-89 degrees.
std::array<double, 2> basis_angles_of_vector(const Pose& pose, const Vec3& v);
Vec3 basis_direction_from_angles(const Pose& pose, double azimuth, double elevation);
// The point 25 ft short of `to` on the line from `from`; `from` itself when the two are 25 ft
// apart or less.
Vec3 los_end_point(const Vec3& from, const Vec3& to);
TargetGeometry relative_target_geometry(const Vec3& observer, const Basis& basis,
                                        const Vec3& target);
// The target's bearing relative to a heading, in [0, 2 pi).
double bearing_from_heading(const TargetGeometry& geometry, double heading);

// Half field of view of a zoom level: 30 degrees halved per level, level 0 as level 3, levels
// from 6 up as level 6.
double zoom_half_angle(std::uint8_t level);
// A zoom byte as a level: 0 gives 3, others at most 6.
std::uint8_t sight_level_of(std::uint8_t zoom);

Basis basis_from_forward_right(const Vec3& forward, const Vec3& right_hint);
// The basis between two bases (fraction not clamped), from their blended right and forward.
Basis basis_interpolate(const Basis& a, const Basis& b, double t);
// The basis turned by a rotation vector (axis times angle); unchanged below 1e-14 rad.
Basis basis_rotate_axis_angle(const Basis& basis, const Vec3& omega);
// The basis of an attitude: heading from north toward east, pitch nose up, bank with `up`
// leaning toward the right side positive. (0, 0, 0) is right east, up up, forward north.
Basis rotation_from_euler(double heading, double pitch, double bank);

// (heading in [0, 2 pi), pitch, roll); up leaning toward the right side is a positive roll.
std::array<double, 3> basis_heading_pitch_roll(const Basis& basis);

// (heading in [0, 2 pi), pitch, roll) after one tick of 1/120 s at the body rates (roll, pitch,
// yaw) in rad/s: a positive roll rate lowers the right wing, pitch raises the nose, yaw turns
// the nose right.
std::array<double, 3> attitude_after_body_rates(double heading, double pitch, double roll,
                                                const Vec3& body_rates);

} // namespace kerv_sim::geometry
