#include "kerv_formats/weather.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/codepage.hpp"
#include "kerv_formats/module.hpp"
#include "kerv_formats/module_tables.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>

namespace kerv_formats::weather {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::uint64_t kMinModuleBytes = 64;
constexpr std::uint64_t kHeaderOffsetField = 60;
constexpr std::uint32_t kPlSignature = 0x00004C50;
constexpr std::uint16_t kMaxWeatherSections = 16;
constexpr std::uint64_t kTableBytes = 256;
constexpr std::uint64_t kPaletteBytes = 768;
constexpr std::uint64_t kShadeEntryBytes = 48;
// RVAs are 32-bit: a table address computed past this is not an address of the module.
constexpr std::uint64_t kMaxRva = std::numeric_limits<std::uint32_t>::max();

// Positions in the CODE header.
constexpr std::uint64_t kRemapCountA = 20;
constexpr std::uint64_t kRemapTablesA = 24;
constexpr std::uint64_t kRemapCountB = 64;
constexpr std::uint64_t kRemapTablesB = 68;
constexpr std::uint64_t kIndexTableA = 72;
constexpr std::uint64_t kIndexTableB = 76;
constexpr std::uint64_t kSunFillTable = 80;
constexpr std::uint64_t kShadeTable = 108;
constexpr std::uint64_t kPaletteTable = 112;
constexpr std::uint64_t kRecordTable = 116;

// Positions in a record.
constexpr std::uint64_t kCallbackField = 310;

// The CODE section: its readable bytes and the RVA they start at.
struct Code {
    Resource bytes;
    std::uint64_t rva = 0;
};

// The `length` bytes at `address`; an address below CODE fails with `before`.
FormatResult<Resource> code_slice(const Code& code, std::uint64_t address, std::uint64_t length,
                                  std::string_view before) {
    if (address < code.rva)
        return invalid_data(before);
    return resource_slice(code.bytes, address - code.rva, length);
}

FormatResult<ByteTable> read_table(const Code& code, std::uint64_t address,
                                   std::string_view before) {
    KERV_TRY(const Resource bytes, code_slice(code, address, kTableBytes, before));
    ByteTable table{};
    std::ranges::copy(bytes, table.begin());
    return table;
}

std::int32_t i32_at(Resource bytes, std::size_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[offset]) |
                                     (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[offset + 3]) << 24));
}

template <std::size_t N> std::array<Colour, N> read_colours(Resource bytes, std::size_t offset) {
    std::array<Colour, N> colours{};
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            colours[i][c] = bytes[offset + 3 * i + c];
    return colours;
}

bool allowed_name_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '$' || c == '*' || c == '.' ||
           c == '_' || c == '~';
}

// A name field: its bytes up to the first zero byte, as upper-case text.
FormatResult<std::string> read_name(Resource field) {
    const auto end = std::ranges::find(field, std::uint8_t{0});
    std::string name(field.begin(), end);
    for (std::size_t i = 0; i < name.size();) {
        const auto decoded = codepage::decode_utf8_char(std::string_view(name).substr(i));
        if (!decoded)
            return invalid_data("weather record name is not text");
        i += decoded->length;
    }
    for (char& c : name) {
        c = kerv_codec::text::ascii_upper(c);
        if (!allowed_name_char(c))
            return invalid_data("invalid weather record resource name");
    }
    return name;
}

FormatResult<WeatherResource> read_resource(Resource record, std::size_t offset) {
    WeatherResource resource;
    KERV_TRY(resource.name, read_name(record.subspan(offset, 14)));
    std::ranges::copy(record.subspan(offset + 14, 8), resource.value.begin());
    return resource;
}

// Locates the CODE section: the last section named "CODE" and a zero byte.
FormatResult<Code> find_code(Resource module) {
    if (module.size() < kMinModuleBytes)
        return invalid_data("resource truncated");
    KERV_TRY(const std::uint64_t h, read_u32_le_at(module, kHeaderOffsetField));
    if (h + 4 > module.size())
        return invalid_data("resource truncated");
    KERV_TRY(const std::uint32_t signature, read_u32_le_at(module, h));
    if (signature != kPlSignature)
        return invalid_data("expected PL weather module");
    if (h + 8 > module.size())
        return invalid_data("resource truncated");
    KERV_TRY(const std::uint16_t section_count, read_u16_le_at(module, h + 6));
    if (section_count > kMaxWeatherSections)
        return invalid_data("too many weather sections");
    KERV_TRY(const std::uint16_t optional_size, read_u16_le_at(module, h + 20));
    if (section_count == 0)
        return invalid_data("weather CODE missing");

    const std::uint64_t table = module::pe_section_table_offset(h, optional_size);
    std::optional<Code> code;
    for (std::uint64_t i = 0; i < section_count; ++i) {
        KERV_TRY(const module::PeSectionHeader header,
                 module::read_pe_section_header(module, table, i));
        const Resource name = header.name;
        if (name[0] != 'C' || name[1] != 'O' || name[2] != 'D' || name[3] != 'E' || name[4] != 0)
            continue;
        KERV_TRY(const Resource bytes,
                 resource_slice(module, header.raw_offset, header.readable_size()));
        code = Code{bytes, header.virtual_address};
    }
    if (!code)
        return invalid_data("weather CODE missing");
    return *code;
}

