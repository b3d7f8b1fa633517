#include "kerv_formats/theater.hpp"

#include "kerv_test_support/theaters.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace kerv_formats::theater;
using kerv_formats::ErrorKind;
using kerv_test_support::bit2_fixture;
using kerv_test_support::Bit2Fixture;
using kerv_test_support::build_bit2;

std::string error_of(const std::vector<std::uint8_t>& bytes) {
    const auto grid = read_bit2_terrain(bytes);
    if (grid)
        return "(read)";
    EXPECT_EQ(grid.error().kind, ErrorKind::InvalidData);
    return grid.error().message;
}

std::vector<std::uint8_t> named_file(std::string name) {
    Bit2Fixture fixture = bit2_fixture(1, 1, 1);
    fixture.name = std::move(name);
    return build_bit2(fixture);
}

TEST(Bit2Terrain, ReadsSmallestFile) {
    Bit2Fixture fixture = bit2_fixture(1, 1, 1);
    fixture.name = "Ukraine";
    fixture.map_name = "ukr.mm";
    fixture.fine_cells = {{7, 1, 9}};
    fixture.coarse_cells = {{8, 0, 3}};
    const auto bytes = build_bit2(fixture);
    ASSERT_EQ(bytes.size(), 155u);

    const auto grid = read_bit2_terrain(bytes);
    ASSERT_TRUE(grid) << grid.error().message;
    EXPECT_EQ(grid->name, "Ukraine");
    EXPECT_EQ(grid->map_name, "UKR.MM");
    EXPECT_EQ(grid->scale, 1u);
    EXPECT_EQ(grid->coarse_width, 1u);
    EXPECT_EQ(grid->coarse_height, 1u);
    EXPECT_EQ(grid->fine_width, 1u);
    EXPECT_EQ(grid->fine_height, 1u);
    EXPECT_EQ(grid->fine_cells, (std::vector<TerrainCell>{{7, 1, 9}}));
    EXPECT_EQ(grid->coarse_cells, (std::vector<TerrainCell>{{8, 0, 3}}));
}

TEST(Bit2Terrain, ReadsBothGridsInFileOrder) {
    const Bit2Fixture fixture = bit2_fixture(4, 2, 3);
    const auto grid = read_bit2_terrain(build_bit2(fixture));
    ASSERT_TRUE(grid) << grid.error().message;
    EXPECT_EQ(grid->fine_width, 8u);
    EXPECT_EQ(grid->fine_height, 12u);
    ASSERT_EQ(grid->fine_cells.size(), 96u);
    ASSERT_EQ(grid->coarse_cells.size(), 6u);
    for (std::size_t i = 0; i < 96; ++i) {
        const auto& cell = fixture.fine_cells[i];
        EXPECT_EQ(grid->fine_cells[i],
                  (TerrainCell{cell.color, cell.terrain_class, cell.elevation}));
    }
    EXPECT_EQ(grid->coarse_cells[5], (TerrainCell{5, 200, 0}));
}

TEST(Bit2Terrain, AcceptsTheLargestFineGrid) {
    const auto grid = read_bit2_terrain(build_bit2(bit2_fixture(32, 32, 32)));
    ASSERT_TRUE(grid) << grid.error().message;
    EXPECT_EQ(grid->fine_width, 1024u);
    EXPECT_EQ(grid->fine_height, 1024u);
    EXPECT_EQ(grid->fine_cells.size(), 1024u * 1024u);
    EXPECT_EQ(grid->coarse_cells.size(), 1024u);
}

TEST(Bit2Terrain, TextFields) {
    // The name field is cut at its first NUL, or runs to the end of its 80 bytes.
    EXPECT_EQ(read_bit2_terrain(named_file(std::string("Crete\0junk\x01", 11)))->name, "Crete");
    EXPECT_EQ(read_bit2_terrain(named_file(std::string(80, 'A')))->name, std::string(80, 'A'));
    // Accented letters of the code page come back as UTF-8.
    EXPECT_EQ(read_bit2_terrain(named_file("Caf\x82"))->name, "Caf\u00e9");
    EXPECT_EQ(read_bit2_terrain(named_file(""))->name, "");

    Bit2Fixture fixture = bit2_fixture(1, 1, 1);
    fixture.map_name = std::string(16, 'x');
    EXPECT_EQ(read_bit2_terrain(build_bit2(fixture))->map_name, std::string(16, 'X'));
    fixture.map_name = "~q_$9.t2";
    EXPECT_EQ(read_bit2_terrain(build_bit2(fixture))->map_name, "~Q_$9.T2");
}

