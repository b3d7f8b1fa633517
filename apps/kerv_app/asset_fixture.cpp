#include "kerv_app/asset_fixture.hpp"

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/aircraft_profile.hpp"
#include "kerv_formats/ui/creator.hpp"
#include "kerv_formats/ui/fingerprint.hpp"
#include "kerv_import/aircraft_files.hpp"
#include "kerv_import/import.hpp"
#include "kerv_import/multiplayer_assets.hpp"
#include "kerv_import/retail_selection.hpp"
#include "kerv_test_support/brf_records.hpp"
#include "kerv_test_support/pic.hpp"
#include "kerv_test_support/retail_image.hpp"
#include "kerv_test_support/sky_tables.hpp"
#include "kerv_test_support/theaters.hpp"
#include "kerv_test_support/ui_modules.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kerv_app::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;
using kerv_import::pack::AssetMap;

Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes chooseac_dialog() {
    kerv_test_support::DialogBuilder dialog(0);
    dialog.header(20, 10, 0, 0);
    for (std::uint16_t i = 0; i < 8; ++i)
        kerv_test_support::add_chooseac_button(
            dialog,
            {"BUTTON " + std::to_string(i), 100, static_cast<std::uint16_t>((7 - i) * 40), 120});
    return dialog.build();
}

} // namespace

Bytes test_picture(std::uint32_t width, std::uint32_t height, bool full_palette, bool glyphs) {
    auto fixture = kerv_test_support::pic_gradient(width, height);
    if (full_palette)
        for (std::size_t i = 0; i < 256 * 3; ++i)
            fixture.palette.push_back(static_cast<std::uint8_t>(i % 64));
    if (glyphs)
        for (std::uint16_t i = 0; i < 256; ++i)
            fixture.glyphs.push_back({static_cast<std::uint16_t>(i % width), 1, 1});
    return kerv_test_support::build_pic(fixture);
}

AssetMap complete_asset_map() {
    using kerv_app::assets::aircraft_hud_file_name;
    using kerv_app::assets::aircraft_hud_picture_name;
    using kerv_app::assets::aircraft_record_file_name;
    using kerv_app::assets::aircraft_short_code;
    using kerv_formats::aircraft::AircraftId;
    AssetMap map;
    const Bytes one{1};
    for (const auto& marker : kerv_import::pack::cache_markers())
        map[std::string(marker.name)] = bytes_of(marker.value);
    for (const char* name : {"&ARMWPN.5K", "&ARMBLLT.5K", "&ARMDRIP.11K"})
        map[name] = Bytes(100, 0x80);
    for (const std::string_view name : kerv_formats::aircraft_profile::combat_effect_names())
        map[std::string(name)] = one;
    for (const char* name :
         {"&GEARUP.5K",   "&STALLWR.5K", "&STALL.5K",  "&RWRLOCK.5K", "&RWRDTCT.5K", "&RWRIR.5K",
          "HUDSYM11.FNT", "HUD11.FNT",   "WIN01.FNT",  "UKR.T2",      "SUN.SH",      "MOON.SH",
          "STARS.SH",     "OCEAN0.PIC",  "_MOON.PIC",  "_CLOUD1.PIC", "TVI0.PIC",    "BRIEFSCR.DLG",
          "QUICK.MT",     "&ROCKUP.11K", "&ROCKDN.11K"})
        map[name] = one;
    map["KERV_TERRAIN_V2"] = Bytes{2};
    map["WIN11.FNT"] = kerv_test_support::build_font({});
    for (const char* code : {"APA", "BAL", "CUB", "EGY", "FRA", "GRE", "IRA", "KURILE", "LFA",
                             "NSK", "PGU", "SPA", "TVIET", "UKR", "VLA", "WTA"})
        map[std::string(code) + ".MM"] = one;

    for (const AircraftId id : kerv_import::retail_selection::reviewed_aircraft()) {
        const std::string code(aircraft_short_code(id));
        for (const std::string& name :
             {std::string(aircraft_hud_file_name(id)), std::string(aircraft_hud_picture_name(id)),
              kerv_import::retail_selection::second_hud_picture_name(id), code + ".SH",
              "_" + code + ".PIC"})
            map[name] = one;
        map[std::string(aircraft_record_file_name(id))] = kerv_test_support::pt_record(id).bytes();
    }

    // Pictures: the menu list, the debrief fonts, the five backgrounds, the font strips and the
    // action sprites, each with the form its check asks for.
    const Bytes small = test_picture(4, 4);
    for (const std::string_view name : kerv_import::import::vh1_menu_resources())
        map[std::string(name)] = small;
    for (const char* name : {"PANLFNT2.PIC", "BOLDFONT.PIC", "HEADFONT.PIC", "DEBSCR.PIC",
                             "DEBSC3.PIC", "DEBSCU.PIC", "DEBSCV.PIC"})
        map[name] = small;
    const Bytes background = test_picture(640, 480);
    for (const char* name :
         {"CHOOSEV.PIC", "CHOOSEAC.PIC", "CHOOSE3.PIC", "CHOOSEU.PIC", "CHOOSEM.PIC"})
        map[name] = background;
    const Bytes font = test_picture(16, 8, true, true);
    for (const char* name : {"FONTACT.PIC", "FONTACD.PIC", "MENUFONT.PIC", "BODYFONT.PIC",
                             "ARMFONT.PIC", "SMLFONT.PIC"})
        map[name] = font;
    const Bytes sprite = test_picture(12, 30);
    for (const char* name : {"ACTION0L.PIC", "ACTION0M.PIC", "ACTION0R.PIC", "ACTIOD0L.PIC",
                             "ACTIOD0M.PIC", "ACTIOD0R.PIC"})
        map[name] = sprite;

    kerv_test_support::MenuBuilder menu;
    menu.row("Start");
    kerv_test_support::DialogBuilder dialog;
    dialog.pe().relocation_padding(8);
    for (const std::string_view name : kerv_app::hud::multiplayer_asset_names())
        map[std::string(name)] = name.ends_with(".PIC")   ? small
                                 : name.ends_with(".DLG") ? dialog.build()
                                                          : menu.build();
    for (const char* name : {"MAINMENU.MNU", "FMENUD.MNU"})
        map[name] = menu.build();
    map["CHOOSEAC.DLG"] = chooseac_dialog();

    const auto& build = kerv_formats::ui::fingerprint::kBuild102F;
    const kerv_test_support::SkyTablesBuilder sky(build);
    map["KERV_CLOUDS_V1"] = *kerv_formats::weather::clouds::write_cloud_cache(sky.clouds());
    map["KERV_FLARE_V1"] = *kerv_formats::weather::flare::write_flare_cache(sky.flare());
    map["KERV_CREATOR_V1"] = *kerv_formats::ui::creator::write_creator_cache(
        kerv_test_support::RetailImageBuilder(build).creator_tables());
    return map;
}

} // namespace kerv_app::testing

