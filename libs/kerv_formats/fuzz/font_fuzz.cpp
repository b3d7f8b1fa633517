// Font decoding on arbitrary bytes.
#include "kerv_formats/font.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto font = kerv_formats::font::decode_font(kerv_formats::Resource(data, size));
    if (!font)
        return 0;
    if (font->glyphs.size() != 256 || font->height < 1 || font->height > 64)
        __builtin_trap();
    for (const auto& glyph : font->glyphs) {
        for (const auto& pixel : glyph.pixels) {
            if (pixel.x >= 64 || pixel.y >= font->height)
                __builtin_trap();
        }
    }
    return 0;
}
