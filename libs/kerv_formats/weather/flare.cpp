#include "kerv_formats/weather/flare.hpp"

#include "kerv_codec/try.hpp"

#include <algorithm>
#include <limits>

namespace kerv_formats::weather::flare {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::uint64_t kRowBytes = 12;
constexpr std::uint64_t kCacheHeaderBytes = 9;
constexpr std::uint64_t kCacheRowBytes = 6;

bool position_ok(std::int64_t position) {
    return position >= -1024 && position <= 1024;
}

bool style_ok(std::uint64_t style) {
    return style == 265 || style == 266;
}

} // namespace

FormatResult<Resource> data_range(const ui::creator::RetailImage& image, std::uint64_t address,
                                  std::uint64_t length) {
    for (const ui::creator::ImageSection& section : image.sections) {
        if (section.executable || address < section.va)
            continue;
        const std::uint64_t into = address - section.va;
        if (into > section.raw_size || section.raw_size - into < length)
            continue;
        if (into > std::numeric_limits<std::uint64_t>::max() - section.raw_offset)
            return invalid_data("offset overflow");
        return resource_slice(image.bytes, into + section.raw_offset, length);
    }
    return invalid_data("table outside expected section");
}

FormatResult<void> validate_flare_table(const FlareTable& table) {
    const bool ok = !table.empty() && table.size() <= kMaxFlareCircles &&
                    std::ranges::all_of(table, [](const FlareCircle& circle) {
                        return position_ok(circle.position) && circle.size >= 1 &&
                               circle.size <= 256 && style_ok(circle.style);
                    });
    if (!ok)
        return invalid_data("invalid flare layout");
    return {};
}

FormatResult<FlareTable> read_flare_table(const ui::fingerprint::ReviewedBuild& build,
                                          Resource executable) {
    KERV_TRY(const ui::creator::RetailImage image, ui::creator::parse_retail_image(executable));
    FlareTable table;
    for (std::uint64_t i = 0;; ++i) {
        if (i > kMaxFlareCircles)
            return invalid_data("flare sentinel missing");
        KERV_TRY(const Resource row,
                 data_range(image, build.flare_address + kRowBytes * i, kRowBytes));
        KERV_TRY(const std::uint32_t position_word, read_u32_le_at(row, 0));
        KERV_TRY(const std::uint32_t size, read_u32_le_at(row, 4));
        KERV_TRY(const std::uint32_t style, read_u32_le_at(row, 8));
        if (size == 0)
            break;
        const auto position = static_cast<std::int32_t>(position_word);
        if (!position_ok(position) || size > 256 || !style_ok(style))
            return invalid_data("unsupported flare descriptor");
        table.push_back(FlareCircle{static_cast<std::int16_t>(position),
                                    static_cast<std::uint16_t>(size),
                                    static_cast<std::uint16_t>(style)});
    }
    KERV_TRY_VOID(validate_flare_table(table));
    return table;
}

FormatResult<FlareTable>
read_flare_from_executable(Resource executable,
                           std::span<const ui::fingerprint::ReviewedBuild> builds) {
    KERV_TRY(const ui::fingerprint::ReviewedBuild* build,
             ui::fingerprint::fingerprint_executable(executable, builds));
    return read_flare_table(*build, executable);
}

FormatResult<std::vector<std::uint8_t>> write_flare_cache(const FlareTable& table) {
    KERV_TRY_VOID(validate_flare_table(table));
    std::vector<std::uint8_t> out(kFlareCacheTag.begin(), kFlareCacheTag.end());
    out.reserve(kCacheHeaderBytes + kCacheRowBytes * table.size());
    out.push_back(static_cast<std::uint8_t>(table.size()));
    for (const FlareCircle& circle : table) {
        resource::append_u16_le(out, static_cast<std::uint16_t>(circle.position));
        resource::append_u16_le(out, circle.size);
        resource::append_u16_le(out, circle.style);
    }
    return out;
}

FormatResult<FlareTable> read_flare_cache(Resource cache) {
    if (cache.size() < kFlareCacheTag.size())
        return invalid_data("resource truncated");
    if (!std::ranges::equal(
            cache.first(kFlareCacheTag.size()), kFlareCacheTag,
            [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
        return invalid_data("flare cache version");
    if (cache.size() < kCacheHeaderBytes)
        return invalid_data("resource truncated");
    const std::uint64_t count = cache[8];
    if (cache.size() != kCacheHeaderBytes + kCacheRowBytes * count)
        return invalid_data("flare cache length");
    FlareTable table;
    table.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = kCacheHeaderBytes + kCacheRowBytes * i;
        KERV_TRY(const std::uint16_t position, read_u16_le_at(cache, at));
        KERV_TRY(const std::uint16_t size, read_u16_le_at(cache, at + 2));
        KERV_TRY(const std::uint16_t style, read_u16_le_at(cache, at + 4));
        table.push_back(FlareCircle{static_cast<std::int16_t>(position), size, style});
    }
    KERV_TRY_VOID(validate_flare_table(table));
    return table;
}

} // namespace kerv_formats::weather::flare
