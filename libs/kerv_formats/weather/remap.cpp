#include "kerv_formats/weather/remap.hpp"

#include <algorithm>
#include <stdexcept>

namespace kerv_formats::weather::remap {

namespace {

using resource::invalid_data;

constexpr std::size_t kWhitenedBytes = 3 * 255; // entries 0 to 254

bool six_bit_palette(const Palette& palette) {
    return std::ranges::all_of(palette, is_six_bit);
}

// floor(x / 256): an arithmetic shift rounds toward negative infinity.
std::int64_t floor_div_256(std::int64_t x) {
    return x >> 8;
}

void whiten(Palette& palette, std::uint8_t whitening) {
    for (std::size_t i = 0; i < kWhitenedBytes; ++i)
        palette[i] = toward_white(palette[i], whitening);
}

void tint_entries(Palette& palette, std::size_t first, std::size_t last, const Colour& target,
                  std::int32_t k) {
    for (std::size_t e = first; e <= last; ++e)
        for (std::size_t c = 0; c < 3; ++c)
            palette[3 * e + c] = tint_toward(palette[3 * e + c], target[c], k);
}

Colour unpack_colour(std::uint32_t colour) {
    return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16)};
}

} // namespace

std::uint8_t toward_target(std::uint8_t c, std::uint8_t t, std::int32_t k) {
    const std::int64_t step = floor_div_256((std::int64_t{t} - c) * k);
    return static_cast<std::uint8_t>(c + step);
}

std::uint8_t tint_toward(std::uint8_t c, std::uint8_t t, std::int32_t k) {
    const std::int64_t step = floor_div_256((std::int64_t{c} - t) * k);
    return static_cast<std::uint8_t>(c - step);
}

std::uint8_t toward_white(std::uint8_t c, std::int32_t k) {
    const std::int64_t step = floor_div_256((std::int64_t{63} - c) * k);
    return static_cast<std::uint8_t>(c + step);
}

std::uint8_t expand_six_bit(std::uint8_t c) {
    return static_cast<std::uint8_t>((std::uint32_t{c} * 255 + 31) / 63);
}

std::uint32_t pack_colour(const Colour& colour) {
    return std::uint32_t{colour[0]} | (std::uint32_t{colour[1]} << 8) |
           (std::uint32_t{colour[2]} << 16);
}

Palette sun_whitened_palette(const Palette& base, const WeatherRecord& record, std::uint8_t tint,
                             std::uint8_t whitening) {
    Palette palette = base;
    for (std::size_t i = 0; i < kSkyRampColours; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            palette[3 * (kSkyRampFirstEntry + i) + c] = record.sky_ramp[i][c];
    for (std::size_t i = 0; i < kUpperRampColours; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            palette[3 * (kUpperRampFirstEntry + i) + c] = record.upper_ramp[i][c];
    if (!six_bit_palette(palette))
        throw std::logic_error("validated six-bit weather colors");
    whiten(palette, whitening);
    if (!apply_weather_tint(palette, pack_colour(record.tint_colour), tint))
        throw std::logic_error("validated six-bit weather colors");
    for (std::uint8_t& byte : palette)
        byte = expand_six_bit(byte);
    return palette;
}

FormatResult<Palette> weather_record_palette(const WeatherModule& module, std::size_t index) {
    if (index >= module.records.size())
        return invalid_data("weather record index outside module");
    return sun_whitened_palette(module.base_palette, module.records[index], 0, 0);
}

FormatResult<void> whiten_palette(Palette& palette, std::uint8_t whitening) {
    if (!six_bit_palette(palette))
        return invalid_data("sun whitening requires six-bit colors");
    whiten(palette, whitening);
    return {};
}

FormatResult<void> apply_weather_tint(Palette& palette, std::uint32_t colour, std::uint8_t amount) {
    const Colour target = unpack_colour(colour);
    if (!six_bit_palette(palette) || !std::ranges::all_of(target, is_six_bit))
        return invalid_data("weather tint requires six-bit source colors");
    tint_entries(palette, 64, 254, target, amount & 0xFE);
    tint_entries(palette, 47, 60, target, std::min<std::int32_t>(amount, 92) & 0xFE);
    return {};
}

FormatResult<void> hud_colour_at_brightness(Palette& palette, std::int16_t brightness) {
    const std::size_t at = 3 * kHudEntry;
    if (brightness < -256 || brightness > 256 || !is_six_bit(palette[at]) ||
        !is_six_bit(palette[at + 1]) || !is_six_bit(palette[at + 2]))
        return invalid_data("HUD brightness outside reviewed domain");
    for (std::size_t c = 0; c < 3; ++c) {
        const std::int64_t value = palette[at + c];
        palette[at + c] =
            brightness >= 0 ? toward_white(palette[at + c], brightness)
                            : static_cast<std::uint8_t>(floor_div_256(value * (brightness + 256)));
    }
    return {};
}

} // namespace kerv_formats::weather::remap
