#include "kerv_formats/weather.hpp"

#include "kerv_test_support/weather_modules.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::weather;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::weather_record_bytes;
using kerv_test_support::weather_record_sentinel;
using kerv_test_support::WeatherModuleBuilder;
using kerv_test_support::WeatherRecordFields;
using kerv_test_support::WeatherShadeFields;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

ByteTable filled(std::uint8_t value) {
    ByteTable table{};
    table.fill(value);
    return table;
}

std::vector<Bytes> plain_records(std::size_t count) {
    std::vector<Bytes> records;
    for (std::size_t i = 0; i < count; ++i) {
        WeatherRecordFields fields;
        fields.name = "R" + std::to_string(i);
        records.push_back(weather_record_bytes(fields));
    }
    return records;
}

std::vector<WeatherShadeFields> plain_shades(std::size_t count) {
    std::vector<WeatherShadeFields> shades;
    for (std::size_t i = 0; i < count; ++i)
        shades.push_back({{static_cast<std::uint8_t>(i), 0, 0}, {filled(1)}, std::nullopt});
    return shades;
}

// A record with every field set to a distinct value.
WeatherRecordFields full_fields() {
    WeatherRecordFields f;
    f.flags = 0x00B2;
    f.day_start_s = 3600;
    f.day_end_s = 7200;
    f.low_ft = 1000;
    f.high_ft = 9000;
    f.level_low = 4;
    f.level_low_value = -20;
    f.level_high = 30;
    f.level_high_value = 300;
    f.level_limit = 12;
    f.fade_start = 1;
    f.fade_start_weight = 16;
    f.fade_end = 25;
    f.fade_end_weight = 240;
    f.shade_colour = {1, 2, 63};
    for (std::size_t i = 0; i < f.upper_ramp.size(); ++i)
        f.upper_ramp[i] = static_cast<std::uint8_t>(i % 64);
    for (std::size_t i = 0; i < f.sky_ramp.size(); ++i)
        f.sky_ramp[i] = static_cast<std::uint8_t>((i * 5) % 64);
    f.tint_colour = {40, 41, 42};
    f.tint_level = 255;
    f.resource_a = "deck*13.sh";
    f.resource_a_value = {1, 2, 3, 4, 5, 6, 7, 8};
    f.resource_b = "~$X_9.PIC";
    f.resource_b_value = {9, 9, 9, 9, 0, 0, 0, 0xFF};
    f.tint_rate = 255;
    f.tint_span = 600;
    f.extra_a = -5;
    f.extra_pair = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7};
    f.extra_b = 77;
    f.effects = {0, 50, 100, 101, 255};
    f.name = "abcdefghijklm"; // all 13 bytes, no terminator
    return f;
}

WeatherRecord expected_full_record(WeatherCallback callback) {
    const WeatherRecordFields f = full_fields();
    WeatherRecord r;
    r.flags = f.flags;
    r.day_start_s = f.day_start_s;
    r.day_end_s = f.day_end_s;
    r.low_ft = f.low_ft;
    r.high_ft = f.high_ft;
    r.level_low = f.level_low;
    r.level_low_value = f.level_low_value;
    r.level_high = f.level_high;
    r.level_high_value = f.level_high_value;
    r.level_limit = f.level_limit;
    r.fade_start = f.fade_start;
    r.fade_start_weight = f.fade_start_weight;
    r.fade_end = f.fade_end;
    r.fade_end_weight = f.fade_end_weight;
    r.shade_colour = f.shade_colour;
    for (std::size_t i = 0; i < 31; ++i)
        r.upper_ramp[i] = {f.upper_ramp[3 * i], f.upper_ramp[3 * i + 1], f.upper_ramp[3 * i + 2]};
    for (std::size_t i = 0; i < 32; ++i)
        r.sky_ramp[i] = {f.sky_ramp[3 * i], f.sky_ramp[3 * i + 1], f.sky_ramp[3 * i + 2]};
    r.tint_colour = f.tint_colour;
    r.tint_level = f.tint_level;
    r.resource_a = {"DECK*13.SH", f.resource_a_value};
    r.resource_b = {"~$X_9.PIC", f.resource_b_value};
    r.tint_rate = f.tint_rate;
    r.tint_span = f.tint_span;
    r.callback = callback;
    r.extra_a = f.extra_a;
    r.extra_pair = f.extra_pair;
    r.extra_b = f.extra_b;
    r.effects = f.effects;
    r.name = "ABCDEFGHIJKLM";
    return r;
}

