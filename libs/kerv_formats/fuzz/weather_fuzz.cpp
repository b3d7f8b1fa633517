// Weather module reading on arbitrary bytes: the reader must return a module or an error, and a
// module it returns holds what every reader of it relies on.
#include "kerv_formats/weather.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace weather = kerv_formats::weather;
    const auto module = weather::read_weather_module(kerv_formats::Resource{data, size});
    if (!module)
        return 0;
    const auto six_bit = [](std::uint8_t byte) { return byte < 64; };
    if (module->records.empty() || module->records.size() > 31 || module->shades.empty() ||
        module->shades.size() > 31 || module->light_remaps_a.empty() ||
        module->light_remaps_a.size() > 10 || module->light_remaps_b.empty() ||
        module->light_remaps_b.size() > 10 || !std::ranges::all_of(module->base_palette, six_bit))
        __builtin_trap();
    for (const auto& record : module->records)
        if (record.low_ft < 0 || record.low_ft > record.high_ft || record.day_start_s < 0 ||
            record.day_start_s > record.day_end_s)
            __builtin_trap();
    (void)weather::nearest_shade_entry(*module, 0x102030);
    return 0;
}
