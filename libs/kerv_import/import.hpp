#pragma once
// The media import: one retail source in, one asset pack and an import report in the data
// directory out. Only the selected resources are decompressed; executables are read for data
// tables only, never run. Nothing in the data directory changes unless the import succeeds.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/ui/fingerprint.hpp"
#include "kerv_import/media_source.hpp"
#include "kerv_import/pack.hpp"
#include "kerv_import/source_marker.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace kerv_import::import {

using pack::AssetMap;

struct ImportProgress {
    enum class Kind : std::uint8_t { Stage, Resources };
    Kind kind = Kind::Stage;
    // The stage's text, or the archive's file name.
    std::string text;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const ImportProgress&) const = default;
};

using ProgressCallback = std::function<void(const ImportProgress&)>;

// Every aircraft identity but Faxx, in identity order.
std::span<const kerv_formats::aircraft::AircraftId> reviewed_aircraft_ids();

struct ImportOptions {
    // Who imports; written into the source marker.
    source_marker::ImporterIdentity importer;
    // The builds the executable is recognised among (tests pass their own).
    std::span<const kerv_formats::ui::fingerprint::ReviewedBuild> builds =
        kerv_formats::ui::fingerprint::reviewed_builds();
    // The aircraft whose resources are selected (every reviewed aircraft; tests may narrow it).
    std::span<const kerv_formats::aircraft::AircraftId> aircraft = reviewed_aircraft_ids();
};

// What the type-independent part of the import hands back.
struct ImportOutcome {
    AssetMap resources; // as read back from the pack
    std::vector<std::string> notes;
    std::filesystem::path pack;
};

// Runs the load check on a map: an error text, or nothing when it passes. `keep` is set for
// the check of the pack as read back, whose result the caller keeps.
using LoadCheck = std::function<std::optional<std::string>(const AssetMap& map, bool keep)>;

std::expected<ImportOutcome, std::string>
run_media_import_checked(const media_source::MediaSource& source,
                         const std::filesystem::path& data_dir, const ProgressCallback& progress,
                         const LoadCheck& check, const ImportOptions& options);

template <class Assets> struct ImportedMedia {
    Assets assets;
    AssetMap resources;
    std::vector<std::string> notes;
};

// `load` takes an AssetMap and returns std::expected<Assets, std::string>.
template <class Load>
auto run_media_import(const media_source::MediaSource& source,
                      const std::filesystem::path& data_dir, const ProgressCallback& progress,
                      Load&& load, const ImportOptions& options)
    -> std::expected<
        ImportedMedia<typename std::invoke_result_t<Load&, const AssetMap&>::value_type>,
        std::string> {
    using Assets = typename std::invoke_result_t<Load&, const AssetMap&>::value_type;
    std::optional<Assets> kept;
    auto outcome = run_media_import_checked(
        source, data_dir, progress,
        [&](const AssetMap& map, bool keep) -> std::optional<std::string> {
            auto assets = load(map);
            if (!assets)
                return std::move(assets).error();
            if (keep)
                kept.emplace(std::move(*assets));
            return std::nullopt;
        },
        options);
    if (!outcome)
        return std::unexpected(std::move(outcome).error());
    return ImportedMedia<Assets>{std::move(*kept), std::move(outcome->resources),
                                 std::move(outcome->notes)};
}

// The fixed lists of the two required archives (menu, debrief, multiplayer).
std::span<const std::string_view> vh1_menu_resources();
std::span<const std::string_view> vh1_debrief_resources();
std::span<const std::string_view> vh1_multiplayer_resources();
std::span<const std::string_view> vh2_menu_resources();
std::span<const std::string_view> vh2_debrief_resources();
std::span<const std::string_view> vh2_multiplayer_resources();
std::span<const std::string_view> music_scores();

} // namespace kerv_import::import
