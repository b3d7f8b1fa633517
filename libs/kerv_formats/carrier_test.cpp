#include "kerv_formats/carrier.hpp"

#include "kerv_test_support/pe.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::carrier;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::shape::ShapeGeometry;
using kerv_formats::shape::ShapePoint;
using kerv_formats::shape::ShapePolygon;

using Points = std::vector<DeckPoint>;

ShapePolygon polygon(std::vector<ShapePoint> positions) {
    ShapePolygon p;
    p.positions = std::move(positions);
    return p;
}

// An axis-aligned square from (x, y) with side `side` at height h, counter-clockwise.
ShapePolygon square(float x, float y, float side, float h) {
    return polygon({{x, y, h}, {x + side, y, h}, {x + side, y + side, h}, {x, y + side, h}});
}

ShapeGeometry geometry_of(std::vector<ShapePolygon> polygons) {
    ShapeGeometry g;
    g.polygons = std::move(polygons);
    return g;
}

TEST(CarrierDeck, LargestHorizontalAreaWins) {
    // A vertical face larger than both decks, a tower top at 35 and the deck at 20. A smaller
    // face inside the deck adds to its area but not to its outline.
    const auto geometry = geometry_of({
        polygon({{0, 0, 0}, {500, 0, 0}, {500, 0, 500}, {0, 0, 500}}),
        square(10, 10, 20, 35),
        square(0, 0, 100, 20),
        square(40, 40, 10, 20),
    });
    const auto deck = build_carrier_deck(geometry);
    ASSERT_TRUE(deck.has_value());
    EXPECT_EQ(deck->height, 20.0f);
    EXPECT_EQ(deck->area, 10100.0f);
    EXPECT_EQ(deck->outline, (Points{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
}

TEST(CarrierDeck, HeightGroupsAndTies) {
    const struct {
        const char* what;
        std::vector<ShapePolygon> polygons;
        std::optional<std::pair<float, float>> expected; // height and area
    } cases[] = {
        {"no polygons", {}, std::nullopt},
        {"equal areas: the higher wins", {square(0, 0, 10, 12), square(0, 0, 10, 10)}, {{12, 100}}},
        {"equal areas, higher first", {square(0, 0, 10, 10), square(5, 5, 10, 12)}, {{12, 100}}},
        {"within 0.001 is level",
         {polygon({{0, 0, 20}, {10, 0, 20.0009f}, {0, 10, 20}})},
         {{20, 50}}},
        {"more than 0.001 is not",
         {polygon({{0, 0, 20}, {10, 0, 20.002f}, {0, 10, 20}})},
         std::nullopt},
        {"heights rounding to one key add up",
         {square(0, 0, 10, 20.0004f), square(0, 0, 10, 19.9996f), square(0, 0, 12, 30)},
         {{20, 200}}},
        {"clockwise faces count by their size",
         {polygon({{0, 0, 5}, {0, 10, 5}, {10, 10, 5}, {10, 0, 5}}), square(0, 0, 9, 6)},
         {{5, 100}}},
        {"negative heights round away from zero", {square(0, 0, 10, -7.0005f)}, {{-7.001f, 100}}},
        {"two vertices are no face", {polygon({{0, 0, 3}, {10, 10, 3}})}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto deck = build_carrier_deck(geometry_of(c.polygons));
        ASSERT_EQ(deck.has_value(), c.expected.has_value()) << c.what;
        if (deck) {
            EXPECT_EQ(deck->height, c.expected->first) << c.what;
            EXPECT_EQ(deck->area, c.expected->second) << c.what;
        }
    }
}

TEST(CarrierDeck, ConvexHull) {
    const struct {
        const char* what;
        Points points;
        Points expected;
    } cases[] = {
        {"empty", {}, {}},
        {"one point", {{3, 4}}, {{3, 4}}},
        {"two points come back sorted", {{5, 1}, {2, 7}}, {{2, 7}, {5, 1}}},
        {"collinear points are dropped",
         {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}},
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"any order, inner points",
         {{2, 2}, {1, 1}, {0, 2}, {2, 0}, {0, 0}, {1, 0.5f}},
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"repeated points", {{1, 1}, {0, 0}, {1, 1}, {0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        {"all on one line", {{0, 0}, {2, 2}, {1, 1}, {3, 3}}, {{0, 0}, {3, 3}}},
        {"triangle", {{0, 0}, {4, 0}, {0, 3}, {1, 1}}, {{0, 0}, {4, 0}, {0, 3}}},
        // -0 and +0 sort apart but are one corner: the corner is kept once, as +0.
        {"minus zero is zero",
         {{-0.0f, 2}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {2, -0.0f}},
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"the first point is the lowest in (x, y) order",
         {{1, 0}, {0, 1}, {-1, 0}, {0, -1}},
         {{-1, 0}, {0, -1}, {1, 0}, {0, 1}}},
    };
    for (const auto& c : cases) {
        const Points hull = convex_hull(c.points);
        ASSERT_EQ(hull.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < hull.size(); ++i) {
            EXPECT_TRUE(hull[i] == c.expected[i]) << c.what << " at " << i;
            EXPECT_FALSE(std::signbit(hull[i][0]) && hull[i][0] == 0) << c.what << " at " << i;
            EXPECT_FALSE(std::signbit(hull[i][1]) && hull[i][1] == 0) << c.what << " at " << i;
        }
        if (c.expected.size() >= 3) {
            for (const DeckPoint& corner : c.expected)
                EXPECT_TRUE(deck_contains(hull, corner)) << c.what;
        }
    }
}

TEST(CarrierDeck, Contains) {
    const Points outline{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        DeckPoint point;
        bool inside;
    } cases[] = {
        {{50, 25}, true},   {{0, 25}, true},      {{100, 50}, true}, {{0, 0}, true},
        {{101, 25}, false}, {{50, -0.1f}, false}, {{50, 51}, false}, {{nan, 25}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deck_contains(outline, c.point), c.inside) << c.point[0] << "," << c.point[1];

    EXPECT_FALSE(deck_contains(Points{{0, 0}, {10, 0}}, {5, 0}));
    EXPECT_FALSE(deck_contains(Points{}, {0, 0}));
    // A clockwise outline holds nothing.
    EXPECT_FALSE(deck_contains(Points{{0, 0}, {0, 50}, {100, 50}, {100, 0}}, {50, 25}));
}

TEST(CarrierDeck, BuiltDeckContainsItsOwnPoints) {
    const auto deck = build_carrier_deck(geometry_of(
        {polygon({{-30, -200, 60}, {30, -200, 60}, {45, 150, 60}, {0, 250, 60}, {-45, 150, 60}})}));
    ASSERT_TRUE(deck.has_value());
    EXPECT_EQ(deck->outline.size(), 5u);
    EXPECT_TRUE(deck_contains(deck->outline, {0, 0}));
    EXPECT_TRUE(deck_contains(deck->outline, {0, 250}));
    EXPECT_FALSE(deck_contains(deck->outline, {40, 220}));
}

TEST(CarrierLayouts, LookupByShapeName) {
    const struct {
        const char* name;
        const char* display_name; // nullptr for none
    } cases[] = {
        {"NIMZ.SH", "Eisenhower (NIMZ.NT)"},
        {"nimz.sh", "Eisenhower (NIMZ.NT)"},
        {"Kitt.Sh", "Kitty Hawk (KITT.NT)"},
        {"CLEM.SH", "Clemenceau (CLEM.NT)"},
        {"wasp.sh", "Wasp (WASP.NT)"},
        {"NIMZ_A.SH", nullptr},
        {"NIMZ.NT", nullptr},
        {"NIMZ.S", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto layout = carrier_layout(c.name);
        ASSERT_EQ(layout.has_value(), c.display_name != nullptr) << c.name;
        if (layout) {
            EXPECT_EQ(layout->display_name, c.display_name) << c.name;
        }
    }

    const auto wasp = carrier_layout("WASP.SH");
    ASSERT_TRUE(wasp.has_value());
    EXPECT_EQ(wasp->alternate_shape, "WASP_A.SH");
    EXPECT_EQ(wasp->unit, "WASP.NT");
    ASSERT_EQ(wasp->deck_props.size(), 2u);
    EXPECT_EQ(wasp->deck_props[0], (DeckProp{"MULEA.SH", 80, 0, 320, -25116}));
    EXPECT_EQ(carrier_layouts().size(), 4u);
}

// A HUD module whose CODE section is `size` bytes of 0xAA with the name field cleared and
// then `name` written at its start.
std::vector<std::uint8_t> hud_code(std::size_t size, const std::string& name = "") {
    std::vector<std::uint8_t> code(size, 0xAA);
    for (std::size_t i = 0; i < kHudPanelNameField && kHudPanelNameOffset + i < size; ++i)
        code[kHudPanelNameOffset + i] = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        code[kHudPanelNameOffset + i] = static_cast<std::uint8_t>(name[i]);
    return code;
}

std::vector<std::uint8_t> hud_module(const std::vector<std::uint8_t>& code) {
    kerv_test_support::PeBuilder builder;
    builder.add_code_section(code, 0x1000);
    return builder.build();
}

std::string hud_error(const std::vector<std::uint8_t>& code) {
    const auto panel = read_hud_panel_name(hud_module(code));
    if (panel)
        return "<ok>";
    EXPECT_EQ(panel.error().kind, ErrorKind::InvalidData);
    return panel.error().message;
}

TEST(HudPanel, ReadsNameAndValues) {
    auto code = hud_code(700, "F18HUD");
    code[kHudPrimaryPaletteOffset] = 0x3C;
    code[kHudWordOffset] = 0x85;
    code[kHudWordOffset + 1] = 0xFF;
    code[kHudByteOffset] = 0x07;
    // Bytes after the terminator are not part of the name.
    code[kHudPanelNameOffset + 8] = 0x01;
    const auto panel = read_hud_panel_name(hud_module(code));
    ASSERT_TRUE(panel.has_value()) << panel.error().message;
    EXPECT_EQ(panel->panel_name, "F18HUD");
    EXPECT_EQ(panel->primary_palette_index, 0x3C);
    EXPECT_EQ(panel->hud_word, -123);
    EXPECT_EQ(panel->hud_byte, 0x07);

    const auto unnamed = read_hud_panel_name(hud_module(hud_code(kHudMinCodeBytes)));
    ASSERT_TRUE(unnamed.has_value()) << unnamed.error().message;
    EXPECT_EQ(unnamed->panel_name, std::nullopt);
    EXPECT_EQ(unnamed->hud_word, static_cast<std::int16_t>(0xAAAA));
}

TEST(HudPanel, NameAndSizeChecks) {
    const struct {
        std::vector<std::uint8_t> code;
        const char* expected;
    } cases[] = {
        {hud_code(kHudMinCodeBytes - 1), "resource truncated"},
        {hud_code(0), "resource truncated"},
        {hud_code(kHudMinCodeBytes, "RAFALE-HUD!~"), "<ok>"},
        {hud_code(kHudMinCodeBytes, "ABCDEFGHIJKLM"), "unterminated HUD panel name"},
        {hud_code(kHudMinCodeBytes, "F18 HUD"), "unreviewed HUD panel name bytes"},
        {hud_code(kHudMinCodeBytes, "F18\x7F"), "unreviewed HUD panel name bytes"},
        {hud_code(kHudMinCodeBytes, "F18\x82"), "unreviewed HUD panel name bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hud_error(c.code), c.expected) << c.code.size();

    // The whole name field is checked for a terminator before the name's bytes are.
    EXPECT_EQ(hud_error(hud_code(kHudMinCodeBytes, "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01"
                                                   "\x01\x01\x01")),
              "unterminated HUD panel name");
}

TEST(HudPanel, ModuleErrorsPassUp) {
    auto module = hud_module(hud_code(700));
    module[0] = 'X';
    const auto panel = read_hud_panel_name(module);
    ASSERT_FALSE(panel.has_value());
    EXPECT_EQ(panel.error().message, "invalid module");
    EXPECT_EQ(read_hud_panel_name({}).error().message, "resource truncated");
}

TEST(ShapeTableWords, ThreeIndependentReads) {
    std::vector<std::uint8_t> bytes(20);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    const auto message = [](const FormatResult<std::uint32_t>& r) {
        if (r)
            return std::to_string(*r);
        return r.error().message;
    };
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::array<std::uint64_t, 3> bases;
        std::uint64_t table;
        std::uint64_t index;
        std::array<std::string, 3> expected;
    } cases[] = {
        // Word k at bases[k] + table + 4 * index.
        {{0, 4, 8}, 2, 1, {"0x09080706", "0x0D0C0B0A", "0x11100F0E"}},
        {{0, 4, 8}, 0, 2, {"0x0B0A0908", "0x0F0E0D0C", "0x13121110"}},
        // One failing read leaves the others alone.
        {{0, 17, 4}, 0, 0, {"0x03020100", "resource truncated", "0x07060504"}},
        {{max - 3, 0, 17}, 0, 0, {"offset overflow", "0x03020100", "resource truncated"}},
        {{max, 0, 0}, 1, 0, {"offset overflow", "0x04030201", "0x04030201"}},
        {{0, 0, 0}, 0, max / 4 + 1, {"offset overflow", "offset overflow", "offset overflow"}},
        {{0, 4, 8}, max - 8, 1, {"resource truncated", "offset overflow", "offset overflow"}},
    };
    for (const auto& c : cases) {
        const auto words = read_shape_table_words(bytes, c.bases, c.table, c.index);
        for (std::size_t k = 0; k < 3; ++k) {
            std::string expected = c.expected[k];
            if (expected.starts_with("0x"))
                expected = std::to_string(std::stoul(expected, nullptr, 16));
            EXPECT_EQ(message(words[k]), expected) << c.bases[0] << " " << c.index << " k=" << k;
        }
    }
}

} // namespace
