#include "kerv_formats/pic.hpp"

#include "kerv_codec/try.hpp"

#include <algorithm>

namespace kerv_formats::pic {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::size_t kMaxPaletteBytes = 768;
constexpr std::uint64_t kSpanRecordBytes = 10;
constexpr std::uint16_t kSpanTerminator = 0xFFFF;
constexpr std::uint64_t kGlyphRecordBytes = 6;

std::uint8_t six_to_eight_bits(std::uint8_t v) {
    return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 31) / 63);
}

// Copies the spans into the picture. The table is a list of 10-byte records closed by one
// terminator record, which must be the last; the spans together use the whole raster.
std::expected<void, FormatError> read_spans(Resource resource, Resource raster, PicImage& image) {
    KERV_TRY(std::uint32_t table_offset, read_u32_le_at(resource, 26));
    KERV_TRY(std::uint32_t table_length, read_u32_le_at(resource, 30));
    KERV_TRY(Resource table, resource_slice(resource, table_offset, table_length));
    if (table.size() % kSpanRecordBytes != 0)
        return invalid_data("invalid PIC span table size");

    std::uint64_t covered = 0;
    for (std::uint64_t records = 0;; ++records) {
        const std::uint64_t at = records * kSpanRecordBytes;
        if (at + kSpanRecordBytes > table.size())
            return invalid_data("incomplete PIC spans");
        KERV_TRY(std::uint16_t row, read_u16_le_at(table, at));
        if (row == kSpanTerminator) {
            if ((records + 1) * kSpanRecordBytes != table.size())
                return invalid_data("trailing PIC spans");
            if (covered != raster.size())
                return invalid_data("incomplete PIC spans");
            return {};
        }
        KERV_TRY(std::uint16_t first, read_u16_le_at(table, at + 2));
        KERV_TRY(std::uint16_t last, read_u16_le_at(table, at + 4));
        KERV_TRY(std::uint32_t offset, read_u32_le_at(table, at + 6));
        if (last >= image.width || row >= image.height || last < first)
            return invalid_data("PIC span outside image");
        const std::uint64_t length = std::uint64_t{last} - first + 1;
        KERV_TRY(Resource run, resource_slice(raster, offset, length));
        const std::size_t start = std::size_t{row} * image.width + first;
        std::copy(run.begin(), run.end(),
                  image.pixels.begin() + static_cast<std::ptrdiff_t>(start));
        std::fill_n(image.coverage.begin() + static_cast<std::ptrdiff_t>(start), run.size(), 1);
        covered += length;
    }
}

// A full raster; its optional row table must give each row's offset in the resource.
std::expected<void, FormatError> read_full_raster(Resource resource, Resource raster,
                                                  PicImage& image) {
    if (raster.size() != image.pixels.size())
        return invalid_data("PIC raster length mismatch");
    std::copy(raster.begin(), raster.end(), image.pixels.begin());

    KERV_TRY(std::uint32_t table_offset, read_u32_le_at(resource, 34));
    KERV_TRY(std::uint32_t table_length, read_u32_le_at(resource, 38));
    if (table_offset == 0 && table_length == 0)
        return {};
    if (table_length != std::uint64_t{4} * image.height)
        return invalid_data("invalid PIC row table");
    KERV_TRY(Resource table, resource_slice(resource, table_offset, table_length));
    for (std::uint32_t j = 0; j < image.height; ++j) {
        KERV_TRY(std::uint32_t entry, read_u32_le_at(table, std::uint64_t{4} * j));
        if (entry != kPicHeaderBytes + std::uint64_t{j} * image.width)
            return invalid_data("invalid PIC row offset");
    }
    return {};
}

std::expected<void, FormatError> read_glyphs(Resource resource, PicImage& image) {
    KERV_TRY(std::uint32_t table_offset, read_u32_le_at(resource, 42));
    if (table_offset == 0)
        return {};
    KERV_TRY(Resource table,
             resource_slice(resource, table_offset, kGlyphRecordBytes * kPicGlyphCount));
    image.glyphs.reserve(kPicGlyphCount);
    for (std::size_t i = 0; i < kPicGlyphCount; ++i) {
        KERV_TRY(std::uint16_t x, read_u16_le_at(table, kGlyphRecordBytes * i));
        KERV_TRY(std::uint16_t width, read_u16_le_at(table, kGlyphRecordBytes * i + 2));
        KERV_TRY(std::uint16_t height, read_u16_le_at(table, kGlyphRecordBytes * i + 4));
        if (std::uint32_t{x} + width > image.width || height > image.height)
            return invalid_data("glyph outside PIC strip");
        image.glyphs.push_back(PicGlyph{x, width, height});
    }
    return {};
}

} // namespace

