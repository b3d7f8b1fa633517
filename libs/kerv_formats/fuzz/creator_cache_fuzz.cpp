// Creator cache reading on arbitrary bytes: a cache that reads back must be written again
// byte for byte.
#include "kerv_formats/ui/creator.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace creator = kerv_formats::ui::creator;
    const kerv_formats::Resource cache{data, size};
    const auto tables = creator::read_creator_cache(cache);
    if (!tables)
        return 0;
    const auto written = creator::write_creator_cache(*tables);
    if (!written || !std::ranges::equal(*written, cache))
        __builtin_trap();
    return 0;
}
