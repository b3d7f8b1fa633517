// Lens-flare and cloud cache reading on arbitrary bytes: a cache that reads back must be written
// again byte for byte. Both readers see every input; their tags differ, so at most one accepts.
#include "kerv_formats/weather/clouds.hpp"
#include "kerv_formats/weather/flare.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

template <class Read, class Write>
void round_trip(kerv_formats::Resource cache, Read read, Write write) {
    const auto value = read(cache);
    if (!value)
        return;
    const auto written = write(*value);
    if (!written || !std::ranges::equal(*written, cache))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace weather = kerv_formats::weather;
    const kerv_formats::Resource cache{data, size};
    round_trip(cache, weather::flare::read_flare_cache, weather::flare::write_flare_cache);
    round_trip(cache, weather::clouds::read_cloud_cache, weather::clouds::write_cloud_cache);
    return 0;
}
