#include "kerv_sim/flight/powered/rotor_trim.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_sim/flight/powered/step_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using namespace kerv_sim::flight::powered;
using kerv_formats::aircraft::AircraftId;
using kerv_sim::models::config::Configuration;
using rotor_trim::RotorTrim;
using rotor_trim::TrimPoint;
using rotor_trim::TrimVector;

const double kRho0 = kerv_sim::atmosphere::sea_level_air_density();

struct Aircraft {
    params::PoweredLift lift;
    Configuration config;
};

Aircraft aircraft(AircraftId id, double empty, double fuel, double max_takeoff,
                  double thrust = 1.0) {
    Aircraft a;
    a.config.mass = {empty, fuel, max_takeoff};
    a.config.propulsion.military_thrust_lbf = thrust;
    a.config.tuning = kerv_sim::models::config::standard_tuning();
    a.lift = kerv_sim::flight::test::powered_lift_of_identity(id, a.config);
    return a;
}

Aircraft ah64() { return aircraft(AircraftId::Ah64, 11400.0, 2500.0, 21000.0, 21000.0); }
Aircraft ch47() { return aircraft(AircraftId::Ch47, 23400.0, 6800.0, 50000.0); }
Aircraft v22() { return aircraft(AircraftId::V22, 33000.0, 13000.0, 52600.0, 60000.0); }

