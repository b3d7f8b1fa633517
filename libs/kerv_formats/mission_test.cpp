#include "kerv_formats/mission.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/results.hpp"
#include "kerv_test_support/theaters.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::mission;
using kerv_formats::ErrorKind;
using kerv_test_support::text_format;
using kerv_test_support::TextBuilder;
using kerv_test_support::to_bytes;
using std::nullopt;

using kerv_test_support::error_of;

MissionLayout layout_of(const TextBuilder& text, std::string_view name = "test.m") {
    const auto layout = read_mission_layout(name, text.bytes());
    EXPECT_TRUE(layout) << layout.error().message;
    return layout.value_or(MissionLayout{});
}

std::string layout_error(const TextBuilder& text, std::string_view name = "TEST.M") {
    return error_of(read_mission_layout(name, text.bytes()));
}

// ---------------------------------------------------------------------------------------------
// Layouts.

TEST(MissionLayouts, ReadsPlacementsAndTables) {
    const auto text = text_format()
                          .line("map ukr.mm")
                          .line("sides")
                          .line("  1")
                          .line("  $ff")
                          .line(";-- Tower 3 --")
                          .line("obj")
                          .line("  type tower.ot")
                          .line("  pos 100 -200\t$10")
                          .line("  name  Tower\x01")
                          .line("  skill 3")
                          .line("  flags $8000")
                          .line("  speed -5")
                          .line("  alias 7")
                          .line("  react 1 2 3")
                          .line("  nationality 2")
                          .line(".")
                          .line("sides2")
                          .line("\t4")
                          .obj({{"type", "F18.PT"}, {"pos", "0 0 0"}, {"angle", "90 0 -1"}});
    const MissionLayout layout = layout_of(text);
    EXPECT_EQ(layout.name, "TEST.M");
    EXPECT_EQ(layout.map, "UKR.MM");
    EXPECT_EQ(layout.sides, (std::vector<std::int32_t>{1, 255}));
    EXPECT_EQ(layout.sides2, (std::vector<std::int32_t>{4}));
    ASSERT_EQ(layout.placements.size(), 2u);

    ObjectPlacement tower;
    tower.source = "TEST.M";
    tower.ordinal = 0;
    tower.type_name = "TOWER.OT";
    tower.extra_fields = {{"skill", "3"}, {"react", "1 2 3"}};
    tower.comment = "Tower 3";
    tower.name = "Tower";
    tower.nationality = 2;
    tower.resolved_nationality = 2;
    tower.flags = 0x8000;
    tower.speed = -5;
    tower.alias = 7;
    tower.pos = {100, -200, 16};
    EXPECT_EQ(layout.placements[0], tower);

    ObjectPlacement jet;
    jet.source = "TEST.M";
    jet.ordinal = 1;
    jet.type_name = "F18.PT";
    jet.comment = "Tower 3"; // the comment stays in force
    jet.angle = {90, 0, -1};
    EXPECT_EQ(layout.placements[1], jet);
}

TEST(MissionLayouts, EmptyAndMinimalTexts) {
    const MissionLayout layout = layout_of(text_format().final_newline(false), "x.mm");
    EXPECT_EQ(layout, (MissionLayout{"X.MM", {}, {}, {}, nullopt}));
    // Anything may follow the header word; CR LF line ends read the same.
    EXPECT_EQ(
        layout_of(
            TextBuilder().line("textFormatX 1").obj({{"type", "a.ot"}, {"pos", "1 2 3"}}).crlf())
            .placements.size(),
        1u);
}

TEST(MissionLayouts, RefusesWholeTexts) {
    EXPECT_EQ(layout_error(TextBuilder().line("textformat")), "expected textFormat mission");
    EXPECT_EQ(layout_error(TextBuilder().line("text")), "expected textFormat mission");
    EXPECT_EQ(layout_error(text_format(), "bad name"), "bad name: invalid resource name");
    EXPECT_EQ(layout_error(text_format(), ""), ": invalid resource name");

    // The size limit comes before anything else.
    std::vector<std::uint8_t> big(kerv_formats::mission_text::kMaxMissionBytes + 1, 'x');
    EXPECT_EQ(error_of(read_mission_layout("bad name", big)), "mission layout exceeds limit");

    // Exactly 4 MiB is read.
    std::string text = "textFormat\n";
    while (text.size() + 4001 <= kerv_formats::mission_text::kMaxMissionBytes)
        text += ";" + std::string(3999, '-') + "\n";
    text += std::string(kerv_formats::mission_text::kMaxMissionBytes - text.size(), ' ');
    ASSERT_EQ(text.size(), kerv_formats::mission_text::kMaxMissionBytes);
    EXPECT_TRUE(read_mission_layout("BIG.M", to_bytes(text)));
}

