#include "kerv_app/assets.hpp"

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/aircraft_profile.hpp"
#include "kerv_formats/font.hpp"
#include "kerv_formats/music.hpp"
#include "kerv_formats/pcm.hpp"
#include "kerv_formats/weather/clouds.hpp"
#include "kerv_formats/weather/flare.hpp"
#include "kerv_import/aircraft_files.hpp"
#include "kerv_import/import.hpp"
#include "kerv_import/import_log.hpp"
#include "kerv_import/multiplayer_assets.hpp"
#include "kerv_import/platform.hpp"
#include "kerv_import/retail_selection.hpp"

#include <algorithm>
#include <system_error>

namespace kerv_app::assets {

namespace {

namespace fs = std::filesystem;
using Fail = std::unexpected<std::string>;

constexpr std::array<std::string_view, 3> kOrdnanceSounds{"&ARMWPN.5K", "&ARMBLLT.5K", "&ARMDRIP.11K"};

constexpr std::array<std::string_view, 25> kRequiredFiles{
    "&GEARUP.5K", "&STALLWR.5K", "&STALL.5K",  "&RWRLOCK.5K",     "&RWRDTCT.5K", "&RWRIR.5K",
    "WIN11.FNT",  "HUDSYM11.FNT", "HUD11.FNT", "RAFALE.PT",       "RAFALE.HUD",  "~RAFH.PIC",
    "F18.PT",     "F18.HUD",     "~F18H.PIC",  "WIN01.FNT",       "UKR.T2",      "UKR.MM",
    "KERV_TERRAIN_V2", "SUN.SH", "MOON.SH",    "STARS.SH",        "OCEAN0.PIC",  "_MOON.PIC",
    "_CLOUD1.PIC"};

constexpr std::array<std::string_view, 16> kTheaterCodes{
    "APA", "BAL", "CUB", "EGY", "FRA", "GRE", "IRA", "KURILE", "LFA", "NSK", "PGU", "SPA", "TVIET",
    "UKR", "VLA", "WTA"};

constexpr std::array<std::string_view, 13> kDebrief{
    "DEBSCR.PIC",   "DEBSC3.PIC",   "DEBSCU.PIC",   "DEBSCV.PIC", "PANLFNT2.PIC",
    "PANELFNT.PIC", "BODYFONT.PIC", "BOLDFONT.PIC", "HEADFONT.PIC", "BRIEFSCR.DLG",
    "QUICK.MT",     "&ROCKUP.11K",  "&ROCKDN.11K"};

constexpr std::array<std::string_view, 5> kBackgrounds{"CHOOSEV.PIC", "CHOOSEAC.PIC", "CHOOSE3.PIC",
                                                       "CHOOSEU.PIC", "CHOOSEM.PIC"};
constexpr std::array<std::string_view, 6> kFontPictures{"FONTACT.PIC", "FONTACD.PIC", "MENUFONT.PIC",
                                                        "BODYFONT.PIC", "ARMFONT.PIC", "SMLFONT.PIC"};
constexpr std::array<std::string_view, 18> kVegetationStems{
    "TREEA", "TREEB", "TREEC", "TREED", "BUSH1", "BUSH2", "BUSH3", "BUSH4", "GROVA",
    "GROVB", "GROVC", "GROVD", "GROVPA", "GROVPB", "GROVPC", "PLMGA", "PLMGB", "PLMGC"};

bool is_vegetation_name(std::string_view name) {
    for (const std::string_view stem : kVegetationStems)
        if (name == std::string(stem) + ".SH" || name == "_" + std::string(stem) + ".PIC")
            return true;
    return false;
}

const std::vector<std::uint8_t>* find(const AssetMap& map, std::string_view name) {
    const auto found = map.find(std::string(name));
    return found == map.end() ? nullptr : &found->second;
}

std::string missing(std::string_view prefix, std::string_view name,
                    std::string_view suffix = "; re-import media") {
    return std::string(prefix) + std::string(name) + std::string(suffix);
}

} // namespace

const AssetMap::value_type* next_picture_entry(const AssetMap& map, const AssetMap::value_type* after) {
    auto it = after ? map.upper_bound(after->first) : map.begin();
    for (; it != map.end(); ++it) {
        const std::string& name = it->first;
        if ((name.starts_with("$") && name.size() >= 4 && name.ends_with(".PIC")) ||
            name == "MCICONS.PIC" || name == "FNTWPNB.PIC" || name == "FNTWPNY.PIC")
            return &*it;
    }
    return nullptr;
}

std::expected<ImportedAssets, std::string> required_retail_assets(const AssetMap& map) {
    ImportedAssets assets;
    // 1. Markers.
    if (auto error = kerv_import::pack::check_cache_markers(map))
        return Fail(std::move(*error));
    if (auto error = kerv_import::pack::check_multiplayer_art_marker(map))
        return Fail(std::move(*error));
    // 2. Ordnance sounds.
    for (const std::string_view name : kOrdnanceSounds) {
        const auto* bytes = find(map, name);
        if (!bytes)
            return Fail(missing("cache missing ordnance sound ", name));
        if (auto sound = kerv_formats::pcm::read_pcm_sound(name, *bytes); !sound)
            return Fail(sound.error().message);
    }
    // 3. Combat resources.
    for (const std::string_view name : kerv_formats::aircraft_profile::combat_effect_names())
        if (!find(map, name))
            return Fail(missing("cache missing combat resource ", name));
    // 4. Recorded-music scores that are present.
    for (const std::string_view name : kerv_import::import::music_scores()) {
        const auto* bytes = find(map, name);
        if (!bytes)
            continue;
        if (auto score = kerv_formats::music::load_music_score(*bytes); !score)
            return Fail(score.error().message);
        assets.music_scores.emplace(std::string(name), *bytes);
    }
    // 5. Required files.
    for (const std::string_view name : kRequiredFiles)
        if (!find(map, name))
            return Fail(missing("cache missing ", name));
    // 6. Theater maps.
    for (const std::string_view code : kTheaterCodes)
        if (!find(map, std::string(code) + ".MM"))
            return Fail(missing("cache missing ", code, ".MM; re-import all theaters"));
    // 7. Debrief resources.
    for (const std::string_view name : kDebrief)
        if (!find(map, name))
            return Fail(missing("cache missing debrief ", name));
    // 8. Vietnam textures.
    if (!find(map, "TVI0.PIC"))
        return Fail(std::string("cache missing Vietnam textures; re-import media"));
    // 9. Aircraft.
    for (const auto id : kerv_import::retail_selection::reviewed_aircraft()) {
        const std::string code(aircraft_short_code(id));
        const std::string names[] = {std::string(aircraft_hud_file_name(id)),
                                     std::string(aircraft_hud_picture_name(id)),
                                     kerv_import::retail_selection::second_hud_picture_name(id),
                                     code + ".SH", "_" + code + ".PIC"};
        for (const auto& name : names)
            if (!find(map, name))
                return Fail(missing("cache missing ", name));
        const std::string_view record = aircraft_record_file_name(id);
        const auto* bytes = find(map, record);
        if (!bytes)
            return Fail(missing("cache missing ", record));
        if (auto parsed = kerv_formats::aircraft::read_pt_aircraft(*bytes); !parsed)
            return Fail(parsed.error().message);
    }
    // 10. The window font.
    if (auto font = kerv_formats::font::decode_font(*find(map, "WIN11.FNT")); !font)
        return Fail(font.error().message);
    // 11. Menu pictures.
    for (const std::string_view name : kerv_import::import::vh1_menu_resources()) {
        const auto* bytes = find(map, name);
        if (!bytes)
            return Fail(missing("menu cache missing ", name));
        auto picture = kerv_formats::pic::decode_pic(*bytes);
        if (!picture)
            return Fail(picture.error().message);
        assets.menu_pictures.insert_or_assign(std::string(name), std::move(*picture));
    }
    // 12. Multiplayer screens.
    if (auto error = kerv_app::hud::check_multiplayer_assets(map))
        return Fail(std::move(*error));
    // 13. Extra pictures.
    for (const auto* entry = next_picture_entry(map, nullptr); entry;
         entry = next_picture_entry(map, entry)) {
        auto picture = kerv_formats::pic::decode_pic(entry->second);
        if (!picture)
            return Fail(picture.error().message);
        assets.menu_pictures.insert_or_assign(entry->first, std::move(*picture));
    }
    // 14. Menu backgrounds.
    for (const std::string_view name : kBackgrounds) {
        const auto& picture = assets.menu_pictures.at(std::string(name));
        if (picture.width != 640 || picture.height != 480 || picture.palette.size() != 256)
            return Fail(std::string("expected 640x480 menu backgrounds with full palettes"));
    }
    // 15. The menu palette.
    const auto& palette = assets.menu_pictures.at("CHOOSEV.PIC").palette;
    for (std::size_t i = 0; i < 256; ++i)
        std::copy(palette[i].begin(), palette[i].end(), assets.menu_palette.begin() + 3 * i);
    // 16. Font pictures.
    for (const std::string_view name : kFontPictures)
        if (assets.menu_pictures.at(std::string(name)).glyphs.size() != 256)
            return Fail(std::string(name) + ": missing glyph table");
    // 17. Action sprites.
    for (const std::string_view prefix : {"ACTION0", "ACTIOD0"})
        for (const char side : {'L', 'M', 'R'}) {
            const auto& sprite = assets.menu_pictures.at(std::string(prefix) + side + ".PIC");
            if (sprite.width < 1 || sprite.width > 32 || sprite.height != 30)
                return Fail(std::string("unsupported action sprite dimensions"));
        }
    // 18. The aircraft-choice actions.
    const auto* chooseac = find(map, "CHOOSEAC.DLG");
    if (!chooseac)
        return Fail(std::string("missing CHOOSEAC.DLG"));
    auto actions = kerv_formats::ui::dialog::read_chooseac_actions(*chooseac);
    if (!actions)
        return Fail(actions.error().message);
    assets.menu_actions = std::move(*actions);
    // 19. Sounds.
    for (const auto& [name, bytes] : map) {
        if (!name.ends_with(".11K") && !name.ends_with(".5K"))
            continue;
        if (bytes.empty() || bytes.size() > 1'000'000)
            return Fail(std::string("invalid menu PCM size"));
        assets.sounds.emplace(name, bytes);
    }
    // 20 to 22. Derived caches.
    const auto* clouds = find(map, "KERV_CLOUDS_V1");
    if (!clouds)
        return Fail(std::string("cache predates cloud layout; re-import media"));
    if (auto layout = kerv_formats::weather::clouds::read_cloud_cache(*clouds); !layout)
        return Fail(layout.error().message);
    const auto* flare = find(map, "KERV_FLARE_V1");
    if (!flare)
        return Fail(std::string("cache predates lens flare; re-import media"));
    if (auto table = kerv_formats::weather::flare::read_flare_cache(*flare); !table)
        return Fail(table.error().message);
    const auto* creator = find(map, "KERV_CREATOR_V1");
    if (!creator)
        return Fail(std::string("cache predates creator options; re-import media"));
    auto options = kerv_formats::ui::creator::read_creator_cache(*creator);
    if (!options)
        return Fail(options.error().message);
    assets.creator_options = std::move(*options);
    // 23. The resource maps.
    for (const auto& [name, bytes] : map) {
        if (kerv_app::hud::is_multiplayer_asset(name))
            assets.multiplayer_resources.emplace(name, bytes);
        else if (!kerv_import::retail_selection::is_music_resource(name) && !is_vegetation_name(name))
            assets.resources.emplace(name, bytes);
    }
    return assets;
}

std::expected<LoadedPack<ImportedAssets>, std::string>
load_imported_pack(const fs::path& data_dir,
                   const std::function<std::expected<ImportedAssets, std::string>(const AssetMap&)>& load) {
    std::vector<std::pair<kerv_import::pack::PackNumber, fs::path>> packs;
    std::error_code code;
    fs::directory_iterator it(data_dir, code);
    // A data directory not made yet holds no pack.
    if (code == std::errc::no_such_file_or_directory)
        return std::unexpected(std::string(kNoImportedMenu));
    if (code)
        return std::unexpected(code.message());
    for (fs::directory_iterator end; it != end; it.increment(code)) {
        if (code)
            return std::unexpected(code.message());
        const auto name = kerv_import::platform::path_to_utf8(it->path().filename());
        if (const auto number = kerv_import::pack::parse_pack_file_name(name))
            packs.emplace_back(*number, it->path());
    }
    if (packs.empty())
        return std::unexpected(std::string(kNoImportedMenu));
    std::sort(packs.begin(), packs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string last_error;
    for (const auto& [number, path] : packs) {
        const std::string shown = kerv_import::platform::path_to_utf8(path);
        auto map = kerv_import::pack::read_asset_pack(path);
        std::string error;
        if (map) {
            auto assets = load(*map);
            if (assets) {
                kerv_import::pack::prune_older_packs(data_dir, path);
                return LoadedPack<ImportedAssets>{std::move(*assets), std::move(*map), path};
            }
            error = std::move(assets).error();
        } else {
            error = map.error().message;
        }
        kerv_import::import_log(true, "Ignoring invalid menu cache: " + shown + ": " + error);
        last_error = shown + ": " + error;
    }
    return std::unexpected(std::move(last_error));
}

} // namespace kerv_app::assets
