#pragma once
// Builds weather modules for tests: a PL image (image base 0) whose CODE section holds the
// header words, the base palette, the sun fill and index tables, the light remap lists, the sky
// shade table and the record table, followed by an import section that names the two callback
// routines of "main.dll" with a jump thunk for each in CODE. By default the module reads back as
// one record, one shade entry with one table and one table in each light remap list; every part
// can be replaced, and any CODE bytes overwritten, to make the reader fail.
//
// CODE layout (offsets from the CODE RVA): the header words at 0 to 119, the thunks at 0x80
// (horizon procedure) and 0x86 (fog layer update), then the tables in the order above from 0x90.

#include "kerv_formats/weather.hpp"
#include "kerv_test_support/pe.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kerv_test_support {

// The fields of one weather record as stored. Colours and names are raw bytes so that values the
// reader refuses can be written; the defaults give a record the reader accepts.
struct WeatherRecordFields {
    std::uint16_t flags = 0;
    std::int32_t day_start_s = 0;
    std::int32_t day_end_s = 86399;
    std::int32_t low_ft = 0;
    std::int32_t high_ft = 20000;
    std::int32_t level_low = 0;
    std::int32_t level_low_value = 0;
    std::int32_t level_high = 0;
    std::int32_t level_high_value = 0;
    std::int32_t level_limit = 0;
    std::int32_t fade_start = 0;
    std::int32_t fade_start_weight = 0;
    std::int32_t fade_end = 0;
    std::int32_t fade_end_weight = 0;
    std::array<std::uint8_t, 3> shade_colour{};
    std::array<std::uint8_t, 93> upper_ramp{}; // 31 colours
    std::array<std::uint8_t, 96> sky_ramp{};   // 32 colours
    std::array<std::uint8_t, 3> tint_colour{};
    std::int32_t tint_level = 0;
    std::string resource_a; // written in 14 bytes (cut or zero-padded)
    std::array<std::uint8_t, 8> resource_a_value{};
    std::string resource_b;
    std::array<std::uint8_t, 8> resource_b_value{};
    std::int32_t tint_rate = 0;
    std::int32_t tint_span = 0;
    std::uint32_t callback_rva = 0;
    std::int32_t extra_a = 0;
    std::array<std::uint8_t, 8> extra_pair{};
    std::int32_t extra_b = 0;
    std::array<std::uint8_t, 5> effects{};
    std::string name; // written in 13 bytes (cut or zero-padded)
};

// The 352 bytes of a record.
std::vector<std::uint8_t> weather_record_bytes(const WeatherRecordFields& fields);
// A record whose flags mark the end of the table.
std::vector<std::uint8_t> weather_record_sentinel();

// One entry of the sky shade table as stored.
struct WeatherShadeFields {
    std::array<std::uint8_t, 3> colour{};
    std::vector<kerv_formats::weather::ByteTable> tables;
    // The table count written instead of the number of tables.
    std::optional<std::uint32_t> table_count_field;
};

class WeatherModuleBuilder {
public:
    WeatherModuleBuilder();

    // Where CODE is loaded (default 0x1000); the import section follows it.
    WeatherModuleBuilder& code_rva(std::uint32_t rva);

    WeatherModuleBuilder& palette(const kerv_formats::weather::Palette& palette);
    WeatherModuleBuilder& sun_fill(const kerv_formats::weather::ByteTable& table);
    WeatherModuleBuilder& index_a(const kerv_formats::weather::ByteTable& table);
    WeatherModuleBuilder& index_b(const kerv_formats::weather::ByteTable& table);
    // The count word is the number of tables given (0 to 10).
    WeatherModuleBuilder& light_remaps_a(std::vector<kerv_formats::weather::ByteTable> tables);
    // List B's tables 1 to 3 are reached through the index and sun fill words, so the tables
    // given at those positions are not written; see expected_light_remaps_b.
    WeatherModuleBuilder& light_remaps_b(std::vector<kerv_formats::weather::ByteTable> tables);
    WeatherModuleBuilder& shades(std::vector<WeatherShadeFields> shades);
    // Raw 352-byte records.
    WeatherModuleBuilder& records(std::vector<std::vector<std::uint8_t>> records);
    // Whether an end marker follows the shade entries / the records (default: both).
    WeatherModuleBuilder& shade_sentinel(bool present);
    WeatherModuleBuilder& record_sentinel(bool present);
    // Overwrites CODE bytes after everything else is laid out (CODE grows to hold them).
    WeatherModuleBuilder& code_u32(std::uint32_t offset, std::uint32_t value);
    WeatherModuleBuilder& code_bytes_at(std::uint32_t offset, std::vector<std::uint8_t> bytes);
    // CODE is cut to this many bytes after the patches.
    WeatherModuleBuilder& code_size(std::uint32_t size);

    // Addresses (RVAs) of the callback thunks and of the tables.
    std::uint32_t horizon_thunk_rva() const;
    std::uint32_t fog_thunk_rva() const;
    std::uint32_t palette_rva() const;
    std::uint32_t shade_table_rva() const;
    std::uint32_t record_table_rva() const;

    // What the reader should return for the parts given.
    kerv_formats::weather::Palette palette() const { return palette_; }
    std::vector<kerv_formats::weather::ByteTable> expected_light_remaps_b() const;

    std::vector<std::uint8_t> code() const;
    PeBuilder pe() const;
    std::vector<std::uint8_t> build() const;

private:
    struct Layout {
        std::uint32_t palette = 0;
        std::uint32_t sun_fill = 0;
        std::uint32_t index_a = 0;
        std::uint32_t index_b = 0;
        std::uint32_t remaps_a = 0;
        std::uint32_t remaps_b = 0;
        std::uint32_t shade_tables = 0;
        std::uint32_t shade_entries = 0;
        std::uint32_t records = 0;
        std::uint32_t end = 0;
    };
    Layout layout() const;
    PeBuilder base_pe() const;
    std::vector<std::uint8_t> code_with_slots(std::uint32_t horizon_slot,
                                              std::uint32_t fog_slot) const;

    std::uint32_t code_rva_ = 0x1000;
    kerv_formats::weather::Palette palette_{};
    kerv_formats::weather::ByteTable sun_fill_{};
    kerv_formats::weather::ByteTable index_a_{};
    kerv_formats::weather::ByteTable index_b_{};
    std::vector<kerv_formats::weather::ByteTable> remaps_a_;
    std::vector<kerv_formats::weather::ByteTable> remaps_b_;
    std::vector<WeatherShadeFields> shades_;
    std::vector<std::vector<std::uint8_t>> records_;
    bool shade_sentinel_ = true;
    bool record_sentinel_ = true;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> patches_;
    std::optional<std::uint32_t> code_size_;
};

} // namespace kerv_test_support
