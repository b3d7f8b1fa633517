// The small lookups and cache locations the import and the imported-asset check call.

#include "kerv_import/aircraft_files.hpp"
#include "kerv_import/data_caches.hpp"
#include "kerv_import/multiplayer_assets.hpp"
#include "kerv_import/retail_selection.hpp"

#include "kerv_test_support/pic.hpp"
#include "kerv_test_support/ui_modules.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using kerv_formats::aircraft::AircraftId;
using kerv_import::pack::AssetMap;

TEST(AircraftFiles, SharedAndOwnNames) {
    using namespace kerv_app::assets;
    for (auto lookup : {aircraft_record_file_name, aircraft_hud_file_name, aircraft_hud_picture_name,
                        aircraft_short_code})
        EXPECT_EQ(lookup(AircraftId::Faxx), lookup(AircraftId::F22n));
    EXPECT_EQ(aircraft_record_file_name(AircraftId::F4B), "F4B.PT");
    EXPECT_EQ(aircraft_short_code(AircraftId::F4B), "F4J");
    EXPECT_EQ(aircraft_record_file_name(AircraftId::F4G), "F4.PT");
    EXPECT_EQ(aircraft_short_code(AircraftId::F4G), "F4");
    EXPECT_EQ(aircraft_hud_file_name(AircraftId::A310), "AC130.HUD");
    EXPECT_EQ(aircraft_short_code(AircraftId::E3), "AWACS");
}

TEST(RetailSelection, ReviewedAircraftAndSecondHudPictures) {
    using namespace kerv_import::retail_selection;
    EXPECT_EQ(reviewed_aircraft().size(), 36u);
    EXPECT_EQ(std::find(reviewed_aircraft().begin(), reviewed_aircraft().end(), AircraftId::Faxx),
              reviewed_aircraft().end());
    EXPECT_EQ(second_hud_picture_name(AircraftId::A4E), "~F4_P.PIC");
    EXPECT_EQ(second_hud_picture_name(AircraftId::C130), "~AC130_P.PIC");
}

TEST(RetailSelection, ResourceTests) {
    using namespace kerv_import::retail_selection;
    for (const char* name : {"M_VALK.MUS", "m_air.mus", "AIR1.11K", "VALK123.11K", "XFI204CA.11K", "FINAL6.11K"})
        EXPECT_TRUE(is_music_resource(name)) << name;
    for (const char* name : {"AIR.11K", "AIR1234.11K", "VALK1.5K", "AIRX.11K", "M_OTHER.MUS"})
        EXPECT_FALSE(is_music_resource(name)) << name;
    for (const char* name : {"F18.PT", "AIM9.JT", "$ARM.PIC", "&ARMDRIP.11K", "DIAL04.PIC"})
        EXPECT_TRUE(is_ordnance_screen_resource(name)) << name;
    for (const char* name : {"F18.SH", "$ARM.SH", "DIAL01.PIC"})
        EXPECT_FALSE(is_ordnance_screen_resource(name)) << name;

    const std::string text = "one\r\ntwo\n\x1A" "after";
    EXPECT_EQ(read_retail_text_lines(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
              (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(read_retail_text_lines({}).empty());
}

AssetMap complete_multiplayer_map() {
    const auto picture = kerv_test_support::build_pic(kerv_test_support::pic_gradient(2, 2));
    kerv_test_support::MenuBuilder menu;
    menu.row("Start");
    const auto menu_bytes = menu.build();
    kerv_test_support::DialogBuilder dialog_builder;
    dialog_builder.pe().relocation_padding(8);
    const auto dialog = dialog_builder.build();
    AssetMap map;
    for (const std::string_view name : kerv_app::hud::multiplayer_asset_names())
        map[std::string(name)] = name.ends_with(".PIC") ? picture : name.ends_with(".DLG") ? dialog : menu_bytes;
    return map;
}

TEST(MultiplayerAssets, FirstMissingOrBrokenAssetInListOrder) {
    using namespace kerv_app::hud;
    AssetMap map = complete_multiplayer_map();
    EXPECT_EQ(check_multiplayer_assets(map), std::nullopt);

    AssetMap missing = map;
    missing.erase("MC.PIC");
    missing.erase("MULTI.MNU");
    EXPECT_EQ(check_multiplayer_assets(missing), "cache missing multiplayer MC.PIC; re-import media");

    AssetMap broken = map;
    broken["MULTI.MNU"].resize(10);
    const auto error = check_multiplayer_assets(broken);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->starts_with("multiplayer MULTI.MNU: ")) << *error;

    EXPECT_TRUE(is_multiplayer_asset("MC.PIC"));
    EXPECT_FALSE(is_multiplayer_asset("mc.pic"));
    EXPECT_TRUE(is_multiplayer_asset("SLIDEMID.PIC"));
    EXPECT_TRUE(is_multiplayer_asset("KERV_SOURCE_V1"));
    EXPECT_FALSE(is_multiplayer_asset("KERV_TERRAIN_V2"));
}

// Sets or, with no value, removes a variable of this process's environment.
void set_environment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
#endif
}

TEST(DataCaches, LocationsFollowTheDataDirectory) {
    const fs::path dir = fs::temp_directory_path() / "kerv-data-caches-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "menu-2.pack") << "abc";
    std::ofstream(dir / "notes.txt") << "x";

    set_environment("KERV_CITY_CACHE", nullptr);
    kerv_world::city::cache::set_city_cache_root(dir);
    EXPECT_EQ(kerv_world::city::cache::city_cache_location(), dir / "city-cache");
    set_environment("KERV_CITY_CACHE", "0");
    EXPECT_EQ(kerv_world::city::cache::city_cache_location(), std::nullopt);
    set_environment("KERV_CITY_CACHE", nullptr);

    kerv_app::vegetation_cache::configure_vegetation_cache(dir);
    const auto settings = kerv_app::vegetation_cache::vegetation_cache_settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->dir, dir / "vegetation-cache");
    // The fingerprint quotes the path as text, escaping its backslashes.
    std::string quoted;
    for (const char c : (dir / "menu-2.pack").string()) {
        if (c == '\\')
            quoted += '\\';
        quoted += c;
    }
    EXPECT_EQ(settings->fingerprint, "[(\"" + quoted + "\", 3)]");
    fs::remove_all(dir);
}

} // namespace
