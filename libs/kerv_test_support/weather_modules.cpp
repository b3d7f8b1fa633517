#include "kerv_test_support/weather_modules.hpp"

#include "kerv_test_support/bytes.hpp"

#include <algorithm>

namespace kerv_test_support {

namespace {

using kerv_formats::weather::ByteTable;
using kerv_formats::weather::kWeatherRecordBytes;

constexpr std::uint32_t kHorizonThunk = 0x80;
constexpr std::uint32_t kFogThunk = 0x86;
constexpr std::uint32_t kFirstTable = 0x90;
constexpr std::uint32_t kTableBytes = 256;
constexpr std::uint32_t kShadeEntryBytes = 48;
constexpr std::size_t kHeaderSlots = 10;

ByteTable pattern(std::uint32_t multiplier, std::uint32_t offset) {
    ByteTable table{};
    for (std::uint32_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i * multiplier + offset);
    return table;
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    if (out.size() < offset + 4)
        out.resize(offset + 4);
    for (std::size_t i = 0; i < 4; ++i)
        out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_bytes(std::vector<std::uint8_t>& out, std::size_t offset,
               std::span<const std::uint8_t> bytes) {
    if (out.size() < offset + bytes.size())
        out.resize(offset + bytes.size());
    std::ranges::copy(bytes, out.begin() + static_cast<std::ptrdiff_t>(offset));
}

// List B's entries 1 to 3 are the index tables and the sun fill.
bool aliased_b(std::size_t i) {
    return i >= 1 && i <= 3;
}

} // namespace

std::vector<std::uint8_t> weather_record_bytes(const WeatherRecordFields& f) {
    ByteBuilder b;
    b.u16(f.flags);
    for (std::int32_t word : {f.day_start_s, f.day_end_s, f.low_ft, f.high_ft, f.level_low,
                              f.level_low_value, f.level_high, f.level_high_value, f.level_limit,
                              f.fade_start, f.fade_start_weight, f.fade_end, f.fade_end_weight})
        b.u32(static_cast<std::uint32_t>(word));
    b.bytes(f.shade_colour).zeros(5).bytes(f.upper_ramp).bytes(f.sky_ramp).bytes(f.tint_colour);
    b.u32(static_cast<std::uint32_t>(f.tint_level));
    b.fixed_text(f.resource_a, 14).bytes(f.resource_a_value);
    b.fixed_text(f.resource_b, 14).bytes(f.resource_b_value);
    b.u32(static_cast<std::uint32_t>(f.tint_rate)).u32(static_cast<std::uint32_t>(f.tint_span));
    b.u32(f.callback_rva).zeros(4).u32(static_cast<std::uint32_t>(f.extra_a));
    b.bytes(f.extra_pair).u32(static_cast<std::uint32_t>(f.extra_b)).bytes(f.effects);
    b.fixed_text(f.name, 13);
    return b.take();
}

std::vector<std::uint8_t> weather_record_sentinel() {
    WeatherRecordFields fields;
    fields.flags = kerv_formats::weather::kRecordSentinel;
    return weather_record_bytes(fields);
}

WeatherModuleBuilder::WeatherModuleBuilder() {
    for (std::size_t i = 0; i < palette_.size(); ++i)
        palette_[i] = static_cast<std::uint8_t>((i * 7) % 64);
    sun_fill_ = pattern(1, 0x5A);
    index_a_ = pattern(1, 0);
    index_b_ = pattern(255, 255);
    remaps_a_ = {pattern(1, 1)};
    remaps_b_ = {pattern(1, 2)};
    shades_ = {WeatherShadeFields{{10, 20, 30}, {pattern(3, 0)}, std::nullopt}};
    WeatherRecordFields record;
    record.name = "SKY1";
    records_ = {weather_record_bytes(record)};
}

WeatherModuleBuilder& WeatherModuleBuilder::code_rva(std::uint32_t rva) {
    code_rva_ = rva;
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::palette(const kerv_formats::weather::Palette& palette) {
    palette_ = palette;
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::sun_fill(const ByteTable& table) {
    sun_fill_ = table;
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::index_a(const ByteTable& table) {
    index_a_ = table;
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::index_b(const ByteTable& table) {
    index_b_ = table;
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::light_remaps_a(std::vector<ByteTable> tables) {
    remaps_a_ = std::move(tables);
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::light_remaps_b(std::vector<ByteTable> tables) {
    remaps_b_ = std::move(tables);
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::shades(std::vector<WeatherShadeFields> shades) {
    shades_ = std::move(shades);
    return *this;
}

WeatherModuleBuilder&
WeatherModuleBuilder::records(std::vector<std::vector<std::uint8_t>> records) {
    records_ = std::move(records);
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::shade_sentinel(bool present) {
    shade_sentinel_ = present;
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::record_sentinel(bool present) {
    record_sentinel_ = present;
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::code_u32(std::uint32_t offset, std::uint32_t value) {
    std::vector<std::uint8_t> bytes;
    put_u32(bytes, 0, value);
    return code_bytes_at(offset, std::move(bytes));
}

WeatherModuleBuilder& WeatherModuleBuilder::code_bytes_at(std::uint32_t offset,
                                                          std::vector<std::uint8_t> bytes) {
    patches_.emplace_back(offset, std::move(bytes));
    return *this;
}

WeatherModuleBuilder& WeatherModuleBuilder::code_size(std::uint32_t size) {
    code_size_ = size;
    return *this;
}

WeatherModuleBuilder::Layout WeatherModuleBuilder::layout() const {
    Layout l;
    l.palette = kFirstTable;
    l.sun_fill = l.palette + 768;
    l.index_a = l.sun_fill + kTableBytes;
    l.index_b = l.index_a + kTableBytes;
    l.remaps_a = l.index_b + kTableBytes;
    l.remaps_b = l.remaps_a + kTableBytes * static_cast<std::uint32_t>(remaps_a_.size());
    l.shade_tables = l.remaps_b + kTableBytes * static_cast<std::uint32_t>(remaps_b_.size());
    std::uint32_t shade_tables = 0;
    for (const WeatherShadeFields& shade : shades_)
        shade_tables += static_cast<std::uint32_t>(shade.tables.size());
    l.shade_entries = l.shade_tables + kTableBytes * shade_tables;
    l.records = l.shade_entries +
                kShadeEntryBytes * static_cast<std::uint32_t>(shades_.size() + shade_sentinel_);
    l.end = l.records + static_cast<std::uint32_t>(kWeatherRecordBytes) *
                            static_cast<std::uint32_t>(records_.size() + record_sentinel_);
    return l;
}

std::uint32_t WeatherModuleBuilder::horizon_thunk_rva() const {
    return code_rva_ + kHorizonThunk;
}

std::uint32_t WeatherModuleBuilder::fog_thunk_rva() const {
    return code_rva_ + kFogThunk;
}

std::uint32_t WeatherModuleBuilder::palette_rva() const {
    return code_rva_ + layout().palette;
}

std::uint32_t WeatherModuleBuilder::shade_table_rva() const {
    return code_rva_ + layout().shade_entries;
}

std::uint32_t WeatherModuleBuilder::record_table_rva() const {
    return code_rva_ + layout().records;
}

std::vector<ByteTable> WeatherModuleBuilder::expected_light_remaps_b() const {
    std::vector<ByteTable> tables = remaps_b_;
    const ByteTable aliases[3] = {index_a_, index_b_, sun_fill_};
    for (std::size_t i = 1; i <= 3 && i < tables.size(); ++i)
        tables[i] = aliases[i - 1];
    return tables;
}

std::vector<std::uint8_t> WeatherModuleBuilder::code_with_slots(std::uint32_t horizon_slot,
                                                                std::uint32_t fog_slot) const {
    const Layout l = layout();
    std::vector<std::uint8_t> code(l.end, 0);
    const auto rva = [&](std::uint32_t offset) { return code_rva_ + offset; };

    put_bytes(code, kHorizonThunk, pe_jump_thunk(horizon_slot));
    put_bytes(code, kFogThunk, pe_jump_thunk(fog_slot));
    put_bytes(code, l.palette, palette_);
    put_bytes(code, l.sun_fill, sun_fill_);
    put_bytes(code, l.index_a, index_a_);
    put_bytes(code, l.index_b, index_b_);

    put_u32(code, 20, static_cast<std::uint32_t>(remaps_a_.size()));
    for (std::size_t i = 0; i < remaps_a_.size(); ++i) {
        const auto at = static_cast<std::uint32_t>(l.remaps_a + kTableBytes * i);
        put_bytes(code, at, remaps_a_[i]);
        if (i < kHeaderSlots)
            put_u32(code, 24 + 4 * i, rva(at));
    }
    put_u32(code, 64, static_cast<std::uint32_t>(remaps_b_.size()));
    for (std::size_t i = 0; i < remaps_b_.size(); ++i) {
        const auto at = static_cast<std::uint32_t>(l.remaps_b + kTableBytes * i);
        put_bytes(code, at, remaps_b_[i]);
        if (i < kHeaderSlots && !aliased_b(i))
            put_u32(code, 68 + 4 * i, rva(at));
    }
    put_u32(code, 72, rva(l.index_a));
    put_u32(code, 76, rva(l.index_b));
    put_u32(code, 80, rva(l.sun_fill));

    std::uint32_t table_at = l.shade_tables;
    for (std::size_t k = 0; k < shades_.size(); ++k) {
        const WeatherShadeFields& shade = shades_[k];
        const std::size_t entry = l.shade_entries + kShadeEntryBytes * k;
        put_bytes(code, entry + 1, shade.colour);
        put_u32(code, entry + 4,
                shade.table_count_field.value_or(static_cast<std::uint32_t>(shade.tables.size())));
        for (std::size_t i = 0; i < shade.tables.size(); ++i) {
            put_bytes(code, table_at, shade.tables[i]);
            if (i < kHeaderSlots)
                put_u32(code, entry + 8 + 4 * i, rva(table_at));
            table_at += kTableBytes;
        }
    }
    if (shade_sentinel_)
        code[l.shade_entries + kShadeEntryBytes * shades_.size()] = 1;

    for (std::size_t k = 0; k < records_.size(); ++k)
        put_bytes(code, l.records + kWeatherRecordBytes * k, records_[k]);
    if (record_sentinel_)
        put_bytes(code, l.records + kWeatherRecordBytes * records_.size(),
                  weather_record_sentinel());

    put_u32(code, 108, rva(l.shade_entries));
    put_u32(code, 112, rva(l.palette));
    put_u32(code, 116, rva(l.records));

    for (const auto& [offset, bytes] : patches_)
        put_bytes(code, offset, bytes);
    if (code_size_)
        code.resize(*code_size_);
    return code;
}

std::vector<std::uint8_t> WeatherModuleBuilder::code() const {
    const PeBuilder pe = base_pe();
    return code_with_slots(pe.import_slot_address("main.dll", "_T_HorizonProc"),
                           pe.import_slot_address("main.dll", "_WRFogLayerUpdate"));
}

PeBuilder WeatherModuleBuilder::base_pe() const {
    const std::size_t code_bytes = code_with_slots(0, 0).size();
    const auto imports =
        static_cast<std::uint32_t>((code_rva_ + code_bytes + 0x1FFF) / 0x1000 * 0x1000);
    PeBuilder pe;
    pe.image_base(0).pl_signature();
    pe.import_section(imports);
    pe.add_import("main.dll", "_T_HorizonProc");
    pe.add_import("main.dll", "_WRFogLayerUpdate");
    return pe;
}

PeBuilder WeatherModuleBuilder::pe() const {
    PeBuilder pe = base_pe();
    pe.add_code_section(code(), code_rva_);
    return pe;
}

std::vector<std::uint8_t> WeatherModuleBuilder::build() const {
    return pe().build();
}

} // namespace kerv_test_support