namespace kerv_app::testing {

namespace {

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

bool in_list(std::span<const std::string_view> list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A scene on the theater's own map with no placements.
std::vector<std::uint8_t> theater_scene(std::string_view map_name) {
    auto text = kerv_test_support::text_format();
    text.line("map " + std::string(map_name));
    return text.bytes();
}

// The resource names that a record's text mentions: runs of name characters that end in a
// suffix of a resource the aircraft reader resolves.
std::vector<std::string> mentioned_names(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> names;
    std::string run;
    const auto flush = [&] {
        for (const std::string_view suffix :
             {".JT", ".SH", ".SEE", ".ECM", ".GAS", ".11K", ".5K", ".PIC"})
            if (run.size() > suffix.size() && run.ends_with(suffix))
                names.push_back(run);
        run.clear();
    };
    for (const std::uint8_t byte : bytes) {
        const char c = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("_.&~$^#-").find(c) != std::string_view::npos)
            run.push_back(c);
        else
            flush();
    }
    flush();
    return names;
}

} // namespace

kerv_formats::ui::fingerprint::ReviewedBuild SyntheticMedia::build() const {
    kerv_formats::ui::fingerprint::ReviewedBuild record = kerv_formats::ui::fingerprint::kBuild102F;
    record.sha256 = digest;
    return record;
}

SyntheticMedia synthetic_media(std::size_t filler, std::size_t filler_bytes, bool compress) {
    using kerv_formats::aircraft::AircraftId;
    using kerv_test_support::Packing;
    SyntheticMedia media;
    media.executable =
        kerv_test_support::SkyTablesBuilder(kerv_formats::ui::fingerprint::kBuild102F).build();
    media.digest = kerv_formats::ui::fingerprint::sha256_digest(media.executable);

    AssetMap map = complete_asset_map();
    // What the aircraft reader asks of every identity beyond the checked files.
    map["PALETTE.PAL"] = std::vector<std::uint8_t>(768, 7);
    for (const AircraftId id : kerv_import::retail_selection::reviewed_aircraft())
        map[kerv_formats::aircraft::cockpit_picture_name(id)] = {1};
    for (const auto& [name, bytes] : AssetMap(map))
        if (name.ends_with(".PT"))
            map[name + "S"] = {1};
    for (const char* weapon : {"AIM9M.JT", "MK82.JT"})
        map[weapon] = {1};
    for (const auto& [name, bytes] : AssetMap(map))
        if (name.ends_with(".PT"))
            for (const std::string& mentioned : mentioned_names(bytes))
                map.try_emplace(mentioned, std::vector<std::uint8_t>{1});
    for (auto& [name, bytes] : map)
        if (name.ends_with(".MM"))
            bytes = theater_scene(name);

    const auto vh1_lists = {kerv_import::import::vh1_menu_resources(),
                            kerv_import::import::vh1_debrief_resources(),
                            kerv_import::import::vh1_multiplayer_resources()};
    for (const auto& [name, bytes] : map) {
        if (name.starts_with("KERV_"))
            continue;
        const bool vh1 = std::any_of(vh1_lists.begin(), vh1_lists.end(),
                                     [&](auto list) { return in_list(list, name); });
        (vh1 ? media.vh1 : media.vh2).push_back({name, bytes, Packing::Stored});
    }
    const auto rows = static_cast<std::uint32_t>(std::max<std::size_t>(1, filler_bytes / 64));
    const Bytes picture = test_picture(64, rows, false);
    for (std::size_t i = 0; i < filler; ++i) {
        const std::string number = std::to_string(10000 + i);
        media.vh1.push_back({"$A" + number + ".PIC", picture, Packing::Stored});
        media.vh2.push_back(
            {"$B" + number + ".PIC", picture, compress ? Packing::Dcl : Packing::Stored});
    }
    return media;
}

void write_installed_folder(const SyntheticMedia& media, const std::filesystem::path& folder) {
    write_file(folder / "VH.EXE", media.executable);
    write_file(folder / "VH_1.LIB", kerv_test_support::build_lib_archive(media.vh1));
    write_file(folder / "VH_2.LIB", kerv_test_support::build_lib_archive(media.vh2));
}

void write_disc_folder(const SyntheticMedia& media, const std::filesystem::path& folder) {
    write_file(folder / "SETUP.ESA",
               kerv_test_support::build_esa_container(
                   {{"VH.EXE", media.executable},
                    {"VH_1.LIB", kerv_test_support::build_lib_archive(media.vh1)},
                    {"VH_2.LIB", kerv_test_support::build_lib_archive(media.vh2)}}));
}

} // namespace kerv_app::testing
