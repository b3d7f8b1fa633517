#include "kerv_formats/weather/callbacks.hpp"

#include "kerv_codec/numeric.hpp"
#include "kerv_formats/weather/remap.hpp"

#include <algorithm>
#include <limits>

namespace kerv_formats::weather::callbacks {

namespace {

using resource::invalid_data;

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t clamp_i32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp(value, kI32Min, kI32Max));
}

// a + floor((b - a) g / 256), in 64 bits and kept in the 32-bit range.
std::int32_t blend_word(std::int32_t a, std::int32_t b, std::int64_t g) {
    const std::int64_t step = ((std::int64_t{b} - a) * g) >> 8;
    return clamp_i32(a + step);
}

template <std::size_t N>
void blend_colours(std::array<Colour, N>& a, const std::array<Colour, N>& r, std::int32_t g) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            a[i][c] = remap::toward_target(a[i][c], r[i][c], g);
}

void blend_colour(Colour& a, const Colour& r, std::int32_t g) {
    for (std::size_t c = 0; c < 3; ++c)
        a[c] = remap::toward_target(a[c], r[c], g);
}

} // namespace

FormatResult<std::uint8_t> step_tint_toward(std::uint8_t current, std::int16_t high,
                                            std::int16_t low, std::uint8_t step) {
    const std::int32_t d = std::int32_t{high} - low;
    if (d > 255)
        return invalid_data("weather tint target outside reviewed domain");
    const std::int32_t target = std::max(d, 0);
    if (d > current)
        return static_cast<std::uint8_t>(std::min(target, current + step));
    return static_cast<std::uint8_t>(std::max(target, current - step));
}

WeatherLevel weather_level_at(const WeatherRecord& record, double altitude_ft) {
    const std::int32_t h = kerv_codec::sat_cast<std::int32_t>(altitude_ft / 256.0);
    std::int64_t v = 0;
    if (h <= record.level_low) {
        v = record.level_low_value;
    } else if (h >= record.level_high) {
        v = record.level_high_value;
    } else {
        // level_low < h < level_high, so the span is positive; the product needs 66 bits.
        // Every term fits in 34 bits and the quotient lies within the rise.
        const std::int64_t rise = std::int64_t{record.level_high_value} - record.level_low_value;
        const std::int64_t run = std::int64_t{record.level_high} - record.level_low;
        const std::int64_t interpolated =
            record.level_low_value +
            kerv_codec::muldiv_i64(rise, std::int64_t{h} - record.level_low, run);
        v = std::clamp<std::int64_t>(interpolated, 0, 256);
    }
    return WeatherLevel{static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 256)),
                        record.level_limit >= h};
}

void apply_altitude_fade(WeatherRecord& record, std::int32_t altitude_ft) {
    if ((record.flags & kRecordAltitudeFade) == 0)
        return;
    const std::int64_t t = std::int64_t{altitude_ft >> 8} - (record.low_ft >> 8);
    std::int64_t w = 0;
    if (t <= record.fade_start) {
        w = record.fade_start_weight;
    } else if (t >= record.fade_end) {
        w = record.fade_end_weight;
    } else {
        // fade_start < t < fade_end: the span is positive.
        const std::int64_t f =
            (t - record.fade_start) * 256 / (std::int64_t{record.fade_end} - record.fade_start);
        const std::int64_t rise = std::int64_t{record.fade_end_weight} - record.fade_start_weight;
        w = std::min<std::int64_t>(clamp_i32(record.fade_start_weight + ((f * rise) >> 8)), 256);
    }
    if (w <= 0)
        return;
    const auto k = static_cast<std::int32_t>(std::min<std::int64_t>(w, 256));

    for (Colour& colour : record.sky_ramp)
        blend_colour(colour, record.tint_colour, k);
    const std::int32_t fall = k / 15;
    std::int32_t weight = k;
    for (std::size_t i = kUpperRampColours - 1; i >= 16; --i) {
        blend_colour(record.upper_ramp[i], record.tint_colour, weight);
        weight -= fall;
    }
}

void blend_weather_record(WeatherRecord& accumulated, const WeatherRecord& record,
                          std::int32_t numerator, std::int32_t denominator) {
    if (numerator <= 0)
        return;
    if (numerator >= denominator) {
        accumulated = record;
        return;
    }
    // 0 < numerator < denominator, so g is 0 to 255.
    const auto g = static_cast<std::int32_t>(std::int64_t{numerator} * 256 / denominator);
    WeatherRecord& a = accumulated;
    const WeatherRecord& r = record;

    a.low_ft = std::min(a.low_ft, r.low_ft);
    a.high_ft = std::max(a.high_ft, r.high_ft);
    a.day_start_s = std::min(a.day_start_s, r.day_start_s);
    a.day_end_s = std::max(a.day_end_s, r.day_end_s);

    for (auto field :
         {&WeatherRecord::level_low, &WeatherRecord::level_low_value, &WeatherRecord::level_high,
          &WeatherRecord::level_high_value, &WeatherRecord::level_limit, &WeatherRecord::fade_start,
          &WeatherRecord::fade_start_weight, &WeatherRecord::fade_end,
          &WeatherRecord::fade_end_weight, &WeatherRecord::tint_level})
        a.*field = blend_word(a.*field, r.*field, g);

    blend_colour(a.shade_colour, r.shade_colour, g);
    blend_colour(a.tint_colour, r.tint_colour, g);
    blend_colours(a.upper_ramp, r.upper_ramp, g);
    blend_colours(a.sky_ramp, r.sky_ramp, g);

    constexpr std::uint16_t kBit4 = 1u << 4;
    constexpr std::uint16_t kBit5 = 1u << 5;
    constexpr std::uint16_t kBit7 = 1u << 7;
    auto flags = static_cast<std::uint16_t>(a.flags | r.flags);
    const std::uint16_t bit4_source = g < 128 ? a.flags : r.flags;
    flags = static_cast<std::uint16_t>((flags & ~kBit4) | (bit4_source & kBit4));
    if ((a.flags & kBit7) != 0 && ((a.flags & r.flags & kBit5) == 0))
        flags = static_cast<std::uint16_t>(flags & ~kBit5);
    a.flags = flags;

    if (!r.resource_a.name.empty())
        a.resource_a = r.resource_a;
    if (!r.resource_b.name.empty())
        a.resource_b = r.resource_b;
}

} // namespace kerv_formats::weather::callbacks
