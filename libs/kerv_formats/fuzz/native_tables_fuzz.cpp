// Table files from the user's disk: both checks on the whole input, and when the input holds a
// sine table, an arctangent table and more, the rotation routines on those tables with angles
// taken from the rest.

#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/rotation.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

std::uint16_t take16(std::span<const std::uint8_t>& rest) {
    if (rest.size() < 2)
        return 0;
    const auto value = static_cast<std::uint16_t>(rest[0] | (rest[1] << 8));
    rest = rest.subspan(2);
    return value;
}

std::int32_t take32(std::span<const std::uint8_t>& rest) {
    const std::uint32_t low = take16(rest);
    const std::uint32_t high = take16(rest);
    return static_cast<std::int32_t>(low | (high << 16));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kerv_formats::flight_model;
    const std::span<const std::uint8_t> input(data, size);
    (void)native_sine_table_check(input);
    (void)native_atan_table_check(input);

    constexpr std::size_t kSine = kNativeSineWords * 2;
    constexpr std::size_t kAtan = kNativeAtanWords * 2;
    if (size < kSine + kAtan)
        return 0;
    const auto sine = native_sine_table_check(input.first(kSine));
    const auto atan = native_atan_table_check(input.subspan(kSine, kAtan));
    if (!sine || !atan)
        return 0;
    std::span<const std::uint8_t> rest = input.subspan(kSine + kAtan);
    while (rest.size() >= 16) {
        const std::uint16_t a = take16(rest);
        const std::uint16_t b = take16(rest);
        const std::uint16_t c = take16(rest);
        const std::uint16_t d = take16(rest);
        (void)native_sin_cos(*sine, a);
        (void)rotation::native_atan2(*atan, static_cast<std::int16_t>(a),
                                     static_cast<std::int16_t>(b));
        (void)rotation::native_rotation_matrix(*sine, a, b, c);
        (void)rotation::native_rotation(*sine, *atan, pack_attitude(a, b, c), d, a);
        const std::int32_t v = take32(rest);
        const std::int32_t w = take32(rest);
        (void)rotation::native_rotate_vector(*sine, {v, w, v ^ w}, NativeAttitude{v, w, v}, w);
    }
    return 0;
}
