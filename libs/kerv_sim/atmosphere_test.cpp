#include "kerv_sim/atmosphere.hpp"

#include "kerv_codec/checksum.hpp"
#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace kerv_sim::atmosphere;
using kerv_test_support::error_of;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::uint64_t bits(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

TEST(StandardAtmosphere, RangeOfTheModel) {
    for (const double ok : {-2000.0, 0.0, 100000.0})
        EXPECT_EQ(error_of(standard_atmosphere(ok)), "<ok>") << ok;
    for (const double bad : {-2000.0001, 100000.0001, kNaN, kInf, -kInf})
        EXPECT_EQ(error_of(standard_atmosphere(bad)), "atmosphere altitude outside model range")
            << bad;
    const AtmosphereSample sea = *standard_atmosphere(0.0);
    EXPECT_EQ(sea.temperature_k, 288.14000000000004);
}

TEST(StandardAtmosphere, LayerBoundariesBelongToTheUpperLayer) {
    // 36089.238845144355 ft is exactly 11000 m, 82020.99737532808 ft exactly 25000 m.
    const double stratosphere_k = -56.46 + 273.1;
    EXPECT_EQ(standard_atmosphere(36089.238845144355)->temperature_k, stratosphere_k);
    EXPECT_NE(standard_atmosphere(36089.23884514435)->temperature_k, stratosphere_k);
    EXPECT_EQ(standard_atmosphere(82020.99737532806)->temperature_k, stratosphere_k);
    EXPECT_EQ(standard_atmosphere(82020.99737532808)->temperature_k,
              -131.21 + 0.00299 * 25000.0 + 273.1);
}

TEST(AirDensity, ClampedAltitudeAndNaNFallback) {
    EXPECT_EQ(sea_level_air_density(), 0.002380023263989253);
    EXPECT_EQ(air_density_at(-5000.0), air_density_at(-2000.0));
    EXPECT_EQ(air_density_at(250000.0), air_density_at(100000.0));
    EXPECT_EQ(air_density_at(kInf), air_density_at(100000.0));
    EXPECT_EQ(air_density_at(-kInf), air_density_at(-2000.0));
    EXPECT_EQ(air_density_at(kNaN), 0.002377);
    EXPECT_LT(air_density_at(30000.0), sea_level_air_density());
}

AirDataState level_north(double speed_fps) {
    AirDataState s;
    s.tick = 77;
    s.position_ft = {100.0, 5000.0, -40.0};
    s.velocity_fps = {0.0, 0.0, speed_fps};
    s.load_factor_g = 1.0;
    return s;
}

AirSample sea_level_air() {
    const AtmosphereSample a = *standard_atmosphere(0.0);
    return AirSample{a.temperature_k, a.pressure_pa, 1200.0, {0.0, 0.0, 0.0}};
}

TEST(AirData, StillAirHasNoAnglesAndNoMach) {
    AirDataState s = level_north(0.0);
    AirSample air = sea_level_air();
    air.wind_fps = {0.0, 0.0, 0.0};
    const auto data = air_data(s, air);
    ASSERT_TRUE(data.has_value());
    EXPECT_FALSE(data->angle_of_attack_deg.has_value());
    EXPECT_FALSE(data->sideslip_deg.has_value());
    EXPECT_EQ(data->mach, 0.0);
    EXPECT_EQ(data->altitude_agl_ft, 3800.0);
    EXPECT_EQ(data->tick, 77u);
    EXPECT_FALSE(data->indicated_airspeed_knots.has_value());

    // Moving with the wind is still air too.
    s.velocity_fps = {10.0, 0.0, 20.0};
    air.wind_fps = {10.0, 0.0, 20.0};
    const auto drifting = air_data(s, air);
    EXPECT_FALSE(drifting->angle_of_attack_deg.has_value());
    EXPECT_GT(drifting->ground_speed_knots, 0.0);
}

TEST(AirData, AnglesInBodyAxes) {
    AirDataState s = level_north(300.0);
    s.pitch_rad = 0.1;
    const auto nose_up = air_data(s, sea_level_air());
    ASSERT_TRUE(nose_up.has_value());
    EXPECT_NEAR(*nose_up->angle_of_attack_deg, 0.1 * 57.29577951308232, 1e-9);
    EXPECT_NEAR(*nose_up->sideslip_deg, 0.0, 1e-12);

    // Heading east while flying north: the air comes from the left, a sideslip of 90 degrees
    // in magnitude.
    AirDataState crab = level_north(300.0);
    crab.heading_rad = 1.5707963267948966;
    EXPECT_NEAR(std::fabs(*air_data(crab, sea_level_air())->sideslip_deg), 90.0, 1e-9);

    AirDataState west = level_north(300.0);
    west.heading_rad = -1.5707963267948966;
    EXPECT_EQ(air_data(west, sea_level_air())->heading_true_deg, 270.0);
}

TEST(AirData, RefusesWhatIsNotFinite) {
    const AirSample air = sea_level_air();
    AirDataState nan_position = level_north(300);
    nan_position.position_ft[0] = kNaN;
    AirDataState inf_load = level_north(300);
    inf_load.load_factor_g = kInf;
    AirSample cold = air;
    cold.temperature_k = 0.0;
    AirSample vacuum = air;
    vacuum.static_pressure_pa = -1.0;
    AirSample gusty = air;
    gusty.wind_fps[1] = kNaN;
    const struct {
        AirDataState state;
        AirSample sample;
    } cases[] = {{nan_position, air},
                 {inf_load, air},
                 {level_north(300), cold},
                 {level_north(300), vacuum},
                 {level_north(300), gusty}};
    for (const auto& c : cases)
        EXPECT_EQ(error_of(air_data(c.state, c.sample)), "invalid air-data inputs");
}

TEST(GEffects, TimersReachTheirEdgesOnTheExpectedTick) {
    GEffects g;
    for (int step = 1; step <= 119; ++step)
        g_effects_step(g, 9.0, true);
    EXPECT_LT(g.positive_timer, 1.0);
    EXPECT_EQ(g.grey_out, 0.0);
    g_effects_step(g, 9.0, true);
    EXPECT_EQ(g.positive_timer, 1.0);
    EXPECT_GT(g.grey_out, 0.0);

    // At exactly 5 G the timer falls.
    GEffects five;
    five.positive_timer = 0.5;
    g_effects_step(five, 5.0, true);
    EXPECT_EQ(five.positive_timer, 0.5 - 1.0 / 360.0);

    GEffects red;
    red.negative_timer = 1.0;
    for (int step = 1; step <= 239; ++step)
        EXPECT_LT(g_effects_step(red, -3.0, true), 1.0) << step;
    EXPECT_EQ(g_effects_step(red, -3.0, true), 1.0);

    // Disabled clears everything.
    EXPECT_EQ(g_effects_step(red, -3.0, false), 0.0);
    EXPECT_EQ(red, GEffects{});

    // A NaN load factor moves nothing toward a NaN.
    GEffects nan_g;
    g_effects_step(nan_g, kNaN, true);
    EXPECT_EQ(nan_g, GEffects{});
}

TEST(Shakes, ZeroIntensityIsStillAndTheAmplitudeIsBounded) {
    EXPECT_EQ(overspeed_buffet(0.95, 7), (std::array<double, 2>{0.0, 0.0}));
    EXPECT_EQ(buffet_shake(kNaN, 7), (std::array<double, 2>{0.0, 0.0}));
    EXPECT_EQ(high_g_shake(6.0, 7), (std::array<double, 2>{0.0, 0.0}));
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        const auto full = high_g_shake(20.0, seed);
        EXPECT_LE(std::fabs(full[0]), 0.0096);
        EXPECT_LE(std::fabs(full[1]), 0.0096);
        // Steps of 0.001 of the amplitude.
        const double steps = full[0] / 0.0096 * 1000.0;
        EXPECT_NEAR(steps, std::round(steps), 1e-6);
    }
    EXPECT_NE(buffet_shake(1.0, 1), buffet_shake(1.0, 2));
}