TEST(MissionLayouts, LineRules) {
    // Every line counts, comments and empty lines included.
    EXPECT_EQ(layout_error(
                  text_format().line("").line("; note").line("").line("obj").line("  type A.OT")),
              "TEST.M:5: unterminated object record");
    EXPECT_EQ(layout_error(text_format().line("").line("obj").line("  type A.OT").line("ZAP")),
              "TEST.M:5: unterminated object record");

    // 4096 bytes (after the line end is removed) pass, 4097 fail; code-page bytes count as
    // their decoded length.
    EXPECT_TRUE(
        read_mission_layout("T.M", text_format().line(std::string(4096, 'x')).crlf().bytes()));
    EXPECT_EQ(layout_error(text_format().line(std::string(4097, 'x'))),
              "TEST.M:2: line exceeds limit");
    EXPECT_EQ(layout_error(text_format().line("").line(std::string(2049, '\x82'))),
              "TEST.M:3: line exceeds limit");
    // A limit error inside a record still names the long line.
    EXPECT_EQ(layout_error(text_format().line("obj").line("  a " + std::string(5000, 'b'))),
              "TEST.M:3: line exceeds limit");
}

TEST(MissionLayouts, RecordRules) {
    // Fields indented by spaces, a tab or U+00A0 (code-page byte 255); an indented full stop
    // closes; trailing NULs and blank lines inside a record are passed over.
    const MissionLayout layout = layout_of(text_format()
                                               .line("obj")
                                               .line("    type  A.OT")
                                               .line("")
                                               .line("; inside")
                                               .line(std::string("\tpos 1 2 3\0\0", 12))
                                               .line("\xff"
                                                     "custom  x  y ")
                                               .line("  .")
                                               .line("  obj")
                                               .line("  type B.OT")
                                               .line("  pos 0 0 0")
                                               .line("."));
    ASSERT_EQ(layout.placements.size(), 2u);
    EXPECT_EQ(layout.placements[0].extra_fields, (std::vector<ObjectField>{{"custom", "x  y"}}));
    EXPECT_EQ(layout.placements[0].comment, "inside");
    EXPECT_EQ(layout.placements[1].type_name, "B.OT");

    std::vector<std::pair<TextBuilder, std::string>> cases;
    cases.emplace_back(text_format().line("obj").line("type A.OT").line("."),
                       "TEST.M:3: unterminated object record");
    cases.emplace_back(text_format().line("obj").line("  speed").line("."),
                       "TEST.M:3: object field missing value");
    cases.emplace_back(text_format().line("obj").line("  obj").line("."),
                       "TEST.M:3: object field missing value");
    cases.emplace_back(
        text_format().line("obj").line("  type A.OT").line("  pos 1 2 3").line("  type B.OT"),
        "TEST.M:5: duplicate object field type");
    cases.emplace_back(text_format()
                           .line("obj")
                           .line("  Type A.OT")
                           .line("  type B.OT")
                           .line("  pos 1 2 3")
                           .line("."),
                       "<ok>");
    cases.emplace_back(text_format().line("obj").line("  type A.OT").line("  pos 1 2 3"),
                       "TEST.M:2: unterminated object record");
    for (const auto& [text, message] : cases)
        EXPECT_EQ(layout_error(text), message) << text.text();
}

TEST(MissionLayouts, FieldCountLimit) {
    TextBuilder text = text_format();
    text.line("obj").line("  type A.OT").line("  pos 1 2 3");
    for (int i = 0; i < 126; ++i)
        text.line("  k" + std::to_string(i) + " v");
    TextBuilder full = text;
    full.line(".");
    EXPECT_EQ(layout_of(full).placements[0].extra_fields.size(), 126u);

    TextBuilder over = text;
    over.line("  one_more v").line(".");
    EXPECT_EQ(layout_error(over), "TEST.M:131: too many object fields");
    // A repeated key is reported as such even past the limit.
    TextBuilder repeated = text;
    repeated.line("  k0 v").line(".");
    EXPECT_EQ(layout_error(repeated), "TEST.M:131: duplicate object field k0");
}

