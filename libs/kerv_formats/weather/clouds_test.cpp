#include "kerv_formats/weather/clouds.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/sky_tables.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::weather::clouds;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::ui::fingerprint::kBuild102F;
using kerv_formats::ui::fingerprint::kBuild10Disc;
using kerv_formats::ui::fingerprint::ReviewedBuild;
using kerv_formats::ui::fingerprint::sha256_digest;
using kerv_test_support::ByteBuilder;
using kerv_test_support::cloud_repeat_call;
using kerv_test_support::CloudRow;
using kerv_test_support::SkyTablesBuilder;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

CloudLayout layout_of(std::size_t count) {
    CloudLayout layout{1024, 1, {}};
    for (std::size_t i = 0; i < count; ++i)
        layout.placements.push_back({static_cast<std::int32_t>(16 * i),
                                     static_cast<std::int32_t>(1023 - 16 * i),
                                     static_cast<std::int16_t>(static_cast<int>(i) - 32),
                                     static_cast<std::uint8_t>(1 + i % 3)});
    return layout;
}

TEST(CloudLayoutReader, ReadsTheLayoutOfEachBuild) {
    for (const ReviewedBuild* build : {&kBuild10Disc, &kBuild102F}) {
        SCOPED_TRACE(build->name);
        const SkyTablesBuilder sky(*build);
        const auto layout = read_cloud_layout(*build, sky.build());
        ASSERT_TRUE(layout.has_value()) << layout.error().text();
        EXPECT_EQ(*layout, sky.clouds());
        EXPECT_EQ(layout->placements.size(), 3u);
    }
    {
        SkyTablesBuilder sky(kBuild102F);
        sky.clouds(layout_of(63));
        const auto layout = read_cloud_layout(kBuild102F, sky.build());
        ASSERT_TRUE(layout.has_value()) << layout.error().text();
        EXPECT_EQ(*layout, layout_of(63));
    }
}

TEST(CloudLayoutReader, IdentifiesTheBuildFirst) {
    const Bytes image = SkyTablesBuilder(kBuild10Disc).build();
    ReviewedBuild known = kBuild10Disc;
    const std::string digest = sha256_digest(image);
    known.sha256 = digest;
    const ReviewedBuild builds[] = {kBuild102F, known};
    const auto layout = read_cloud_from_executable(image, builds);
    ASSERT_TRUE(layout.has_value()) << layout.error().text();
    EXPECT_EQ(*layout, SkyTablesBuilder(kBuild10Disc).clouds());
    EXPECT_FALSE(read_cloud_from_executable(image, std::span(builds, 1)).has_value());
}