// Every function of this module that runs inside the tick, on fixed inputs, as bit patterns.
std::vector<std::uint64_t> tick_run() {
    std::vector<std::uint64_t> out;
    for (const double altitude : {-2000.0, 0.0, 12345.6, 40000.0, 90000.0}) {
        const AtmosphereSample a = *standard_atmosphere(altitude);
        out.push_back(bits(a.temperature_k));
        out.push_back(bits(a.pressure_pa));
        out.push_back(bits(air_density_at(altitude)));
    }
    AirDataState s = level_north(412.5);
    s.heading_rad = 0.7;
    s.pitch_rad = 0.05;
    s.bank_rad = -0.3;
    s.velocity_fps = {120.0, -8.0, 390.0};
    AirSample air = sea_level_air();
    air.wind_fps = {3.0, 0.0, -11.0};
    const AirData d = *air_data(s, air);
    for (const double v :
         {d.true_airspeed_knots, d.equivalent_airspeed_knots, d.mach, d.dynamic_pressure_pa,
          *d.angle_of_attack_deg, *d.sideslip_deg, d.heading_true_deg})
        out.push_back(bits(v));
    GEffects g;
    for (int i = 0; i < 300; ++i)
        out.push_back(bits(g_effects_step(g, i < 150 ? 8.5 : -4.0, true)));
    out.push_back(bits(g.grey_out));
    for (std::uint32_t seed : {0u, 1u, 99u}) {
        for (const auto& shake :
             {overspeed_buffet(0.98, seed), buffet_shake(0.4, seed), high_g_shake(7.5, seed)}) {
            out.push_back(bits(shake[0]));
            out.push_back(bits(shake[1]));
        }
    }
    return out;
}

TEST(AtmosphereDeterminism, SameBitsTwiceAndAcrossBuilds) {
    const auto first = tick_run();
    const auto second = tick_run();
    EXPECT_EQ(first, second);
    kerv_test_support::ByteBuilder bytes;
    for (const std::uint64_t w : first)
        bytes.u64(w);
    EXPECT_EQ(kerv_codec::fnv1a_64(bytes.data()), 4464449869321730453ull);
}

} // namespace
