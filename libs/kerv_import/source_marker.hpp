#pragma once
// The source marker: which retail build the imported data came from and which program
// imported it. It travels in the asset pack as "KERV_SOURCE_V1"; players compare it before a
// multiplayer game.

#include "kerv_import/pack.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kerv_import::source_marker {

enum class RetailBuild : std::uint8_t { Disc10, V102F };

inline constexpr std::string_view kSourceMarkerName = "KERV_SOURCE_V1";
inline constexpr std::size_t kMarkerLimit = 512;

// "1.0 (disc)" / "1.02F"; "unknown" for none.
std::string_view full_label(std::optional<RetailBuild> build);
// "1.0" / "1.02F".
std::string_view short_label(RetailBuild build);

struct ImporterIdentity {
    std::string version;
    std::string commit;
    bool operator==(const ImporterIdentity&) const = default;
};

struct SourceMarker {
    std::optional<RetailBuild> build;
    std::optional<ImporterIdentity> importer;
    bool operator==(const SourceMarker&) const = default;
};

// Exact labels only: "1.02F" and "1.0 (disc)".
std::optional<RetailBuild> parse_retail_build(std::string_view label);
SourceMarker source_marker_for_build(RetailBuild build, ImporterIdentity importer);
std::string format_source_marker(const SourceMarker& marker);
std::optional<SourceMarker> parse_source_marker(std::span<const std::uint8_t> bytes);
std::string describe_source_marker(const SourceMarker& marker);
// The pack's marker; else the build named by the import report of an older import; else the
// unknown marker. Never fails.
SourceMarker read_source_marker(const std::filesystem::path& data_dir, const pack::AssetMap& map);

} // namespace kerv_import::source_marker
