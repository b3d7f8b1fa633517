#include "kerv_formats/flight_model/rotation.hpp"

#include "kerv_formats/flight_model/native_arith.hpp"

#include <cstddef>

namespace kerv_formats::flight_model::rotation {

using detail::add32;
using detail::cap15;
using detail::clamp15;
using detail::mul32;
using detail::q15;
using detail::sub32;
using detail::to_i16;

namespace {

constexpr std::int32_t kOne = 0x7fff;

std::uint16_t negated(std::uint16_t angle) {
    return static_cast<std::uint16_t>(0u - angle);
}

// Interpolated table arctangent of t / 131072, t at most 131072.
std::int32_t atan_lookup(const NativeAtanTable& atan, std::uint64_t t) {
    const std::size_t i = static_cast<std::size_t>(t >> 8);
    const std::int32_t f = static_cast<std::int32_t>(t & 0xFF);
    const std::int32_t low = atan.words[i];
    const std::int32_t high = atan.words[i + 1];
    return low + (((high - low) * f) >> 8);
}

// (a * b + c * d) >> 15, the products and sum in 32 bits.
std::int32_t dot2(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    return add32(mul32(a, b), mul32(c, d)) >> 15;
}

} // namespace

std::uint16_t native_atan2(const NativeAtanTable& atan, std::int16_t y, std::int16_t x) {
    const std::uint64_t ay = static_cast<std::uint64_t>(y < 0 ? -std::int32_t{y} : y);
    const std::uint64_t ax = static_cast<std::uint64_t>(x < 0 ? -std::int32_t{x} : x);
    std::int32_t angle = 0;
    if (ax < ay) {
        angle = 16380 - atan_lookup(atan, (ax << 17) / ay);
    } else if (x != 0) {
        angle = atan_lookup(atan, (ay << 17) / ax);
    }
    std::int32_t result = 0;
    if (y >= 0)
        result = x >= 0 ? angle : 32760 - angle;
    else
        result = x >= 0 ? 65519 - angle : 32760 + angle;
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(result) & 0xFFFFu);
}

RotationMatrix native_rotation_matrix(const NativeSineTable& sine, std::uint16_t heading,
                                      std::uint16_t pitch, std::uint16_t bank) {
    // Entries named by their final places: row 0 = (g, h, m), row 1 = (f, l, t),
    // row 2 = (u, o, r).
    std::int16_t f = 0;
    std::int16_t g = kOne;
    std::int16_t h = 0;
    if (bank != 0) {
        const SinCos sc = native_sin_cos(sine, negated(bank));
        f = sc.sin;
        g = sc.cos;
        h = to_i16(-std::int32_t{sc.sin});
    }

    std::int16_t t = 0;
    std::int16_t m = 0;
    std::int16_t l = g;
    std::int16_t o = 0;
    std::int16_t r = kOne;
    if (pitch != 0) {
        const SinCos sc = native_sin_cos(sine, pitch);
        const std::int32_t neg_sin = -std::int32_t{sc.sin};
        t = cap15(detail::q15_wide(neg_sin, g));
        m = cap15(detail::q15_wide(neg_sin, h));
        l = cap15(detail::q15_wide(sc.cos, g));
        h = cap15(detail::q15_wide(h, sc.cos));
        f = q15(f, kOne);
        g = q15(g, kOne);
        o = q15(sc.sin, kOne);
        r = q15(sc.cos, kOne);
    }

    std::int16_t u = 0;
    if (heading != 0) {
        const SinCos sc = native_sin_cos(sine, negated(heading));
        const std::int32_t sa = sc.sin;
        const std::int32_t ca = sc.cos;
        const std::int16_t f0 = f;
        const std::int16_t t0 = t;
        const std::int16_t g0 = g;
        const std::int16_t m0 = m;
        f = clamp15(sub32(mul32(f0, ca), mul32(sa, t0)) >> 15);
        t = clamp15(dot2(sa, f0, ca, t0));
        g = clamp15(sub32(mul32(ca, g0), mul32(sa, m0)) >> 15);
        m = clamp15(dot2(sa, g0, ca, m0));
        u = q15(-sa, r);
        r = q15(ca, r);
        o = q15(o, kOne);
        h = q15(h, kOne);
        l = q15(l, kOne);
    }
    return {g, h, m, f, l, t, u, o, r};
}

