#pragma once
// Test fixtures of the imported asset set: an asset map that passes every check of
// required_retail_assets, built from the retail-format builders, so a test can break one entry
// and see which check reports it.

#include "kerv_formats/ui/fingerprint.hpp"
#include "kerv_import/pack.hpp"
#include "kerv_test_support/archives.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kerv_app::testing {

// A picture of the given size; with `glyphs`, a font strip with 256 glyph cells.
std::vector<std::uint8_t> test_picture(std::uint32_t width, std::uint32_t height,
                                       bool full_palette = true, bool glyphs = false);

// Every entry the imported-asset check asks for, each well formed: the markers, the sounds,
// the combat and required files, the theater maps, the 36 aircraft with their records, the
// window font, the menu, background, font and action pictures, the multiplayer screens, the
// aircraft-choice dialog and the three derived caches.
kerv_import::pack::AssetMap complete_asset_map();

// A synthetic retail source whose import passes the imported-asset check: an executable laid
// out like the 1.02F build (its digest is `digest`, so a build record naming that digest
// recognises it) and the two required archives holding every resource of
// complete_asset_map() that is not derived by the import, with the extras the aircraft and
// theater readers ask for. `filler` resources of `filler_bytes` each are added to each archive
// (stored compressed when `compress` is set), picked up by the import as ordnance-screen
// pictures, to give the archives a realistic size.
struct SyntheticMedia {
    std::vector<std::uint8_t> executable;
    std::string digest;
    std::vector<kerv_test_support::LibFixtureEntry> vh1;
    std::vector<kerv_test_support::LibFixtureEntry> vh2;

    // The build record that recognises `executable`.
    kerv_formats::ui::fingerprint::ReviewedBuild build() const;
};

SyntheticMedia synthetic_media(std::size_t filler = 0, std::size_t filler_bytes = 0,
                               bool compress = false);

// Writes the source as an installed folder (VH.EXE, VH_1.LIB, VH_2.LIB).
void write_installed_folder(const SyntheticMedia& media, const std::filesystem::path& folder);
// Writes the source as a disc folder holding SETUP.ESA.
void write_disc_folder(const SyntheticMedia& media, const std::filesystem::path& folder);

} // namespace kerv_app::testing