TEST(Bit2Terrain, RefusesDamagedFiles) {
    const auto valid = build_bit2(bit2_fixture(2, 2, 2));
    const auto with = [](std::function<void(Bit2Fixture&)> change) {
        Bit2Fixture fixture = bit2_fixture(2, 2, 2);
        change(fixture);
        return build_bit2(fixture);
    };
    const auto prefix = [&](std::size_t n) {
        return std::vector<std::uint8_t>(valid.begin(), valid.begin() + n);
    };
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {{}, "resource truncated"},
        {prefix(3), "resource truncated"},
        {prefix(148), "resource truncated"},
        {with([](Bit2Fixture& f) { f.magic = "BIT1"; }), "expected BIT2 terrain"},
        {std::vector<std::uint8_t>{'B', 'I', 'T', '1', 0, 0}, "expected BIT2 terrain"},
        {[&] {
             auto bytes = prefix(149);
             bytes[3] = '1';
             return bytes;
         }(),
         "expected BIT2 terrain"},
        // Text fields.
        {named_file("Tab\there"), "undrawable character in theater name"},
        {named_file("Bad \x9e"), "undrawable character in theater name"},
        {named_file("DEL \x7f"), "undrawable character in theater name"},
        {named_file("Space \xff"), "undrawable character in theater name"},
        {named_file("Box \xb0"), "undrawable character in theater name"},
        {with([](Bit2Fixture& f) { f.map_name = ""; }), "invalid theater map resource name"},
        {with([](Bit2Fixture& f) { f.map_name = "UKR MM"; }), "invalid theater map resource name"},
        {with([](Bit2Fixture& f) { f.map_name = "UKR/MM"; }), "invalid theater map resource name"},
        {with([](Bit2Fixture& f) { f.map_name = "UKR\x82"; }), "invalid theater map resource name"},
        {with([](Bit2Fixture& f) { f.map_name = "UKR\x9e"; }),
         "undrawable character in theater name"},
        // Dimensions.
        {with([](Bit2Fixture& f) { f.scale = 0; }), "invalid terrain dimensions"},
        {with([](Bit2Fixture& f) { f.scale = 33; }), "invalid terrain dimensions"},
        {with([](Bit2Fixture& f) { f.coarse_width = 0; }), "invalid terrain dimensions"},
        {with([](Bit2Fixture& f) { f.coarse_height = 0; }), "invalid terrain dimensions"},
        {with([](Bit2Fixture& f) { f.coarse_width = 129; }), "invalid terrain dimensions"},
        {with([](Bit2Fixture& f) { f.coarse_height = 129; }), "invalid terrain dimensions"},
        {with([](Bit2Fixture& f) { f.fine_width = 3; }), "invalid terrain dimensions"},
        {with([](Bit2Fixture& f) { f.fine_height = 5; }), "invalid terrain dimensions"},
        {with([](Bit2Fixture& f) { f.scale = 0xFFFFFFFF; }), "invalid terrain dimensions"},
        {with([](Bit2Fixture& f) {
             f.scale = 32;
             f.coarse_width = 33;
             f.coarse_height = 32;
             f.fine_cells.clear();
             f.coarse_cells.clear();
         }),
         "invalid terrain dimensions"},
        // Offsets and length.
        {with([](Bit2Fixture& f) { f.fine_offset = 150; }), "invalid terrain grid offsets/length"},
        {with([](Bit2Fixture& f) { f.fine_offset = 0; }), "invalid terrain grid offsets/length"},
        {with([](Bit2Fixture& f) { f.coarse_offset = 149 + 3 * 16 + 1; }),
         "invalid terrain grid offsets/length"},
        {with([](Bit2Fixture& f) { f.coarse_offset = 0xFFFFFFFF; }),
         "invalid terrain grid offsets/length"},
        {with([](Bit2Fixture& f) { f.trailing = {0}; }), "invalid terrain grid offsets/length"},
        {prefix(valid.size() - 1), "invalid terrain grid offsets/length"},
        {prefix(149), "invalid terrain grid offsets/length"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(error_of(cases[i].first), cases[i].second) << "case " << i;
}

TEST(Bit2Terrain, EveryTruncationIsAnError) {
    const auto valid = build_bit2(bit2_fixture(2, 3, 2));
    for (std::size_t n = 0; n < valid.size(); ++n)
        EXPECT_FALSE(read_bit2_terrain(std::span(valid.data(), n))) << n;
    EXPECT_TRUE(read_bit2_terrain(valid));
}

TEST(Bit2Terrain, EveryHeaderByteMutationIsHandled) {
    // Each header byte changed to each of a few values either reads or fails cleanly; a
    // changed size or offset field never leads to a read past the end.
    const auto valid = build_bit2(bit2_fixture(2, 3, 2));
    for (std::size_t at = 0; at < kBit2HeaderSize; ++at) {
        for (std::uint8_t value : {0x00, 0x01, 0x02, 0x7F, 0x80, 0xFF}) {
            auto bytes = valid;
            bytes[at] = value;
            const auto grid = read_bit2_terrain(bytes);
            if (grid) {
                EXPECT_EQ(grid->fine_cells.size(), grid->fine_width * grid->fine_height);
                EXPECT_EQ(grid->coarse_cells.size(), grid->coarse_width * grid->coarse_height);
            }
        }
    }
}

TEST(TerrainCells, ClampsFineLookups) {
    const auto grid = read_bit2_terrain(build_bit2(bit2_fixture(2, 3, 2))).value(); // 6 x 4
    EXPECT_EQ(terrain_cell(grid, 0, 0), grid.fine_cells[0]);
    EXPECT_EQ(terrain_cell(grid, 5, 2), grid.fine_cells[2 * 6 + 5]);
    EXPECT_EQ(terrain_cell(grid, 6, 0), grid.fine_cells[5]);
    EXPECT_EQ(terrain_cell(grid, 1, 1000), grid.fine_cells[3 * 6 + 1]);
    EXPECT_EQ(terrain_cell(grid, UINT64_MAX, UINT64_MAX), grid.fine_cells[23]);
}

TEST(TerrainCells, LooksUpByMapStep) {
    const auto grid = read_bit2_terrain(build_bit2(bit2_fixture(4, 2, 3))).value(); // 8 x 12
    const auto fine = [&](std::size_t c, std::size_t r) { return grid.fine_cells[r * 8 + c]; };
    const auto coarse = [&](std::size_t c, std::size_t r) { return grid.coarse_cells[r * 2 + c]; };

    EXPECT_EQ(terrain_cell_for_step(grid, -1, 0, 0), std::nullopt);
    EXPECT_EQ(terrain_cell_for_step(grid, 0, -1, 0), std::nullopt);
    EXPECT_EQ(terrain_cell_for_step(grid, INT32_MIN, 0, 4), std::nullopt);
    // Steps below the scale read the fine grid.
    EXPECT_EQ(terrain_cell_for_step(grid, 7, 9, 1), fine(7, 9));
    EXPECT_EQ(terrain_cell_for_step(grid, 7, 9, 3), fine(7, 9));
    EXPECT_EQ(terrain_cell_for_step(grid, 8, 0, 1), std::nullopt);
    EXPECT_EQ(terrain_cell_for_step(grid, 0, 12, 1), std::nullopt);
    // From the scale on, the coarse cell holding the position.
    EXPECT_EQ(terrain_cell_for_step(grid, 7, 9, 4), coarse(1, 2));
    EXPECT_EQ(terrain_cell_for_step(grid, 0, 0, 100), coarse(0, 0));
    EXPECT_EQ(terrain_cell_for_step(grid, 8, 0, 4), std::nullopt);
    EXPECT_EQ(terrain_cell_for_step(grid, 0, 12, 4), std::nullopt);
    EXPECT_EQ(terrain_cell_for_step(grid, INT32_MAX, INT32_MAX, 4), std::nullopt);
}

TEST(TheaterCodes, RecognisesResourceNames) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"UKR.T2", "UKR"},
        {"UKR.MM", "UKR"},
        {"UKR", "UKR"},
        {"UKR.T2.MM", "UKR"},
        {"UKR.MM.MM", "UKR"},
        {"UKR.T2.T2", "UKR"},
        {"UKR.MM.T2", std::nullopt},
        {"ukr", std::nullopt},
        {"~ukr2.MM", std::nullopt},
        {"", std::nullopt},
        {".MM", std::nullopt},
        {".T2.MM", std::nullopt},
        {"~UKR2.MM", "UKR"},
        {"$UKR8", "UKR"},
        {"~UKR9", std::nullopt},
        {"~UKR0", std::nullopt},
        {"~UKR", std::nullopt},
        {"~UKRF", "UKR"},
        {"~UKR12", std::nullopt},
        {"UKR2", std::nullopt},
        {"#UKR2", std::nullopt},
        {"~~UKR2", std::nullopt},
        {"~VLA8", "VLA"},
        {"~BAL0", "BAL"},
        {"~BAL7", "BAL"},
        {"~BAL8", std::nullopt},
        {"~EGY0", std::nullopt},
        {"~EGY9", "EGY"},
        {"~FRA0", "FRA"},
        {"~FRA9", "FRA"},
        {"~FRAF.MM", "FRA"},
        {"~APAF", "APA"},
        {"~APA1", std::nullopt},
        {"~WTAF", "WTA"},
        {"KURILE", "KURILE"},
        {"KURILE.T2", "KURILE"},
        {"~KURILE", "KURILE"},
        {"~KURILE1", std::nullopt},
        {"~KURIL", std::nullopt},
        {"KURIL", std::nullopt},
        {"TVIET.MM", "TVIET"},
        {"~TVIET", "TVIET"},
        {"~TVI", std::nullopt},
        {"VIET", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(theater_code_of(name), expected) << name;
}

