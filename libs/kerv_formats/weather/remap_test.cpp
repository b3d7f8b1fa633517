#include "kerv_formats/weather/remap.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace kerv_formats::weather;
using namespace kerv_formats::weather::remap;
using kerv_formats::ErrorKind;

using kerv_test_support::expect_invalid;

// A six-bit palette whose entry e is (e % 64, (e * 3) % 64, 63 - e % 64).
Palette base_palette() {
    Palette p{};
    for (std::size_t e = 0; e < 256; ++e) {
        p[3 * e] = static_cast<std::uint8_t>(e % 64);
        p[3 * e + 1] = static_cast<std::uint8_t>((e * 3) % 64);
        p[3 * e + 2] = static_cast<std::uint8_t>(63 - e % 64);
    }
    return p;
}

WeatherRecord ramp_record() {
    WeatherRecord r;
    for (std::size_t i = 0; i < r.sky_ramp.size(); ++i)
        r.sky_ramp[i] = {static_cast<std::uint8_t>(i), 1, 2};
    for (std::size_t i = 0; i < r.upper_ramp.size(); ++i)
        r.upper_ramp[i] = {3, static_cast<std::uint8_t>(i + 32), 4};
    r.tint_colour = {0, 0, 0};
    return r;
}

Colour entry(const Palette& p, std::size_t e) {
    return {p[3 * e], p[3 * e + 1], p[3 * e + 2]};
}

TEST(WeatherColourRounding, RulesRoundAsStated) {
    struct Case {
        std::uint8_t c, t;
        std::int32_t k;
        std::uint8_t toward, tint;
    };
    const Case cases[] = {
        // Down by 254: the blend rounds away from c, the tint toward it.
        {10, 0, 254, 0, 1},
        // Up by 254: the blend rounds toward c, the tint away from it.
        {0, 10, 254, 9, 10},
        {10, 10, 200, 10, 10},
        {5, 60, 0, 5, 5},
        {5, 60, 256, 60, 60},
        {63, 0, 1, 62, 63},
        {0, 63, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.c) + " to " + std::to_string(c.t) + " by " +
                     std::to_string(c.k));
        EXPECT_EQ(toward_target(c.c, c.t, c.k), c.toward);
        EXPECT_EQ(tint_toward(c.c, c.t, c.k), c.tint);
    }
    EXPECT_EQ(toward_white(0, 255), 62);
    EXPECT_EQ(toward_white(0, 256), 63);
    EXPECT_EQ(toward_white(62, 255), 62);
    EXPECT_EQ(toward_white(40, 0), 40);
    for (auto [six, eight] : {std::pair{0, 0}, {1, 4}, {32, 130}, {62, 251}, {63, 255}})
        EXPECT_EQ(expand_six_bit(static_cast<std::uint8_t>(six)), eight) << six;
}

TEST(SunWhitenedPalette, PlainRecordLaysItsRampsOverTheBase) {
    const Palette base = base_palette();
    const WeatherRecord record = ramp_record();
    const Palette out = sun_whitened_palette(base, record, 0, 0);
    for (std::size_t e = 0; e < 256; ++e) {
        Colour six = entry(base, e);
        if (e >= 192 && e <= 223)
            six = record.sky_ramp[e - 192];
        else if (e >= 224 && e <= 254)
            six = record.upper_ramp[e - 224];
        const Colour eight = {expand_six_bit(six[0]), expand_six_bit(six[1]),
                              expand_six_bit(six[2])};
        ASSERT_EQ(entry(out, e), eight) << e;
    }
}

TEST(SunWhitenedPalette, WhitensThenTints) {
    Palette base{};
    base[3 * 100] = 10, base[3 * 100 + 1] = 20, base[3 * 100 + 2] = 30;
    WeatherRecord record;
    record.tint_colour = {0, 0, 0};
    // Whitened by 128: 36, 41, 46; then tinted toward black by 100: 22, 25, 29.
    const Palette out = sun_whitened_palette(base, record, 100, 128);
    EXPECT_EQ(entry(out, 100), (Colour{89, 101, 117}));

    // Whitening 255 takes 0 to 62 everywhere but entry 255.
    const Palette white = sun_whitened_palette(Palette{}, WeatherRecord{}, 0, 255);
    EXPECT_EQ(entry(white, 0), (Colour{251, 251, 251}));
    EXPECT_EQ(entry(white, 254), (Colour{251, 251, 251}));
    EXPECT_EQ(entry(white, 255), (Colour{0, 0, 0}));
}

