#pragma once
// Asset packs: the one file an import produces, a flat list of named resources read back at
// every start instead of the retail media. Also the cache markers the pack must carry.

#include "kerv_import/platform.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_import::pack {

using platform::IoError;
using platform::IoResult;

// Resource name to bytes, ordered by name (byte order).
using AssetMap = std::map<std::string, std::vector<std::uint8_t>>;
// Pack numbers are nanoseconds since the epoch and may take up to 128 bits.
__extension__ typedef unsigned __int128 PackNumber;

inline constexpr std::string_view kPackMagic = "KERVMENU";
inline constexpr std::uint32_t kPackVersion = 1;
inline constexpr std::size_t kMaxResources = 32'768;
inline constexpr std::size_t kMaxNameBytes = 32;
inline constexpr std::uint64_t kMaxResourceBytes = 2'097'152;
inline constexpr std::uint64_t kMaxPackBytes = 1'073'741'824;

// 16 plus, per resource, 6 plus its name and data lengths.
std::uint64_t pack_size(const AssetMap& map);

// Checks the bounds before touching the disk, then writes to a temporary file beside `path`,
// flushes it to the storage device and renames it to `path`, so an interrupted write never
// leaves a broken pack under a pack name. Fails when `path` exists.
IoResult<void> write_asset_pack(const std::filesystem::path& path, const AssetMap& map);
// The pack's resources, completed with the derived weapon records the program also looks up.
IoResult<AssetMap> read_asset_pack(const std::filesystem::path& path);
// The same checks over bytes in memory (no completion).
IoResult<AssetMap> parse_asset_pack(std::span<const std::uint8_t> bytes);

// "menu-<digits>.pack" to its number; nothing for other names or numbers past 128 bits.
std::optional<PackNumber> parse_pack_file_name(std::string_view name);
std::string pack_number_text(PackNumber number);
std::string pack_file_name(PackNumber number);
// The number for a new pack: the clock's nanoseconds since the epoch, but always above every
// pack already in `data_dir`, so a clock set back never makes an older import look newer.
// A clock before the epoch counts as 0.
PackNumber next_pack_number(const std::filesystem::path& data_dir, std::int64_t now_ns);
// Deletes the packs of `data_dir` numbered below the current one; reports through the import
// log, never fails.
void prune_older_packs(const std::filesystem::path& data_dir, const std::filesystem::path& current);

// Cache markers: version-tagged entries whose values must match exactly.
struct CacheMarker {
    std::string_view name;
    std::string_view value;
    std::string_view message;
};
std::span<const CacheMarker> cache_markers();
// The first five markers, in order: success or the first message.
std::optional<std::string> check_cache_markers(const AssetMap& map);
// "KERV_MULTIPLAYER_V1".
std::optional<std::string> check_multiplayer_art_marker(const AssetMap& map);

} // namespace kerv_import::pack
