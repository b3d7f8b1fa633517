#pragma once
// Internal helpers of the native flight model: the retail machine's 32-bit wrapping arithmetic
// and Q15 operations, and the shared error texts. Not part of the public interface.

#include "kerv_codec/numeric.hpp"

#include <cstdint>
#include <limits>
#include <string_view>

namespace kerv_formats::flight_model::detail {

inline constexpr std::string_view kDivisionByZero = "native flight division by zero";
inline constexpr std::string_view kQuotientOverflow = "native flight quotient overflow";

constexpr std::int32_t add32(std::int32_t a, std::int32_t b) noexcept {
    return kerv_codec::wrapping_add_i32(a, b);
}
constexpr std::int32_t sub32(std::int32_t a, std::int32_t b) noexcept {
    return kerv_codec::wrapping_sub_i32(a, b);
}
constexpr std::int32_t mul32(std::int32_t a, std::int32_t b) noexcept {
    return kerv_codec::wrapping_mul_i32(a, b);
}
constexpr std::int32_t neg32(std::int32_t a) noexcept {
    return kerv_codec::wrapping_neg_i32(a);
}
// a << n on the 32-bit pattern (n below 32).
constexpr std::int32_t shl32(std::int32_t a, unsigned n) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << n);
}
// The low 32 bits of a 64-bit value, as the retail registers keep them.
constexpr std::int32_t wrap_i32(std::int64_t v) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
// The low 16 bits, signed.
constexpr std::int16_t to_i16(std::int64_t v) noexcept {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
}
constexpr bool fits_i32(std::int64_t v) noexcept {
    return v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
}

constexpr std::int32_t abs32(std::int32_t a) noexcept {
    return a < 0 ? neg32(a) : a;
}
// a / b truncated toward zero for a divisor the caller has checked is not zero;
// -2147483648 / -1 wraps to -2147483648 as the 32-bit pattern would.
constexpr std::int32_t div32(std::int32_t a, std::int32_t b) noexcept {
    return b == -1 ? neg32(a) : a / b;
}
// current moved toward target by step without passing it.
constexpr std::int32_t step_to(std::int32_t current, std::int32_t target,
                               std::int32_t step) noexcept {
    if (current < target) {
        const std::int32_t next = add32(current, step);
        return next < target ? next : target;
    }
    const std::int32_t next = sub32(current, step);
    return next > target ? next : target;
}
// Fixed8 degrees folded once into -46080..46080 (a half turn each way).
constexpr std::int32_t wrap_half_turn(std::int32_t degrees_f8) noexcept {
    if (degrees_f8 > 46080)
        return sub32(degrees_f8, 92160);
    if (degrees_f8 < -46080)
        return add32(degrees_f8, 92160);
    return degrees_f8;
}
// A signed 16-bit binary angle back to fixed8 degrees: (a * 1406 + 500) / 1000.
constexpr std::int32_t degrees_from_angle(std::int32_t angle) noexcept {
    return add32(mul32(angle, 1406), 500) / 1000;
}

// The Q15 product before it is narrowed: (x * y) >> 15 of two 16-bit values.
constexpr std::int32_t q15_wide(std::int32_t x, std::int32_t y) noexcept {
    return mul32(x, y) >> 15;
}
// The Q15 product kept as 16 bits.
constexpr std::int16_t q15(std::int32_t x, std::int32_t y) noexcept {
    return to_i16(q15_wide(x, y));
}
// Caps at 32767.
constexpr std::int16_t cap15(std::int32_t v) noexcept {
    return to_i16(v >= 32767 ? 32767 : v);
}
// Clamps to plus or minus 32767: below -32766 gives -32767, from 32767 up gives 32767.
constexpr std::int16_t clamp15(std::int32_t v) noexcept {
    if (v < -32766)
        return -32767;
    if (v >= 32767)
        return 32767;
    return static_cast<std::int16_t>(v);
}

} // namespace kerv_formats::flight_model::detail