TEST(CloudLayoutReader, RefusesChangedTables) {
    std::vector<CloudRow> sixty_four(64, CloudRow{1, std::nullopt, 0, 5, 0, 5, 0});
    struct Case {
        const char* name;
        std::function<void(SkyTablesBuilder&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"call starts with a 32-bit push",
         [](auto& s) {
             auto call = cloud_repeat_call(2, 1024);
             call[0] = 0x68;
             s.cloud_call(call);
         },
         "cloud repeat call changed"},
        {"second push changed",
         [](auto& s) {
             auto call = cloud_repeat_call(2, 1024);
             call[2] = 0x6A;
             s.cloud_call(call);
         },
         "cloud repeat call changed"},
        {"upper-case name",
         [](auto& s) {
             s.cloud_name({'C', 'L', 'O', 'U', 'D', '1', '.', 'S', 'H', 0});
         },
         "unsupported cloud descriptor"},
        {"name not ended",
         [](auto& s) {
             s.cloud_name({'c', 'l', 'o', 'u', 'd', '1', '.', 'S', 'H', 'X'});
         },
         "unsupported cloud descriptor"},
        {"word at 8",
         [](auto& s) {
             s.cloud_rows({CloudRow{1, std::nullopt, 1, 0, 0, 0, 0}});
         },
         "unsupported cloud descriptor"},
        {"word at 16",
         [](auto& s) {
             s.cloud_rows({CloudRow{1, std::nullopt, 0, 0, 0x100, 0, 0}});
         },
         "unsupported cloud descriptor"},
        {"kind 256",
         [](auto& s) {
             s.cloud_rows({CloudRow{256, std::nullopt, 0, 0, 0, 0, 0}});
         },
         "unsupported cloud descriptor"},
        {"kind 4",
         [](auto& s) {
             s.cloud_rows({CloudRow{4, std::nullopt, 0, 0, 0, 0, 0}});
         },
         "invalid cloud layout"},
        {"64 rows", [&](auto& s) { s.cloud_rows(sixty_four); }, "cloud layout sentinel missing"},
        {"no rows", [](auto& s) { s.cloud_rows({}); }, "invalid cloud layout"},
        {"name in code",
         [](auto& s) {
             s.cloud_rows({CloudRow{1, 0x4A5A4A, 0, 0, 0, 0, 0}});
         },
         "table outside expected section"},
        {"name past the sections",
         [](auto& s) {
             s.cloud_rows({CloudRow{1, 0x7000000, 0, 0, 0, 0, 0}});
         },
         "table outside expected section"},
        {"name cut by the end of data",
         [](auto& s) {
             s.cloud_rows({CloudRow{1, s.cloud_name_address() + 1, 0, 0, 0, 0, 0}});
         },
         "table outside expected section"},
        {"repeat size not a power of two",
         [](auto& s) { s.cloud_call(cloud_repeat_call(2, 3000)); }, "invalid cloud layout"},
        {"repeat count 3", [](auto& s) { s.cloud_call(cloud_repeat_call(3, 0x40000)); },
         "invalid cloud layout"},
        {"x outside the tile",
         [](auto& s) {
             s.cloud_rows({CloudRow{1, std::nullopt, 0, 0x40000, 0, 0, 0}});
         },
         "invalid cloud layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkyTablesBuilder sky(kBuild10Disc);
        c.change(sky);
        expect_invalid(read_cloud_layout(kBuild10Disc, sky.build()), c.message);
    }
}

TEST(CloudLayoutReader, TablesMustLieInTheirSections) {
    const SkyTablesBuilder sky(kBuild10Disc);
    const Bytes image = sky.build();
    const auto with = [](std::uint64_t call, std::uint64_t table) {
        ReviewedBuild build = kBuild10Disc;
        build.cloud_addresses = {call, table};
        return build;
    };
    // The repeat call must be in code; the layout in data.
    expect_invalid(read_cloud_layout(with(0x507B88, 0x507B88), image),
                   "table outside expected section");
    expect_invalid(read_cloud_layout(with(0x4A5FFA, 0x507B88), image),
                   "table outside expected section"); // the call runs off the section's end
    expect_invalid(read_cloud_layout(with(0x4A5A4A, 0x4A5A4A), image),
                   "table outside expected section");
    EXPECT_TRUE(read_cloud_layout(with(0x4A5A4A, 0x507B88), image).has_value());
}

TEST(CloudLayoutValidation, Bounds) {
    const auto one = [](std::int32_t size, std::uint8_t count, CloudPlacement p) {
        return CloudLayout{size, count, {p}};
    };
    struct Case {
        const char* name;
        CloudLayout layout;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"smallest tile", one(1, 0, {0, 0, -1, 1}), true},
        {"largest tile", one(1 << 27, 2, {(1 << 27) - 1, (1 << 27) - 1, 0, 3}), true},
        {"64 placements",
         [&] {
             CloudLayout l = one(64, 0, {0, 0, 0, 1});
             l.placements.resize(64, {63, 63, 0, 2});
             return l;
         }(),
         true},
        {"65 placements",
         [&] {
             CloudLayout l = one(64, 0, {0, 0, 0, 1});
             l.placements.resize(65, {63, 63, 0, 2});
             return l;
         }(),
         false},
        {"no placements", CloudLayout{64, 0, {}}, false},
        {"tile 3000", one(3000, 0, {0, 0, 0, 1}), false},
        {"tile 0", one(0, 0, {0, 0, 0, 1}), false},
        {"tile 2^28", one(1 << 28, 0, {0, 0, 0, 1}), false},
        {"negative tile", one(std::numeric_limits<std::int32_t>::min(), 0, {0, 0, 0, 1}), false},
        {"repeat count 3", one(64, 3, {0, 0, 0, 1}), false},
        {"kind 0", one(64, 0, {0, 0, 0, 0}), false},
        {"kind 4", one(64, 0, {0, 0, 0, 4}), false},
        {"x at the tile size", one(64, 0, {64, 0, 0, 1}), false},
        {"negative x", one(64, 0, {-1, 0, 0, 1}), false},
        {"z at the tile size", one(64, 0, {0, 64, 0, 1}), false},
        {"negative z", one(64, 0, {0, -1, 0, 1}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = validate_cloud_layout(c.layout);
        if (c.valid) {
            EXPECT_TRUE(checked.has_value());
            const auto cache = write_cloud_cache(c.layout);
            ASSERT_TRUE(cache.has_value());
            EXPECT_EQ(read_cloud_cache(*cache).value(), c.layout);
        } else {
            expect_invalid(checked, "invalid cloud layout");
            // The writer refuses what the reader would.
            expect_invalid(write_cloud_cache(c.layout), "invalid cloud layout");
        }
    }
}

TEST(CloudCache, KeepsItsLayout) {
    const CloudLayout layout{0x40000, 2, {{0x1000, 0x3FFFF, -3, 1}}};
    const Bytes expected = ByteBuilder()
                               .text("KERVCLO1")
                               .u32(0x40000)
                               .u8(2)
                               .u8(1)
                               .u8(1)
                               .u32(0x1000)
                               .u32(0x3FFFF)
                               .u16(0xFFFD)
                               .take();
    EXPECT_EQ(write_cloud_cache(layout).value(), expected);
    EXPECT_EQ(read_cloud_cache(expected).value(), layout);
}

TEST(CloudCache, RefusesBadRecords) {
    const auto cache = [](std::uint8_t count, std::size_t written, std::uint8_t kind) {
        ByteBuilder b;
        b.text("KERVCLO1").u32(64).u8(1).u8(count);
        for (std::size_t i = 0; i < written; ++i)
            b.u8(kind).u32(1).u32(2).u16(3);
        return b.take();
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"short tag", ByteBuilder().text("KERVCLO").take(), "resource truncated"},
        {"other tag", ByteBuilder().text("KERVFLR1").u32(64).u8(1).u8(0).take(),
         "cloud cache version"},
        {"13 bytes", ByteBuilder().text("KERVCLO1").u32(64).u8(1).take(), "resource truncated"},
        {"count 1, 24 bytes",
         [&] {
             Bytes b = cache(1, 1, 1);
             b.pop_back();
             return b;
         }(),
         "cloud cache length"},
        {"count 1, two placements", cache(1, 2, 1), "cloud cache length"},
        {"kind 4", cache(1, 1, 4), "invalid cloud layout"},
        {"no placements", cache(0, 0, 1), "invalid cloud layout"},
        {"65 placements", cache(65, 65, 1), "invalid cloud layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_invalid(read_cloud_cache(c.bytes), c.message);
    }
    EXPECT_TRUE(read_cloud_cache(cache(64, 64, 3)).has_value());
}

} // namespace
