#pragma once
// The cloud layout of the retail executable: where clouds stand inside a square tile that
// repeats, the tile's size and a repeat count that the retail code passes to its cloud routine.
// It is read once from a reviewed build at import and kept as a small cache record
// ("KERVCLO1") that the scenery and the renderer read afterwards.

#include "kerv_formats/resource.hpp"
#include "kerv_formats/ui/fingerprint.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kerv_formats::weather::clouds {

struct CloudPlacement {
    std::int32_t x = 0;     // 0 <= x < repeat_size
    std::int32_t z = 0;     // 0 <= z < repeat_size
    std::int16_t extra = 0; // carried unchecked
    std::uint8_t kind = 0;  // 1 to 3

    bool operator==(const CloudPlacement&) const = default;
};

struct CloudLayout {
    std::int32_t repeat_size = 0;           // a power of two, 1 to 2^27
    std::uint8_t repeat_count = 0;          // 0 to 2
    std::vector<CloudPlacement> placements; // 1 to 64, in table order

    bool operator==(const CloudLayout&) const = default;
};

inline constexpr std::size_t kMaxCloudPlacements = 64;
inline constexpr std::int32_t kMaxRepeatSize = 1 << 27;
inline constexpr std::string_view kCloudCacheTag = "KERVCLO1";
// The asset entry under which the import stores the cache.
inline constexpr std::string_view kCloudCacheEntry = "KERV_CLOUDS_V1";

// Checks a layout against the bounds every layout holds; fails with "invalid cloud layout".
FormatResult<void> validate_cloud_layout(const CloudLayout& layout);

// The cloud layout of an executable laid out as `build` says.
FormatResult<CloudLayout> read_cloud_layout(const ui::fingerprint::ReviewedBuild& build,
                                            Resource executable);
// Identifies the executable among `builds` (the reviewed builds unless a test passes its own)
// and reads its cloud layout.
FormatResult<CloudLayout> read_cloud_from_executable(
    Resource executable,
    std::span<const ui::fingerprint::ReviewedBuild> builds = ui::fingerprint::reviewed_builds());

// The cache record of a layout. A layout the cache reader would refuse is refused here with the
// reader's message, so no unreadable cache is ever written.
FormatResult<std::vector<std::uint8_t>> write_cloud_cache(const CloudLayout& layout);
FormatResult<CloudLayout> read_cloud_cache(Resource cache);

} // namespace kerv_formats::weather::clouds
