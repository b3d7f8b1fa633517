#include "kerv_formats/weather/flare.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/sky_tables.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::weather::flare;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::ui::fingerprint::kBuild102F;
using kerv_formats::ui::fingerprint::kBuild10Disc;
using kerv_formats::ui::fingerprint::ReviewedBuild;
using kerv_formats::ui::fingerprint::sha256_digest;
using kerv_test_support::ByteBuilder;
using kerv_test_support::flare_row;
using kerv_test_support::SkyTablesBuilder;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

Bytes rows(std::initializer_list<Bytes> list) {
    Bytes out;
    for (const Bytes& row : list)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

FlareTable circles(std::size_t count) {
    FlareTable table;
    for (std::size_t i = 0; i < count; ++i)
        table.push_back({static_cast<std::int16_t>(64 * i - 512), static_cast<std::uint16_t>(i + 1),
                         static_cast<std::uint16_t>(265 + i % 2)});
    return table;
}

TEST(FlareTableReader, ReadsTheTableOfEachBuild) {
    for (const ReviewedBuild* build : {&kBuild10Disc, &kBuild102F}) {
        SCOPED_TRACE(build->name);
        const SkyTablesBuilder sky(*build);
        const auto table = read_flare_table(*build, sky.build());
        ASSERT_TRUE(table.has_value()) << table.error().text();
        EXPECT_EQ(*table, sky.flare());
        EXPECT_EQ(table->size(), 3u);
        // The other build's address holds no table in this image.
        const ReviewedBuild& other = build == &kBuild10Disc ? kBuild102F : kBuild10Disc;
        EXPECT_FALSE(read_flare_table(other, sky.build()).has_value());
    }
}

TEST(FlareTableReader, IdentifiesTheBuildFirst) {
    const Bytes image = SkyTablesBuilder(kBuild102F).build();
    const std::string digest = sha256_digest(image);
    ReviewedBuild known = kBuild102F;
    known.sha256 = digest;
    const ReviewedBuild builds[] = {kBuild10Disc, known};
    const auto table = read_flare_from_executable(image, builds);
    ASSERT_TRUE(table.has_value()) << table.error().text();
    EXPECT_EQ(*table, SkyTablesBuilder(kBuild102F).flare());

    const auto unknown = read_flare_from_executable(image, std::span(builds, 1));
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().text(),
              "VH.EXE build " + digest + " has not been reviewed; only 1.0 (disc) and 1.02F are");
}

TEST(FlareTableReader, RowBounds) {
    {
        SkyTablesBuilder sky(kBuild10Disc);
        sky.flare(circles(16));
        const auto table = read_flare_table(kBuild10Disc, sky.build());
        ASSERT_TRUE(table.has_value()) << table.error().text();
        EXPECT_EQ(*table, circles(16));
    }
    {
        // An end row's other words are not looked at.
        SkyTablesBuilder sky(kBuild10Disc);
        sky.flare_bytes(rows({flare_row(-1024, 256, 266), flare_row(5000, 0, 1)}));
        const auto table = read_flare_table(kBuild10Disc, sky.build());
        ASSERT_TRUE(table.has_value()) << table.error().text();
        EXPECT_EQ(*table, (FlareTable{{-1024, 256, 266}}));
    }
    const Bytes end = flare_row(0, 0, 0);
    Bytes seventeen;
    for (std::size_t i = 0; i < 17; ++i) {
        const Bytes row = flare_row(0, 10, 265);
        seventeen.insert(seventeen.end(), row.begin(), row.end());
    }
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"seventeen rows", seventeen, "flare sentinel missing"},
        {"style 267", rows({flare_row(0, 10, 267), end}), "unsupported flare descriptor"},
        {"style 264", rows({flare_row(0, 10, 264), end}), "unsupported flare descriptor"},
        {"position 1025", rows({flare_row(1025, 10, 265), end}), "unsupported flare descriptor"},
        {"position -1025", rows({flare_row(-1025, 10, 265), end}), "unsupported flare descriptor"},
        {"size 300", rows({flare_row(0, 300, 265), end}), "unsupported flare descriptor"},
        {"size 257", rows({flare_row(0, 257, 266), end}), "unsupported flare descriptor"},
        {"size with the top bit", rows({flare_row(0, 0x80000001u, 266), end}),
         "unsupported flare descriptor"},
        {"bad row after good ones", rows({flare_row(0, 1, 266), flare_row(0, 1, 0), end}),
         "unsupported flare descriptor"},
        {"first row ends the table", end, "invalid flare layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkyTablesBuilder sky(kBuild10Disc);
        sky.flare_bytes(c.bytes);
        expect_invalid(read_flare_table(kBuild10Disc, sky.build()), c.message);
    }
}

