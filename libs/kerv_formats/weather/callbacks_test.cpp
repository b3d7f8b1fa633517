#include "kerv_formats/weather/callbacks.hpp"

#include "kerv_formats/weather/remap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace kerv_formats::weather;
using namespace kerv_formats::weather::callbacks;
using kerv_formats::ErrorKind;
using remap::toward_target;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(WeatherTintStep, StepsTowardTheTarget) {
    struct Case {
        std::uint8_t current;
        std::int16_t high, low;
        std::uint8_t step;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {100, 50, 0, 10, 90},     {0, 200, 0, 50, 50},   {190, 200, 0, 50, 200},
        {100, 100, 0, 5, 100},    {100, -50, 0, 30, 70}, {10, -50, 0, 30, 0},
        {255, 255, 0, 255, 255},  {0, 255, 0, 255, 255}, {200, 40, 30, 255, 10},
        {5, -32768, 32767, 9, 0}, {0, 10, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " " + std::to_string(c.high) + " " +
                     std::to_string(c.low));
        const auto stepped = step_tint_toward(c.current, c.high, c.low, c.step);
        ASSERT_TRUE(stepped.has_value()) << stepped.error().text();
        EXPECT_EQ(*stepped, c.expected);
    }
    for (auto [high, low] :
         {std::pair<std::int16_t, std::int16_t>{300, 0}, {256, 0}, {32767, -32768}}) {
        const auto stepped = step_tint_toward(100, high, low, 10);
        ASSERT_FALSE(stepped.has_value());
        EXPECT_EQ(stepped.error().kind, ErrorKind::InvalidData);
        EXPECT_EQ(stepped.error().text(), "weather tint target outside reviewed domain");
    }
}

WeatherRecord level_record(std::int32_t low, std::int32_t low_value, std::int32_t high,
                           std::int32_t high_value, std::int32_t limit) {
    WeatherRecord r;
    r.level_low = low;
    r.level_low_value = low_value;
    r.level_high = high;
    r.level_high_value = high_value;
    r.level_limit = limit;
    return r;
}

