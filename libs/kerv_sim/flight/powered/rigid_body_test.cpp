#include "kerv_sim/flight/powered/rigid_body.hpp"

#include "kerv_sim/atmosphere.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using namespace kerv_sim::flight::powered::rigid_body;
using kerv_sim::flight::powered::params::RotorcraftAirframe;
using kerv_sim::flight::powered::params::StubWing;
namespace geometry = kerv_sim::geometry;

TEST(SolveLinear6x6, SolvesAfterSwappingAZeroPivot) {
    // A permuted, well-conditioned system: the first column's only non-zero sits in row 2.
    Matrix6 a{};
    const Vector6 solution{1.0, -2.0, 3.0, 0.5, -0.25, 4.0};
    const std::array<std::size_t, 6> row_of{2, 0, 1, 5, 3, 4};
    for (std::size_t i = 0; i < 6; ++i) {
        a[row_of[i]][i] = 2.0 + static_cast<double>(i);
        if (i + 1 < 6)
            a[row_of[i]][i + 1] = 0.5;
    }
    Vector6 b{};
    for (std::size_t r = 0; r < 6; ++r)
        for (std::size_t c = 0; c < 6; ++c)
            b[r] += a[r][c] * solution[c];
    const auto x = solve_linear_6x6(a, b);
    ASSERT_TRUE(x.has_value());
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR((*x)[i], solution[i], 1e-12) << i;
}

TEST(SolveLinear6x6, PivotBelowToleranceGivesNone) {
    struct Case {
        double last_pivot;
        bool solvable;
    };
    for (const Case c : {Case{9e-15, false}, Case{-9e-15, false}, Case{0.0, false},
                         Case{1e-14, true}, Case{-1e-13, true}}) {
        Matrix6 a{};
        Vector6 b{};
        for (std::size_t i = 0; i < 6; ++i) {
            a[i][i] = 1.0;
            b[i] = 1.0;
        }
        a[5][5] = c.last_pivot;
        const auto x = solve_linear_6x6(a, b);
        EXPECT_EQ(x.has_value(), c.solvable) << c.last_pivot;
        if (x.has_value()) {
            EXPECT_EQ((*x)[5], 1.0 / c.last_pivot);
        }
    }

    // Two equal rows: the second column's pivot vanishes after elimination, and the solver
    // stops there with the later columns untouched.
    Matrix6 a{};
    Vector6 b{1, 2, 3, 4, 5, 6};
    for (std::size_t i = 0; i < 6; ++i)
        a[i][i] = 1.0;
    a[1] = a[0];
    a[5][4] = 7.0;
    const Matrix6 before = a;
    EXPECT_FALSE(solve_linear_6x6(a, b).has_value());
    EXPECT_EQ(a[5], before[5]);
}

TEST(SolveLinear6x6, SameBitsEveryRun) {
    const auto solve = [] {
        Matrix6 a{};
        Vector6 b{};
        for (std::size_t r = 0; r < 6; ++r) {
            for (std::size_t c = 0; c < 6; ++c)
                a[r][c] = 1.0 / static_cast<double>(r + c + 1) + (r == c ? 0.1 : 0.0);
            b[r] = static_cast<double>(r) - 2.5;
        }
        return *solve_linear_6x6(a, b);
    };
    const Vector6 first = solve();
    std::uint64_t hash = 14695981039346656037ull;
    for (const double v : first) {
        hash ^= std::bit_cast<std::uint64_t>(v);
        hash *= 1099511628211ull;
    }
    EXPECT_EQ(solve(), first);
    EXPECT_EQ(hash, 14432643017087915226ull);
}

TEST(MassTimesSquares, WeightInSlugsTimesRadiusSquared) {
    EXPECT_EQ(mass_times_squares(32.174, {1.0, 2.0, 3.0}), (Vec3{1.0, 4.0, 9.0}));
}

