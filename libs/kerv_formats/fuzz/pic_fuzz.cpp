// Picture decoding and rendering on arbitrary bytes.
#include "kerv_formats/pic.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = kerv_formats::pic::decode_pic(kerv_formats::Resource(data, size));
    if (!image)
        return 0;
    static const std::array<std::uint8_t, 768> grey = [] {
        std::array<std::uint8_t, 768> p{};
        for (std::size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<std::uint8_t>(i / 3);
        return p;
    }();
    auto rgba = kerv_formats::pic::render_pic_with_palette(*image, grey);
    if (rgba.size() != std::size_t{image->width} * image->height * 4)
        __builtin_trap();
    return 0;
}
