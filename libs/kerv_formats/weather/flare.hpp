#pragma once
// The lens-flare table of the retail executable: the circles drawn along the line through the
// sun. It is read once from a reviewed build at import and kept as a small cache record
// ("KERVFLR1") that the renderer reads afterwards.

#include "kerv_formats/resource.hpp"
#include "kerv_formats/ui/creator.hpp"
#include "kerv_formats/ui/fingerprint.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kerv_formats::weather::flare {

// One circle of the lens flare.
struct FlareCircle {
    std::int16_t position = 0; // -1024 to 1024
    std::uint16_t size = 0;    // 1 to 256
    std::uint16_t style = 0;   // 265 or 266

    bool operator==(const FlareCircle&) const = default;
};

// 1 to 16 circles in table order.
using FlareTable = std::vector<FlareCircle>;

inline constexpr std::size_t kMaxFlareCircles = 16;
inline constexpr std::string_view kFlareCacheTag = "KERVFLR1";
// The asset entry under which the import stores the cache.
inline constexpr std::string_view kFlareCacheEntry = "KERV_FLARE_V1";

// The `length` bytes at `address` of the first non-executable section whose raw data holds them
// all; fails with "table outside expected section". The cloud layout is read the same way.
FormatResult<Resource> data_range(const ui::creator::RetailImage& image, std::uint64_t address,
                                  std::uint64_t length);

// Checks a table against the bounds every table holds; fails with "invalid flare layout".
FormatResult<void> validate_flare_table(const FlareTable& table);

// The lens-flare table of an executable laid out as `build` says.
FormatResult<FlareTable> read_flare_table(const ui::fingerprint::ReviewedBuild& build,
                                          Resource executable);
// Identifies the executable among `builds` (the reviewed builds unless a test passes its own)
// and reads its lens-flare table.
FormatResult<FlareTable> read_flare_from_executable(
    Resource executable,
    std::span<const ui::fingerprint::ReviewedBuild> builds = ui::fingerprint::reviewed_builds());

// The cache record of a table. A table the cache reader would refuse is refused here with the
// reader's message, so no unreadable cache is ever written.
FormatResult<std::vector<std::uint8_t>> write_flare_cache(const FlareTable& table);
FormatResult<FlareTable> read_flare_cache(Resource cache);

} // namespace kerv_formats::weather::flare
