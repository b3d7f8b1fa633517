#pragma once
// Palette work on weather modules: the sky ramps of a record laid over the base palette, sun
// whitening, the weather tint and the HUD colour's brightness. Palettes are six-bit (each
// component 0 to 63) until sun_whitened_palette expands its result to eight bits. Every step is
// integer arithmetic with fixed rounding, so equal inputs give equal colours everywhere.

#include "kerv_formats/resource.hpp"
#include "kerv_formats/weather.hpp"

#include <cstddef>
#include <cstdint>

namespace kerv_formats::weather::remap {

// Palette entries a record owns and the HUD colour's entry.
inline constexpr std::size_t kSkyRampFirstEntry = 192;
inline constexpr std::size_t kUpperRampFirstEntry = 224;
inline constexpr std::size_t kHudEntry = 40;

// The three rounding rules of the colour work, on one component c with weight k (0 to 256):
// c + floor((t - c) k / 256): a step down rounds away from c, a step up toward it.
std::uint8_t toward_target(std::uint8_t c, std::uint8_t t, std::int32_t k);
// c - floor((c - t) k / 256): a step down rounds toward c, a step up away from it.
std::uint8_t tint_toward(std::uint8_t c, std::uint8_t t, std::int32_t k);
// c + floor((63 - c) k / 256).
std::uint8_t toward_white(std::uint8_t c, std::int32_t k);
// A six-bit component as eight bits: (c * 255 + 31) / 63, rounded down.
std::uint8_t expand_six_bit(std::uint8_t c);

// The base palette with the record's sky ramp (entries 192 to 223) and upper ramp (224 to 254),
// whitened by `whitening`, tinted toward the record's tint colour by `tint`, and expanded to
// eight bits. Both inputs must be six-bit, as a read module's are; anything else is a
// programming error (std::logic_error).
Palette sun_whitened_palette(const Palette& base, const WeatherRecord& record, std::uint8_t tint,
                             std::uint8_t whitening);

// sun_whitened_palette of the module's base palette and record `index`, untinted and unwhitened.
FormatResult<Palette> weather_record_palette(const WeatherModule& module, std::size_t index);

// Moves entries 0 to 254 toward white by `whitening`; entry 255 is left.
FormatResult<void> whiten_palette(Palette& palette, std::uint8_t whitening);

// Tints entries 64 to 254 toward `colour` (packed: red in bits 0 to 7, green 8 to 15, blue 16 to
// 23) by `amount` with its lowest bit cleared, and entries 47 to 60 by at most 92.
FormatResult<void> apply_weather_tint(Palette& palette, std::uint32_t colour, std::uint8_t amount);

// Brightens (b > 0) the HUD colour toward white or darkens it (b < 0) toward black; b is -256
// to 256.
FormatResult<void> hud_colour_at_brightness(Palette& palette, std::int16_t brightness);

// The packed form of a colour.
std::uint32_t pack_colour(const Colour& colour);

} // namespace kerv_formats::weather::remap
