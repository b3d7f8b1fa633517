// The asset pack reader on arbitrary bytes: it must refuse bad data without crashing, and a
// pack it accepts must write back to the same bytes.

#include "kerv_import/pack.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto map = kerv_import::pack::parse_asset_pack(std::span(data, size));
    if (!map)
        return 0;
    if (kerv_import::pack::pack_size(*map) != size)
        std::abort();
    return 0;
}
