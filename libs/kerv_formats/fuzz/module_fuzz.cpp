// Data module validation and the weather callback check on arbitrary bytes. The callback
// address is taken from the last four bytes so that the check reaches its import walk.
#include "kerv_formats/module.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kerv_formats::Resource module(data, size);
    auto code = kerv_formats::module::read_data_module(module);
    if (!code || size < 4)
        return 0;
    const std::uint8_t* tail = data + size - 4;
    const std::uint32_t callback =
        static_cast<std::uint32_t>(tail[0]) | (static_cast<std::uint32_t>(tail[1]) << 8) |
        (static_cast<std::uint32_t>(tail[2]) << 16) | (static_cast<std::uint32_t>(tail[3]) << 24);
    (void)kerv_formats::module::resolve_weather_callback(module, code->bytes, code->base, callback);
    return 0;
}