TEST(FlareTableReader, TableMustLieInData) {
    const SkyTablesBuilder sky(kBuild10Disc);
    const Bytes image = sky.build();
    const auto at = [](std::uint64_t address) {
        ReviewedBuild build = kBuild10Disc;
        build.flare_address = address;
        return build;
    };
    // Inside the executable section that holds the cloud call.
    expect_invalid(read_flare_table(at(0x4A5100), image), "table outside expected section");
    // Past every section.
    expect_invalid(read_flare_table(at(0x700000), image), "table outside expected section");
    // A first row cut by the end of the data section (which ends after the cloud name).
    expect_invalid(read_flare_table(at(sky.cloud_name_address() + 4), image),
                   "table outside expected section");
    // Malformed images pass their own error up.
    Bytes broken = image;
    broken[0] = 'X';
    expect_invalid(read_flare_table(kBuild10Disc, broken), "missing MZ");
}

TEST(FlareCache, RoundTripsAndKeepsItsLayout) {
    for (std::size_t n : {1u, 3u, 16u}) {
        const auto cache = write_flare_cache(circles(n));
        ASSERT_TRUE(cache.has_value()) << cache.error().text();
        EXPECT_EQ(cache->size(), 9 + 6 * n);
        const auto table = read_flare_cache(*cache);
        ASSERT_TRUE(table.has_value()) << table.error().text();
        EXPECT_EQ(*table, circles(n));
    }
    const Bytes expected = ByteBuilder()
                               .text("KERVFLR1")
                               .u8(2)
                               .u16(0xFE00)
                               .u16(40)
                               .u16(265)
                               .u16(1024)
                               .u16(256)
                               .u16(266)
                               .take();
    EXPECT_EQ(write_flare_cache({{-512, 40, 265}, {1024, 256, 266}}).value(), expected);
}

TEST(FlareCache, RefusesBadRecords) {
    const auto cache = [](std::uint8_t count, std::size_t rows_written, std::uint16_t style) {
        ByteBuilder b;
        b.text("KERVFLR1").u8(count);
        for (std::size_t i = 0; i < rows_written; ++i)
            b.u16(0).u16(8).u16(style);
        return b.take();
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    EXPECT_EQ(cache(17, 17, 265).size(), 111u);
    const std::vector<Case> cases = {
        {"empty", {}, "resource truncated"},
        {"short tag", ByteBuilder().text("KERVFLR").take(), "resource truncated"},
        {"other tag",
         [&] {
             Bytes b = cache(1, 1, 265);
             b[7] = '2';
             return b;
         }(),
         "flare cache version"},
        {"tag only", ByteBuilder().text("KERVFLR1").take(), "resource truncated"},
        {"count 2, 20 bytes",
         [] {
             ByteBuilder b;
             b.text("KERVFLR1").u8(2).zeros(11);
             return b.take();
         }(),
         "flare cache length"},
        {"a byte too many",
         [&] {
             Bytes b = cache(1, 1, 265);
             b.push_back(0);
             return b;
         }(),
         "flare cache length"},
        {"no rows", cache(0, 0, 265), "invalid flare layout"},
        {"seventeen rows", cache(17, 17, 265), "invalid flare layout"},
        {"style 267", cache(1, 1, 267), "invalid flare layout"},
        {"size 0", ByteBuilder().text("KERVFLR1").u8(1).u16(0).u16(0).u16(265).take(),
         "invalid flare layout"},
        {"size 257", ByteBuilder().text("KERVFLR1").u8(1).u16(0).u16(257).u16(265).take(),
         "invalid flare layout"},
        {"position -1025", ByteBuilder().text("KERVFLR1").u8(1).u16(0xFBFF).u16(1).u16(265).take(),
         "invalid flare layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_invalid(read_flare_cache(c.bytes), c.message);
    }
}

TEST(FlareCache, WriterRefusesWhatTheReaderWould) {
    for (const FlareTable& table :
         {FlareTable{}, circles(17), FlareTable{{0, 1, 267}}, FlareTable{{0, 0, 265}},
          FlareTable{{-1025, 1, 265}}, FlareTable{{0, 257, 266}}, circles(300)})
        expect_invalid(write_flare_cache(table), "invalid flare layout");
}

} // namespace
