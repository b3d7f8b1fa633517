// The shape interpreter and its entry points on arbitrary CODE bytes, in every mode. The first
// byte chooses the modes, a few overrides and the entry point; the rest becomes the CODE section
// of a data module, so that the input reaches the interpreter instead of stopping at the module
// checks.
#include "kerv_formats/shape.hpp"
#include "kerv_formats/weather/shape.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A minimal data module: DOS header, "PE" header with a 32-byte optional header and one CODE
// section at RVA 0x1000 of image base 0x10000.
std::vector<std::uint8_t> wrap(const std::uint8_t* code, std::size_t size) {
    constexpr std::size_t kHeader = 64;
    constexpr std::size_t kOptional = 32;
    constexpr std::size_t kTable = kHeader + 24 + kOptional;
    constexpr std::size_t kData = kTable + 40;
    std::vector<std::uint8_t> module(kData + size, 0);
    const auto put16 = [&](std::size_t at, std::uint32_t v) {
        module[at] = static_cast<std::uint8_t>(v);
        module[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    module[0] = 'M';
    module[1] = 'Z';
    put32(60, kHeader);
    module[kHeader] = 'P';
    module[kHeader + 1] = 'E';
    put16(kHeader + 4, 0x014C);
    put16(kHeader + 6, 1);
    put16(kHeader + 20, kOptional);
    put32(kHeader + 52, 0x10000);
    std::memcpy(&module[kTable], "CODE", 4);
    put32(kTable + 8, static_cast<std::uint32_t>(size));
    put32(kTable + 12, 0x1000);
    put32(kTable + 16, static_cast<std::uint32_t>(size));
    put32(kTable + 20, kData);
    if (size != 0)
        std::memcpy(&module[kData], code, size);
    return module;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    using namespace kerv_formats::shape;
    const std::uint8_t control = data[0];
    const std::vector<std::uint8_t> module = wrap(data + 1, size - 1);
    ShapeOverrides overrides;
    if ((control & 0x04) != 0)
        overrides[kDestroyedFormKey] = 1;
    if ((control & 0x08) != 0)
        overrides[kSpriteSelectorKey] = static_cast<std::int32_t>((control >> 4) * 0x10001);
    if ((control & 0x10) != 0) {
        overrides[loaded_count_key(control)] = control >> 5;
        overrides[kAntennaPhaseKey] = control * 977;
    }
    // The routine of the first native record with room for one is taken as the reviewed sprite
    // routine, so that the sprite frame path is reached as often as the others.
    std::optional<std::uint64_t> digest;
    const std::uint8_t* code = data + 1;
    const std::size_t code_size = size - 1;
    for (std::size_t p = 0; (control & 0x40) != 0 && p + 2 + kSpriteRoutineBytes <= code_size;
         ++p) {
        if (code[p] == 0xF0) {
            digest = sprite_routine_fingerprint(std::span<const std::uint8_t, kSpriteRoutineBytes>(
                code + p + 2, kSpriteRoutineBytes));
            break;
        }
    }
    ShapeChannels channels;
    (void)interpret_shape(module, overrides, (control & 0x01) != 0, (control & 0x02) != 0, channels,
                          digest);
    if ((control & 0xE0) == 0xE0)
        (void)has_destroyed_form(module);
    (void)kerv_formats::weather::shape::interpret_weather_shape(module);
    (void)shape_object_scale(module);
    (void)shape_contact_boxes(module);
    (void)shape_extension_word(module);
    if (auto definition = streamer_definition(module); definition && *definition)
        for (std::uint8_t side = 0; side < 3; ++side)
            (void)streamer_anchor(**definition, side,
                                  static_cast<std::int16_t>(control * 257 - 32768));
    // The entry points that run the interpreter again: the parked-aircraft variants (one run
    // per consulted key) on an eighth of the inputs, the others on the rest.
    switch ((control >> 5) & 7) {
    case 0:
        (void)parked_aircraft_shapes(module);
        break;
    case 1:
    case 2:
        (void)shape_channels(module);
        break;
    case 3:
    case 4:
        (void)shape_geometry_with_options(module, overrides);
        break;
    default:
        (void)model_geometry(module);
        break;
    }
    return 0;
}