// ----------------------------------------------------------------------------------------------
// Whole modules.

TEST(WeatherModuleReader, ReadsEveryTable) {
    WeatherModuleBuilder builder;
    WeatherRecordFields horizon = full_fields();
    horizon.callback_rva = builder.horizon_thunk_rva();
    WeatherRecordFields fog;
    fog.callback_rva = builder.fog_thunk_rva();
    fog.name = "fog";
    builder.records({weather_record_bytes(horizon), weather_record_bytes(fog),
                     weather_record_bytes(full_fields())});
    builder.light_remaps_a({filled(1), filled(2)});
    builder.light_remaps_b({filled(3), filled(4), filled(5), filled(6), filled(7), filled(8)});
    builder.shades({{{1, 2, 3}, {filled(9)}, std::nullopt},
                    {{63, 0, 7}, {filled(10), filled(11), filled(12)}, std::nullopt}});
    builder.sun_fill(filled(0x21)).index_a(filled(0x22)).index_b(filled(0x23));

    const Bytes bytes = builder.build();
    const auto module = read_weather_module(bytes);
    ASSERT_TRUE(module.has_value()) << module.error().text();

    EXPECT_EQ(module->base_palette, builder.palette());
    EXPECT_EQ(module->sun_fill, filled(0x21));
    EXPECT_EQ(module->index_a, filled(0x22));
    EXPECT_EQ(module->index_b, filled(0x23));
    EXPECT_EQ(module->light_remaps_a, (std::vector<ByteTable>{filled(1), filled(2)}));
    // Tables 1 to 3 of list B are read through the index and sun fill words.
    EXPECT_EQ(module->light_remaps_b, (std::vector<ByteTable>{filled(3), filled(0x22), filled(0x23),
                                                              filled(0x21), filled(7), filled(8)}));
    EXPECT_EQ(module->light_remaps_b, builder.expected_light_remaps_b());
    ASSERT_EQ(module->shades.size(), 2u);
    EXPECT_EQ(module->shades[0], (WeatherShade{{1, 2, 3}, {filled(9)}}));
    EXPECT_EQ(module->shades[1], (WeatherShade{{63, 0, 7}, {filled(10), filled(11), filled(12)}}));

    ASSERT_EQ(module->records.size(), 3u);
    EXPECT_EQ(module->records[0], expected_full_record(WeatherCallback::HorizonProc));
    EXPECT_EQ(module->records[1].callback, WeatherCallback::FogLayerUpdate);
    EXPECT_EQ(module->records[1].name, "FOG");
    EXPECT_EQ(module->records[2], expected_full_record(WeatherCallback::None));
}

