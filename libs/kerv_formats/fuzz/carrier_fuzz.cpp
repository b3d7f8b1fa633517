// Carrier shapes and HUD modules from arbitrary bytes: the deck found in whatever geometry the
// shape draws, the point test on its outline, the HUD panel name, and the table word reads.

#include "kerv_formats/carrier.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace kf = kerv_formats;
    const kf::Resource bytes(data, size);
    (void)kf::carrier::read_hud_panel_name(bytes);

    if (const auto geometry = kf::shape::shape_geometry(bytes)) {
        if (const auto deck = kf::carrier::build_carrier_deck(*geometry)) {
            for (const auto& point : deck->outline)
                (void)kf::carrier::deck_contains(deck->outline, point);
        }
    }

    if (size >= 3) {
        const auto words = kf::carrier::read_shape_table_words(
            bytes, {data[0], std::uint64_t{data[1]} << 56, size}, data[2], size / 4);
        (void)words;
    }
    return 0;
}