TEST(WeatherLevel, FollowsTheCurve) {
    const WeatherRecord ramp = level_record(4, 0, 12, 256, 8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        WeatherRecord record;
        double altitude_ft;
        WeatherLevel expected;
    };
    const Case cases[] = {
        {"ground", ramp, 0, {0, true}},
        {"first breakpoint", ramp, 1024, {0, true}},
        {"halfway, at the limit", ramp, 2048, {128, true}},
        {"truncated toward zero", ramp, 2303.9, {128, true}},
        {"above the limit", ramp, 2304, {160, false}},
        {"second breakpoint", ramp, 3072, {256, false}},
        {"above", ramp, 1e6, {256, false}},
        {"below sea level", ramp, -300, {0, true}},
        {"not a number", ramp, nan, {0, true}},
        {"far below", ramp, -1e30, {0, true}},
        {"far above", ramp, 1e30, {256, false}},
        {"falling curve", level_record(0, 256, 4, 0, 0), 256 * 3, {64, false}},
        {"values beyond the range", level_record(0, -100, 10, 1000, 0), 256 * 5, {256, false}},
        {"low value below zero", level_record(0, -100, 10, 1000, 0), 0, {0, true}},
        {"high value above 256", level_record(0, -100, 10, 1000, 0), 256 * 20, {256, false}},
        {"equal breakpoints, at", level_record(5, 10, 5, 200, 0), 256 * 5, {10, false}},
        {"equal breakpoints, above", level_record(5, 10, 5, 200, 0), 256 * 6, {200, false}},
        // The interpolation's product passes 64 bits here: (2^32 - 1) * 2^31.
        {"full 32-bit span", level_record(kMin, kMin, kMax, kMax, 0), 0, {0, true}},
        {"full 32-bit span, one up", level_record(kMin, kMin, kMax, kMax, 0), 256, {1, false}},
        {"full span, lower", level_record(kMin, kMin, kMax, kMax, 0), 256 * 200, {200, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WeatherLevel level = weather_level_at(c.record, c.altitude_ft);
        EXPECT_EQ(level.level, c.expected.level);
        EXPECT_EQ(level.within_limit, c.expected.within_limit);
    }
}

WeatherRecord fade_record() {
    WeatherRecord r;
    r.flags = kRecordAltitudeFade;
    r.low_ft = 0;
    r.fade_start = 0;
    r.fade_start_weight = 0;
    r.fade_end = 8;
    r.fade_end_weight = 256;
    r.tint_colour = {63, 0, 32};
    for (std::size_t i = 0; i < r.sky_ramp.size(); ++i)
        r.sky_ramp[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(63 - i), 32};
    for (std::size_t i = 0; i < r.upper_ramp.size(); ++i)
        r.upper_ramp[i] = {0, 63, static_cast<std::uint8_t>(i)};
    return r;
}

// The record faded by weight k, worked out colour by colour.
WeatherRecord faded_by(WeatherRecord r, std::int32_t k) {
    const auto blend = [&](Colour& colour, std::int32_t weight) {
        for (std::size_t c = 0; c < 3; ++c)
            colour[c] = toward_target(colour[c], r.tint_colour[c], weight);
    };
    for (Colour& colour : r.sky_ramp)
        blend(colour, k);
    for (std::int32_t i = 30, weight = k; i >= 16; --i, weight -= k / 15)
        blend(r.upper_ramp[static_cast<std::size_t>(i)], weight);
    return r;
}

TEST(WeatherAltitudeFade, WeighsTheRampsByAltitude) {
    const WeatherRecord base = fade_record();
    {
        WeatherRecord r = base;
        apply_altitude_fade(r, 4096);
        for (const Colour& colour : r.sky_ramp)
            EXPECT_EQ(colour, base.tint_colour);
        EXPECT_EQ(r.upper_ramp[30], base.tint_colour);
        EXPECT_EQ(r.upper_ramp[29], (Colour{58, 4, 31})); // weight 256 - 17
        EXPECT_EQ(r.upper_ramp[15], base.upper_ramp[15]);
        EXPECT_EQ(r, faded_by(base, 256));
    }
    struct Case {
        const char* name;
        std::function<void(WeatherRecord&)> change;
        std::int32_t altitude_ft;
        std::int32_t k; // 0: unchanged
    };
    const std::vector<Case> cases = {
        {"flag clear", [](auto& r) { r.flags = 0x00FD; }, 4096, 0},
        {"at the start", [](auto&) {}, 0, 0},
        {"halfway", [](auto&) {}, 1024, 128},
        {"part of a step", [](auto&) {}, 1279, 128},
        {"three eighths", [](auto&) {}, 768, 96},
        {"below the band", [](auto& r) { r.low_ft = 300; }, -256, 0},
        {"band bottom rounds down", [](auto& r) { r.low_ft = 511; }, 1024 + 256, 128},
        {"weight above 256", [](auto& r) { r.fade_end_weight = 1000; }, 4096, 256},
        {"negative weight", [](auto& r) { r.fade_start_weight = -10; }, 0, 0},
        {"falling weight", [](auto& r) { r.fade_start_weight = 256, r.fade_end_weight = 0; }, 512,
         192},
        {"equal breakpoints", [](auto& r) { r.fade_start = 8; }, 8 * 256, 0},
        {"equal breakpoints above", [](auto& r) { r.fade_start = 8; }, 9 * 256, 256},
        {"weight 15 steps by 1", [](auto& r) { r.fade_end_weight = 15; }, 4096, 15},
        {"extreme altitudes", [](auto&) {}, kMin, 0},
        {"extreme band", [](auto& r) { r.low_ft = kMax; }, kMax, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherRecord r = base;
        c.change(r);
        const WeatherRecord before = r;
        apply_altitude_fade(r, c.altitude_ft);
        EXPECT_EQ(r, c.k == 0 ? before : faded_by(before, c.k));
    }
}

WeatherRecord blend_base() {
    WeatherRecord a;
    a.flags = 0x0090;
    a.day_start_s = 100;
    a.day_end_s = 200;
    a.low_ft = 1000;
    a.high_ft = 2000;
    a.level_low = 0;
    a.level_high = 3;
    a.level_limit = kMax;
    a.fade_end_weight = kMin;
    a.tint_level = 10;
    a.shade_colour = {10, 0, 63};
    a.tint_colour = {1, 2, 3};
    a.sky_ramp.fill({10, 10, 10});
    a.upper_ramp.fill({0, 63, 20});
    a.resource_a = {"KEEP.SH", {1, 1, 1, 1, 1, 1, 1, 1}};
    a.resource_b = {"OLD.SH", {2, 2, 2, 2, 2, 2, 2, 2}};
    a.tint_rate = 4;
    a.tint_span = 40;
    a.callback = WeatherCallback::HorizonProc;
    a.extra_a = 1;
    a.extra_pair = {1};
    a.extra_b = 2;
    a.effects = {1, 2, 3, 4, 5};
    a.name = "A";
    return a;
}

WeatherRecord blend_other() {
    WeatherRecord r;
    r.flags = 0x0022;
    r.day_start_s = 50;
    r.day_end_s = 150;
    r.low_ft = 1500;
    r.high_ft = 5000;
    r.level_low = 3;
    r.level_high = 0;
    r.level_limit = kMin;
    r.fade_end_weight = kMax;
    r.tint_level = 255;
    r.shade_colour = {0, 10, 0};
    r.tint_colour = {63, 63, 63};
    r.sky_ramp.fill({0, 20, 10});
    r.upper_ramp.fill({63, 0, 20});
    r.resource_a = {"", {9, 9, 9, 9, 9, 9, 9, 9}};
    r.resource_b = {"NEW.SH", {3, 3, 3, 3, 3, 3, 3, 3}};
    r.tint_rate = 200;
    r.tint_span = 1;
    r.callback = WeatherCallback::FogLayerUpdate;
    r.extra_a = 100;
    r.extra_b = 200;
    r.effects = {50, 50, 50, 50, 50};
    r.name = "R";
    return r;
}

TEST(WeatherRecordBlend, EndsOfTheFraction) {
    const WeatherRecord a = blend_base();
    const WeatherRecord r = blend_other();
    for (auto [n, d] : {std::pair{0, 10}, {-5, 10}, {kMin, 1}, {0, 0}}) {
        WeatherRecord acc = a;
        blend_weather_record(acc, r, n, d);
        EXPECT_EQ(acc, a) << n << "/" << d;
    }
    for (auto [n, d] : {std::pair{10, 10}, {11, 10}, {1, 0}, {1, -5}, {kMax, kMax}}) {
        WeatherRecord acc = a;
        blend_weather_record(acc, r, n, d);
        EXPECT_EQ(acc, r) << n << "/" << d;
    }
}

TEST(WeatherRecordBlend, SmallestFractionOnlyMergesWindowsFlagsAndNames) {
    WeatherRecord acc = blend_base();
    blend_weather_record(acc, blend_other(), 1, 1000);
    WeatherRecord expected = blend_base();
    expected.day_start_s = 50;
    expected.day_end_s = 200;
    expected.low_ft = 1000;
    expected.high_ft = 5000;
    // Union 0xB2; bit 4 from the accumulated record; bit 5 dropped (bit 7 set, R alone has 5).
    expected.flags = 0x0092;
    expected.resource_b = blend_other().resource_b;
    // Down-steps of a zero weight stay put: toward-target rounding of a zero step is zero.
    EXPECT_EQ(acc, expected);
}

TEST(WeatherRecordBlend, HalfwayBlend) {
    WeatherRecord acc = blend_base();
    const WeatherRecord r = blend_other();
    blend_weather_record(acc, r, 1, 2); // g = 128
    EXPECT_EQ(acc.level_low, 1);        // 0 + floor(3 * 128 / 256)
    EXPECT_EQ(acc.level_high, 1);       // 3 + floor(-3 * 128 / 256) = 3 - 2
    EXPECT_EQ(acc.level_limit, -1);     // 2^31 - 1 + floor(-(2^32 - 1) / 2)
    EXPECT_EQ(acc.fade_end_weight, -1); // -2^31 + floor((2^32 - 1) / 2)
    EXPECT_EQ(acc.tint_level, 132);
    EXPECT_EQ(acc.shade_colour, (Colour{5, 5, 31}));
    EXPECT_EQ(acc.tint_colour, (Colour{32, 32, 33}));
    EXPECT_EQ(acc.sky_ramp[31], (Colour{5, 15, 10}));
    EXPECT_EQ(acc.upper_ramp[0], (Colour{31, 31, 20}));
    // Bit 4 now comes from R (clear); bit 5 still needs both.
    EXPECT_EQ(acc.flags, 0x0082);
    EXPECT_EQ(acc.resource_a, blend_base().resource_a);
    EXPECT_EQ(acc.resource_b, r.resource_b);
    // Carried from the accumulated record.
    EXPECT_EQ(acc.tint_rate, 4);
    EXPECT_EQ(acc.tint_span, 40);
    EXPECT_EQ(acc.callback, WeatherCallback::HorizonProc);
    EXPECT_EQ(acc.extra_a, 1);
    EXPECT_EQ(acc.extra_b, 2);
    EXPECT_EQ(acc.effects, blend_base().effects);
    EXPECT_EQ(acc.name, "A");
}

TEST(WeatherRecordBlend, FlagRules) {
    struct Case {
        std::uint16_t a, r;
        std::int32_t n, d;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {0x0010, 0x0000, 127, 256, 0x0010}, // g 127: bit 4 from A
        {0x0010, 0x0000, 128, 256, 0x0000}, // g 128: bit 4 from R
        {0x0000, 0x0010, 127, 256, 0x0000}, {0x0000, 0x0010, 128, 256, 0x0010},
        {0x0020, 0x0080, 1, 2, 0x00A0}, // bit 7 only in R: bit 5 survives
        {0x00A0, 0x0020, 1, 2, 0x00A0}, // both have bit 5
        {0x0080, 0x0020, 1, 2, 0x0080}, // bit 7 in A, bit 5 only in R
        {0x00A0, 0x0000, 1, 2, 0x0080}, // bit 7 in A, bit 5 only in A
        {0x4102, 0x0204, 1, 2, 0x4306}, // other bits are united
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.r));
        WeatherRecord a;
        a.flags = c.a;
        WeatherRecord r;
        r.flags = c.r;
        blend_weather_record(a, r, c.n, c.d);
        EXPECT_EQ(a.flags, c.expected);
    }
}

} // namespace
