#include "kerv_app/asset_fixture.hpp"
#include "kerv_app/assets.hpp"
#include "kerv_app/import_worker.hpp"

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/font.hpp"
#include "kerv_formats/pic.hpp"
#include "kerv_formats/ui/creator.hpp"
#include "kerv_formats/ui/dialog.hpp"
#include "kerv_formats/weather/clouds.hpp"
#include "kerv_formats/weather/flare.hpp"

#include "kerv_import/data_caches.hpp"
#include "kerv_import/pack.hpp"
#include "kerv_import/test_log.hpp"
#include "kerv_test_support/ui_modules.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace kerv_app::assets;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A map that passes the checks up to (not including) the aircraft records.
AssetMap early_checks_map() {
    AssetMap map;
    for (const auto& marker : kerv_import::pack::cache_markers())
        map[std::string(marker.name)] = bytes_of(marker.value);
    for (const char* name : {"&ARMWPN.5K", "&ARMBLLT.5K", "&ARMDRIP.11K"})
        map[name] = Bytes(100, 0x80);
    for (const char* name :
         {"&BOMB.11K", "CRATER.SH", "SMOKE.SH", "FIRE.SH", "EXP.SH", "DEBRIS.SH", "CHAFF.SH",
          "FLARE.SH", "SPD.SH", "MPD.SH", "LPD.SH", "&EXPL3.5K", "&EXPL7.5K", "&EXPL9.5K",
          "&EXPL10.5K", "&EXPL12.5K", "&SPLASH3.11K", "&MEDEXP1.5K", "&MEDEXP2.5K", "&AIREXP1.11K",
          "&AIREXP2.11K", "&AIREXP3.11K", "&AIREXP4.11K", "&AIREXP5.11K", "&BIGEXP1.5K",
          "&BIGEXP2.5K", "&WTREXP1.5K", "&WTREXP2.5K", "&BULLTS1.5K", "&BULLTS2.8K", "&BULLTS3.5K",
          "&BULLTS4.5K", "&EMPEXP.11K", "AIRSML.PIC", "AIRMED.PIC", "AIRMED2.PIC", "AIRMED3.PIC",
          "AIRLRG.PIC", "GRNDSML.PIC", "GRNDMED.PIC", "GRNDMED3.PIC", "GRNDLRG.PIC", "GRNDLRG2.PIC",
          "WATSML.PIC", "WATLRG.PIC", "FLAKA.PIC", "FLAKB.PIC", "FLAKC.PIC", "EMPEX.PIC",
          "AIRLRGAG.PIC", "AIRLRGC.PIC", "AIRLRGD.PIC", "AIRSMLA.PIC", "AIRSMLB2.PIC", "GRDLRGA.PIC",
          "DIRTEXP.PIC", "CRATERS.PIC", "FIREA.PIC", "&FIRE.5K", "&CHAFF.5K", "&FLARE.5K",
          "&IRTRY.5K", "&IRLOCK.5K", "&IR1.11K", "&AIRPASS.11K", "&MPASS.5K", "&SNCBOOM.11K",
          "&RDRTRY.5K", "&RDRLOCK.5K", "&GEARUP.5K", "&STALLWR.5K", "&STALL.5K", "&RWRLOCK.5K",
          "&RWRDTCT.5K", "&RWRIR.5K", "WIN11.FNT", "HUDSYM11.FNT", "HUD11.FNT", "RAFALE.PT",
          "RAFALE.HUD", "~RAFH.PIC", "F18.PT", "F18.HUD", "~F18H.PIC", "WIN01.FNT", "UKR.T2",
          "SUN.SH", "MOON.SH", "STARS.SH", "OCEAN0.PIC", "_MOON.PIC", "_CLOUD1.PIC", "DEBSCR.PIC",
          "DEBSC3.PIC", "DEBSCU.PIC", "DEBSCV.PIC", "PANLFNT2.PIC", "PANELFNT.PIC", "BODYFONT.PIC",
          "BOLDFONT.PIC", "HEADFONT.PIC", "BRIEFSCR.DLG", "QUICK.MT", "&ROCKUP.11K", "&ROCKDN.11K",
          "TVI0.PIC"})
        map[name] = Bytes{1};
    map["KERV_TERRAIN_V2"] = Bytes{2};
    for (const char* code : {"APA", "BAL", "CUB", "EGY", "FRA", "GRE", "IRA", "KURILE", "LFA",
                             "NSK", "PGU", "SPA", "TVIET", "UKR", "VLA", "WTA"})
        map[std::string(code) + ".MM"] = Bytes{1};
    return map;
}

