#pragma once
// Arithmetic helpers that every library uses in place of the language's defaults where those
// are undefined or silently different: float-to-integer conversion, clamping, unsigned
// subtraction and signed 32-bit overflow.
//
//   sat_cast<T>(x)          float to integer: truncates toward zero, saturates at T's limits,
//                           NaN gives 0. Never a direct cast.
//   checked_clamp(v, lo, hi) clamps, refusing crossed (or NaN) bounds with std::logic_error:
//                           bounds are the caller's constants, so crossed bounds are a
//                           programming error. Bounds taken from data must be checked by the
//                           caller first and reported as that reader's error.
//   saturating_sub(a, b)    unsigned a - b, 0 when b exceeds a.
//   wrapping_*_i32          two's-complement wrapping int32 arithmetic, computed on uint32_t.

#include <concepts>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace kerv_codec::numeric {

template <class T>
concept SatCastTarget = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

template <SatCastTarget T> constexpr T sat_cast(double x) noexcept {
    using Limits = std::numeric_limits<T>;
    // Both bounds are exact doubles: the minimum is 0 or -2^digits, and the exclusive upper
    // bound is 2^digits (one past the maximum).
    constexpr double lower = static_cast<double>(Limits::min());
    constexpr double upper_exclusive =
        2.0 * static_cast<double>(std::uint64_t{1} << (Limits::digits - 1));
    if (x != x) // NaN
        return T{0};
    if (x < lower)
        return Limits::min();
    if (x >= upper_exclusive)
        return Limits::max();
    // Truncation toward zero now lands inside T's range.
    return static_cast<T>(x);
}

template <class T>
requires std::is_arithmetic_v<T>
constexpr T checked_clamp(T value, T lo, T hi) {
    if (!(lo <= hi))
        throw std::logic_error("checked_clamp: lower bound above upper bound");
    if (value < lo)
        return lo;
    if (hi < value)
        return hi;
    return value; // a NaN value stays NaN
}

template <std::unsigned_integral T> constexpr T saturating_sub(T a, T b) noexcept {
    return a > b ? static_cast<T>(a - b) : T{0};
}

constexpr std::int32_t wrapping_add_i32(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_sub_i32(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t wrapping_mul_i32(std::int32_t a, std::int32_t b) noexcept {
    // The product is formed in 64 bits so that no promotion can overflow a signed type.
    const std::uint64_t product =
        std::uint64_t{static_cast<std::uint32_t>(a)} * std::uint64_t{static_cast<std::uint32_t>(b)};
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(product));
}

constexpr std::int32_t wrapping_neg_i32(std::int32_t a) noexcept {
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}

// a * b / c truncated toward zero, exact even when the product needs up to 128 bits. The
// quotient must fit in 64 bits and c must not be 0: callers check both (a logic_error otherwise).
// Written with 64-bit words only, so that every compiler gives the same result and the same
// error; no 128-bit type or intrinsic is involved.
inline std::int64_t muldiv_i64(std::int64_t a, std::int64_t b, std::int64_t c) {
    if (c == 0)
        throw std::logic_error("muldiv_i64 by zero");
    // Magnitudes in unsigned words (well defined for the minimum too), sign apart.
    const auto magnitude = [](std::int64_t v) {
        const auto u = static_cast<std::uint64_t>(v);
        return v < 0 ? 0 - u : u;
    };
    const std::uint64_t x = magnitude(a);
    const std::uint64_t y = magnitude(b);
    const std::uint64_t d = magnitude(c);
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);

    // The 128-bit product x * y as high and low words, from 32-bit halves.
    constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;
    const std::uint64_t ll = (x & kLow32) * (y & kLow32);
    const std::uint64_t lh = (x & kLow32) * (y >> 32);
    const std::uint64_t hl = (x >> 32) * (y & kLow32);
    const std::uint64_t hh = (x >> 32) * (y >> 32);
    const std::uint64_t middle = (ll >> 32) + (lh & kLow32) + (hl & kLow32);
    const std::uint64_t low = (middle << 32) | (ll & kLow32);
    const std::uint64_t high = hh + (lh >> 32) + (hl >> 32) + (middle >> 32);

    // The magnitude of the quotient needs more than 64 bits exactly when high >= d.
    if (high >= d)
        throw std::logic_error("muldiv_i64 quotient outside 64 bits");
    // A product that fits in 64 bits divides directly (the common case). Otherwise: long
    // division of high:low by d, one bit at a time. The remainder stays below d, which is at
    // most 2^63, so shifting it left never loses a bit.
    std::uint64_t quotient = 0;
    if (high == 0) {
        quotient = low / d;
    } else {
        std::uint64_t remainder = high;
        for (int bit = 63; bit >= 0; --bit) {
            remainder = (remainder << 1) | ((low >> bit) & 1);
            quotient <<= 1;
            if (remainder >= d) {
                remainder -= d;
                quotient |= 1;
            }
        }
    }
    constexpr auto kMaxMagnitude =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (quotient > kMaxMagnitude + (negative ? 1 : 0))
        throw std::logic_error("muldiv_i64 quotient outside 64 bits");
    return static_cast<std::int64_t>(negative ? 0 - quotient : quotient);
}

} // namespace kerv_codec::numeric

namespace kerv_codec {
using numeric::checked_clamp;
using numeric::muldiv_i64;
using numeric::sat_cast;
using numeric::saturating_sub;
using numeric::wrapping_add_i32;
using numeric::wrapping_mul_i32;
using numeric::wrapping_neg_i32;
using numeric::wrapping_sub_i32;
} // namespace kerv_codec
