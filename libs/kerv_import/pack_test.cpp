#include "kerv_import/pack.hpp"

#include "kerv_import/test_log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <random>

namespace {

namespace fs = std::filesystem;
using kerv_import::pack::AssetMap;
namespace pack = kerv_import::pack;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct PackDir : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kerv-pack-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

// Pack bytes built by hand, records in the given order.
std::vector<std::uint8_t> raw_pack(std::uint32_t version,
                                   const std::vector<std::pair<std::string, std::string>>& records) {
    std::vector<std::uint8_t> out(pack::kPackMagic.begin(), pack::kPackMagic.end());
    auto le = [&](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le(version, 4);
    le(records.size(), 4);
    for (const auto& [name, data] : records) {
        le(name.size(), 2);
        out.insert(out.end(), name.begin(), name.end());
        le(data.size(), 4);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

TEST_F(PackDir, WriteThenReadIsIdentityAndLeavesNoTemporaryFile) {
    AssetMap map{{"A.PIC", bytes_of("abc")}, {"KERV_TERRAIN_V2", {2}}, {"Z", {}}};
    std::mt19937 random(7);
    std::vector<std::uint8_t> large(20'000);
    for (auto& b : large)
        b = static_cast<std::uint8_t>(random());
    map["LARGE.SH"] = large;
    const fs::path path = dir / "menu-5.pack";
    ASSERT_TRUE(pack::write_asset_pack(path, map));
    EXPECT_EQ(fs::file_size(path), pack::pack_size(map));
    const auto back = pack::read_asset_pack(path);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, map);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A second write under the same name fails and keeps the pack.
    EXPECT_FALSE(pack::write_asset_pack(path, AssetMap{}));
    EXPECT_EQ(*pack::read_asset_pack(path), map);
}

TEST_F(PackDir, EmptyMapIsSixteenBytes) {
    const fs::path path = dir / "menu-1.pack";
    ASSERT_TRUE(pack::write_asset_pack(path, {}));
    EXPECT_EQ(fs::file_size(path), 16u);
    EXPECT_TRUE(pack::read_asset_pack(path)->empty());
}

TEST_F(PackDir, WriterBoundsAreCheckedBeforeAnythingIsCreated) {
    AssetMap full;
    for (std::size_t i = 0; i < pack::kMaxResources; ++i)
        full.emplace("R" + std::to_string(i), std::vector<std::uint8_t>{});
    ASSERT_TRUE(pack::write_asset_pack(dir / "menu-1.pack", full));
    full.emplace("OVER", std::vector<std::uint8_t>{});
    const auto too_many = pack::write_asset_pack(dir / "menu-2.pack", full);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().message, "import exceeds cache bounds: 32769 resources, " +
                                            std::to_string(pack::pack_size(full)) + " bytes");

    const struct {
        std::string name;
        std::size_t data;
    } bad[] = {{std::string(33, 'N'), 0}, {"", 0}, {"BIG", pack::kMaxResourceBytes + 1}};
    for (const auto& row : bad) {
        AssetMap map{{row.name, std::vector<std::uint8_t>(row.data)}};
        const auto result = pack::write_asset_pack(dir / "menu-3.pack", map);
        ASSERT_FALSE(result) << row.name;
        EXPECT_TRUE(result.error().message.starts_with("import exceeds cache bounds: 1 resources, "));
    }
    AssetMap edge{{std::string(32, 'N'), std::vector<std::uint8_t>(pack::kMaxResourceBytes)}};
    EXPECT_TRUE(pack::write_asset_pack(dir / "menu-4.pack", edge));
    EXPECT_FALSE(fs::exists(dir / "menu-2.pack"));
    EXPECT_FALSE(fs::exists(dir / "menu-3.pack"));
}

TEST_F(PackDir, ReaderRefusesDamagedPacks) {
    auto truncated = raw_pack(1, {{"A", "abcd"}});
    truncated.resize(truncated.size() - 2);
    auto trailing = raw_pack(1, {{"A", "x"}});
    trailing.push_back(0);
    auto too_many = raw_pack(1, {});
    too_many[12] = 0x01;
    too_many[13] = 0x80; // 32,769
    auto big_record = raw_pack(1, {{"A", ""}});
    big_record[16 + 2 + 1 + 2] = 0x20; // data length 0x200000 + 1 byte below
    big_record[16 + 2 + 1 + 0] = 0x01;
    auto bad_name = raw_pack(1, {{"\xff", ""}});
    auto wrong_magic = raw_pack(1, {});
    wrong_magic[7] = 'X';
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"version 2", raw_pack(2, {}), "unsupported menu pack"},
        {"wrong magic", wrong_magic, "unsupported menu pack"},
        {"trailing byte", trailing, "trailing menu pack bytes"},
        {"duplicate", raw_pack(1, {{"A", "1"}, {"A", "1"}}), "duplicate menu resource"},
        {"too many", too_many, "too many menu resources"},
        {"empty name", raw_pack(1, {{"", ""}}), "invalid resource name length"},
        {"long name", raw_pack(1, {{std::string(33, 'A'), ""}}), "invalid resource name length"},
        {"record over 2 MiB", big_record, "menu resource exceeds limit"},
        {"name not UTF-8", bad_name, "invalid utf-8 sequence in resource name"},
        {"cut in record", truncated, "failed to fill whole buffer"},
        {"cut in head", bytes_of("KERVMENU"), "failed to fill whole buffer"},
    };
    for (const auto& row : cases) {
        const fs::path path = dir / "menu-9.pack";
        write_file(path, row.bytes);
        const auto result = pack::read_asset_pack(path);
        ASSERT_FALSE(result) << row.what;
        EXPECT_EQ(result.error().message, row.message) << row.what;
        const auto parsed = pack::parse_asset_pack(row.bytes);
        ASSERT_FALSE(parsed) << row.what;
        EXPECT_EQ(parsed.error().message, row.message) << row.what;
    }
}

TEST_F(PackDir, RecordOrderDoesNotMatter) {
    const auto ascending = pack::parse_asset_pack(raw_pack(1, {{"A", "1"}, {"B", "2"}}));
    const auto descending = pack::parse_asset_pack(raw_pack(1, {{"B", "2"}, {"A", "1"}}));
    ASSERT_TRUE(ascending && descending);
    EXPECT_EQ(*ascending, *descending);
}

TEST(PackNames, ParseOnlyDecimalPackNames) {
    EXPECT_EQ(pack::parse_pack_file_name("menu-12.pack"), pack::PackNumber(12));
    EXPECT_EQ(pack::parse_pack_file_name("menu-007.pack"), pack::PackNumber(7));
    const std::string max = "menu-340282366920938463463374607431768211455.pack";
    EXPECT_EQ(pack::parse_pack_file_name(max), ~pack::PackNumber(0));
    for (const char* name : {"menu-.pack", "menu-+5.pack", "menu-12.PACK", "menu-1a.pack",
                             "menu-340282366920938463463374607431768211456.pack", "menu-1.pack.tmp"})
        EXPECT_FALSE(pack::parse_pack_file_name(name)) << name;
    EXPECT_EQ(pack::pack_file_name(~pack::PackNumber(0)), max);
}

TEST_F(PackDir, PruningRemovesOnlyOlderPacks) {
    for (const char* name : {"menu-3.pack", "menu-19.pack", "menu-20.pack", "menu-21.pack", "notes.txt"})
        write_file(dir / name, bytes_of("x"));
    fs::create_directory(dir / "menu-1.pack"); // a folder is never deleted
    kerv_import::test_log::Capture capture;
    pack::prune_older_packs(dir, dir / "menu-20.pack");
    for (const char* kept : {"menu-20.pack", "menu-21.pack", "notes.txt", "menu-1.pack"})
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    EXPECT_FALSE(fs::exists(dir / "menu-3.pack"));
    EXPECT_FALSE(fs::exists(dir / "menu-19.pack"));
    EXPECT_EQ(capture.lines(),
              (kerv_import::test_log::Lines{{false, "Removed previous import packs: 2"}}));
}

TEST_F(PackDir, PackNumbersOnlyGrowEvenWhenTheClockGoesBack) {
    EXPECT_EQ(pack::next_pack_number(dir, 1000), pack::PackNumber(1000));
    EXPECT_EQ(pack::next_pack_number(dir, -5), pack::PackNumber(0));
    write_file(dir / "menu-5000.pack", bytes_of("x"));
    EXPECT_EQ(pack::next_pack_number(dir, 1000), pack::PackNumber(5001));
    EXPECT_EQ(pack::next_pack_number(dir, 9000), pack::PackNumber(9000));
}

TEST(CacheMarkers, CheckedInOrderWithExactValues) {
    AssetMap map;
    for (const auto& marker : pack::cache_markers())
        map[std::string(marker.name)] = bytes_of(marker.value);
    EXPECT_FALSE(pack::check_cache_markers(map));
    EXPECT_FALSE(pack::check_multiplayer_art_marker(map));

    AssetMap wrong = map;
    wrong.erase("KERV_MUSIC_V1");
    for (auto& [name, value] : wrong)
        value = bytes_of("bad");
    EXPECT_EQ(pack::check_cache_markers(wrong),
              "cache predates recorded music profile; re-import media");

    AssetMap short_value = map;
    short_value["KERV_AIRPORTS_V1"] = bytes_of("SCENE");
    EXPECT_EQ(pack::check_cache_markers(short_value),
              "cache predates airport scene dependencies; re-import media");

    AssetMap no_art = map;
    no_art.erase("KERV_MULTIPLAYER_V1");
    EXPECT_FALSE(pack::check_cache_markers(no_art));
    EXPECT_EQ(pack::check_multiplayer_art_marker(no_art),
              "cache predates the multiplayer screens' art; re-import media");
}

} // namespace