TEST(RequiredRetailAssets, ChecksRunInOrderWithTheirTexts) {
    const AssetMap base = early_checks_map();
    // The map passes every check before the first aircraft's files.
    EXPECT_EQ(required_retail_assets(base).error(), "cache missing ~F18_P.PIC; re-import media");

    const struct {
        std::vector<std::string> erase;
        std::string expected;
    } cases[] = {
        {{"KERV_MULTIPLAYER_V1", "&ARMWPN.5K"},
         "cache predates the multiplayer screens' art; re-import media"},
        {{"KERV_MUSIC_V1", "KERV_COMBAT_V1"}, "cache predates recorded music profile; re-import media"},
        {{"&ARMBLLT.5K", "CRATER.SH"}, "cache missing ordnance sound &ARMBLLT.5K; re-import media"},
        {{"FIREA.PIC", "WIN11.FNT"}, "cache missing combat resource FIREA.PIC; re-import media"},
        {{"WIN11.FNT", "APA.MM"}, "cache missing WIN11.FNT; re-import media"},
        {{"KURILE.MM", "DEBSCR.PIC"}, "cache missing KURILE.MM; re-import all theaters"},
        {{"&ROCKDN.11K", "TVI0.PIC"}, "cache missing debrief &ROCKDN.11K; re-import media"},
        {{"TVI0.PIC"}, "cache missing Vietnam textures; re-import media"},
    };
    for (const auto& row : cases) {
        AssetMap map = base;
        for (const auto& name : row.erase)
            map.erase(name);
        const auto result = required_retail_assets(map);
        ASSERT_FALSE(result) << row.expected;
        EXPECT_EQ(result.error(), row.expected);
    }

    // An absent score is skipped; a present one must parse.
    AssetMap score = base;
    score["M_AIR.MUS"] = bytes_of("not a score");
    const auto broken = required_retail_assets(score);
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error(), "cache missing ~F18_P.PIC; re-import media");
}

TEST(RequiredRetailAssets, ACompleteMapAssemblesTheSet) {
    AssetMap map = kerv_app::testing::complete_asset_map();
    map["$EXTRA.PIC"] = kerv_app::testing::test_picture(3, 3);
    map["TREEA.SH"] = Bytes{1};
    map["_PLMGC.PIC"] = Bytes{1};
    map["KERV_CHAT_V1"] = bytes_of("hi");
    const auto loaded = required_retail_assets(map);
    ASSERT_TRUE(loaded) << loaded.error();

    EXPECT_EQ(loaded->menu_pictures.size(), 42u + 1u); // the menu list and the extra picture
    EXPECT_TRUE(loaded->menu_pictures.contains("$EXTRA.PIC"));
    EXPECT_FALSE(loaded->menu_pictures.contains("MC.PIC"));
    EXPECT_EQ(loaded->menu_actions.size(), 8u);
    EXPECT_TRUE(loaded->music_scores.empty());
    // The palette is CHOOSEV.PIC's, colour by colour.
    const auto choosev = kerv_formats::pic::decode_pic(map.at("CHOOSEV.PIC"));
    ASSERT_TRUE(choosev);
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            ASSERT_EQ(loaded->menu_palette[3 * i + c], choosev->palette[i][c]) << i;
    EXPECT_EQ(loaded->creator_options,
              *kerv_formats::ui::creator::read_creator_cache(map.at("KERV_CREATOR_V1")));
    // Sounds: exactly the entries ending in .11K or .5K.
    for (const auto& [name, bytes] : map)
        EXPECT_EQ(loaded->sounds.contains(name), name.ends_with(".11K") || name.ends_with(".5K")) << name;
    // Multiplayer screens and their companions apart; vegetation in neither map.
    for (const char* name : {"MC.PIC", "MULTI.MNU", "NEWNET.DLG", "SLIDEMID.PIC", "KERV_CHAT_V1",
                             "KERV_SOURCE_V1", "KERV_MULTIPLAYER_V1"}) {
        EXPECT_EQ(loaded->multiplayer_resources.count(name), map.count(name)) << name;
        EXPECT_FALSE(loaded->resources.contains(name)) << name;
    }
    for (const char* name : {"TREEA.SH", "_PLMGC.PIC"}) {
        EXPECT_FALSE(loaded->resources.contains(name)) << name;
        EXPECT_FALSE(loaded->multiplayer_resources.contains(name)) << name;
    }
    for (const char* name : {"CHOOSEV.PIC", "F18.PT", "KERV_TERRAIN_V2", "&CLICK.11K", "WIN11.FNT"})
        EXPECT_EQ(loaded->resources.count(name), map.count(name)) << name;
    EXPECT_EQ(loaded->resources.size() + loaded->multiplayer_resources.size() + 2, map.size());
}