TEST(IntegrateBodyAttitude, PrincipalAxisRateTurnsByRateTimesStep) {
    const geometry::Basis start = geometry::rotation_from_euler(0.7, 0.2, -0.4);
    const Vec3 inertia{2000.0, 9000.0, 8500.0};
    const double dt = 1.0 / 120.0;
    // Roll turns about -forward, pitch about -right, yaw about up.
    const std::array<Vec3, 3> axes{Vec3{-start.forward[0], -start.forward[1], -start.forward[2]},
                                   Vec3{-start.right[0], -start.right[1], -start.right[2]},
                                   start.up};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (const double rate : {0.9, -0.35}) {
            Vec3 rates{};
            rates[axis] = rate;
            const BodyMotion moved = integrate_body_attitude(start, rates, inertia, {}, {}, dt);
            const Vec3 turn{axes[axis][0] * rate * dt, axes[axis][1] * rate * dt,
                            axes[axis][2] * rate * dt};
            const geometry::Basis expected = geometry::basis_rotate_axis_angle(start, turn);
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(moved.basis.right[i], expected.right[i], 1e-14);
                EXPECT_NEAR(moved.basis.up[i], expected.up[i], 1e-14);
                EXPECT_NEAR(moved.basis.forward[i], expected.forward[i], 1e-14);
                EXPECT_NEAR(moved.body_rates[i], rates[i], 1e-13);
            }
        }
    }
}

TEST(IntegrateBodyAttitude, MomentsAndDampingActImplicitly) {
    const geometry::Basis start;
    const Vec3 inertia{100.0, 200.0, 400.0};
    const double dt = 0.01;
    struct Case {
        std::size_t axis;
        double rate, moment, damping;
    };
    // A damping far beyond what an explicit step could take still only slows the rate.
    for (const Case c :
         {Case{0, 0.1, 50.0, 0.0}, Case{1, 2.0, 0.0, 1e7}, Case{2, 0.0, -80.0, 400.0}}) {
        Vec3 rates{};
        Vec3 moments{};
        Vec3 damping{};
        rates[c.axis] = c.rate;
        moments[c.axis] = c.moment;
        damping[c.axis] = c.damping;
        const BodyMotion moved =
            integrate_body_attitude(start, rates, inertia, moments, damping, dt);
        const double expected =
            (c.rate + c.moment * dt / inertia[c.axis]) / (1.0 + c.damping * dt / inertia[c.axis]);
        EXPECT_NEAR(moved.body_rates[c.axis], expected, 1e-15) << c.axis;
        if (c.rate > 0.0) {
            EXPECT_GT(moved.body_rates[c.axis], 0.0);
        }
    }
}

RotorcraftAirframe test_airframe() {
    RotorcraftAirframe a;
    a.flat_plate_ft2 = {34.0, 300.0, 500.0};
    a.tail_pitch_ft3 = 3000.0;
    a.tail_trim_degrees = -2.0;
    a.fin_yaw_ft3 = 2500.0;
    a.fin_torque_share = 0.2;
    a.half_track_ft = 4.9;
    a.stub_wing = StubWing{320.0, 14.0, 15.0};
    return a;
}

AirframeState level_state(const Vec3& air_velocity) {
    AirframeState s;
    s.air_velocity = air_velocity;
    s.density = kerv_sim::atmosphere::sea_level_air_density();
    s.drag_factor = 1.3;
    s.damping_scale = 34.0;
    s.rotation_sign = -1.0;
    s.hover_torque_ft_lbf = 40000.0;
    s.wing_factor = 0.8;
    return s;
}

