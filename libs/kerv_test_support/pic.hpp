#pragma once
// Builds retail pictures for tests: the 64-byte header, the raster at offset 64, then the
// palette, the span table, the row table and the glyph table, with their offsets and lengths
// filled in. Any header field can be overridden afterwards with ByteBuilder-style patches on
// the returned bytes.

#include <cstdint>
#include <optional>
#include <vector>

namespace kerv_test_support {

struct PicSpan {
    std::uint16_t row = 0;
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::uint32_t offset = 0; // of the span's pixels in the raster
};

struct PicGlyphCell {
    std::uint16_t x = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct PicFixture {
    std::uint16_t kind = 0;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::vector<std::uint8_t> raster;
    // Six-bit red, green, blue triples, written as they are.
    std::vector<std::uint8_t> palette;
    // Kind 1: the records, then a terminator record unless `terminate` is false.
    std::vector<PicSpan> spans;
    bool terminate = true;
    // Kind 0: write a row table (the correct one unless `row_table_entries` is given).
    bool row_table = false;
    std::optional<std::vector<std::uint32_t>> row_table_entries;
    // Written when not empty; the builder pads it with zero cells to 256.
    std::vector<PicGlyphCell> glyphs;
};

// A full-raster picture of the given size whose pixel i holds the index i modulo 256.
PicFixture pic_gradient(std::uint32_t width, std::uint32_t height);

std::vector<std::uint8_t> build_pic(const PicFixture& fixture);

} // namespace kerv_test_support