FormatResult<std::vector<ByteTable>> read_light_remaps(const Code& code, std::uint64_t count_at,
                                                       std::uint64_t tables_at) {
    KERV_TRY(const std::uint32_t count, read_u32_le_at(code.bytes, count_at));
    if (count < 1 || count > kMaxLightRemaps)
        return invalid_data("invalid light remap count");
    return module_tables::read_light_remap_tables(code.bytes, code.rva, tables_at, count);
}

FormatResult<std::vector<WeatherShade>> read_shades(const Code& code) {
    KERV_TRY(const std::uint64_t table, read_u32_le_at(code.bytes, kShadeTable));
    std::vector<WeatherShade> shades;
    for (std::uint64_t k = 0;; ++k) {
        if (k == kShadeSlots)
            return invalid_data("weather shade table has no bounded sentinel");
        const std::uint64_t address = table + kShadeEntryBytes * k;
        if (address > kMaxRva)
            return invalid_data("shade address overflow");
        if (address < code.rva)
            return invalid_data("shade RVA before CODE");
        if (address - code.rva >= code.bytes.size())
            return invalid_data("resource truncated");
        if (code.bytes[address - code.rva] != 0)
            break;
        KERV_TRY(const Resource entry,
                 resource_slice(code.bytes, address - code.rva, kShadeEntryBytes));
        KERV_TRY(const std::uint32_t count, read_u32_le_at(entry, 4));
        if (!is_six_bit(entry[1]) || !is_six_bit(entry[2]) || !is_six_bit(entry[3]) || count < 1 ||
            count > kMaxShadeTables)
            return invalid_data("unsupported weather shade header");
        WeatherShade shade{{entry[1], entry[2], entry[3]}, {}};
        shade.tables.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            KERV_TRY(const std::uint32_t at, read_u32_le_at(entry, 8 + 4 * i));
            KERV_TRY(ByteTable bytes, read_table(code, at, "shade RVA before CODE"));
            shade.tables.push_back(bytes);
        }
        shades.push_back(std::move(shade));
    }
    if (shades.empty())
        return invalid_data("empty weather shade table");
    return shades;
}

FormatResult<std::vector<WeatherRecord>> read_records(Resource module, const Code& code) {
    KERV_TRY(const std::uint64_t table, read_u32_le_at(code.bytes, kRecordTable));
    std::vector<WeatherRecord> records;
    for (std::uint64_t k = 0;; ++k) {
        if (k == kRecordSlots)
            return invalid_data("weather record table has no sentinel");
        const std::uint64_t address = table + kWeatherRecordBytes * k;
        if (address > kMaxRva)
            return invalid_data("offset overflow");
        KERV_TRY(const Resource bytes,
                 code_slice(code, address, kWeatherRecordBytes, "weather RVA before CODE"));
        KERV_TRY(const std::uint16_t flags, read_u16_le_at(bytes, 0));
        if ((flags & kRecordSentinel) != 0)
            break;
        KERV_TRY(const std::uint32_t callback_address, read_u32_le_at(bytes, kCallbackField));
        KERV_TRY(const WeatherCallback callback,
                 module::resolve_weather_callback(module, code.bytes, code.rva, callback_address));
        KERV_TRY(WeatherRecord record, read_weather_record(bytes, callback));
        records.push_back(std::move(record));
    }
    if (records.empty())
        return invalid_data("weather module has no records");
    return records;
}

} // namespace

FormatResult<WeatherModule> read_weather_module(Resource module) {
    KERV_TRY(const Code code, find_code(module));
    WeatherModule out;

    if (code.bytes.size() < kPaletteTable + 4)
        return invalid_data("resource truncated");
    KERV_TRY(const std::uint32_t palette_at, read_u32_le_at(code.bytes, kPaletteTable));
    KERV_TRY(const Resource palette,
             code_slice(code, palette_at, kPaletteBytes, "weather RVA before CODE"));
    if (!std::ranges::all_of(palette, is_six_bit))
        return invalid_data("invalid weather palette component");
    std::ranges::copy(palette, out.base_palette.begin());

    if (code.bytes.size() < kRecordTable + 4)
        return invalid_data("resource truncated");
    KERV_TRY(const std::uint32_t sun_fill_at, read_u32_le_at(code.bytes, kSunFillTable));
    KERV_TRY(out.sun_fill, read_table(code, sun_fill_at, "sun fill RVA before CODE"));
    KERV_TRY(const std::uint32_t index_a_at, read_u32_le_at(code.bytes, kIndexTableA));
    KERV_TRY(out.index_a, read_table(code, index_a_at, "weather RVA before CODE"));
    KERV_TRY(const std::uint32_t index_b_at, read_u32_le_at(code.bytes, kIndexTableB));
    KERV_TRY(out.index_b, read_table(code, index_b_at, "weather RVA before CODE"));

    KERV_TRY(out.light_remaps_a, read_light_remaps(code, kRemapCountA, kRemapTablesA));
    KERV_TRY(out.light_remaps_b, read_light_remaps(code, kRemapCountB, kRemapTablesB));
    KERV_TRY(out.shades, read_shades(code));
    KERV_TRY(out.records, read_records(module, code));
    return out;
}

