#include "kerv_formats/weather/clouds.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/ui/creator.hpp"
#include "kerv_formats/weather/flare.hpp"

#include <algorithm>
#include <array>

namespace kerv_formats::weather::clouds {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

// push imm8 (the repeat count); push imm32 (the repeat size)
constexpr std::uint64_t kRepeatCallBytes = 7;
constexpr std::uint8_t kPushImm8 = 0x6A;
constexpr std::uint8_t kPushImm32 = 0x68;
constexpr std::uint64_t kRowBytes = 26;
constexpr std::array<std::uint8_t, 10> kCloudShapeName{'c', 'l', 'o', 'u', 'd',
                                                       '1', '.', 'S', 'H', 0};
constexpr std::uint64_t kCacheHeaderBytes = 14;
constexpr std::uint64_t kCachePlacementBytes = 11;

bool placement_ok(const CloudPlacement& placement, std::int32_t repeat_size) {
    return placement.kind >= 1 && placement.kind <= 3 &&
           static_cast<std::uint32_t>(placement.x) < static_cast<std::uint32_t>(repeat_size) &&
           placement.z >= 0 && placement.z < repeat_size;
}

} // namespace

FormatResult<void> validate_cloud_layout(const CloudLayout& layout) {
    const std::int32_t size = layout.repeat_size;
    const bool ok =
        !layout.placements.empty() && layout.placements.size() <= kMaxCloudPlacements && size > 0 &&
        size <= kMaxRepeatSize && (size & (size - 1)) == 0 && layout.repeat_count <= 2 &&
        std::ranges::all_of(layout.placements,
                            [&](const CloudPlacement& p) { return placement_ok(p, size); });
    if (!ok)
        return invalid_data("invalid cloud layout");
    return {};
}

FormatResult<CloudLayout> read_cloud_layout(const ui::fingerprint::ReviewedBuild& build,
                                            Resource executable) {
    KERV_TRY(const ui::creator::RetailImage image, ui::creator::parse_retail_image(executable));
    KERV_TRY(const std::uint64_t call_at,
             ui::creator::code_position(image, build.cloud_addresses[0], kRepeatCallBytes));
    KERV_TRY(const Resource call, resource_slice(executable, call_at, kRepeatCallBytes));
    if (call[0] != kPushImm8 || call[2] != kPushImm32)
        return invalid_data("cloud repeat call changed");
    CloudLayout layout;
    layout.repeat_count = call[1];
    KERV_TRY(const std::uint32_t repeat_size, read_u32_le_at(call, 3));
    layout.repeat_size = static_cast<std::int32_t>(repeat_size);

    for (std::uint64_t i = 0;; ++i) {
        if (i == kMaxCloudPlacements)
            return invalid_data("cloud layout sentinel missing");
        KERV_TRY(const Resource row,
                 flare::data_range(image, build.cloud_addresses[1] + kRowBytes * i, kRowBytes));
        KERV_TRY(const std::uint32_t kind, read_u32_le_at(row, 0));
        if (kind == 0)
            break;
        KERV_TRY(const std::uint32_t name_address, read_u32_le_at(row, 4));
        KERV_TRY(const Resource name,
                 flare::data_range(image, name_address, kCloudShapeName.size()));
        KERV_TRY(const std::uint32_t word_8, read_u32_le_at(row, 8));
        KERV_TRY(const std::uint32_t x, read_u32_le_at(row, 12));
        KERV_TRY(const std::uint32_t word_16, read_u32_le_at(row, 16));
        KERV_TRY(const std::uint32_t z, read_u32_le_at(row, 20));
        KERV_TRY(const std::uint16_t extra, read_u16_le_at(row, 24));
        if (!std::ranges::equal(name, kCloudShapeName) || word_8 != 0 || word_16 != 0 || kind > 255)
            return invalid_data("unsupported cloud descriptor");
        layout.placements.push_back(
            CloudPlacement{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z),
                           static_cast<std::int16_t>(extra), static_cast<std::uint8_t>(kind)});
    }
    KERV_TRY_VOID(validate_cloud_layout(layout));
    return layout;
}

FormatResult<CloudLayout>
read_cloud_from_executable(Resource executable,
                           std::span<const ui::fingerprint::ReviewedBuild> builds) {
    KERV_TRY(const ui::fingerprint::ReviewedBuild* build,
             ui::fingerprint::fingerprint_executable(executable, builds));
    return read_cloud_layout(*build, executable);
}

FormatResult<std::vector<std::uint8_t>> write_cloud_cache(const CloudLayout& layout) {
    KERV_TRY_VOID(validate_cloud_layout(layout));
    std::vector<std::uint8_t> out(kCloudCacheTag.begin(), kCloudCacheTag.end());
    out.reserve(kCacheHeaderBytes + kCachePlacementBytes * layout.placements.size());
    resource::append_u32_le(out, static_cast<std::uint32_t>(layout.repeat_size));
    out.push_back(layout.repeat_count);
    out.push_back(static_cast<std::uint8_t>(layout.placements.size()));
    for (const CloudPlacement& placement : layout.placements) {
        out.push_back(placement.kind);
        resource::append_u32_le(out, static_cast<std::uint32_t>(placement.x));
        resource::append_u32_le(out, static_cast<std::uint32_t>(placement.z));
        resource::append_u16_le(out, static_cast<std::uint16_t>(placement.extra));
    }
    return out;
}

FormatResult<CloudLayout> read_cloud_cache(Resource cache) {
    if (cache.size() < kCloudCacheTag.size())
        return invalid_data("resource truncated");
    if (!std::ranges::equal(
            cache.first(kCloudCacheTag.size()), kCloudCacheTag,
            [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
        return invalid_data("cloud cache version");
    if (cache.size() < kCacheHeaderBytes)
        return invalid_data("resource truncated");
    const std::uint64_t count = cache[13];
    if (cache.size() != kCacheHeaderBytes + kCachePlacementBytes * count)
        return invalid_data("cloud cache length");
    CloudLayout layout;
    KERV_TRY(const std::uint32_t repeat_size, read_u32_le_at(cache, 8));
    layout.repeat_size = static_cast<std::int32_t>(repeat_size);
    layout.repeat_count = cache[12];
    layout.placements.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = kCacheHeaderBytes + kCachePlacementBytes * i;
        KERV_TRY(const std::uint32_t x, read_u32_le_at(cache, at + 1));
        KERV_TRY(const std::uint32_t z, read_u32_le_at(cache, at + 5));
        KERV_TRY(const std::uint16_t extra, read_u16_le_at(cache, at + 9));
        layout.placements.push_back(CloudPlacement{static_cast<std::int32_t>(x),
                                                   static_cast<std::int32_t>(z),
                                                   static_cast<std::int16_t>(extra), cache[at]});
    }
    KERV_TRY_VOID(validate_cloud_layout(layout));
    return layout;
}

} // namespace kerv_formats::weather::clouds