TEST(RequiredRetailAssets, AbsentScoresAreSkippedAndPresentOnesMustParse) {
    AssetMap map = kerv_app::testing::complete_asset_map();
    const Bytes score = kerv_test_support::data_module(Bytes{0xFF, 'M', 0x00, 0x05, 0xFC});
    for (const char* name : {"M_NORMAL.MUS", "M_AIR.MUS", "M_DANGER.MUS", "M_DECK.MUS",
                             "M_LAUNCH.MUS", "M_HOME.MUS", "M_EJECT.MUS"})
        map[name] = score;
    const auto loaded = required_retail_assets(map);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->music_scores.size(), 7u);
    EXPECT_FALSE(loaded->music_scores.contains("M_VALK.MUS"));
    EXPECT_EQ(loaded->music_scores.at("M_AIR.MUS"), score);
    EXPECT_FALSE(loaded->resources.contains("M_AIR.MUS")); // a recorded-music resource

    map["M_SUCC.MUS"] = kerv_test_support::data_module(Bytes{});
    const auto broken = required_retail_assets(map);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), "score requires a bounded CODE section and initial prefix");
}

// The checks after the Vietnam textures, each broken on a complete map. Where two entries are
// broken, the earlier check must report.
TEST(RequiredRetailAssets, LaterChecksInOrderWithTheirTexts) {
    using kerv_app::testing::test_picture;
    const AssetMap base = kerv_app::testing::complete_asset_map();
    const Bytes junk = bytes_of("junk");
    const auto pic_error = kerv_formats::pic::decode_pic(junk).error().message;
    const auto font_error = kerv_formats::font::decode_font(junk).error().message;
    const auto pt_error = kerv_formats::aircraft::read_pt_aircraft(junk).error().message;
    const auto dialog_error = kerv_formats::ui::dialog::read_chooseac_actions(junk).error().message;
    const auto clouds_error = kerv_formats::weather::clouds::read_cloud_cache(junk).error().message;
    const auto flare_error = kerv_formats::weather::flare::read_flare_cache(junk).error().message;
    const auto creator_error = kerv_formats::ui::creator::read_creator_cache(junk).error().message;
    constexpr std::optional<Bytes> kErase;
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::optional<Bytes>>> changes;
        std::string expected;
    } cases[] = {
        // 9. Aircraft in identity order: HUD file, HUD picture, second HUD picture, shape,
        // picture, then the record, which must parse.
        {"second HUD picture of A4E", {{"~F4_P.PIC", kErase}}, "cache missing ~F4_P.PIC; re-import media"},
        {"HUD file before the record", {{"F14.PT", kErase}, {"F14.HUD", kErase}},
         "cache missing F14.HUD; re-import media"},
        {"shape before picture", {{"_F14.PIC", kErase}, {"F14.SH", kErase}}, "cache missing F14.SH; re-import media"},
        {"record", {{"F14.PT", kErase}, {"A310.HUD", kErase}}, "cache missing F14.PT; re-import media"},
        {"record that does not parse", {{"A310.PT", junk}}, pt_error},
        {"record before the window font", {{"F14.PT", junk}, {"WIN11.FNT", junk}}, pt_error},
        // 10. The window font.
        {"window font", {{"WIN11.FNT", junk}, {"TOGGLE04.PIC", kErase}}, font_error},
        // 11. Menu pictures.
        {"menu picture", {{"TOGGLE04.PIC", kErase}, {"MC.PIC", kErase}},
         "menu cache missing TOGGLE04.PIC; re-import media"},
        {"menu picture that does not decode", {{"QUIKMIS3.PIC", junk}}, pic_error},
        // 12. Multiplayer screens.
        {"multiplayer screen", {{"MC.PIC", kErase}, {"$BAD.PIC", junk}},
         "cache missing multiplayer MC.PIC; re-import media"},
        // 13. Extra pictures, in name order.
        {"extra picture", {{"$BAD.PIC", junk}, {"CHOOSEU.PIC", test_picture(640, 400)}}, pic_error},
        {"weapon font picture", {{"FNTWPNY.PIC", junk}}, pic_error},
        // 14. Backgrounds: 640 by 480 with 256 colours.
        {"background height", {{"CHOOSEU.PIC", test_picture(640, 400)}, {"FONTACD.PIC", test_picture(4, 4)}},
         "expected 640x480 menu backgrounds with full palettes"},
        {"background palette", {{"CHOOSEM.PIC", test_picture(640, 480, false)}},
         "expected 640x480 menu backgrounds with full palettes"},
        // 16. Font pictures need their glyph tables.
        {"font glyphs", {{"FONTACD.PIC", test_picture(4, 4)}, {"ACTION0M.PIC", test_picture(33, 30)}},
         "FONTACD.PIC: missing glyph table"},
        // 17. Action sprites: 1 to 32 wide, 30 high.
        {"sprite width", {{"ACTION0M.PIC", test_picture(33, 30)}, {"CHOOSEAC.DLG", kErase}},
         "unsupported action sprite dimensions"},
        {"sprite height", {{"ACTIOD0R.PIC", test_picture(8, 29)}}, "unsupported action sprite dimensions"},
        // 18. The aircraft-choice dialog.
        {"dialog", {{"CHOOSEAC.DLG", kErase}, {"&CLICK.11K", Bytes{}}}, "missing CHOOSEAC.DLG"},
        {"dialog that does not read", {{"CHOOSEAC.DLG", junk}}, dialog_error},
        // 19. Sounds of 1 to 1,000,000 bytes.
        {"empty sound", {{"&CLICK.11K", Bytes{}}, {"KERV_CLOUDS_V1", kErase}}, "invalid menu PCM size"},
        {"long sound", {{"&TOGGLE1.5K", Bytes(1'000'001, 0x80)}}, "invalid menu PCM size"},
        // 20 to 22. The derived caches.
        {"clouds", {{"KERV_CLOUDS_V1", kErase}, {"KERV_FLARE_V1", kErase}},
         "cache predates cloud layout; re-import media"},
        {"damaged clouds", {{"KERV_CLOUDS_V1", junk}}, clouds_error},
        {"flare", {{"KERV_FLARE_V1", kErase}, {"KERV_CREATOR_V1", kErase}},
         "cache predates lens flare; re-import media"},
        {"damaged flare", {{"KERV_FLARE_V1", junk}}, flare_error},
        {"creator", {{"KERV_CREATOR_V1", kErase}}, "cache predates creator options; re-import media"},
        {"damaged creator", {{"KERV_CREATOR_V1", junk}}, creator_error},
    };
    for (const auto& row : cases) {
        AssetMap map = base;
        for (const auto& [name, value] : row.changes) {
            if (value)
                map[name] = *value;
            else
                map.erase(name);
        }
        const auto result = required_retail_assets(map);
        ASSERT_FALSE(result) << row.what;
        EXPECT_EQ(result.error(), row.expected) << row.what;
    }

    // The edges that pass: a 32 by 30 sprite and a sound of exactly 1,000,000 bytes.
    AssetMap edges = base;
    edges["ACTION0M.PIC"] = test_picture(32, 30);
    edges["&CLICK.11K"] = Bytes(1'000'000, 0x80);
    EXPECT_TRUE(required_retail_assets(edges));
}