TEST(MissionLayouts, RecordChecks) {
    const auto record =
        [](std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
            return text_format().line("").obj(fields);
        };
    const std::pair<TextBuilder, std::string> cases[] = {
        {record({{"pos", "1 2 3"}}), "TEST.M:3: missing object type"},
        {record({{"type", "A.OT"}}), "TEST.M:3: missing object position"},
        {record({{"type", "A OT"}, {"pos", "1 2 3"}}), "TEST.M:3: invalid resource name"},
        {record({{"type", "A.OT"}, {"pos", "1 2"}}), "TEST.M:3: expected three integers"},
        {record({{"type", "A.OT"}, {"pos", "1 2 3"}, {"angle", "1 2"}}),
         "TEST.M:3: expected three integers"},
        {record({{"type", "A.OT"}, {"pos", "1 2 3"}, {"nationality", "1"}, {"nationality3", "1"}}),
         "TEST.M:3: conflicting nationality fields"},
        {record({{"type", "A.OT"}, {"pos", "1 2 3"}, {"nationality2", "1"}, {"nationality3", "1"}}),
         "TEST.M:3: conflicting nationality fields"},
        {record({{"type", "A.OT"}, {"pos", "1 2 3"}, {"nationality2", "$"}}),
         "TEST.M:3: invalid 32-bit hexadecimal integer"},
        {record({{"type", "A.OT"}, {"pos", "1 2 3"}, {"speed", "fast"}}),
         "TEST.M:3: integer outside i32"},
        {record({{"type", "A.OT"}, {"pos", "1 2 3"}, {"flags", "2147483648"}}),
         "TEST.M:3: integer outside i32"},
        {record({{"type", "A.OT"}, {"pos", "1 2 3"}, {"alias", "1 2"}}),
         "TEST.M:3: integer outside i32"},
        {record({{"type", "A.OT"}, {"pos", "1 2 3"}, {"name", "\x01\x01"}}),
         "TEST.M:3: invalid object name"},
        // Type is checked first.
        {record({{"pos", "x"}, {"angle", "y"}}), "TEST.M:3: missing object type"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(layout_error(text), message) << text.text();
}

TEST(MissionLayouts, SideTables) {
    // Comments and empty lines leave a table open; any other top-level line ends it.
    const MissionLayout layout = layout_of(text_format()
                                               .line("sides")
                                               .line("  1")
                                               .line("  2")
                                               .line("; comment")
                                               .line("")
                                               .line("  3")
                                               .line("other")
                                               .line("  4")
                                               .line("sides2")
                                               .line("  -1")
                                               .line("sides")
                                               .line("  5")
                                               .line("obj")
                                               .line("  type A.OT")
                                               .line("  pos 1 2 3")
                                               .line(".")
                                               .line("  6"));
    EXPECT_EQ(layout.sides, (std::vector<std::int32_t>{1, 2, 3, 5}));
    EXPECT_EQ(layout.sides2, (std::vector<std::int32_t>{-1}));

    EXPECT_EQ(layout_error(text_format().line("sides").line("  1").line("  x")),
              "TEST.M:4: integer outside i32");
    EXPECT_EQ(layout_error(text_format().line("sides2").line("  $fffffffff")),
              "TEST.M:3: invalid 32-bit hexadecimal integer");

    TextBuilder full = text_format();
    full.line("sides2");
    for (int i = 0; i < 128; ++i)
        full.line("  " + std::to_string(i));
    full.line("sides").line("  0").line("sides2");
    for (int i = 0; i < 128; ++i)
        full.line("  " + std::to_string(i));
    EXPECT_EQ(layout_of(full).sides2.size(), 256u);
    full.line("  256");
    EXPECT_EQ(layout_error(full), "TEST.M:262: side table exceeds limit");
}

TEST(MissionLayouts, MapLines) {
    EXPECT_EQ(layout_of(text_format().line("map ukr.mm").line("map  fra.mm ")).map, "FRA.MM");
    EXPECT_EQ(layout_of(text_format().line("map").line("mapx A").line("Map A")).map, nullopt);
    EXPECT_EQ(layout_of(text_format().line("  map kur.mm")).map, "KUR.MM");
    EXPECT_EQ(layout_error(text_format().line("").line("map a/b")),
              "TEST.M:3: invalid resource name");
    EXPECT_EQ(layout_error(text_format().line("map a b")), "TEST.M:2: invalid resource name");
}

TEST(MissionLayouts, ResolvesNationalities) {
    struct Case {
        std::optional<std::string_view> map;
        std::string_view key;
        std::string_view value;
        std::optional<std::uint32_t> resolved;
    };
    const Case cases[] = {
        {"KURILE.MM", "nationality", "5", 23},
        {"KURILE.MM", "nationality2", "5", 5},
        {"KURILE.MM", "nationality3", "6", 6},
        {"UKR.MM", "nationality", "12", 22},
        {"UKR.MM", "nationality", "13", 20},
        {"UKR.MM", "nationality", "14", 21},
        {"UKR.MM", "nationality", "6", 24},
        {"~UKR2.MM", "nationality", "5", 23},
        {"TVIET.MM", "nationality", "5", 23},
        // Without a recognised theater the map's own first letter counts.
        {"KOREA.MM", "nationality", "5", 23},
        {"FRA.MM", "nationality", "5", 5},
        {"FRA.MM", "nationality", "9", 10},
        {"FRA.MM", "nationality", "7", 7},
        {"FRA.MM", "nationality", "8", 9},
        {nullopt, "nationality", "5", 5},
        {nullopt, "nationality", "8", 9},
        {nullopt, "nationality", "9", 10},
        {nullopt, "nationality", "$88", 137},
        {"UKR.MM", "nationality", "$85", 0x80 | 23},
        {nullopt, "nationality", "-1", 128},
        {nullopt, "nationality", "$107", 7},
        {nullopt, "nationality3", "$1FF", 255},
        {nullopt, "nationality2", "-1", 255},
        {nullopt, "flags", "5", nullopt},
    };
    for (const Case& c : cases) {
        TextBuilder text = text_format();
        if (c.map)
            text.line("map " + std::string(*c.map));
        text.obj({{"type", "A.OT"}, {"pos", "0 0 0"}, {c.key, c.value}});
        const MissionLayout layout = layout_of(text);
        ASSERT_EQ(layout.placements.size(), 1u);
        const ObjectPlacement& placement = layout.placements[0];
        EXPECT_EQ(placement.resolved_nationality, c.resolved)
            << c.map.value_or("-") << " " << c.key << " " << c.value;
        EXPECT_EQ(placement.nationality.has_value(), c.resolved.has_value());
        EXPECT_EQ(placement.has_nationality2, c.key == "nationality2");
        EXPECT_EQ(placement.has_nationality3, c.key == "nationality3");
    }
    // The map counts wherever its line stands.
    const MissionLayout late =
        layout_of(text_format()
                      .obj({{"type", "A.OT"}, {"pos", "0 0 0"}, {"nationality", "5"}})
                      .line("map UKR.MM"));
    EXPECT_EQ(late.placements[0].resolved_nationality, 23u);
}

TEST(MissionLayouts, PlacementLimit) {
    TextBuilder text = text_format();
    for (std::size_t i = 0; i < kMaxObjectPlacements; ++i)
        text.line("obj").line(" type A").line(" pos 0 0 0").line(".");
    const MissionLayout layout = layout_of(text);
    ASSERT_EQ(layout.placements.size(), kMaxObjectPlacements);
    EXPECT_EQ(layout.placements.back().ordinal, kMaxObjectPlacements - 1);
    text.line("obj").line(" type A").line(" pos 0 0 0").line(".");
    EXPECT_EQ(layout_error(text), "too many object placements");
}

TEST(MissionLayouts, DamagedTextsFailCleanly) {
    const std::vector<std::uint8_t> valid =
        text_format()
            .line("map UKR.MM")
            .line("sides")
            .line("  1")
            .obj({{"type", "A.OT"}, {"pos", "1 2 3"}, {"name", "Tower"}, {"nationality", "$88"}})
            .bytes();
    ASSERT_TRUE(read_mission_layout("T.M", valid));
    // Every cut inside the record leaves it unterminated or incomplete.
    const std::size_t record =
        std::string_view(reinterpret_cast<const char*>(valid.data()), valid.size()).find("obj");
    for (std::size_t n = 0; n < valid.size() - 1; ++n) {
        const auto result = read_mission_layout("T.M", std::span(valid.data(), n));
        if (n < 10 || n >= record + 3) {
            EXPECT_FALSE(result) << n;
        }
    }
    // Every byte changed to a few values either reads or fails cleanly.
    for (std::size_t at = 0; at < valid.size(); ++at) {
        for (std::uint8_t value : {0x00, 0x09, 0x0A, 0x0D, 0x20, 0x24, 0x2E, 0x3B, 0x85, 0xFF}) {
            auto bytes = valid;
            bytes[at] = value;
            (void)read_mission_layout("T.M", bytes);
            (void)read_mission_metadata(bytes);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Metadata.

MissionMetadata metadata_of(const TextBuilder& text) {
    const auto metadata = read_mission_metadata(text.bytes());
    EXPECT_TRUE(metadata) << metadata.error().message;
    return metadata.value_or(MissionMetadata{});
}

std::string metadata_error(const TextBuilder& text) {
    return error_of(read_mission_metadata(text.bytes()));
}

TEST(MissionMetadata, HeaderOnly) {
    EXPECT_EQ(metadata_of(text_format()), MissionMetadata{});
    EXPECT_EQ(metadata_error(TextBuilder().line("textformat")), "expected textFormat mission");
    std::vector<std::uint8_t> big(kerv_formats::mission_text::kMaxMissionBytes + 1, ' ');
    EXPECT_EQ(error_of(read_mission_metadata(big)), "mission metadata exceeds limit");
}

TEST(MissionMetadata, ReadsKeywordLines) {
    const MissionMetadata metadata = metadata_of(text_format()
                                                     .line("map ukr.mm")
                                                     .line("map fra.mm extra words")
                                                     .line("layer ground 3")
                                                     .line("clouds -2")
                                                     .line("wind 10 +270")
                                                     .line("time 23 59")
                                                     .line(std::string("time 6 30\0\0", 11))
                                                     .line("obj")
                                                     .line("  map ignored.mm")
                                                     .line("\tmap ignored.mm")
                                                     .line("\xffmap ignored.mm")
                                                     .line("Map ignored")
                                                     .line(".")
                                                     .line("tmap 4 8 12 1")
                                                     .line("tmap_named grass1 -8 8")
                                                     .crlf());
    EXPECT_EQ(metadata.map, "FRA.MM");
    EXPECT_EQ(metadata.layer, "GROUND");
    EXPECT_EQ(metadata.layer_value, 3);
    EXPECT_EQ(metadata.clouds, -2);
    EXPECT_EQ(metadata.wind, (std::pair{10, 270}));
    EXPECT_EQ(metadata.time, (std::pair{6, 30}));
    ASSERT_EQ(metadata.placements.size(), 2u);
    EXPECT_EQ(metadata.placements.at({4, 8}), (TmapPlacement{nullopt, 12, 4, 8, 1}));
    EXPECT_EQ(metadata.placements.at({-8, 8}), (TmapPlacement{"GRASS1.PIC", 0, -8, 8, 0}));
}

TEST(MissionMetadata, RefusesBadLines) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"map", "missing map"},
        {"map a/b", "invalid theater map resource name"},
        {"map caf\x82", "undrawable character in theater name"},
        {"layer", "missing layer"},
        {"layer ground", "missing environment value"},
        {"layer ground x", "invalid environment integer"},
        {"layer gr-und 3", "invalid theater map resource name"},
        {"clouds", "missing environment value"},
        {"clouds $10", "invalid environment integer"},
        {"clouds 2147483648", "invalid environment integer"},
        {"clouds -", "invalid environment integer"},
        {"wind 1", "missing environment value"},
        {"time 24 0", "invalid mission time"},
        {"time 0 60", "invalid mission time"},
        {"time -1 0", "invalid mission time"},
        {"time 12", "missing environment value"},
        {"time $C 0", "invalid environment integer"},
        // Both integers are read before the range check.
        {"time 99 x", "invalid environment integer"},
        {"tmap 4100 0 0 0", "unsupported tmap placement"},
        {"tmap -4100 0 0 0", "unsupported tmap placement"},
        {"tmap 2 0 0 0", "unsupported tmap placement"},
        {"tmap 0 -2 0 0", "unsupported tmap placement"},
        {"tmap 0 0 300 0", "unsupported tmap placement"},
        {"tmap 0 0 -1 0", "unsupported tmap placement"},
        {"tmap 0 0 0 4", "unsupported tmap placement"},
        {"tmap 0 0 0 -1", "unsupported tmap placement"},
        {"tmap 0 0 0", "missing environment value"},
        {"tmap 9999 0 0 x", "invalid environment integer"},
        {"tmap_named", "missing named texture"},
        {"tmap_named abcdefghijklm 0 0", "invalid named terrain texture"},
        {"tmap_named grass.1 0 0", "invalid named terrain texture"},
        {"tmap_named grass/1 0 0", "invalid theater map resource name"},
        {"tmap_named grass1 0", "missing environment value"},
        {"tmap_named grass1 2 0", "unsupported tmap placement"},
    };
    for (const auto& [line, message] : cases)
        EXPECT_EQ(metadata_error(text_format().line(line)), message) << line;

    // Extreme but valid values.
    const MissionMetadata edges = metadata_of(text_format()
                                                  .line("tmap 4096 -4096 299 3")
                                                  .line("tmap_named abcdefghijkl 0 0")
                                                  .line("time 0 0"));
    EXPECT_EQ(edges.placements.at({4096, -4096}), (TmapPlacement{nullopt, 299, 4096, -4096, 3}));
    EXPECT_EQ(edges.placements.at({0, 0}).texture_name, "ABCDEFGHIJKL.PIC");
}

TEST(MissionMetadata, PlacementsAreKeyedByPosition) {
    const MissionMetadata metadata = metadata_of(text_format()
                                                     .line("tmap 8 0 1 0")
                                                     .line("tmap -4 4 2 0")
                                                     .line("tmap -4 -4 3 0")
                                                     .line("tmap_named sand 8 0")
                                                     .line("tmap 0 0 5 0")
                                                     .line("tmap_named rock 0 0")
                                                     .line("tmap 0 0 6 2"));
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;
    for (const auto& [key, placement] : metadata.placements)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                        {-4, -4}, {-4, 4}, {0, 0}, {8, 0}}));
    EXPECT_EQ(metadata.placements.at({8, 0}).texture_name, "SAND.PIC");
    EXPECT_EQ(metadata.placements.at({0, 0}), (TmapPlacement{nullopt, 6, 0, 0, 2}));
}

