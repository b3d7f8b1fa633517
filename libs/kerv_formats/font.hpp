#pragma once
// Retail bitmap fonts. A font is a data module whose CODE section holds the cell height, one
// glyph routine address and one advance width per code-page character, then the glyph
// routines: short i386 sequences that store the colour register through EDI and move EDI along
// the row or down to the next row. The routines are read as data in that closed instruction set
// and turned into pixel lists; nothing is executed.

#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <vector>

namespace kerv_formats::font {

inline constexpr std::size_t kFntGlyphCount = 256;
inline constexpr std::uint32_t kFntMaxHeight = 64;
inline constexpr std::uint32_t kFntMaxWidth = 64;
inline constexpr std::uint32_t kFntMaxAdvance = 64;
// Height, glyph addresses and advances precede the glyph code.
inline constexpr std::uint64_t kFntHeaderBytes = 2052;
// Instructions read per glyph at most, the closing return included.
inline constexpr std::uint32_t kFntMaxGlyphInstructions = 4096;

struct FntPixel {
    std::uint32_t x = 0;
    std::uint32_t y = 0;

    bool operator==(const FntPixel&) const = default;
};

struct FntGlyph {
    // In the order the routine sets them; a pixel stored twice is listed twice.
    std::vector<FntPixel> pixels;
    std::uint32_t advance = 0;
};

struct FntFont {
    // One glyph per code-page byte, in code-page order.
    std::vector<FntGlyph> glyphs;
    // Rows of every glyph cell, 1 to 64.
    std::uint32_t height = 0;
};

// Validates a font module and decodes all 256 glyphs, or fails on the first fault.
FormatResult<FntFont> decode_font(Resource resource);

} // namespace kerv_formats::font