TrimPoint point(double weight, double airspeed) {
    TrimPoint p;
    p.weight_lbs = weight;
    p.heading_rad = 0.3;
    p.airspeed_fps = airspeed;
    p.density_slug_ft3 = kRho0;
    p.flags = rotor_trim::kAllFlags;
    return p;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The residual of the settled point at the trim, recomputed.
rotor_trim::Residual single_residual(const Aircraft& a, const rotor::SingleRotorInputs& inputs,
                                     const TrimPoint& p, const TrimVector& x) {
    rotor_trim::SingleTrimCondition c{&a.lift, &inputs, p,
                                      std::sqrt(p.weight_lbs / (2.0 * p.density_slug_ft3 *
                                                                inputs.main_disc.disc_area_ft2))};
    const auto settled = rotor_trim::single_rotor_trim_residuals(c, x);
    return rotor_trim::trim_residual(settled.forces.force, settled.forces.moment, p.weight_lbs);
}

TEST(RotorTrim, SingleRotorTrimsBalanceHoverAndCruise) {
    const Aircraft a = ah64();
    const auto inputs = *rotor::single_rotor_inputs(a.lift, a.config);
    for (const double v : {0.0, 100.0}) {
        const TrimPoint p = point(13900.0, v);
        const auto trim = rotor_trim::solve_single_rotor_trim(a.lift, inputs, p);
        ASSERT_TRUE(trim.has_value()) << v;
        EXPECT_TRUE(rotor_trim::trim_acceptable(trim->x, single_residual(a, inputs, p, trim->x)));
        EXPECT_GT(trim->power_required, 0.0);
        EXPECT_GT(trim->discs[0].induced_velocity, 0.0);
        // The same search again gives the same bits.
        EXPECT_EQ(rotor_trim::solve_single_rotor_trim(a.lift, inputs, p), trim);
    }
    // Golden figures of the hover trim, the same in every build.
    const auto hover = *rotor_trim::solve_single_rotor_trim(a.lift, inputs, point(13900.0, 0.0));
    EXPECT_EQ(bits(hover.x[0]), 4603142120285784750u) << std::hexfloat << hover.x[0];
    EXPECT_EQ(bits(hover.power_required), 4695614196211876300u) << std::hexfloat << hover.power_required;
}

TEST(RotorTrim, WeightBeyondTheRotorIsNoTrim) {
    // The collective would have to exceed 1: none, never a clamped trim.
    const Aircraft a = ah64();
    const auto inputs = *rotor::single_rotor_inputs(a.lift, a.config);
    EXPECT_FALSE(rotor_trim::solve_single_rotor_trim(a.lift, inputs, point(80000.0, 0.0)));
    const Aircraft b = ch47();
    const auto tandem = *rotor::tandem_rotor_inputs(b.lift, b.config);
    EXPECT_FALSE(rotor_trim::tandem_trim_search(b.lift, tandem, point(200000.0, 0.0)));
}

TEST(RotorTrim, NewtonSearchStopsAtASingularJacobian) {
    int calls = 0;
    // Nothing depends on the roll: the sixth column is zero.
    const auto residual = [&calls](const TrimVector& x) {
        ++calls;
        return rotor_trim::Residual{x[0] - 0.5, x[1], x[2], x[3], x[4], 0.25};
    };
    EXPECT_FALSE(rotor_trim::newton_trim_search(residual, {}, 0.5).has_value());
    EXPECT_EQ(calls, 7); // one residual and one Jacobian, then no further iteration
}

TEST(RotorTrim, NewtonCorrectionsAreClampedPerIteration) {
    // A linear residual with its root far away moves by the clamp each iteration.
    const auto residual = [](const TrimVector& x) {
        return rotor_trim::Residual{x[0] - 100.0, x[1], x[2], x[3], x[4], x[5]};
    };
    const auto x = rotor_trim::newton_trim_search(residual, {}, 0.5);
    ASSERT_TRUE(x.has_value());
    EXPECT_DOUBLE_EQ((*x)[0], 16 * 0.5);
}

TEST(RotorTrim, Acceptance) {
    const rotor_trim::Residual zero{};
    struct Case {
        TrimVector x;
        rotor_trim::Residual r;
        bool accepted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{0.5, 0.0, 0.0, 0.0, 0.0, 0.0}, zero, true},
        {{1.0, 1.0, -1.0, 1.0, 0.0, 0.0}, zero, true},
        {{std::nextafter(1.0, 2.0), 0.0, 0.0, 0.0, 0.0, 0.0}, zero, false},
        {{-1e-300, 0.0, 0.0, 0.0, 0.0, 0.0}, zero, false},
        {{0.5, 1.0000001, 0.0, 0.0, 0.0, 0.0}, zero, false},
        {{0.5, 0.0, 0.0, -1.5, 0.0, 0.0}, zero, false},
        {{0.5, 0.0, 0.0, 0.0, nan, 0.0}, zero, false},
        {{0.5, 0.0, 0.0, 0.0, 0.0, INFINITY}, zero, false},
        {{0.5, 0.0, 0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0, 0.0, 1e-6}, false},
        {{0.5, 0.0, 0.0, 0.0, 0.0, 0.0}, {0.0, -0.99e-6, 0.0, 0.0, 0.0, 0.0}, true},
        {{0.5, 0.0, 0.0, 0.0, 0.0, 0.0}, {nan, 0.0, 0.0, 0.0, 0.0, 0.0}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rotor_trim::trim_acceptable(cases[i].x, cases[i].r), cases[i].accepted) << i;
}

TEST(RotorTrim, TandemContinuationSteps) {
    EXPECT_EQ(rotor_trim::tandem_continuation_steps(0.0), 1);
    EXPECT_EQ(rotor_trim::tandem_continuation_steps(33.7562), 1);
    EXPECT_EQ(rotor_trim::tandem_continuation_steps(20.0001 * 1.68781), 2);
    EXPECT_EQ(rotor_trim::tandem_continuation_steps(41.0 * 1.68781), 3);
    EXPECT_EQ(rotor_trim::tandem_continuation_steps(-5.0), 1);
    EXPECT_EQ(rotor_trim::tandem_continuation_steps(std::nan("")), 1);
}

TEST(RotorTrim, TiltrotorRotorSpeedFollowsTheNacelle) {
    params::TiltrotorParameters t;
    t.airplane_rotor_speed = 0.84;
    EXPECT_EQ(rotor_trim::trim_rotor_speed_ratio(t, 0.4 * kerv_sim::math::kRadiansPerDegree), 0.84);
    EXPECT_EQ(rotor_trim::trim_rotor_speed_ratio(t, 0.5 * kerv_sim::math::kRadiansPerDegree), 1.0);
}

TEST(RotorTrim, SideBySideBeyondThePowerLimitIsNoTrim) {
    const Aircraft a = v22();
    const auto inputs = *rotor::side_by_side_rotor_inputs(a.lift, a.config);
    rotor_trim::SideBySideTrimPoint p;
    p.point = point(46000.0, 0.0);
    p.nacelle_rad = 90.0 * kerv_sim::math::kRadiansPerDegree;
    p.power_limit = inputs.available_power;
    const auto trim = rotor_trim::trim_side_by_side(a.lift, inputs, p);
    ASSERT_TRUE(trim.has_value());
    p.power_limit = trim->power_required;
    EXPECT_EQ(rotor_trim::trim_side_by_side(a.lift, inputs, p), trim);
    p.power_limit = std::nextafter(trim->power_required, 0.0);
    EXPECT_FALSE(rotor_trim::trim_side_by_side(a.lift, inputs, p).has_value());
    p.power_limit = 0.0;
    EXPECT_FALSE(rotor_trim::trim_side_by_side(a.lift, inputs, p).has_value());
}

TEST(RotorTrim, TandemHoverAnd41Knots) {
    const Aircraft a = ch47();
    const auto inputs = *rotor::tandem_rotor_inputs(a.lift, a.config);
    for (const double v : {0.0, 41.0 * 1.68781}) {
        const auto trim = rotor_trim::tandem_trim_search(a.lift, inputs, point(30200.0, v));
        ASSERT_TRUE(trim.has_value()) << v;
        const TrimPoint p = point(30200.0, v);
        const auto settled = rotor_trim::settle_tandem_trim_point(
            a.lift, inputs, p, trim->x, trim->discs);
        // The settled states of the last step reproduce the balance they were found with.
        for (const double r : rotor_trim::trim_residual(settled.forces.force,
                                                        settled.forces.moment, p.weight_lbs))
            EXPECT_LT(std::fabs(r), 1e-3) << v;
        EXPECT_GT(trim->power_required, 0.0);
    }
}

TEST(RotorTrim, SideBySideHoverAndAeroplane) {
    const Aircraft a = v22();
    const auto inputs = *rotor::side_by_side_rotor_inputs(a.lift, a.config);
    for (const auto& [v, n] : {std::pair{0.0, 90.0}, std::pair{250.0, 0.0}}) {
        rotor_trim::SideBySideTrimPoint p;
        p.point = point(46000.0, v);
        p.nacelle_rad = n * kerv_sim::math::kRadiansPerDegree;
        p.power_limit = inputs.available_power;
        const auto trim = rotor_trim::trim_side_by_side(a.lift, inputs, p);
        ASSERT_TRUE(trim.has_value()) << v;
        EXPECT_EQ(trim->rotor_speed_ratio, n == 0.0 ? a.lift.tiltrotor->airplane_rotor_speed : 1.0);
        EXPECT_LE(trim->power_required, inputs.available_power);
    }
}

} // namespace