FormatResult<WeatherRecord> read_weather_record(Resource bytes, WeatherCallback callback) {
    if (bytes.size() < kWeatherRecordBytes)
        return invalid_data("resource truncated");
    WeatherRecord record;
    record.flags = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    if ((record.flags & kRecordSentinel) != 0)
        return invalid_data("weather record is the table sentinel");

    if (!std::ranges::all_of(bytes.subspan(62, 3 * (kUpperRampColours + kSkyRampColours)),
                             is_six_bit))
        return invalid_data("invalid weather palette component");
    if (!std::ranges::all_of(bytes.subspan(54, 3), is_six_bit) ||
        !std::ranges::all_of(bytes.subspan(251, 3), is_six_bit))
        return invalid_data("invalid weather shade/tint component");

    record.tint_level = i32_at(bytes, 254);
    record.tint_rate = i32_at(bytes, 302);
    record.tint_span = i32_at(bytes, 306);
    if (static_cast<std::uint32_t>(record.tint_level) >= 256 || record.tint_rate < 0 ||
        record.tint_rate >= 256 || record.tint_span < 0 ||
        (record.tint_rate != 0 && record.tint_span == 0))
        return invalid_data("weather tint parameters outside reviewed domain");

    KERV_TRY(record.resource_a, read_resource(bytes, 258));
    KERV_TRY(record.resource_b, read_resource(bytes, 280));
    KERV_TRY(record.name, read_name(bytes.subspan(339, 13)));

    record.day_start_s = i32_at(bytes, 2);
    record.day_end_s = i32_at(bytes, 6);
    record.low_ft = i32_at(bytes, 10);
    record.high_ft = i32_at(bytes, 14);
    if (record.low_ft > record.high_ft || record.day_start_s > record.day_end_s ||
        record.low_ft < 0 || record.day_start_s < 0)
        return invalid_data("weather record bounds are inverted or negative");

    record.level_low = i32_at(bytes, 18);
    record.level_low_value = i32_at(bytes, 22);
    record.level_high = i32_at(bytes, 26);
    record.level_high_value = i32_at(bytes, 30);
    record.level_limit = i32_at(bytes, 34);
    record.fade_start = i32_at(bytes, 38);
    record.fade_start_weight = i32_at(bytes, 42);
    record.fade_end = i32_at(bytes, 46);
    record.fade_end_weight = i32_at(bytes, 50);
    record.shade_colour = {bytes[54], bytes[55], bytes[56]};
    record.upper_ramp = read_colours<kUpperRampColours>(bytes, 62);
    record.sky_ramp = read_colours<kSkyRampColours>(bytes, 155);
    record.tint_colour = {bytes[251], bytes[252], bytes[253]};
    record.callback = callback;
    record.extra_a = i32_at(bytes, 318);
    std::ranges::copy(bytes.subspan(322, 8), record.extra_pair.begin());
    record.extra_b = i32_at(bytes, 330);
    std::ranges::copy(bytes.subspan(334, kWeatherEffects), record.effects.begin());
    return record;
}

FormatResult<std::uint8_t> weather_effect_percent(const WeatherRecord& record,
                                                  std::uint32_t selector) {
    if (selector >= kWeatherEffects)
        return invalid_data("weather effect selector outside record");
    return std::min<std::uint8_t>(record.effects[selector], 100);
}

const WeatherShade& nearest_shade_entry(const WeatherModule& module, std::uint32_t colour) {
    if (module.shades.empty())
        throw std::logic_error("nearest_shade_entry: a weather module has at least one shade");
    const int parts[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                          static_cast<int>((colour >> 16) & 0xFF)};
    const WeatherShade* best = nullptr;
    int best_distance = std::numeric_limits<int>::max();
    for (const WeatherShade& shade : module.shades) {
        int distance = 0;
        for (std::size_t c = 0; c < 3; ++c)
            distance += std::abs(parts[c] - static_cast<int>(shade.colour[c]));
        if (distance < best_distance) {
            best = &shade;
            best_distance = distance;
        }
    }
    return *best;
}

FormatResult<std::vector<std::string>> expand_deck_wildcard(std::string_view name) {
    const std::size_t star = name.find('*');
    if (star == std::string_view::npos)
        return std::vector<std::string>{std::string(name)};
    const std::string_view prefix = name.substr(0, star);
    const std::string_view rest = name.substr(star + 1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    if (digits != 2)
        return invalid_data("weather deck wildcard needs two bound digits");
    const char first = rest[0];
    const char last = rest[1];
    if (last < first)
        return invalid_data("weather deck wildcard bounds are inverted");
    return module_tables::expand_numbered_names(prefix, static_cast<std::uint32_t>(first - '0'),
                                                static_cast<std::uint32_t>(last - '0'),
                                                rest.substr(2));
}

} // namespace kerv_formats::weather
