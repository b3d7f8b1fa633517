#include "kerv_import/import.hpp"

#include "kerv_formats/aircraft_profile.hpp"
#include "kerv_import/test_log.hpp"
#include "kerv_test_support/archives.hpp"
#include "kerv_test_support/sky_tables.hpp"
#include "kerv_test_support/ui_modules.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace kerv_import::import;
using kerv_formats::ui::fingerprint::ReviewedBuild;
using kerv_import::media_source::MediaSource;
using kerv_import::media_source::SourceKind;
using kerv_test_support::EsaFixtureEntry;
using kerv_test_support::LibFixtureEntry;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

} // namespace

namespace kerv_import::import {
void PrintTo(const ImportProgress& event, std::ostream* out) {
    *out << (event.kind == ImportProgress::Kind::Stage ? "stage " : "resources ") << event.text
         << " " << event.done << "/" << event.total;
}
} // namespace kerv_import::import

namespace {

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> pack_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (kerv_import::pack::parse_pack_file_name(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    return names;
}

// The synthetic retail executable and a build record that recognises it.
struct Executable {
    Bytes bytes = kerv_test_support::SkyTablesBuilder(kerv_formats::ui::fingerprint::kBuild102F).build();
    std::string digest = kerv_formats::ui::fingerprint::sha256_digest(bytes);
    std::array<ReviewedBuild, 1> builds{[this] {
        ReviewedBuild build = kerv_formats::ui::fingerprint::kBuild102F;
        build.sha256 = digest;
        return build;
    }()};
};

const Executable& executable() {
    static const Executable value;
    return value;
}

// VH_1.LIB: 130 selected resources (ordnance-screen pictures, a menu picture among them)
// and one entry that nothing selects.
std::vector<LibFixtureEntry> vh1_entries() {
    std::vector<LibFixtureEntry> entries;
    for (int i = 0; i < 129; ++i)
        entries.push_back({"$W" + std::to_string(1000 + i) + ".PIC", bytes_of("pic" + std::to_string(i)),
                           i % 3 == 0 ? kerv_test_support::Packing::Dcl : kerv_test_support::Packing::Stored});
    entries.push_back({"CHOOSEV.PIC", bytes_of("background")});
    entries.push_back({"UNUSED.XYZ", bytes_of("skip")});
    return entries;
}

// VH_2.LIB: a resource also in VH_1.LIB, menu files, and the palette and shared combat effects
// that the combat records' selection requires: 73 selected resources.
std::vector<LibFixtureEntry> vh2_entries(std::string_view shared_bytes) {
    std::vector<LibFixtureEntry> entries{{"CHOOSEAC.DLG", bytes_of("dialog")},
                                         {"$W1000.PIC", bytes_of(shared_bytes)},
                                         {"&CLICK.11K", bytes_of("click")},
                                         {"PALETTE.PAL", Bytes(768, 7)}};
    for (const std::string_view name : kerv_formats::aircraft_profile::combat_effect_names())
        entries.push_back({std::string(name), bytes_of(name)});
    return entries;
}

struct ImportFixture : ::testing::Test {
    fs::path root;
    fs::path game;
    fs::path data;
    std::vector<ImportProgress> events;
    int checks = 0;
    std::optional<std::string> refuse;

    void SetUp() override {
        root = fs::temp_directory_path() /
               (std::string("kerv-import-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        game = root / "game";
        data = root / "data";
        fs::create_directories(game);
    }
    void TearDown() override { fs::remove_all(root); }

    void install(std::string_view shared = "pic0") {
        write_file(game / "vh.exe", executable().bytes);
        write_file(game / "VH_1.LIB", kerv_test_support::build_lib_archive(vh1_entries()));
        write_file(game / "vh_2.lib", kerv_test_support::build_lib_archive(vh2_entries(shared)));
    }

    ImportOptions options() const {
        // The synthetic archives hold no aircraft, so none is selected.
        return ImportOptions{{"0.2.1", "0123456789abcdef0123456789abcdef01234567"}, executable().builds, {}};
    }

    std::expected<ImportedMedia<std::size_t>, std::string> run(const MediaSource& source) {
        return run_media_import(
            source, data, [&](const ImportProgress& event) { events.push_back(event); },
            [&](const AssetMap& map) -> std::expected<std::size_t, std::string> {
                ++checks;
                if (refuse)
                    return std::unexpected(*refuse);
                return map.size();
            },
            options());
    }
};

TEST_F(ImportFixture, InstalledFolderImportsEndToEnd) {
    install();
    const MediaSource source{game, std::nullopt, SourceKind::Installed};
    kerv_import::test_log::Capture log;
    const auto imported = run(source);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(checks, 2);

    // 130 selected resources of VH_1.LIB: progress at 0, every 64 and at the end.
    std::vector<ImportProgress> expected{
        {ImportProgress::Kind::Stage, "Identifying the game build", 0, 0},
        {ImportProgress::Kind::Stage, "Finding aircraft and theaters", 0, 0},
        {ImportProgress::Kind::Stage, "Finding ground targets", 0, 0},
        {ImportProgress::Kind::Resources, "VH_1.LIB", 0, 130},
        {ImportProgress::Kind::Resources, "VH_1.LIB", 64, 130},
        {ImportProgress::Kind::Resources, "VH_1.LIB", 128, 130},
        {ImportProgress::Kind::Resources, "VH_1.LIB", 130, 130},
        {ImportProgress::Kind::Resources, "VH_2.LIB", 0, 73},
        {ImportProgress::Kind::Resources, "VH_2.LIB", 64, 73},
        {ImportProgress::Kind::Resources, "VH_2.LIB", 73, 73},
    };
    EXPECT_EQ(events, expected);

    const AssetMap& map = imported->resources;
    EXPECT_EQ(imported->assets, map.size());
    EXPECT_EQ(map.at("CHOOSEV.PIC"), bytes_of("background"));
    EXPECT_EQ(map.at("$W1000.PIC"), bytes_of("pic0")); // in both archives, stored once
    EXPECT_FALSE(map.contains("UNUSED.XYZ"));
    EXPECT_EQ(map.at("KERV_TERRAIN_V2"), Bytes{2});
    EXPECT_FALSE(kerv_import::pack::check_cache_markers(map));
    EXPECT_FALSE(kerv_import::pack::check_multiplayer_art_marker(map));
    for (const char* name : {"KERV_CLOUDS_V1", "KERV_FLARE_V1", "KERV_CREATOR_V1"})
        EXPECT_TRUE(map.contains(name)) << name;
    EXPECT_EQ(map.at("KERV_SOURCE_V1"),
              bytes_of("kerv-source 1\nbuild 1.02F\nkerv 0.2.1 0123456789abcdef0123456789abcdef01234567\n"));
    EXPECT_FALSE(map.contains("KERV_CHAT_V1"));

    for (const char* note : {"Build read: VH.EXE 1.02F", "VH_1.LIB: 131 entries read",
                             "Recorded music VH_4B.LIB missing", "Recorded music VH_4D.LIB missing",
                             "Chat quick messages unavailable: CHAT.TXT is not in this source",
                             "Recorded music: 9 of 9 scores unavailable"})
        EXPECT_NE(std::find(imported->notes.begin(), imported->notes.end(), note), imported->notes.end())
            << note;

    const std::string report = read_text(data / "import-report.txt");
    EXPECT_TRUE(report.starts_with("Kerv menu import v1\nOnly selected resources decompressed. No "
                                   "executable resources executed.\nSource: Installed folder " +
                                   game.string() + "\nVH.EXE: 1.02F SHA-256 " + executable().digest +
                                   "; inert creator lists and cloud layout\n"))
        << report;
    for (const std::string line :
         {"VH_1.LIB: 131 unique entries\n", "Optional recorded music unavailable: VH_4B.LIB is not in this source\n",
          "Optional quick chat messages unavailable: CHAT.TXT is not in this source\n",
          "Unavailable score M_VALK.MUS\n", "VH_2.LIB/CHOOSEAC.DLG: offset="})
        EXPECT_NE(report.find(line), std::string::npos) << line;

    const auto packs = pack_names(data);
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(*kerv_import::pack::read_asset_pack(data / packs[0]), map);
    EXPECT_EQ(kerv_import::media_source::read_media_source_file(data)->path, game);
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::make_pair(false, "Imported menu and all theater resources to " +
                                                      (data / packs[0]).string()));

    // A second import leaves only its own, larger-numbered pack.
    ASSERT_TRUE(run(source));
    const auto after = pack_names(data);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GT(*kerv_import::pack::parse_pack_file_name(after[0]),
              *kerv_import::pack::parse_pack_file_name(packs[0]));
}

TEST_F(ImportFixture, DiscSourceReadsTheContainer) {
    const Bytes vh1 = kerv_test_support::build_lib_archive(vh1_entries());
    const Bytes vh2 = kerv_test_support::build_lib_archive(vh2_entries("pic0"));
    write_file(game / "SETUP.ESA",
               kerv_test_support::build_esa_container({{"VH.EXE", executable().bytes, kerv_test_support::Packing::Dcl},
                                                       {"VH_1.LIB", vh1},
                                                       {"VH_2.LIB", vh2},
                                                       {"CHAT.TXT", {}}}));
    const MediaSource source{game, game / "SETUP.ESA", SourceKind::Disc};
    const auto imported = run(source);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->resources.at("KERV_CHAT_V1"), Bytes{});
    EXPECT_NE(std::find(imported->notes.begin(), imported->notes.end(), "CHAT.TXT holds no quick messages"),
              imported->notes.end());
    const std::string report = read_text(data / "import-report.txt");
    EXPECT_NE(report.find("Source: Disc or mounted image " + game.string() + "\n"), std::string::npos);
    EXPECT_NE(report.find("CHAT.TXT: 0 bytes, 0 quick messages\n"), std::string::npos);
}

TEST_F(ImportFixture, FailuresLeaveTheDataDirectoryAsItWas) {
    install();
    const MediaSource source{game, std::nullopt, SourceKind::Installed};
    fs::create_directories(data);
    write_file(data / "menu-5.pack", bytes_of("older"));
    write_file(data / "import-report.txt", bytes_of("older report"));
    auto unchanged = [&] {
        EXPECT_EQ(pack_names(data), std::vector<std::string>{"menu-5.pack"});
        EXPECT_EQ(read_text(data / "import-report.txt"), "older report");
        EXPECT_FALSE(fs::exists(data / "media-source.txt"));
    };

    // Different bytes under one name in the two archives.
    write_file(game / "vh_2.lib", kerv_test_support::build_lib_archive(vh2_entries("other")));
    auto result = run(source);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "conflicting resource VH_2.LIB/$W1000.PIC");
    unchanged();

    // The first load check fails: no pack, no report.
    install();
    refuse = "cache missing WIN11.FNT; re-import media";
    result = run(source);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), *refuse);
    EXPECT_EQ(checks, 1);
    unchanged();
    refuse.reset();

    // An optional archive that cannot be opened is only noted; the import goes on.
    write_file(game / "VH_4B.LIB", bytes_of("damaged"));
    result = run(source);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(std::any_of(result->notes.begin(), result->notes.end(), [](const std::string& n) {
        return n.starts_with("Recorded music VH_4B.LIB unreadable: VH_4B.LIB could not be read (");
    }));
    EXPECT_EQ(pack_names(data).size(), 1u);
    EXPECT_FALSE(fs::exists(data / "menu-5.pack"));
}

