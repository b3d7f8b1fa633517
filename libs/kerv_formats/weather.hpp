#pragma once
// Weather modules: small PL data modules that describe the sky and the layered weather of a
// mission. The reader copies the base palette, the sky shade table, the light remap lists, the
// index tables and the weather records out of the module's CODE section; every table is reached
// through an address that is checked against that section. Nothing in the module is run: the
// one callback a record may name is only identified (see module::resolve_weather_callback).
//
// All colours here are six-bit (each component 0 to 63).

#include "kerv_formats/module.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::weather {

// A colour of three components in file order (red, green, blue).
using Colour = std::array<std::uint8_t, 3>;
// A 256-entry table of palette indexes or levels.
using ByteTable = std::array<std::uint8_t, 256>;
// Whether a colour component is six-bit (0 to 63), as every palette of a module is.
constexpr bool is_six_bit(std::uint8_t component) {
    return component < 64;
}
// 256 entries of red, green and blue, entry e at bytes 3e to 3e + 2.
using Palette = std::array<std::uint8_t, 768>;

using module::WeatherCallback;

inline constexpr std::size_t kWeatherRecordBytes = 352;
inline constexpr std::size_t kUpperRampColours = 31;
inline constexpr std::size_t kSkyRampColours = 32;
inline constexpr std::size_t kWeatherEffects = 5;
inline constexpr std::size_t kMaxLightRemaps = 10;
inline constexpr std::size_t kMaxShadeTables = 10;
// Slots of the shade and record tables, the end marker included.
inline constexpr std::size_t kShadeSlots = 32;
inline constexpr std::size_t kRecordSlots = 32;

// Flag bits of a weather record.
inline constexpr std::uint16_t kRecordSentinel = 1u << 0;
inline constexpr std::uint16_t kRecordAltitudeFade = 1u << 1;

// A resource a record names, with the eight bytes stored after the name (kept whole).
struct WeatherResource {
    std::string name; // upper case; may be empty
    std::array<std::uint8_t, 8> value{};

    bool operator==(const WeatherResource&) const = default;
};

// One altitude band of weather with its time-of-day window.
struct WeatherRecord {
    std::uint16_t flags = 0;
    std::int32_t day_start_s = 0;
    std::int32_t day_end_s = 0;
    std::int32_t low_ft = 0;
    std::int32_t high_ft = 0;
    // Level curve: two breakpoints (units of 256 ft) and the values there.
    std::int32_t level_low = 0;
    std::int32_t level_low_value = 0;
    std::int32_t level_high = 0;
    std::int32_t level_high_value = 0;
    std::int32_t level_limit = 0;
    // Fade curve: two breakpoints (units of 256 ft above `low_ft`) and the weights there.
    std::int32_t fade_start = 0;
    std::int32_t fade_start_weight = 0;
    std::int32_t fade_end = 0;
    std::int32_t fade_end_weight = 0;
    Colour shade_colour{};
    // Palette entries 224 to 254.
    std::array<Colour, kUpperRampColours> upper_ramp{};
    // Palette entries 192 to 223.
    std::array<Colour, kSkyRampColours> sky_ramp{};
    Colour tint_colour{};
    std::int32_t tint_level = 0; // 0 to 255
    WeatherResource resource_a;
    WeatherResource resource_b;
    std::int32_t tint_rate = 0; // 0 to 255
    std::int32_t tint_span = 0; // not negative; not zero when tint_rate is not
    WeatherCallback callback = WeatherCallback::None;
    std::int32_t extra_a = 0;
    std::array<std::uint8_t, 8> extra_pair{};
    std::int32_t extra_b = 0;
    // Effect percentages as stored; read them through weather_effect_percent.
    std::array<std::uint8_t, kWeatherEffects> effects{};
    std::string name; // upper case; may be empty

    bool operator==(const WeatherRecord&) const = default;
};

// One entry of the sky shade table.
struct WeatherShade {
    Colour colour{};
    std::vector<ByteTable> tables; // 1 to 10

    bool operator==(const WeatherShade&) const = default;
};

struct WeatherModule {
    std::vector<WeatherRecord> records;    // 1 to 31, in table order
    std::vector<WeatherShade> shades;      // 1 to 31, in table order
    std::vector<ByteTable> light_remaps_a; // 1 to 10
    std::vector<ByteTable> light_remaps_b; // 1 to 10
    Palette base_palette{};                // six-bit
    ByteTable sun_fill{};
    ByteTable index_a{};
    ByteTable index_b{};

    bool operator==(const WeatherModule&) const = default;
};

// Reads a whole weather module. The result owns copies of every table.
FormatResult<WeatherModule> read_weather_module(Resource module);

// Reads one 352-byte record (a longer span is read from its start); `callback` is the kind
// already resolved from the record's callback address.
FormatResult<WeatherRecord> read_weather_record(Resource record, WeatherCallback callback);

// Effect `selector` (0 to 4) of the record, at most 100.
FormatResult<std::uint8_t> weather_effect_percent(const WeatherRecord& record,
                                                  std::uint32_t selector);

// The first shade entry whose colour is nearest (sum of component differences) to `colour`,
// packed with the first component in bits 0 to 7, the second in 8 to 15, the third in 16 to 23.
// The module must hold a shade entry, as every module the reader returns does.
const WeatherShade& nearest_shade_entry(const WeatherModule& module, std::uint32_t colour);

// Expands a deck name holding "*" followed by two digits (a range of single digits) into one
// name per digit: "DECK*13" gives DECK1, DECK2, DECK3. A name without "*" gives itself.
FormatResult<std::vector<std::string>> expand_deck_wildcard(std::string_view name);

} // namespace kerv_formats::weather