TEST(WeatherModuleReader, RefusesMalformedImages) {
    const auto with = [](const std::function<void(kerv_test_support::PeBuilder&)>& change) {
        kerv_test_support::PeBuilder pe = WeatherModuleBuilder().pe();
        change(pe);
        return pe.build();
    };
    Bytes far_header = WeatherModuleBuilder().build();
    far_header[60] = 0xFC;
    far_header[61] = 0xFF;
    Bytes cut_header = WeatherModuleBuilder().build();
    cut_header.resize(64 + 6); // signature present, section count missing
    Bytes cut_optional_size = WeatherModuleBuilder().build();
    cut_optional_size.resize(64 + 20);
    Bytes far_sections = WeatherModuleBuilder().build();
    far_sections[64 + 21] = 0xF0; // optional header size 0xF0E0

    struct Case {
        const char* name;
        Bytes module;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"63 bytes", Bytes(63, 0), "resource truncated"},
        {"header offset past the end", far_header, "resource truncated"},
        {"PE signature", with([](auto& pe) {
             pe.signature({'P', 'E', 0, 0});
         }),
         "expected PL weather module"},
        {"section count cut off", cut_header, "resource truncated"},
        // Refused before any section header is looked at (there are only two).
        {"17 sections", with([](auto& pe) { pe.section_count_field(17); }),
         "too many weather sections"},
        {"optional header size cut off", cut_optional_size, "resource truncated"},
        {"no sections", with([](auto& pe) { pe.section_count_field(0); }), "weather CODE missing"},
        {"CODEX is not CODE", with([](auto& pe) { pe.section(0).name = "CODEX"; }),
         "weather CODE missing"},
        {"CODE with a suffix is not CODE", with([](auto& pe) { pe.section(0).name = "CODE1"; }),
         "weather CODE missing"},
        {"section headers past the end", far_sections, "resource truncated"},
        {"CODE data outside the file",
         with([](auto& pe) { pe.section(0).raw_offset_field = 0x7FFFFFF0; }), "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_invalid(read_weather_module(c.module), c.message);
    }
}

TEST(WeatherModuleReader, TheLastCodeSectionHoldsTheTables) {
    WeatherModuleBuilder second;
    second.code_rva(0x8000);
    kerv_formats::weather::Palette palette{};
    palette.fill(33);
    second.palette(palette);
    kerv_test_support::PeBuilder pe = WeatherModuleBuilder().pe();
    pe.add_section("CODE", second.code(), 0x8000, static_cast<std::uint32_t>(second.code().size()));
    const Bytes bytes = pe.build();
    const auto module = read_weather_module(bytes);
    ASSERT_TRUE(module.has_value()) << module.error().text();
    EXPECT_EQ(module->base_palette, palette);

    // An unreadable first CODE section still fails the read.
    pe.section(0).raw_offset_field = 0x7FFFFFF0;
    expect_invalid(read_weather_module(pe.build()), "resource truncated");
}