FormatResult<PicImage> decode_pic(Resource resource) {
    if (resource.size() < kPicHeaderBytes)
        return invalid_data("resource truncated");
    KERV_TRY(std::uint16_t kind, read_u16_le_at(resource, 0));
    KERV_TRY(std::uint32_t width, read_u32_le_at(resource, 2));
    KERV_TRY(std::uint32_t height, read_u32_le_at(resource, 6));
    if (height > kMaxPicSide || width > kMaxPicSide || kind > 1 || width == 0 || height == 0 ||
        std::uint64_t{width} * height > kMaxPicPixels)
        return invalid_data("unsupported menu PIC dimensions/kind");

    KERV_TRY(std::uint32_t header_size, read_u32_le_at(resource, 10));
    if (header_size != kPicHeaderBytes || std::any_of(resource.begin() + 50, resource.begin() + 64,
                                                      [](std::uint8_t b) { return b != 0; }))
        return invalid_data("invalid PIC header");

    KERV_TRY(std::uint32_t raster_length, read_u32_le_at(resource, 14));
    KERV_TRY(std::uint32_t palette_offset, read_u32_le_at(resource, 18));
    KERV_TRY(std::uint32_t palette_length, read_u32_le_at(resource, 22));
    KERV_TRY(Resource raster, resource_slice(resource, kPicHeaderBytes, raster_length));
    KERV_TRY(Resource palette, resource_slice(resource, palette_offset, palette_length));
    if (palette.size() > kMaxPaletteBytes || palette.size() % 3 != 0 ||
        std::any_of(palette.begin(), palette.end(), [](std::uint8_t v) { return v > 63; }))
        return invalid_data("invalid 6-bit PIC palette");

    PicImage image;
    image.width = width;
    image.height = height;
    image.palette.reserve(palette.size() / 3);
    for (std::size_t i = 0; i + 2 < palette.size(); i += 3)
        image.palette.push_back({six_to_eight_bits(palette[i]), six_to_eight_bits(palette[i + 1]),
                                 six_to_eight_bits(palette[i + 2])});

    const std::size_t pixel_count = std::size_t{width} * height;
    image.pixels.assign(pixel_count, 0);
    image.coverage.assign(pixel_count, kind == 0 ? 1 : 0);
    if (kind == 1) {
        KERV_TRY_VOID(read_spans(resource, raster, image));
    } else {
        KERV_TRY_VOID(read_full_raster(resource, raster, image));
    }
    KERV_TRY_VOID(read_glyphs(resource, image));
    return image;
}

std::vector<std::uint8_t> render_pic_with_palette(const PicImage& image,
                                                  std::span<const std::uint8_t, 768> base_palette) {
    std::array<std::uint8_t, 768> palette;
    std::copy(base_palette.begin(), base_palette.end(), palette.begin());
    const std::size_t own = std::min<std::size_t>(image.palette.size(), 256);
    for (std::size_t i = 0; i < own; ++i)
        std::copy(image.palette[i].begin(), image.palette[i].end(), palette.begin() + 3 * i);

    // A hand-made image whose buffers are shorter than its size renders the missing pixels as
    // index 0, uncovered.
    const std::size_t count = std::size_t{image.width} * image.height;
    const bool font_strip = !image.glyphs.empty();
    std::vector<std::uint8_t> out;
    out.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t p = i < image.pixels.size() ? image.pixels[i] : 0;
        const bool covered = i < image.coverage.size() && image.coverage[i] != 0;
        out.push_back(palette[3 * std::size_t{p}]);
        out.push_back(palette[3 * std::size_t{p} + 1]);
        out.push_back(palette[3 * std::size_t{p} + 2]);
        out.push_back(covered && (p != 255 || !font_strip) ? 255 : 0);
    }
    return out;
}

} // namespace kerv_formats::pic
