#include "kerv_extract/analysis.hpp"

#include "kerv_test_support/brf_records.hpp"
#include "kerv_test_support/shape_program.hpp"
#include "kerv_test_support/theaters.hpp"
#include "kerv_test_support/ui_modules.hpp"
#include "kerv_test_support/wav.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kerv_extract::analysis {
namespace {

namespace ts = kerv_test_support;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string analysed(std::string_view name, const Bytes& data,
                     const std::set<std::string>& profile = {}) {
    auto text = convert_resource(name, data, profile);
    if (!text)
        return "error: " + text.error().text();
    return *text;
}

TEST(JsonFloat, ShortestPositionalText) {
    const std::pair<double, std::string_view> cases[] = {
        {1.0, "1"},
        {0.0, "0"},
        {-0.0, "-0"},
        {250.5, "250.5"},
        {10000.0, "10000"},
        {-12.25, "-12.25"},
        {0.1, "0.1"},
        {1e22, "10000000000000000000000"},
        {1.5e-7, "0.00000015"},
        {1.0 / 3.0, "0.3333333333333333"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(json_float(value), text) << value;
    const std::string largest = json_float(std::numeric_limits<double>::max());
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(std::strtod(largest.c_str(), nullptr), std::numeric_limits<double>::max());
    EXPECT_EQ(std::strtod(json_float(std::numeric_limits<double>::denorm_min()).c_str(), nullptr),
              std::numeric_limits<double>::denorm_min());
}

// Which analysis a name gets, seen through data that no reader accepts: names outside the table
// give null without reading, the others fail with the error of the reader they chose.
TEST(ConvertResource, ChoosesTheAnalysisByName) {
    const Bytes junk = bytes_of("junk");
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"M_AIR.MUS", "error: invalid module"},
        {"m_air.mus", "error: unknown PCM sample rate"}, // a sound, by the case of its suffix
        {"XFI105B.11K", "ok"},
        {"F18.PT", "error: not BRF data"},
        {"RAFALE.PT", "error: not BRF data"},
        {"MIG29.PT", "null"},
        {"f18.pt", "null"},
        {"AIM9M.JT", "error: not BRF data"},
        {".JT", "error: not BRF data"},
        {"RADAR.SEE", "error: not BRF data"},
        {"JAM.ECM", "error: not BRF data"},
        {"F18.SH", "error: invalid module"},
        {"RAF.SH", "error: invalid module"},
        {"F14.SH", "null"},
        {"TANK.GAS", "error: not BRF data"},
        {"UKR.T2", "error: expected BIT2 terrain"},
        {"UKR.MM", "error: expected textFormat mission"},
        {"M1.M", "error: expected textFormat mission"},
        {".M", "error: expected textFormat mission"},
        {"M1.m", "null"},
        {"M", "null"},
        {"", "null"},
        {"B.PIC", "null"},
    };
    for (const auto& [name, expected] : cases) {
        const std::string text = analysed(name, junk);
        if (expected == "ok")
            EXPECT_TRUE(text.starts_with("{\"format\":\"PCM8 mono\"")) << name << ": " << text;
        else
            EXPECT_EQ(text, expected) << name;
    }
}

TEST(ConvertResource, SoundSamples) {
    EXPECT_EQ(analysed("XFI105B.11K", Bytes(11025, 0x80)),
              "{\"format\":\"PCM8 mono\",\"sample_rate\":11025,\"samples\":11025,"
              "\"duration_seconds\":1}");
    // A WAVE file keeps its own rate whatever its name says.
    EXPECT_EQ(analysed("AIR7.11K", ts::build_pcm8_wav(8000, {1, 2, 3, 4})),
              "{\"format\":\"PCM8 mono\",\"sample_rate\":8000,\"samples\":4,"
              "\"duration_seconds\":0.0005}");
    EXPECT_EQ(analysed("AIR7.11K", Bytes{}), "error: invalid PCM size");
}

Bytes score_module(std::string_view prefix, std::initializer_list<std::uint8_t> tracks) {
    Bytes code{0xFF};
    code.insert(code.end(), prefix.begin(), prefix.end());
    code.push_back(0);
    code.insert(code.end(), tracks.begin(), tracks.end());
    code.push_back(0xFC);
    return ts::data_module(code);
}

TEST(ConvertResource, MusicScoreListsItsSamplesAndTheMissingOnes) {
    const Bytes score = score_module("air", {12, 3, 12});
    EXPECT_EQ(analysed("M_AIR.MUS", score, {"AIR003.11K", "M_AIR.MUS"}),
              "{\"format\":\"VH MUS\",\"pcm_references\":[\"AIR003.11K\",\"AIR012.11K\"],"
              "\"unreachable_bytes\":0,\"missing_pcm\":[\"AIR012.11K\"]}");
    // Without profile archives every sample is missing; a score without tracks lists none.
    EXPECT_EQ(analysed("M_AIR.MUS", score),
              "{\"format\":\"VH MUS\",\"pcm_references\":[\"AIR003.11K\",\"AIR012.11K\"],"
              "\"unreachable_bytes\":0,\"missing_pcm\":[\"AIR003.11K\",\"AIR012.11K\"]}");
    EXPECT_EQ(analysed("M_HOME.MUS", score_module("X", {})),
              "{\"format\":\"VH MUS\",\"pcm_references\":[],\"unreachable_bytes\":0,"
              "\"missing_pcm\":[]}");
}

TEST(ConvertResource, TerrainGrid) {
    ts::Bit2Fixture fixture = ts::bit2_fixture(2, 3, 1);
    fixture.name = "Ukraine";
    fixture.map_name = "UKR.MM";
    for (std::size_t i = 0; i < fixture.fine_cells.size(); ++i)
        fixture.fine_cells[i].elevation = static_cast<std::uint8_t>(40 + (i * 7) % 11);
    // Coarse cells do not count towards the range.
    for (auto& cell : fixture.coarse_cells)
        cell.elevation = 255;
    EXPECT_EQ(analysed("UKR.T2", ts::build_bit2(fixture)),
              "{\"format\":\"BIT2\",\"name\":\"Ukraine\",\"briefing_map\":\"UKR.MM\",\"cols\":6,"
              "\"rows\":2,\"cells_per_tile\":2,\"tile_cols\":3,\"tile_rows\":1,"
              "\"cell_offset\":149,\"elevation_byte_range\":[40,50],\"cell_feet\":8192,"
              "\"elevation_step_feet\":256}");
    for (auto& cell : fixture.fine_cells)
        cell.elevation = 7;
    EXPECT_NE(analysed("UKR.T2", ts::build_bit2(fixture)).find("\"elevation_byte_range\":[7,7]"),
              std::string::npos);
}

TEST(ConvertResource, MissionEnvironment) {
    const Bytes full = ts::text_format()
                           .line("map ukr.mm")
                           .line("layer ground -3")
                           .line("clouds 2")
                           .line("wind 10 -270")
                           .line("time 6 30")
                           .line("tmap 128 256 17 3")
                           .line("tmap_named rocks 0 4")
                           .bytes();
    const std::string text = analysed("UKR1.MM", full);
    EXPECT_EQ(text.substr(0, text.find(",\"tmap_")),
              "{\"format\":\"mission-environment\",\"map\":\"UKR.MM\",\"layer\":\"GROUND\","
              "\"layer_parameter\":-3,\"clouds\":2,\"wind_raw\":[10,-270],\"time\":[6,30]")
        << text;
    EXPECT_EQ(analysed("T.M", ts::text_format().bytes()),
              "{\"format\":\"mission-environment\",\"map\":\"\",\"layer\":\"\","
              "\"layer_parameter\":null,\"clouds\":null,\"wind_raw\":null,\"time\":null,"
              "\"tmap_col_row_texture_rotation\":[],\"named_texture_col_row\":[]}");
    const Bytes placements = ts::text_format()
                                 .line("tmap 128 256 17 3")
                                 .line("tmap_named rocks 0 4")
                                 .line("tmap -8 4 2 0")
                                 .line("tmap_named grass 0 -4")
                                 .line("tmap 0 4 9 1") // replaces the named placement there
                                 .bytes();
    const std::string listed = analysed("T.M", placements);
    EXPECT_TRUE(
        listed.ends_with(",\"tmap_col_row_texture_rotation\":[[-8,4,2,0],[0,4,9,1],[128,256,17,3]],"
                         "\"named_texture_col_row\":[[\"GRASS.PIC\", 0, -4]]}"))
        << listed;
}

TEST(ConvertResource, StaticShapeProjection) {
    ts::ShapeProgram plain;
    plain.header().vertex(0, 0, 0, 0).vertex(1, 100, 0, 0).vertex(2, 0, 100, 0);
    plain.polygon({.colour = 7, .slots = {0, 1, 2}}).polygon({.colour = 7, .slots = {2, 1, 0}});
    plain.ret();
    EXPECT_EQ(analysed("F18.SH", plain.module()),
              "{\"format\":\"SH static projection\",\"faces\":2,\"state_words\":[],"
              "\"native_vm_parity\":false}");

    // Two state guards: the static run draws neither part but records both words.
    ts::ShapeProgram guarded;
    guarded.header().vertex(0, 0, 0, 0).vertex(1, 100, 0, 0).vertex(2, 0, 100, 0);
    guarded.polygon({.slots = {0, 1, 2}});
    guarded.state_guards(false, {{.address = 0x500020, .value = 0, .jump = 0x74, .distance = 11}},
                         "gear");
    guarded.trampoline("g1").label("g1");
    guarded.state_guards(false, {{.address = 0x500008, .value = 0, .jump = 0x74, .distance = 11}},
                         "probe");
    guarded.trampoline("p1").label("p1").ret();
    guarded.label("gear").polygon({.slots = {2, 1, 0}}).native_jump("g1");
    guarded.label("probe").polygon({.slots = {1, 0, 2}}).native_jump("p1");
    EXPECT_EQ(analysed("RAF.SH", guarded.module()),
              "{\"format\":\"SH static projection\",\"faces\":1,"
              "\"state_words\":[5242888, 5242912],\"native_vm_parity\":false}");
}

} // namespace
} // namespace kerv_extract::analysis