TEST(RotorcraftAirframeLoads, BelowFiveFeetPerSecondOnlyDrag) {
    const RotorcraftAirframe airframe = test_airframe();
    // Forward, climbing and sideways, so every area and the tail angles would act.
    // Climbing straight ahead, so the tail angle, the fin's torque share and the wing act;
    // at 5 ft/s the velocity is (0, -3, 4) exactly.
    const Vec3 direction{0.0, -0.6, 0.8};
    const auto at = [&](double speed) {
        return rotorcraft_airframe_loads(
            airframe,
            level_state({direction[0] * speed, direction[1] * speed, direction[2] * speed}));
    };
    const AirframeLoads slow = at(4.9);
    EXPECT_EQ(slow.moment, (Vec3{}));
    EXPECT_EQ(slow.damping, (Vec3{}));
    EXPECT_EQ(slow.lift, 0.0);
    EXPECT_GT(slow.drag, 0.0);
    EXPECT_NEAR(slow.drag,
                std::sqrt(slow.force[0] * slow.force[0] + slow.force[1] * slow.force[1] +
                          slow.force[2] * slow.force[2]),
                1e-15);

    const AirframeLoads moving = at(5.0);
    EXPECT_NE(moving.moment[1], 0.0);
    EXPECT_NE(moving.moment[2], 0.0);
    EXPECT_GT(moving.damping[1], 0.0);
    EXPECT_GT(moving.damping[2], 0.0);
    EXPECT_NE(moving.lift, 0.0);
    EXPECT_EQ(moving.moment[0], 0.0);
    EXPECT_EQ(moving.damping[0], 0.0);
}

TEST(RotorcraftAirframeLoads, FinTorqueShareAtTheReferenceDynamicPressure) {
    // With the rotorcraft's fallback sea-level density.
    const double rho0 = 0.002377;
    const double v120 = 120.0 * 1.68781;
    EXPECT_EQ(0.5 * rho0 * v120 * v120, 48.75383571069385);
    EXPECT_EQ(kFinReferenceDynamicPressure, 48.75383571069385);

    RotorcraftAirframe airframe = test_airframe();
    airframe.stub_wing.reset();
    airframe.tail_trim_degrees = 0.0;
    // Straight ahead: no sideslip, so the fin's yaw is the torque share alone; it is the whole
    // share at 120 kt and never more than twice it.
    const double share = -1.0 * 40000.0 * 0.2;
    struct Case {
        double speed_fps;
        double yaw;
    };
    for (const Case c :
         {Case{v120, -share}, Case{v120 * 1.2, -share * 1.44}, Case{v120 * 3.0, -2.0 * share}}) {
        AirframeState state = level_state({0, 0, c.speed_fps});
        state.density = rho0;
        const AirframeLoads loads = rotorcraft_airframe_loads(airframe, state);
        EXPECT_NEAR(loads.moment[2], c.yaw, 1e-9 * std::fabs(c.yaw)) << c.speed_fps;
        EXPECT_EQ(loads.moment[1], 0.0);
    }
    AirframeState state = level_state({0, 0, v120});
    state.density = rho0;
    EXPECT_EQ(rotorcraft_airframe_loads(airframe, state).moment[2], -share);
}

TEST(RotorcraftAirframeLoads, StubWingLiftStopsAtItsStallAngle) {
    const RotorcraftAirframe airframe = test_airframe();
    const double rho0 = kerv_sim::atmosphere::sea_level_air_density();
    const double deg = 3.141592653589793 / 180.0;
    struct Case {
        Vec3 velocity;
        double wing_alpha;
    };
    // Level: the incidence alone; climbing steeply: the wing's angle stops at -15 degrees.
    for (const Case c : {Case{{0, 0, 150.0}, 14.0 * deg}, Case{{0, 100.0, 100.0}, -15.0 * deg}}) {
        const AirframeLoads loads = rotorcraft_airframe_loads(airframe, level_state(c.velocity));
        const double w2 = c.velocity[1] * c.velocity[1] + c.velocity[2] * c.velocity[2];
        EXPECT_NEAR(loads.lift, 0.5 * rho0 * w2 * 320.0 * c.wing_alpha * 0.8, 1e-9);
    }
    // No lift flying backwards.
    EXPECT_EQ(rotorcraft_airframe_loads(airframe, level_state({0, 0, -150.0})).lift, 0.0);
}

} // namespace