TEST(MissionMetadata, PlacementLimit) {
    TextBuilder text = text_format();
    std::size_t count = 0;
    for (int x = -4096; x <= 4096 && count < kMaxTmapPlacements; x += 4) {
        for (int z = -4096; z <= 4096 && count < kMaxTmapPlacements; z += 4, ++count)
            text.line("tmap " + std::to_string(x) + " " + std::to_string(z) + " 1 0");
    }
    // Repeating a key does not count.
    text.line("tmap_named again -4096 -4096");
    EXPECT_EQ(metadata_of(text).placements.size(), kMaxTmapPlacements);
    text.line("tmap 4096 4096 0 0");
    EXPECT_EQ(metadata_error(text), "too many tmap placements");
}

TEST(MissionMetadata, TheaterPictureNames) {
    EXPECT_EQ(theater_picture_name(TmapPlacement{nullopt, 7, 0, 0, 0}, "FRA"), "FRA7.PIC");
    EXPECT_EQ(theater_picture_name(TmapPlacement{nullopt, 12, 0, 0, 0}, "UKR"), "UKR12.PIC");
    EXPECT_EQ(theater_picture_name(TmapPlacement{nullopt, 0, 0, 0, 0}, "KURILE"), "KUR0.PIC");
    EXPECT_EQ(theater_picture_name(TmapPlacement{nullopt, 299, 0, 0, 0}, "TVIET"), "TVI299.PIC");
    EXPECT_EQ(theater_picture_name(TmapPlacement{nullopt, 3, 0, 0, 0}, "AB"), "AB3.PIC");
    EXPECT_EQ(theater_picture_name(TmapPlacement{"GRASS1.PIC", 0, 0, 0, 0}, "UKR"), "GRASS1.PIC");
}

} // namespace