TEST(TheaterCodes, AnswersTheTablesOwnStrings) {
    const auto code = theater_code_of(std::string("~KURILE.MM"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->data(), theater_table[7].code.data());
}

std::vector<std::uint8_t> theater_file(std::string name) {
    Bit2Fixture fixture = bit2_fixture(1, 1, 1);
    fixture.name = std::move(name);
    return build_bit2(fixture);
}

TEST(TheaterList, ListsTheatersThenVariants) {
    const std::map<std::string, std::vector<std::uint8_t>> resources = {
        {"UKR.T2", theater_file("Ukraine")},
        {"FRA.T2", theater_file("France")},
        {"~UKR2.MM", {}},
        {"~UKR3.MM", {}},
        {"~GREF.MM", {}},
        {"~UKR9.MM", {}},
        {"~FRA0.MM", {}},
        {"UKR.MM", {}},
        {"$UKR4.MM", {}},
        {"~UKR5", {}},
    };
    const auto theaters = list_theaters(resources);
    ASSERT_TRUE(theaters) << theaters.error().message;
    EXPECT_EQ(*theaters, (std::vector<Theater>{
                             {"FRA", "France"},
                             {"UKR", "Ukraine"},
                             {"~FRA0", "France (FRA0)"},
                             {"~UKR2", "Ukraine (UKR2)"},
                             {"~UKR3", "Ukraine (UKR3)"},
                         }));
}

TEST(TheaterList, NeedsTheTheaterFile) {
    const std::map<std::string, std::vector<std::uint8_t>> resources = {
        {"UKR.MM", {}}, {"~UKR2.MM", {}}, {"ukr.t2", theater_file("Ukraine")}};
    EXPECT_EQ(list_theaters(resources).value(), std::vector<Theater>{});
}

TEST(TheaterList, FailsOnADamagedTheaterFile) {
    auto damaged = theater_file("France");
    damaged.pop_back();
    const auto apa = theater_file("Apa");
    const auto ukr = theater_file("Ukraine");
    const std::map<std::string, kerv_formats::Resource> resources = {
        {"APA.T2", apa}, {"FRA.T2", damaged}, {"UKR.T2", ukr}};
    const auto theaters = list_theaters(resources);
    ASSERT_FALSE(theaters);
    EXPECT_EQ(theaters.error().message, "invalid terrain grid offsets/length");
}

TEST(TheaterResources, SelectsTheaterData) {
    const std::tuple<std::string_view, std::string_view, bool> cases[] = {
        {"ukr.t2", "ALL", true},       {"Ukr.T2", "all", true},        {"~UKR2.MM", "ALL", true},
        {"IFMUKR.PIC", "ALL", true},   {"KURIL1.PIC", "ALL", true},    {"VIETNAM.PIC", "ALL", true},
        {"TVI3.PIC", "ALL", true},     {"WEST.LAY", "ALL", true},      {"SKY3.PIC", "ALL", true},
        {"CLOUDY.PIC", "ALL", true},   {"GRND.PIC", "ALL", true},      {"OCEAN2.PIC", "ALL", true},
        {"QUIKMIS3.PIC", "ALL", true}, {"palette.pal", "ALL", true},   {"stars.sh", "ALL", true},
        {"SKY.SH", "ALL", false},      {"F18.PT", "ALL", false},       {"MENU.PIC", "ALL", false},
        {"$UKR2.MM", "ALL", false},    {"PALETTE.PAL2", "ALL", false}, {"FRA1.PIC", "UKR", false},
        {"FRA.T2", "UKR", true},       {"UKR1.PIC", "UKR", true},      {"UKR1.PIC", "ukr", true},
        {"SUN.SH", "UKR", true},       {"KURIL1.PIC", "KURIL", false}, {"UKR1.PIC", "XYZ", false},
        {"SKY1.PIC", "XYZ", true},
    };
    for (const auto& [name, selection, expected] : cases)
        EXPECT_EQ(is_theater_resource(name, selection), expected) << name << " " << selection;
}

} // namespace
