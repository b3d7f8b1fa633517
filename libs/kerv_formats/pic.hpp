#pragma once
// Retail pictures: palette images with a 64-byte header, stored either as a full raster or as
// horizontal spans of pixels, with six-bit colours of their own and, for font strips, a table
// of 256 glyph cells.

#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kerv_formats::pic {

inline constexpr std::uint32_t kMaxPicSide = 8192;
inline constexpr std::uint64_t kMaxPicPixels = 0x400000;
inline constexpr std::size_t kPicHeaderBytes = 64;
inline constexpr std::size_t kPicGlyphCount = 256;

// One glyph cell of a font strip: its left column, width and height in the strip.
struct PicGlyph {
    std::uint32_t x = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const PicGlyph&) const = default;
};

struct PicImage {
    // Palette index of each pixel, row-major, width × height.
    std::vector<std::uint8_t> pixels;
    // 1 where the picture defines the pixel, 0 elsewhere (all 1 for a full raster).
    std::vector<std::uint8_t> coverage;
    // The picture's own colours, in eight bits per component; at most 256.
    std::vector<std::array<std::uint8_t, 3>> palette;
    // Empty, or one cell per code-page byte 0 to 255.
    std::vector<PicGlyph> glyphs;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Checks a picture resource completely and decodes it.
FormatResult<PicImage> decode_pic(Resource resource);

// The picture in RGBA, 4 bytes per pixel in pixel order, through `base_palette` (256 red,
// green, blue triples) whose first entries are replaced by the picture's own colours. Pixels a
// span-coded picture leaves undefined are transparent, and so is index 255 in a font strip.
std::vector<std::uint8_t> render_pic_with_palette(const PicImage& image,
                                                  std::span<const std::uint8_t, 768> base_palette);

} // namespace kerv_formats::pic