TEST(WeatherModuleReader, RefusesBadCodeTables) {
    const std::uint32_t code = 0x1000;
    struct Case {
        const char* name;
        std::function<void(WeatherModuleBuilder&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"CODE of 115 bytes", [](auto& b) { b.code_size(115); }, "resource truncated"},
        {"CODE of 119 bytes", [](auto& b) { b.code_size(119); }, "resource truncated"},
        {"palette before CODE", [&](auto& b) { b.code_u32(112, code - 1); },
         "weather RVA before CODE"},
        {"palette past CODE", [&](auto& b) { b.code_u32(112, b.record_table_rva() + 0x1000); },
         "resource truncated"},
        {"palette component 64",
         [](auto& b) {
             kerv_formats::weather::Palette p{};
             p[767] = 64;
             b.palette(p);
         },
         "invalid weather palette component"},
        {"sun fill before CODE", [&](auto& b) { b.code_u32(80, 0); }, "sun fill RVA before CODE"},
        {"index A before CODE", [&](auto& b) { b.code_u32(72, 0x10); }, "weather RVA before CODE"},
        {"index B past CODE", [&](auto& b) { b.code_u32(76, b.record_table_rva() + 0x200); },
         "resource truncated"},
        {"no light remaps", [](auto& b) { b.light_remaps_a({}); }, "invalid light remap count"},
        {"eleven light remaps",
         [](auto& b) { b.light_remaps_a(std::vector<ByteTable>(11, filled(0))); },
         "invalid light remap count"},
        {"eleven remaps in list B",
         [](auto& b) { b.light_remaps_b(std::vector<ByteTable>(11, filled(0))); },
         "invalid light remap count"},
        {"light remap before CODE",
         [](auto& b) {
             b.light_remaps_a({filled(0), filled(0)});
             b.code_u32(28, 0xFFF);
         },
         "light remap before CODE"},
        {"list B remap before CODE", [](auto& b) { b.code_u32(68, 0); }, "light remap before CODE"},
        {"light remap past CODE", [](auto& b) { b.code_u32(24, b.record_table_rva() + 600); },
         "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherModuleBuilder builder;
        c.change(builder);
        expect_invalid(read_weather_module(builder.build()), c.message);
    }
}

TEST(WeatherModuleReader, ShadeTableBounds) {
    {
        WeatherModuleBuilder builder;
        builder.shades(plain_shades(31));
        const auto module = read_weather_module(builder.build());
        ASSERT_TRUE(module.has_value()) << module.error().text();
        EXPECT_EQ(module->shades.size(), 31u);
        EXPECT_EQ(module->shades[30].colour, (Colour{30, 0, 0}));
    }
    struct Case {
        const char* name;
        std::function<void(WeatherModuleBuilder&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"32 entries", [](auto& b) { b.shades(plain_shades(32)); },
         "weather shade table has no bounded sentinel"},
        {"first slot ends the table", [](auto& b) { b.shades({}); }, "empty weather shade table"},
        {"no tables",
         [](auto& b) {
             b.shades({{{0, 0, 0}, {filled(0)}, 0u}});
         },
         "unsupported weather shade header"},
        {"eleven tables",
         [](auto& b) {
             b.shades({{{0, 0, 0}, {filled(0)}, 11u}});
         },
         "unsupported weather shade header"},
        {"colour component 64",
         [](auto& b) {
             b.shades({{{0, 64, 0}, {filled(0)}, std::nullopt}});
         },
         "unsupported weather shade header"},
        {"shade table before CODE",
         [](auto& b) { b.code_u32(b.shade_table_rva() - 0x1000 + 8, 0x20); },
         "shade RVA before CODE"},
        {"shade table past CODE",
         [](auto& b) { b.code_u32(b.shade_table_rva() - 0x1000 + 8, b.record_table_rva() + 500); },
         "resource truncated"},
        {"table address before CODE", [](auto& b) { b.code_u32(108, 0x800); },
         "shade RVA before CODE"},
        {"entry at the end of CODE",
         [](auto& b) { b.code_u32(108, b.record_table_rva() + 2 * 352); }, "resource truncated"},
        {"entry cut by the end of CODE",
         [](auto& b) { b.code_u32(108, b.record_table_rva() + 2 * 352 - 40); },
         "resource truncated"},
        {"entries run past the 32-bit addresses", [](auto& b) { b.code_u32(108, 0xFFFFFFF0); },
         "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherModuleBuilder builder;
        c.change(builder);
        expect_invalid(read_weather_module(builder.build()), c.message);
    }
}

TEST(WeatherModuleReader, RecordTableBounds) {
    {
        WeatherModuleBuilder builder;
        builder.records(plain_records(31));
        const auto module = read_weather_module(builder.build());
        ASSERT_TRUE(module.has_value()) << module.error().text();
        ASSERT_EQ(module->records.size(), 31u);
        EXPECT_EQ(module->records[30].name, "R30");
    }
    WeatherModuleBuilder thunk_moved;
    WeatherRecordFields moved;
    moved.callback_rva = thunk_moved.horizon_thunk_rva() + 1;
    struct Case {
        const char* name;
        std::function<void(WeatherModuleBuilder&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"first record is the sentinel", [](auto& b) { b.records({}); },
         "weather module has no records"},
        {"32 records and no sentinel",
         [](auto& b) { b.records(plain_records(32)).record_sentinel(false); },
         "weather record table has no sentinel"},
        {"32 records and a sentinel", [](auto& b) { b.records(plain_records(32)); },
         "weather record table has no sentinel"},
        {"table before CODE", [](auto& b) { b.code_u32(116, 0); }, "weather RVA before CODE"},
        {"sentinel cut by the end of CODE",
         [](auto& b) { b.code_size(b.record_table_rva() - 0x1000 + 352 + 351); },
         "resource truncated"},
        {"callback that is not a thunk", [&](auto& b) { b.records({weather_record_bytes(moved)}); },
         "unsupported weather callback alias"},
        {"record refused by the record reader",
         [](auto& b) {
             WeatherRecordFields f;
             f.low_ft = -1;
             b.records({weather_record_bytes(f)});
         },
         "weather record bounds are inverted or negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherModuleBuilder builder;
        c.change(builder);
        expect_invalid(read_weather_module(builder.build()), c.message);
    }
}

// Tables at the top of the 32-bit address space: the next slot's address does not exist.
TEST(WeatherModuleReader, TableAddressesStayWithin32Bits) {
    const auto top_module = [](std::uint32_t word, std::uint32_t address, const Bytes& entry) {
        WeatherModuleBuilder builder;
        builder.code_rva(0xFFFFF000).code_size(0x1200);
        builder.code_bytes_at(address - 0xFFFFF000, entry);
        builder.code_u32(word, address);
        return builder.build();
    };
    Bytes shade(48, 0);
    shade[4] = 1;                     // one table ...
    shade[8] = 0x90, shade[9] = 0xF0; // ... at 0xFFFFF090 (the palette)
    shade[10] = 0xFF, shade[11] = 0xFF;
    expect_invalid(read_weather_module(top_module(108, 0xFFFFFFE0, shade)),
                   "shade address overflow");
    expect_invalid(read_weather_module(top_module(116, 0xFFFFFE00, Bytes(2 * 352, 0))),
                   "offset overflow");
}

// ----------------------------------------------------------------------------------------------
// Single records.

TEST(WeatherRecordReader, ChecksEveryField) {
    struct Case {
        const char* name;
        std::function<void(WeatherRecordFields&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"sentinel", [](auto& f) { f.flags = 3; }, "weather record is the table sentinel"},
        {"upper ramp 64", [](auto& f) { f.upper_ramp[92] = 64; },
         "invalid weather palette component"},
        {"sky ramp 64", [](auto& f) { f.sky_ramp[0] = 64; }, "invalid weather palette component"},
        // Ramps are checked before the shade colour.
        {"ramp and shade", [](auto& f) { f.sky_ramp[5] = 200, f.shade_colour[0] = 64; },
         "invalid weather palette component"},
        {"shade colour 64", [](auto& f) { f.shade_colour[2] = 64; },
         "invalid weather shade/tint component"},
        {"tint colour 64", [](auto& f) { f.tint_colour[1] = 64; },
         "invalid weather shade/tint component"},
        {"tint level 256", [](auto& f) { f.tint_level = 256; },
         "weather tint parameters outside reviewed domain"},
        {"tint level negative", [](auto& f) { f.tint_level = -1; },
         "weather tint parameters outside reviewed domain"},
        {"tint rate negative", [](auto& f) { f.tint_rate = -1, f.tint_span = 1; },
         "weather tint parameters outside reviewed domain"},
        {"tint rate 256", [](auto& f) { f.tint_rate = 256, f.tint_span = 1; },
         "weather tint parameters outside reviewed domain"},
        {"tint span negative", [](auto& f) { f.tint_span = -1; },
         "weather tint parameters outside reviewed domain"},
        {"rate without a span", [](auto& f) { f.tint_rate = 5; },
         "weather tint parameters outside reviewed domain"},
        {"name with a space", [](auto& f) { f.name = "A B"; },
         "invalid weather record resource name"},
        {"resource with a slash", [](auto& f) { f.resource_b = "SKY/1"; },
         "invalid weather record resource name"},
        {"name not UTF-8", [](auto& f) { f.resource_a = "AB\xFF"; },
         "weather record name is not text"},
        {"name cut inside a character", [](auto& f) { f.name = "ABCDEFGHIJKL\xC3"; },
         "weather record name is not text"},
        {"accented letter", [](auto& f) { f.name = "CAF\xC3\xA9"; },
         "invalid weather record resource name"},
        {"inverted altitudes", [](auto& f) { f.low_ft = 100, f.high_ft = 99; },
         "weather record bounds are inverted or negative"},
        {"negative bottom", [](auto& f) { f.low_ft = -1, f.high_ft = 10; },
         "weather record bounds are inverted or negative"},
        {"inverted window", [](auto& f) { f.day_start_s = 10, f.day_end_s = 9; },
         "weather record bounds are inverted or negative"},
        {"negative start", [](auto& f) { f.day_start_s = -1; },
         "weather record bounds are inverted or negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeatherRecordFields fields;
        c.change(fields);
        expect_invalid(read_weather_record(weather_record_bytes(fields), WeatherCallback::None),
                       c.message);
    }
    const Bytes whole = weather_record_bytes({});
    expect_invalid(
        read_weather_record(kerv_formats::Resource(whole).first(351), WeatherCallback::None),
        "resource truncated");
}

TEST(WeatherRecordReader, AcceptsTheEdgesOfItsDomain) {
    WeatherRecordFields f;
    f.tint_rate = 0;
    f.tint_span = 0;
    f.tint_level = 0;
    f.low_ft = 500;
    f.high_ft = 500;
    f.day_start_s = 0;
    f.day_end_s = 0;
    f.name = "cloud1.sh";
    f.resource_a = "";
    f.resource_b = "abcdefghijklmn"; // 14 bytes, no terminator
    const auto record =
        read_weather_record(weather_record_bytes(f), WeatherCallback::FogLayerUpdate);
    ASSERT_TRUE(record.has_value()) << record.error().text();
    EXPECT_EQ(record->name, "CLOUD1.SH");
    EXPECT_EQ(record->resource_a.name, "");
    EXPECT_EQ(record->resource_b.name, "ABCDEFGHIJKLMN");
    EXPECT_EQ(record->callback, WeatherCallback::FogLayerUpdate);
}

TEST(WeatherRecordReader, EffectPercentages) {
    WeatherRecord record;
    record.effects = {0, 99, 100, 101, 250};
    const std::uint8_t expected[] = {0, 99, 100, 100, 100};
    for (std::uint32_t s = 0; s < 5; ++s)
        EXPECT_EQ(weather_effect_percent(record, s).value(), expected[s]) << s;
    expect_invalid(weather_effect_percent(record, 5), "weather effect selector outside record");
}

TEST(WeatherShades, NearestEntryPrefersTheFirstOnTies) {
    WeatherModule module;
    module.shades = {{{10, 10, 10}, {}}, {{20, 0, 10}, {}}, {{0, 20, 10}, {}}, {{30, 30, 30}, {}}};
    const auto nearest = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return &nearest_shade_entry(module, r | (g << 8) | (b << 16)) - module.shades.data();
    };
    EXPECT_EQ(nearest(10, 10, 10), 0);
    EXPECT_EQ(nearest(15, 5, 10), 0); // distance 10 to entries 0 and 1
    EXPECT_EQ(nearest(19, 0, 10), 1);
    EXPECT_EQ(nearest(0, 20, 9), 2); // components are matched in order
    EXPECT_EQ(nearest(63, 63, 63), 3);
    EXPECT_EQ(nearest(0xFF000000u | 30, 30, 30), 3); // the top byte is not a component
}

TEST(WeatherDecks, ExpandsWildcards) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(expand_deck_wildcard("DECK*13").value(), (Names{"DECK1", "DECK2", "DECK3"}));
    EXPECT_EQ(expand_deck_wildcard("A*37B").value(), (Names{"A3B", "A4B", "A5B", "A6B", "A7B"}));
    EXPECT_EQ(expand_deck_wildcard("A*33").value(), (Names{"A3"}));
    EXPECT_EQ(expand_deck_wildcard("*09.SH").value().size(), 10u);
    EXPECT_EQ(expand_deck_wildcard("PLAIN.SH").value(), (Names{"PLAIN.SH"}));
    EXPECT_EQ(expand_deck_wildcard("A*12*").value(), (Names{"A1*", "A2*"}));
    for (const char* name : {"A*7B", "A*123", "A*", "A*X1", "*"})
        expect_invalid(expand_deck_wildcard(name), "weather deck wildcard needs two bound digits");
    expect_invalid(expand_deck_wildcard("A*73"), "weather deck wildcard bounds are inverted");
}

} // namespace
