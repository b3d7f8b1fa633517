#include "kerv_codec/checksum.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/test_golden.hpp"
#include "kerv_test_support/bytes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace kerv_sim::geometry;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

std::uint64_t bits(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

TEST(AngleWraps, RangesAndTheirEnds) {
    const struct {
        double x;
        double pi_wrapped;
        double two_pi_wrapped;
    } cases[] = {
        {0.0, 0.0, 0.0},     {kPi, kPi, kPi},    {-kPi, kPi, kPi},
        {3 * kPi, kPi, kPi}, {kTwoPi, 0.0, 0.0}, {-0.5, -0.5, kTwoPi - 0.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrap_pi(c.x), c.pi_wrapped) << c.x;
        EXPECT_EQ(wrap_2pi(c.x), c.two_pi_wrapped) << c.x;
    }
    // A tiny negative remainder plus 2 pi rounds to 2 pi, which is 0.
    EXPECT_EQ(wrap_2pi(-1e-17), 0.0);
    for (const double x : {-1e-17, -1e-300, -7.0, 100.0, -kTwoPi}) {
        EXPECT_GE(wrap_2pi(x), 0.0) << x;
        EXPECT_LT(wrap_2pi(x), kTwoPi) << x;
        EXPECT_GT(wrap_pi(x), -kPi) << x;
        EXPECT_LE(wrap_pi(x), kPi) << x;
    }
}

TEST(Vectors, NormalizeAndDistance) {
    EXPECT_EQ(vec3_normalize({0, 0, 0}), (Vec3{0, 0, 0}));
    EXPECT_EQ(vec3_normalize({0, 3, 0}), (Vec3{0, 1, 0}));
    EXPECT_EQ(vec3_distance({1, 2, 3}, {4, 6, 3}), 5.0);
}

TEST(BasisAngles, ElevationIsHeldShortOfVertical) {
    const Pose pose;
    EXPECT_EQ(basis_angles_of_vector(pose, {0, 1, 0})[1], 1.5533430342749535);
    EXPECT_EQ(basis_angles_of_vector(pose, {0, -1, 0})[1], -1.5533430342749535);
    const auto ahead_right = basis_angles_of_vector(pose, {1, 0, 1});
    EXPECT_EQ(ahead_right[0], kPi / 4);
    EXPECT_EQ(ahead_right[1], 0.0);
    const Vec3 back = basis_direction_from_angles(pose, kPi / 4, 0.0);
    EXPECT_NEAR(back[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(back[2], std::sqrt(0.5), 1e-15);

    Pose moved;
    moved.position = {10, 20, 30};
    EXPECT_EQ(basis_body_to_world(moved, {1, 2, 3}), (Vec3{11, 22, 33}));
}

TEST(LineOfSight, EndsTwentyFiveFeetShort) {
    EXPECT_EQ(los_end_point({1, 2, 3}, {1, 2, 28}), (Vec3{1, 2, 3}));
    EXPECT_EQ(los_end_point({1, 2, 3}, {1, 2, 29}), (Vec3{1, 2, 4}));
    EXPECT_EQ(los_end_point({0, 0, 0}, {0, 0, 0}), (Vec3{0, 0, 0}));
}

TEST(Zoom, HalfAnglesAndLevels) {
    EXPECT_EQ(zoom_half_angle(0), zoom_half_angle(3));
    EXPECT_EQ(zoom_half_angle(3), kPi / 24);
    EXPECT_EQ(zoom_half_angle(1), kPi / 6);
    EXPECT_EQ(zoom_half_angle(6), zoom_half_angle(200));
    EXPECT_EQ(zoom_half_angle(6), 0.9375 * kPi / 180);
    EXPECT_EQ(sight_level_of(0), 3);
    EXPECT_EQ(sight_level_of(9), 6);
    EXPECT_EQ(sight_level_of(4), 4);
}

TEST(TargetGeometry, TargetAtTheObserver) {
    const TargetGeometry g = relative_target_geometry({5, 5, 5}, Basis{}, {5, 5, 5});
    EXPECT_EQ(g.range_ft, 0.0);
    EXPECT_EQ(g.direction, (Vec3{0, 0, 0}));
    EXPECT_EQ(g.depression_deg, 0.0);

    const TargetGeometry below = relative_target_geometry({0, 100, 0}, Basis{}, {0, 0, 100});
    EXPECT_NEAR(below.depression_deg, 45.0, 1e-12);
    EXPECT_EQ(below.height_ft, -100.0);
    EXPECT_EQ(below.range_ft, std::sqrt(20000.0));
    // East of an observer heading north: bearing pi/2.
    const TargetGeometry east = relative_target_geometry({0, 0, 0}, Basis{}, {10, 0, 0});
    EXPECT_EQ(bearing_from_heading(east, 0.0), kPi / 2);
    EXPECT_EQ(bearing_from_heading(east, kPi), 3 * kPi / 2);
}

TEST(Bases, BuildRotateAndRead) {
    const Basis north = basis_from_forward_right({0, 0, 5}, {3, 0, 0});
    EXPECT_EQ(north, Basis{});
    EXPECT_EQ(basis_heading_pitch_roll(Basis{}), (std::array<double, 3>{0, 0, 0}));

    EXPECT_EQ(rotation_from_euler(0, 0, 0), Basis{});
    // Reading an attitude's basis gives the attitude back.
    const auto hpr = basis_heading_pitch_roll(rotation_from_euler(2.5, 0.4, -0.7));
    EXPECT_NEAR(hpr[0], 2.5, 1e-15);
    EXPECT_NEAR(hpr[1], 0.4, 1e-15);
    EXPECT_NEAR(hpr[2], -0.7, 1e-15);

    const Basis west = basis_from_forward_right({-1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(basis_heading_pitch_roll(west)[0], 3 * kPi / 2);

    // A rotation below the threshold returns the input bit for bit, orthonormal or not.
    const Basis skewed{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const Basis same = basis_rotate_axis_angle(skewed, {1e-15, 0, 0});
    EXPECT_EQ(same, skewed);

    // A quarter turn about up turns north into east; banking right gives a positive roll.
    const Basis east = basis_rotate_axis_angle(Basis{}, {0, kPi / 2, 0});
    EXPECT_NEAR(east.forward[0], 1.0, 1e-15);
    EXPECT_NEAR(basis_heading_pitch_roll(east)[0], kPi / 2, 1e-15);
    const Basis banked = basis_rotate_axis_angle(Basis{}, {0, 0, 0.3});
    EXPECT_NEAR(std::fabs(basis_heading_pitch_roll(banked)[2]), 0.3, 1e-15);
    EXPECT_GT(banked.up[0] * basis_heading_pitch_roll(banked)[2], 0.0);

    // Halfway between north and east.
    const Basis half = basis_interpolate(Basis{}, east, 0.5);
    EXPECT_NEAR(basis_heading_pitch_roll(half)[0], kPi / 4, 1e-12);
}

std::vector<std::uint64_t> tick_run() {
    std::vector<std::uint64_t> out;
    const auto push = [&](const Vec3& v) {
        for (const double x : v)
            out.push_back(bits(x));
    };
    Basis b = basis_from_forward_right({0.3, 0.1, 0.9}, {1, 0.2, -0.3});
    for (int i = 0; i < 100; ++i) {
        b = basis_rotate_axis_angle(
            b, {0.006666666666666667, 0.004166666666666667, 0.0016666666666666668});
        push(b.right);
        push(b.up);
        push(b.forward);
    }
    for (const double x : basis_heading_pitch_roll(b))
        out.push_back(bits(x));
    const Pose pose{{100, 2000, -300}, b};
    for (const double x : basis_angles_of_vector(pose, {0.5, -0.2, 0.8}))
        out.push_back(bits(x));
    push(basis_direction_from_angles(pose, 0.3, -0.1));
    push(basis_body_to_world(pose, {1, -4, 12}));
    push(los_end_point({0, 0, 0}, {300, -40, 1200}));
    const TargetGeometry g = relative_target_geometry({0, 500, 0}, b, {900, 20, 4000});
    for (const double x : {g.bearing_rad, g.elevation_rad, g.range_ft, g.depression_deg,
                           bearing_from_heading(g, 5.5), wrap_pi(-7.1), wrap_2pi(-7.1)})
        out.push_back(bits(x));
    const Basis euler = rotation_from_euler(1.1, -0.2, 0.9);
    push(euler.right);
    push(euler.up);
    push(euler.forward);
    const Basis mid = basis_interpolate(Basis{}, b, 0.37);
    push(mid.right);
    push(mid.up);
    push(mid.forward);
    return out;
}

TEST(GeometryDeterminism, SameBitsTwiceAndAcrossBuilds) {
    const auto first = tick_run();
    EXPECT_EQ(first, tick_run());
    kerv_test_support::ByteBuilder bytes;
    for (const std::uint64_t w : first)
        bytes.u64(w);
    KERV_EXPECT_GOLDEN(kerv_codec::fnv1a_64(bytes.data()), 6467451541846008963ull);
}

} // namespace
