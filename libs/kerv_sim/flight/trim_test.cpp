#include "kerv_sim/flight/trim.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kerv_sim::flight::trim {
namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TrimAlphaAndThrustLapse, AlphaTable) {
    models::config::Configuration c = test::plain_configuration();
    c.tuning.trim_degrees = 2.0;
    c.tuning.pull_aoa_degrees_per_g = 3.0;
    struct Case {
        const char* name;
        double speed;
        double load;
        double alpha_deg;
    };
    for (const Case k : {
             Case{"trim at 450 kt", 759.5145, 1.0, 2.0},
             Case{"pull at 450 kt", 759.5145, 3.0, 8.0},
             Case{"slow uses 150", 100.0, 1.0, 20.0},
             Case{"150 exactly", 150.0, 1.0, 20.0},
             Case{"twice 450 kt", 1519.029, 1.0, 0.5},
             Case{"huge pull saturates", 759.5145, 1e9, 20.0},
             Case{"hard push saturates", 759.5145, -1e9, -12.0},
             Case{"NaN speed uses 150", kNaN, 1.0, 20.0},
         }) {
        SCOPED_TRACE(k.name);
        const TrimAndLapse t = trim_alpha_and_thrust_lapse(c, 0.0, k.speed, k.load);
        EXPECT_DOUBLE_EQ(t.alpha_rad, k.alpha_deg * kDeg);
    }
}

TEST(TrimAlphaAndThrustLapse, LapseFallsWithAltitudeOnly) {
    models::config::Configuration c = test::plain_configuration();
    c.tuning.thrust_lapse_feet = 30000.0;
    EXPECT_EQ(trim_alpha_and_thrust_lapse(c, -500.0, 500.0, 1.0).lapse, 1.0);
    EXPECT_EQ(trim_alpha_and_thrust_lapse(c, 0.0, 500.0, 1.0).lapse, 1.0);
    EXPECT_EQ(trim_alpha_and_thrust_lapse(c, kNaN, 500.0, 1.0).lapse, 1.0);
    EXPECT_DOUBLE_EQ(trim_alpha_and_thrust_lapse(c, 30000.0, 500.0, 1.0).lapse, std::exp(-1.0));
}

TEST(TrimAlphaAndThrustLapse, FreshRunsGiveTheSameBits) {
    models::config::Configuration c = test::plain_configuration();
    c.tuning.trim_degrees = 1.5;
    c.tuning.pull_aoa_degrees_per_g = 2.25;
    c.tuning.thrust_lapse_feet = 28000.0;
    const TrimAndLapse a = trim_alpha_and_thrust_lapse(c, 17321.5, 612.25, 2.5);
    const TrimAndLapse b = trim_alpha_and_thrust_lapse(c, 17321.5, 612.25, 2.5);
    EXPECT_EQ(test::bits(a.alpha_rad), test::bits(b.alpha_rad));
    EXPECT_EQ(test::bits(a.lapse), test::bits(b.lapse));
    EXPECT_EQ(test::bits(a.alpha_rad), 0x3fc0c295ab1c30baULL);
    EXPECT_EQ(test::bits(a.lapse), 0x3fe13ce787321818ULL);
}

TEST(IdentityFlightState, ThirteenValues) {
    const std::array<double, 13> expected{0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0};
    const auto v = identity_flight_state();
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(test::bits(v[i]), test::bits(expected[i])) << i;
}

} // namespace
} // namespace kerv_sim::flight::trim
