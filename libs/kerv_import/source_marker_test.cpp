#include "kerv_import/source_marker.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace kerv_import::source_marker;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

const std::string kCommit = "0123456789abcdef0123456789abcdef01234567";

TEST(SourceMarker, WriteThenParseAndDescribe) {
    const auto marker = source_marker_for_build(RetailBuild::V102F, {"0.2.1", kCommit});
    const std::string text = format_source_marker(marker);
    EXPECT_EQ(text, "kerv-source 1\nbuild 1.02F\nkerv 0.2.1 " + kCommit + "\n");
    EXPECT_EQ(parse_source_marker(bytes_of(text)), marker);
    EXPECT_EQ(describe_source_marker(marker), "Varnholm 1.02F, imported by Kerv 0.2.1 (01234567)");
    EXPECT_EQ(describe_source_marker(*parse_source_marker(bytes_of("kerv-source 1\nbuild 1.0 (disc)\n"))),
              "Varnholm 1.0, imported by an unknown Kerv");
    EXPECT_EQ(describe_source_marker({std::nullopt, ImporterIdentity{"1", "abc"}}),
              "an unknown Varnholm build, imported by Kerv 1 (abc)");
}

TEST(SourceMarker, ParsingRules) {
    const ImporterIdentity importer{"0.2.1", "abc"};
    const struct {
        std::string text;
        std::optional<SourceMarker> expected;
    } cases[] = {
        {"kerv-source 2\nbuild 1.02F\n", std::nullopt},
        {"kerv-source 1\r\nbuild 1.02F\r\n", SourceMarker{RetailBuild::V102F, {}}},
        {"kerv-source 1\nbuild 1.0\n", SourceMarker{}},
        {"kerv-source 1\nbuild 1.02F\nbuild \n", SourceMarker{}},
        {"kerv-source 1\nkerv 0.2.1 abc\nkerv 0.2.1  def\n", SourceMarker{{}, importer}},
        {"kerv-source 1\nkerv 0.2.1 abc\nkerv 1 2 3\n", SourceMarker{{}, importer}},
        {"kerv-source 1\nkerv 0.2.1 abc\nkerv 1 2 \n", SourceMarker{{}, importer}},
        {"kerv-source 1\nkerv 0.2.1 abc\nkerv 1 " + std::string(129, 'c') + "\n",
         SourceMarker{{}, importer}},
        {"kerv-source 1\nbuild 1.02F\nother\n", SourceMarker{RetailBuild::V102F, {}}},
        {"", std::nullopt},
        {"\xff", std::nullopt},
    };
    for (const auto& row : cases)
        EXPECT_EQ(parse_source_marker(bytes_of(row.text)), row.expected) << row.text;
    std::string long_text = "kerv-source 1\nbuild 1.02F\n";
    long_text.resize(513, '\n');
    EXPECT_FALSE(parse_source_marker(bytes_of(long_text)));
    long_text.resize(512);
    EXPECT_TRUE(parse_source_marker(bytes_of(long_text)));
}

TEST(SourceMarker, ExactBuildLabels) {
    EXPECT_EQ(parse_retail_build("1.02F"), RetailBuild::V102F);
    EXPECT_EQ(parse_retail_build("1.0 (disc)"), RetailBuild::Disc10);
    for (const char* label : {"1.02f", " 1.02F", "1.0", ""})
        EXPECT_FALSE(parse_retail_build(label)) << label;
}

TEST(SourceMarker, FallsBackToTheImportReport) {
    const fs::path dir = fs::temp_directory_path() / "kerv-source-marker-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write_report = [&](const std::string& text) {
        std::ofstream(dir / "import-report.txt", std::ios::binary) << text;
    };
    const kerv_import::pack::AssetMap empty;
    EXPECT_EQ(read_source_marker(dir, empty), SourceMarker{});

    write_report("Kerv menu import v1\nVH.EXE: 1.0 (disc) SHA-256 abcd; inert\n");
    EXPECT_EQ(read_source_marker(dir, empty), (SourceMarker{RetailBuild::Disc10, {}}));

    // The pack's own marker wins over the report.
    kerv_import::pack::AssetMap with_marker{
        {"KERV_SOURCE_V1", bytes_of("kerv-source 1\nbuild 1.02F\nkerv 1 c\n")}};
    EXPECT_EQ(read_source_marker(dir, with_marker),
              (SourceMarker{RetailBuild::V102F, ImporterIdentity{"1", "c"}}));

    write_report("VH.EXE: 1.02F no digest\nVH.EXE: 1.02F SHA-256 x\n");
    EXPECT_EQ(read_source_marker(dir, empty), SourceMarker{});

    write_report(std::string(8192, '\n') + "VH.EXE: 1.02F SHA-256 x\n");
    EXPECT_EQ(read_source_marker(dir, empty), SourceMarker{});
    fs::remove_all(dir);
}

} // namespace
