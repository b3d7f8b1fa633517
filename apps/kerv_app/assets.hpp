#pragma once
// The imported asset set: the one test that an asset map is usable, and the loading of the
// newest usable asset pack of the data directory at start-up.

#include "kerv_formats/pic.hpp"
#include "kerv_formats/ui/creator.hpp"
#include "kerv_formats/ui/dialog.hpp"
#include "kerv_import/pack.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_app::assets {

using kerv_import::pack::AssetMap;

struct ImportedAssets {
    kerv_formats::ui::creator::CreatorTables creator_options;
    std::map<std::string, kerv_formats::pic::PicImage> menu_pictures;
    std::vector<kerv_formats::ui::dialog::ChooseacAction> menu_actions;
    AssetMap sounds;
    AssetMap music_scores;
    AssetMap resources;
    AssetMap multiplayer_resources;
    std::array<std::uint8_t, 768> menu_palette{};
};

// Checks the map in a fixed order and assembles the set; the first failing check's text.
std::expected<ImportedAssets, std::string> required_retail_assets(const AssetMap& map);

// Walks the entries of `map` from `cursor` (the name after which to go on; empty to start) and
// returns the next "$...PIC" picture (at least 4 bytes) or MCICONS.PIC, FNTWPNB.PIC, FNTWPNY.PIC.
const AssetMap::value_type* next_picture_entry(const AssetMap& map, const AssetMap::value_type* after);

inline constexpr std::string_view kNoImportedMenu =
    "No imported menu. Run with --import gameassets/varnholm";

template <class Assets> struct LoadedPack {
    Assets assets;
    AssetMap resources;
    std::filesystem::path pack;
};

// Tries the packs of `data_dir` from the largest number down; the first that reads and passes
// `load` is used and the older ones are pruned. A pack that fails is logged and skipped.
std::expected<LoadedPack<ImportedAssets>, std::string>
load_imported_pack(const std::filesystem::path& data_dir,
                   const std::function<std::expected<ImportedAssets, std::string>(const AssetMap&)>&
                       load = required_retail_assets);

} // namespace kerv_app::assets