// The whole import of a synthetic source, checked by the imported-asset check itself.
TEST(SyntheticMedia, ImportsAndPassesTheAssetCheck) {
    const auto media = kerv_app::testing::synthetic_media();
    const fs::path dir = fs::temp_directory_path() / "kerv-assets-synthetic-media";
    fs::remove_all(dir);
    kerv_app::testing::write_installed_folder(media, dir / "game");
    const std::array builds{media.build()};
    auto options = kerv_app::import_worker::own_import_options();
    options.builds = builds;
    const auto imported = kerv_import::import::run_media_import(
        kerv_import::media_source::MediaSource{dir / "game", std::nullopt,
                                               kerv_import::media_source::SourceKind::Installed},
        dir / "data", nullptr, required_retail_assets, options);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->assets.menu_actions.size(), 8u);
    fs::remove_all(dir);
}

// The worker's messages for the import of a synthetic source: the stages, each archive's
// progress from 0 to its total, then Done with the import's notes.
TEST(ImportWorker, ProgressThenDoneForAGoodSource) {
    using namespace kerv_app::import_worker;
    using kerv_import::import::ImportProgress;
    const auto media = kerv_app::testing::synthetic_media();
    const fs::path dir = fs::temp_directory_path() / "kerv-worker-synthetic";
    fs::remove_all(dir);
    kerv_app::testing::write_installed_folder(media, dir / "game");
    const std::array builds{media.build()};
    auto options = own_import_options();
    options.builds = builds;
    std::vector<ImportMessage> sent;
    first_run_import_worker([&](ImportMessage message) { sent.push_back(std::move(message)); },
                            kerv_import::media_source::MediaSource{dir / "game", std::nullopt,
                                                                   kerv_import::media_source::SourceKind::Installed},
                            dir / "data", options);
    ASSERT_FALSE(sent.empty());
    const auto* done = std::get_if<ImportDone>(&sent.back());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->notes.front(), "Build read: VH.EXE 1.02F");
    std::vector<std::string> stages;
    std::vector<std::string> archives;
    for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
        const auto& event = std::get<ImportProgress>(sent[i]);
        if (event.kind == ImportProgress::Kind::Stage)
            stages.push_back(event.text);
        else if (event.done == 0)
            archives.push_back(event.text);
        else if (event.done == event.total) {
            EXPECT_EQ(archives.back(), event.text);
        }
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"Identifying the game build", "Finding aircraft and theaters",
                                                "Finding ground targets"}));
    EXPECT_EQ(archives, (std::vector<std::string>{"VH_1.LIB", "VH_2.LIB"}));
    // The worker points the derived caches at the data directory.
    EXPECT_EQ(kerv_world::city::cache::city_cache_location(), dir / "data" / "city-cache");
    fs::remove_all(dir);
}

