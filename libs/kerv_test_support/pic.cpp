#include "kerv_test_support/pic.hpp"

#include "kerv_test_support/bytes.hpp"

namespace kerv_test_support {

PicFixture pic_gradient(std::uint32_t width, std::uint32_t height) {
    PicFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.raster.resize(std::size_t{width} * height);
    for (std::size_t i = 0; i < fixture.raster.size(); ++i)
        fixture.raster[i] = static_cast<std::uint8_t>(i);
    return fixture;
}

std::vector<std::uint8_t> build_pic(const PicFixture& fixture) {
    ByteBuilder b;
    b.u16(fixture.kind).u32(fixture.width).u32(fixture.height).u32(64);
    b.u32(static_cast<std::uint32_t>(fixture.raster.size()));
    b.zeros(64 - b.size());
    b.bytes(fixture.raster);

    const auto place = [&b](std::size_t field, std::size_t length) {
        b.patch_u32(field, length == 0 ? 0 : static_cast<std::uint32_t>(b.size()));
        b.patch_u32(field + 4, static_cast<std::uint32_t>(length));
    };
    if (!fixture.palette.empty()) {
        place(18, fixture.palette.size());
        b.bytes(fixture.palette);
    }
    if (fixture.kind == 1) {
        ByteBuilder spans;
        for (const PicSpan& s : fixture.spans)
            spans.u16(s.row).u16(s.first).u16(s.last).u32(s.offset);
        if (fixture.terminate)
            spans.u16(0xFFFF).zeros(8);
        place(26, spans.size());
        b.bytes(spans.data());
    }
    if (fixture.row_table) {
        std::vector<std::uint32_t> entries;
        if (fixture.row_table_entries) {
            entries = *fixture.row_table_entries;
        } else {
            for (std::uint32_t j = 0; j < fixture.height; ++j)
                entries.push_back(64 + j * fixture.width);
        }
        place(34, entries.size() * 4);
        for (std::uint32_t e : entries)
            b.u32(e);
    }
    if (!fixture.glyphs.empty()) {
        b.patch_u32(42, static_cast<std::uint32_t>(b.size()));
        for (std::size_t i = 0; i < 256; ++i) {
            const PicGlyphCell cell =
                i < fixture.glyphs.size() ? fixture.glyphs[i] : PicGlyphCell{};
            b.u16(cell.x).u16(cell.width).u16(cell.height);
        }
    }
    return b.take();
}

} // namespace kerv_test_support
