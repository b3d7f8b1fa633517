// Weather module reading on arbitrary bytes: the reader must return a module or an error, and a
// module it returns holds what every reader of it relies on. The palette work and the record
// blending then run over every record it returns, with parameters taken from the input.
#include "kerv_formats/weather.hpp"
#include "kerv_formats/weather/callbacks.hpp"
#include "kerv_formats/weather/remap.hpp"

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

    namespace remap = weather::remap;
    namespace callbacks = weather::callbacks;
    // Parameters from the input's last bytes, so that the fuzzer steers them too.
    const auto at = [&](std::size_t back) { return data[size - 1 - back % size]; };
    const auto tint = at(0);
    const auto whitening = at(1);
    const auto altitude = static_cast<std::int32_t>((at(2) << 16 | at(3) << 8 | at(4)) - 0x400000);
    const auto brightness = static_cast<std::int16_t>((at(5) << 1 | (at(6) & 1)) - 256);
    weather::WeatherRecord accumulated = module->records.front();
    for (std::size_t i = 0; i < module->records.size(); ++i) {
        const weather::WeatherRecord& record = module->records[i];
        if (auto palette = remap::weather_record_palette(*module, i)) {
            (void)remap::whiten_palette(*palette, whitening);
            (void)remap::apply_weather_tint(*palette, remap::pack_colour(record.tint_colour), tint);
            (void)remap::hud_colour_at_brightness(*palette, brightness);
        }
        (void)remap::sun_whitened_palette(module->base_palette, record, tint, whitening);
        (void)callbacks::weather_level_at(record, altitude);
        weather::WeatherRecord faded = record;
        callbacks::apply_altitude_fade(faded, altitude);
        callbacks::blend_weather_record(accumulated, faded, at(7 + i), 255);
        (void)callbacks::step_tint_toward(tint, static_cast<std::int16_t>(record.tint_level),
                                          static_cast<std::int16_t>(record.level_limit), at(8));
    }
    return 0;
}