TEST(NextPictureEntry, ExtraPicturesInNameOrder) {
    AssetMap map;
    for (const char* name : {"$A.PIC", "$AB.PIC", "$.PI", "$X.SH", "mcicons.pic", "MCICONS.PIC",
                             "FNTWPNY.PIC", "OTHER.PIC", "$"})
        map[name] = Bytes{};
    std::vector<std::string> found;
    for (const auto* entry = next_picture_entry(map, nullptr); entry; entry = next_picture_entry(map, entry))
        found.push_back(entry->first);
    EXPECT_EQ(found, (std::vector<std::string>{"$A.PIC", "$AB.PIC", "FNTWPNY.PIC", "MCICONS.PIC"}));
}

struct PackLoading : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / "kerv-assets-pack-loading";
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void pack(const char* name, std::string_view value) {
        ASSERT_TRUE(kerv_import::pack::write_asset_pack(dir / name, AssetMap{{"V", bytes_of(value)}}));
    }
};

std::expected<ImportedAssets, std::string> accept_good(const AssetMap& map) {
    if (map.at("V") != bytes_of("good"))
        return std::unexpected(std::string("cache predates creator options; re-import media"));
    return ImportedAssets{};
}

TEST_F(PackLoading, NewestUsablePackWinsAndOnlyOlderOnesArePruned) {
    EXPECT_EQ(load_imported_pack(dir, accept_good).error(), kNoImportedMenu);
    EXPECT_EQ(load_imported_pack(dir / "not made yet", accept_good).error(), kNoImportedMenu);

    pack("menu-10.pack", "good");
    pack("menu-20.pack", "good");
    pack("menu-30.pack", "bad");
    std::ofstream(dir / "menu-40.pack") << "not a pack";
    kerv_import::test_log::Capture log;
    const auto loaded = load_imported_pack(dir, accept_good);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->pack, dir / "menu-20.pack");
    EXPECT_TRUE(fs::exists(dir / "menu-30.pack"));
    EXPECT_TRUE(fs::exists(dir / "menu-40.pack"));
    EXPECT_FALSE(fs::exists(dir / "menu-10.pack"));
    const auto lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, true);
    EXPECT_TRUE(lines[0].second.starts_with("Ignoring invalid menu cache: " + (dir / "menu-40.pack").string() + ": "));
    EXPECT_EQ(lines[1], std::make_pair(true, "Ignoring invalid menu cache: " + (dir / "menu-30.pack").string() +
                                                 ": cache predates creator options; re-import media"));

    fs::remove(dir / "menu-20.pack");
    EXPECT_EQ(load_imported_pack(dir, accept_good).error(),
              (dir / "menu-30.pack").string() + ": cache predates creator options; re-import media");
}