FormatResult<std::array<std::int32_t, 3>>
native_rotate_vector(const NativeSineTable& sine, const std::array<std::int32_t, 3>& vector,
                     const NativeAttitude& attitude, std::int32_t pitch_f8) {
    const RotationMatrix m = native_rotation_matrix(sine, native_angle_units(attitude.heading),
                                                    native_angle_units(pitch_f8),
                                                    native_negated_angle_units(attitude.bank));
    const std::int64_t first = vector[0];
    const std::int64_t second = vector[1];
    const std::int64_t third = detail::neg32(vector[2]);
    std::array<std::int32_t, 3> out{};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::int64_t sum = m[k] * second + m[3 + k] * third + m[6 + k] * first;
        const std::int64_t component = sum >> 15;
        if (!detail::fits_i32(component))
            return resource::invalid_data("native matrix output overflow");
        out[k] = component == -2147483648LL ? -2147483647 : static_cast<std::int32_t>(component);
    }
    return out;
}

std::uint64_t native_rotation(const NativeSineTable& sine, const NativeAtanTable& atan,
                              std::uint64_t attitude, std::uint16_t heading_increment,
                              std::uint16_t pitch_increment) {
    if (heading_increment == 0 && pitch_increment == 0)
        return attitude;

    RotationMatrix m1 = native_rotation_matrix(sine, heading_increment, pitch_increment, 0);
    const RotationMatrix m2 = native_rotation_matrix(sine, packed_heading(attitude),
                                                     packed_pitch(attitude), packed_bank(attitude));
    for (const std::size_t row : {std::size_t{0}, std::size_t{2}}) {
        for (std::size_t j = 0; j < 3; ++j) {
            auto& entry = m1[3 * row + j];
            entry = to_i16(mul32(entry, 40000) >> 16);
        }
    }

    // Rows 0 and 2 of the scaled increment times the attitude; row 1 is not needed.
    std::array<std::int16_t, 9> n{};
    for (const std::size_t i : {std::size_t{0}, std::size_t{2}}) {
        for (std::size_t j = 0; j < 3; ++j) {
            const std::int32_t sum =
                add32(add32(mul32(m1[3 * i], m2[j]), mul32(m1[3 * i + 1], m2[3 + j])),
                      mul32(m1[3 * i + 2], m2[6 + j]));
            n[3 * i + j] = clamp15(sum >> 15);
        }
    }
    const std::int32_t n00 = n[0], n01 = n[1], n02 = n[2];
    const std::int32_t n20 = n[6], n21 = n[7], n22 = n[8];

    const std::uint16_t heading = native_atan2(atan, to_i16(n20), to_i16(n22));
    std::int32_t cs = kOne;
    std::int32_t ss = 0;
    std::int32_t ns = 0;
    std::int32_t one = kOne;
    if (heading != 0) {
        const SinCos sc = native_sin_cos(sine, heading);
        cs = q15(sc.cos, kOne);
        ss = q15(sc.sin, kOne);
        ns = q15(-std::int32_t{sc.sin}, kOne);
        one = 0x7ffe;
    }

    const std::uint16_t pitch = native_atan2(atan, q15(n21, one), clamp15(dot2(n22, cs, n20, ss)));
    const std::int32_t r0 = clamp15(dot2(cs, n00, ns, n02));
    const std::int32_t r2 = clamp15(dot2(ss, n00, cs, n02));

    std::int32_t cp = kOne;
    std::int32_t sp = 0;
    std::int32_t one2 = kOne;
    if (pitch != 0) {
        const SinCos sc = native_sin_cos(sine, negated(pitch));
        cp = q15(sc.cos, kOne);
        sp = q15(sc.sin, kOne);
        one2 = 0x7ffe;
    }
    const std::int32_t bank_y = clamp15(dot2(mul32(one, n01) >> 15, cp, sp, r2));
    const std::uint16_t bank = native_atan2(atan, to_i16(bank_y), q15(r0, one2));
    return pack_attitude(heading, pitch, bank);
}

} // namespace kerv_formats::flight_model::rotation