TEST(SunWhitenedPalette, UnvalidatedColoursAreAProgrammingError) {
    Palette base = base_palette();
    base[5] = 64;
    EXPECT_THROW((void)sun_whitened_palette(base, ramp_record(), 0, 0), std::logic_error);
    WeatherRecord bad_ramp = ramp_record();
    bad_ramp.sky_ramp[3][1] = 200;
    EXPECT_THROW((void)sun_whitened_palette(base_palette(), bad_ramp, 0, 0), std::logic_error);
    WeatherRecord bad_tint = ramp_record();
    bad_tint.tint_colour[2] = 64;
    EXPECT_THROW((void)sun_whitened_palette(base_palette(), bad_tint, 0, 0), std::logic_error);
}

TEST(WeatherRecordPalette, IsThePlainPaletteOfTheRecord) {
    WeatherModule module;
    module.base_palette = base_palette();
    module.records = {WeatherRecord{}, ramp_record()};
    EXPECT_EQ(weather_record_palette(module, 1).value(),
              sun_whitened_palette(module.base_palette, ramp_record(), 0, 0));
    expect_invalid(weather_record_palette(module, 2), "weather record index outside module");
}

TEST(WeatherTint, TintsTheReviewedEntriesOnly) {
    const Palette base = base_palette();
    const std::uint32_t target = pack_colour({63, 0, 32});

    Palette once = base;
    ASSERT_TRUE(apply_weather_tint(once, target, 1).has_value());
    EXPECT_EQ(once, base); // the lowest bit of the amount is cleared

    Palette odd = base;
    Palette even = base;
    ASSERT_TRUE(apply_weather_tint(odd, target, 255).has_value());
    ASSERT_TRUE(apply_weather_tint(even, target, 254).has_value());
    EXPECT_EQ(odd, even);
    for (std::size_t e = 0; e < 256; ++e) {
        const Colour before = entry(base, e);
        Colour expected = before;
        const Colour t = {63, 0, 32};
        const std::int32_t k = (e >= 64 && e <= 254) ? 254 : (e >= 47 && e <= 60) ? 92 : 0;
        for (std::size_t c = 0; c < 3; ++c)
            expected[c] = tint_toward(before[c], t[c], k);
        ASSERT_EQ(entry(odd, e), expected) << e;
    }
    EXPECT_EQ(entry(odd, 46), entry(base, 46));
    EXPECT_EQ(entry(odd, 61), entry(base, 61));
    EXPECT_EQ(entry(odd, 255), entry(base, 255));
    EXPECT_NE(entry(odd, 47), entry(base, 47));
    EXPECT_NE(entry(odd, 64), entry(base, 64));
}

TEST(WeatherTint, RefusesColoursOutsideSixBits) {
    Palette palette = base_palette();
    palette[767] = 64;
    const Palette before = palette;
    expect_invalid(apply_weather_tint(palette, 0, 200),
                   "weather tint requires six-bit source colors");
    EXPECT_EQ(palette, before);
    Palette clean = base_palette();
    expect_invalid(apply_weather_tint(clean, pack_colour({0, 64, 0}), 200),
                   "weather tint requires six-bit source colors");
    EXPECT_EQ(clean, base_palette());
    expect_invalid(whiten_palette(palette, 10), "sun whitening requires six-bit colors");
    EXPECT_EQ(palette, before);
}

TEST(WeatherWhitening, LeavesTheLastEntry) {
    Palette palette{};
    ASSERT_TRUE(whiten_palette(palette, 128).has_value());
    for (std::size_t i = 0; i < 765; ++i)
        ASSERT_EQ(palette[i], 31) << i;
    EXPECT_EQ(entry(palette, 255), (Colour{0, 0, 0}));
}

TEST(HudBrightness, MovesOnlyTheHudColour) {
    Palette base = base_palette();
    base[120] = 10, base[121] = 0, base[122] = 63; // entry 40
    struct Case {
        std::int16_t brightness;
        Colour hud;
    };
    const Case cases[] = {
        {0, {10, 0, 63}},   {256, {63, 63, 63}}, {-256, {0, 0, 0}}, {128, {36, 31, 63}},
        {-128, {5, 0, 31}}, {1, {10, 0, 63}},    {-1, {9, 0, 62}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        Palette p = base;
        ASSERT_TRUE(hud_colour_at_brightness(p, c.brightness).has_value());
        EXPECT_EQ(entry(p, 40), c.hud);
        p[120] = base[120], p[121] = base[121], p[122] = base[122];
        EXPECT_EQ(p, base);
    }
    for (std::int16_t b : {std::int16_t{257}, std::int16_t{-257}}) {
        Palette p = base;
        expect_invalid(hud_colour_at_brightness(p, b), "HUD brightness outside reviewed domain");
        EXPECT_EQ(p, base);
    }
    Palette bad = base;
    bad[121] = 64;
    expect_invalid(hud_colour_at_brightness(bad, 10), "HUD brightness outside reviewed domain");
    // Entries other than the HUD colour are not checked.
    Palette other = base;
    other[0] = 200;
    EXPECT_TRUE(hud_colour_at_brightness(other, 10).has_value());
}

} // namespace
