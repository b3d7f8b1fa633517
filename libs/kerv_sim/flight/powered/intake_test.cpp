#include "kerv_sim/flight/powered/intake.hpp"

#include "kerv_sim/flight/powered/bit_hash.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace kerv_sim::flight::powered;
using kerv_sim::geometry::Basis;

params::JetParameters jet() {
    params::JetParameters j;
    j.span_ft = 30.0;
    j.intake_arm_ft = 12.0;
    j.jet_velocity_fps = 1500.0;
    j.jet_dihedral = 0.1;
    return j;
}

TEST(IntakeDrag, NoThrustNoDrag) {
    const Basis b{};
    const aero::RelativeWind w = aero::relative_wind(b, {40.0, -20.0, 100.0}, 0.0);
    for (const double thrust : {0.0, -5000.0}) {
        const intake::IntakeDrag d = intake::intake_momentum_drag(jet(), w, b, thrust, 1.5, true);
        EXPECT_EQ(d, intake::IntakeDrag{}) << thrust;
    }
}

TEST(IntakeDrag, CrossFlowMomentumGivesForceAndMoments) {
    const Basis b{};
    const aero::RelativeWind w = aero::relative_wind(b, {40.0, -20.0, 100.0}, 0.0);
    const double m = 15000.0 / 1500.0;
    const intake::IntakeDrag d = intake::intake_momentum_drag(jet(), w, b, 15000.0, 0.0, true);
    EXPECT_EQ(d.force, (kerv_sim::geometry::Vec3{-m * 40.0, m * 20.0, 0.0}));
    EXPECT_EQ(d.pitch_moment, -m * 12.0 * -20.0);
    EXPECT_EQ(d.yaw_moment, -m * 12.0 * 40.0);
    // Nozzles aft: no rolling term even with the switch on.
    EXPECT_EQ(d.roll_moment, 0.0);
}

TEST(IntakeDrag, RollingTermFollowsSideslipSquaredWithTheNozzlesDown) {
    const Basis b{};
    const auto roll = [&](double side, double nozzle, bool enabled) {
        const aero::RelativeWind w = aero::relative_wind(b, {side, 0.0, 100.0}, 0.0);
        return intake::intake_momentum_drag(jet(), w, b, 15000.0, nozzle, enabled).roll_moment;
    };
    const double down = 1.5707963267948966;
    EXPECT_LT(roll(20.0, down, true), 0.0);
    EXPECT_EQ(roll(-20.0, down, true), -roll(20.0, down, true));
    EXPECT_EQ(roll(20.0, down, false), 0.0);
    EXPECT_EQ(roll(0.0, down, true), 0.0);
    // Beyond straight down the sine still counts; past the tail it is cut at 0.
    EXPECT_GT(roll(20.0, 2.0, true), roll(20.0, down, true));
    EXPECT_EQ(roll(20.0, -0.5, true), 0.0);

    const aero::RelativeWind w = aero::relative_wind(b, {20.0, 0.0, 100.0}, 0.0);
    const double s = std::sin(w.beta_rad);
    EXPECT_EQ(roll(20.0, down, true), 1.0 * std::fabs(s) * s * 100.0 * 10.0 * (-0.1 * 30.0));
}

TEST(IntakeDrag, SameInputsSameBits) {
    const auto run = [] {
        kerv_sim::flight::test::BitHash hash;
        for (int i = 0; i < 40; ++i) {
            const Basis b =
                kerv_sim::geometry::rotation_from_euler(0.15 * i, 0.3 - 0.02 * i, 0.04 * i - 0.7);
            const aero::RelativeWind w =
                aero::relative_wind(b, {2.0 * i - 35.0, 4.0 - 0.3 * i, 9.0 * i - 60.0}, 100.0 * i);
            const intake::IntakeDrag d = intake::intake_momentum_drag(
                jet(), w, b, 500.0 * i - 2000.0, 0.05 * i - 0.3, i % 3 != 0);
            for (const double v :
                 {d.force[0], d.force[1], d.force[2], d.roll_moment, d.pitch_moment, d.yaw_moment})
                hash.add(v);
        }
        return hash.value();
    };
    const std::uint64_t first = run();
    EXPECT_EQ(first, run());
    EXPECT_EQ(first, 0xeb051d253abc8c05ull);
}

} // namespace