TEST(ImportWorker, MessagesFoldIntoTheStatus) {
    using namespace kerv_app::import_worker;
    using kerv_import::import::ImportProgress;
    WorkerView view;
    view.continue_focused = true;
    EXPECT_FALSE(apply_import_message(view, ImportProgress{ImportProgress::Kind::Stage, "Finding ground targets", 0, 0}));
    EXPECT_EQ(view.status, LocateStatus(Working{"Finding ground targets"}));
    EXPECT_FALSE(view.continue_focused);
    const ImportProgress item{ImportProgress::Kind::Resources, "VH_1.LIB", 64, 130};
    EXPECT_FALSE(apply_import_message(view, item));
    EXPECT_EQ(view.status, LocateStatus(item));
    EXPECT_TRUE(apply_import_message(view, ImportDone{{"Build read: VH.EXE 1.02F"}}));
    EXPECT_TRUE(view.continue_focused);
    EXPECT_TRUE(apply_import_message(view, ImportFailed{"boom"}));
    EXPECT_EQ(view.status, LocateStatus(ImportFailed{"boom"}));
    EXPECT_FALSE(view.continue_focused);
}

TEST(ImportWorker, AFolderThatIsNoSourceFailsWithoutAnImport) {
    using namespace kerv_app::import_worker;
    const fs::path dir = fs::temp_directory_path() / "kerv-worker-no-source";
    fs::create_directories(dir);
    WorkerView view;
    EXPECT_FALSE(open_import_source(view, dir.string()));
    EXPECT_EQ(view.status, LocateStatus(ImportFailed{
                               dir.string() + " is not a Varnholm source. Choose an installed game "
                                              "folder, or the folder of a mounted disc 1."}));
    fs::remove_all(dir);

    // The worker body reports an import failure as its final message.
    std::vector<ImportMessage> sent;
    first_run_import_worker([&](ImportMessage message) { sent.push_back(std::move(message)); },
                            kerv_import::media_source::MediaSource{dir, std::nullopt,
                                                                   kerv_import::media_source::SourceKind::Installed},
                            dir / "data", own_import_options());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ImportFailed>(sent.back()));
}

} // namespace