TEST_F(ImportFixture, UnreviewedBuildFailsBeforeAnyArchiveIsOpened) {
    install();
    write_file(game / "VH_1.LIB", bytes_of("damaged")); // would fail if it were opened
    const MediaSource source{game, std::nullopt, SourceKind::Installed};
    events.clear();
    const auto result = run_media_import(
        source, data, [&](const ImportProgress& event) { events.push_back(event); },
        [](const AssetMap&) -> std::expected<int, std::string> { return 0; },
        ImportOptions{{"0.2.1", "c"}, {}, {}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "VH.EXE build " + executable().digest +
                                  " has not been reviewed; only 1.0 (disc) and 1.02F are");
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(fs::exists(data));
}

// A score module: the sample prefix, then one byte per track, then the end.
Bytes score(std::string_view prefix, std::initializer_list<std::uint8_t> tracks) {
    Bytes code{0xFF};
    code.insert(code.end(), prefix.begin(), prefix.end());
    code.push_back(0);
    code.insert(code.end(), tracks);
    code.push_back(0xFC);
    return kerv_test_support::data_module(code);
}

TEST_F(ImportFixture, RecordedMusicArchivesAndTheScoreCheck) {
    install();
    const MediaSource source{game, std::nullopt, SourceKind::Installed};
    const Bytes air = score("AIR", {5, 7});
    write_file(game / "VH_4B.LIB", kerv_test_support::build_lib_archive(
                                       {{"M_AIR.MUS", air}, {"AIR005.11K", bytes_of("pcm")}, {"NOTES.TXT", bytes_of("x")}}));
    write_file(game / "VH_4D.LIB", kerv_test_support::build_lib_archive(
                                       {{"M_AIR.MUS", air}, {"M_VALK.MUS", score("VALK", {1})}}));
    const auto imported = run(source);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->resources.at("M_AIR.MUS"), air); // in both archives, stored once
    EXPECT_TRUE(imported->resources.contains("AIR005.11K"));
    EXPECT_FALSE(imported->resources.contains("NOTES.TXT"));
    for (const char* note : {"VH_4B.LIB: 2 music resources read", "VH_4D.LIB: 2 music resources read",
                             "Recorded music: 7 of 9 scores unavailable"})
        EXPECT_NE(std::find(imported->notes.begin(), imported->notes.end(), note), imported->notes.end())
            << note;
    const std::string report = read_text(data / "import-report.txt");
    for (const std::string line :
         {"\nM_AIR.MUS: unavailable AIR007.11K; no substitution\n",
          "\nM_VALK.MUS: unavailable VALK001.11K; no substitution\n", "\nUnavailable score M_NORMAL.MUS\n",
          "\nVH_4D.LIB/M_VALK.MUS: offset="})
        EXPECT_NE(report.find(line), std::string::npos) << line;
    EXPECT_EQ(report.find("AIR005.11K; no substitution"), std::string::npos);
    const std::vector<ImportProgress> music(events.end() - 4, events.end());
    EXPECT_EQ(music, (std::vector<ImportProgress>{{ImportProgress::Kind::Resources, "VH_4B.LIB", 0, 2},
                                                  {ImportProgress::Kind::Resources, "VH_4B.LIB", 2, 2},
                                                  {ImportProgress::Kind::Resources, "VH_4D.LIB", 0, 2},
                                                  {ImportProgress::Kind::Resources, "VH_4D.LIB", 2, 2}}));

    // Different bytes under one score name end the import.
    write_file(game / "VH_4D.LIB", kerv_test_support::build_lib_archive({{"M_AIR.MUS", score("AIR", {5})}}));
    auto failed = run(source);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "conflicting music resource VH_4D.LIB/M_AIR.MUS");

    // A present score that does not parse ends it with the reader's error.
    write_file(game / "VH_4D.LIB", kerv_test_support::build_lib_archive({{"M_HOME.MUS", bytes_of("junk")}}));
    failed = run(source);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "invalid module");
}

TEST_F(ImportFixture, ForgettingTheSourceIsOnlyNoted) {
    install();
    fs::create_directories(data / "media-source.txt"); // a folder cannot be replaced by the file
    const auto imported = run(MediaSource{game, std::nullopt, SourceKind::Installed});
    ASSERT_TRUE(imported) << imported.error();
    const bool noted = std::any_of(imported->notes.begin(), imported->notes.end(), [](const std::string& n) {
        return n.starts_with("Media source not remembered: ");
    });
    EXPECT_TRUE(noted);
}

} // namespace
