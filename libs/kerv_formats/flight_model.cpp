#include "kerv_formats/flight_model.hpp"

#include "kerv_codec/numeric.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kerv_formats::flight_model {

using detail::add32;
using detail::mul32;
using detail::neg32;
using detail::shl32;
using detail::sub32;
using detail::to_i16;
using resource::invalid_data;

FormatResult<std::int32_t> to_native_fixed8(double x) {
    const double scaled = x * 256.0;
    if (!std::isfinite(scaled) || scaled > 2147483647.0 || scaled < -2147483648.0) {
        return std::unexpected(
            resource::make_format_error(ErrorKind::Other, "native fixed8 input outside range"));
    }
    // std::round rounds half away from zero; the rounded value stays in range.
    return kerv_codec::sat_cast<std::int32_t>(std::round(scaled));
}

FormatResult<std::int32_t> native_quotient(std::int32_t a, std::int32_t b) {
    if (b == 0)
        return invalid_data(detail::kDivisionByZero);
    const std::int64_t quotient = std::int64_t{a} / std::int64_t{b};
    if (!detail::fits_i32(quotient))
        return invalid_data(detail::kQuotientOverflow);
    return static_cast<std::int32_t>(quotient);
}

namespace {

std::uint16_t angle_from_product(std::int32_t product) {
    const std::int64_t quotient = (std::int64_t{product} + 703) / 1406;
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(quotient) & 0xFFFFu);
}

} // namespace

std::uint16_t native_angle_units(std::int32_t degrees_f8) {
    return angle_from_product(mul32(degrees_f8, 1000));
}

std::uint16_t native_negated_angle_units(std::int32_t degrees_f8) {
    return angle_from_product(mul32(degrees_f8, -1000));
}

FormatResult<NativeAtanTable> native_atan_table_check(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kNativeAtanWords * 2)
        return invalid_data("native atan table must be 514 words");
    NativeAtanTable table;
    for (std::size_t i = 0; i < kNativeAtanWords; ++i) {
        table.words[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return table;
}

FormatResult<NativeSineTable> native_sine_table_check(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kNativeSineWords * 2)
        return invalid_data("native sine table must be 321 little-endian words");
    NativeSineTable table;
    for (std::size_t i = 0; i < kNativeSineWords; ++i) {
        table.words[i] = to_i16(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return table;
}

SinCos native_sin_cos(const NativeSineTable& table, std::uint16_t angle) {
    const std::size_t i = angle >> 8;
    const std::int32_t f = angle & 0xFF;
    const auto& s = table.words;
    const std::int32_t sine = s[i] + (((s[i + 1] - s[i]) * f) >> 8);
    const std::int32_t cosine = s[i + 64] + (((s[i + 65] - s[i + 64]) * f) >> 8);
    return {to_i16(sine), to_i16(cosine)};
}

std::int32_t native_speed_of_sound(std::int32_t altitude_f8) {
    const std::int32_t feet = std::min(altitude_f8 >> 8, 36000);
    return 1115 + (-148 * feet) / 36000;
}

FormatResult<std::int32_t> native_upper_speed_bound(std::int32_t speed_f8, std::int32_t altitude_f8,
                                                    std::int16_t upper_fps) {
    if (upper_fps < 1)
        return invalid_data("native upper speed must be positive");
    const std::int32_t upper = upper_fps;
    const std::int32_t magnitude = speed_f8 < 0 ? neg32(speed_f8) : speed_f8;
    const std::int32_t pct = mul32(magnitude >> 8, 100) / upper;
    const std::int32_t limit = std::min(upper, native_speed_of_sound(altitude_f8));
    if (limit < 367)
        return mul32(pct, 100) / 100;
    const std::int32_t k = sub32(mul32(speed_f8 >> 8, 75), 27450) / (limit - 366);
    if (k < 0)
        return mul32(pct, 70) / 100;
    if (k < 31)
        return mul32(pct, k + 70) / 100;
    return add32(pct, mul32(std::min(k, 75) - 30, sub32(100, pct)) / 100);
}

namespace {

std::int32_t clamp_into(std::int32_t value, std::int32_t lower, std::int32_t upper) {
    // lower <= upper is checked by the caller.
    if (value < lower)
        return lower;
    return std::min(value, upper);
}

} // namespace

FormatResult<std::int32_t> native_control_slew(std::int32_t current, std::int32_t upper,
                                               std::int32_t centre, std::int32_t lower,
                                               std::int32_t rate, std::int32_t centring,
                                               std::int32_t deflection, std::int16_t time_factor) {
    if (lower > upper)
        return invalid_data("native control range reversed");
    const std::int32_t dt = time_factor;

    if (deflection == 0) {
        const std::int32_t target = clamp_into(centre, lower, upper);
        const std::int32_t centring_f8 = shl32(centring, 8);
        if (centring_f8 == 0 || current == target)
            return current;
        return detail::step_to(current, target, mul32(centring_f8, dt) >> 8);
    }

    std::int64_t offset = 0;
    if (deflection > 0) {
        offset = std::int64_t{deflection} * std::int64_t{sub32(upper, centre)} / 256;
    } else {
        offset = -(std::int64_t{deflection} * std::int64_t{sub32(lower, centre)} / 256);
    }
    if (!detail::fits_i32(offset))
        return invalid_data(detail::kQuotientOverflow);
    const std::int32_t target =
        clamp_into(add32(centre, static_cast<std::int32_t>(offset)), lower, upper);

    std::int32_t speed = rate;
    if ((current >= centre) != (target >= centre))
        speed = add32(speed, centring / 2);
    const std::int32_t deflection16 = to_i16(deflection);
    std::int32_t w = (std::int32_t{to_i16(speed)} * deflection16) / 256;
    if (deflection16 < 0)
        w = neg32(w);
    w = std::min(w, speed);
    w = std::max(w, speed >> 2);
    const std::int32_t k = w == 0 ? 256 : shl32(w, 8);
    if (current == target || k == 0)
        return current;
    return detail::step_to(current, target, mul32(k, dt) >> 8);
}

std::int32_t step_toward_fixed8(std::int32_t current, std::int32_t target, std::int32_t rate,
                                std::int16_t factor) {
    if (rate == 0 || current == target)
        return current;
    return detail::step_to(current, target, mul32(rate, factor) >> 8);
}

FormatResult<std::int32_t> native_rate_over_speed(std::int16_t value, std::int32_t speed_fps) {
    const std::int32_t divisor = to_i16(std::max(speed_fps, 125));
    if (divisor == 0)
        return invalid_data(detail::kDivisionByZero);
    const std::int32_t rate = (std::int32_t{value} * 2500) / divisor;
    return std::clamp(rate, -10240, 10240);
}

std::int32_t native_load_follow(std::int32_t current, std::int32_t load_f8, std::int16_t gain,
                                std::int16_t time_factor) {
    std::int32_t excess = 0;
    if (load_f8 < 0)
        excess = load_f8;
    else if (load_f8 >= 256)
        excess = load_f8 - 256;
    const std::int32_t f = mul32(gain, excess);
    const std::int32_t dt = time_factor;

    if (f < -8 || f > 8) {
        const std::int32_t target = f / 9;
        if (current == target)
            return current;
        return detail::step_to(current, target, dt * 10);
    }
    if (current == 0)
        return 0;
    const std::int32_t k = std::max(mul32(current, 15) / 9, 1024);
    const std::int32_t step = mul32(dt, k) >> 8;
    if (current > 0)
        return std::max(sub32(current, step), 0);
    return std::min(add32(current, step), 0);
}

std::uint64_t packed_pair_midpoint(std::int32_t first, std::int32_t second, std::int32_t third) {
    const auto midpoint = [](std::int32_t word) -> std::uint64_t {
        const std::int32_t low = to_i16(word);
        const std::int32_t high = to_i16(static_cast<std::uint32_t>(word) >> 16);
        return static_cast<std::uint16_t>(to_i16((low + high) >> 1));
    };
    return midpoint(first) | (midpoint(second) << 16) | (midpoint(third) << 32);
}

std::int32_t shade_dot(std::uint64_t a, std::uint64_t b) {
    const auto component = [](std::uint64_t packed, int index) -> std::int32_t {
        return to_i16(static_cast<std::uint32_t>(packed >> (16 * index)));
    };
    std::int32_t sum = 0;
    for (int i = 0; i < 3; ++i)
        sum += (component(a, i) * component(b, i)) >> 15;
    return std::clamp(sum >> 7, -255, 255);
}

ShadeLevel shade_level(const ShadePair& pair, std::int16_t intensity) {
    const std::int32_t b = std::clamp<std::int32_t>(intensity, -255, 255);
    if (intensity < -192) {
        const auto depth = static_cast<std::uint64_t>(-192 - b);
        return {true, (depth * pair.dark) >> 6};
    }
    const auto level = static_cast<std::uint64_t>(std::max(b, 0));
    return {false, (level * pair.bright) >> 8};
}

// ---------------------------------------------------------------------------------------------
// Random generator.

namespace {

constexpr std::int32_t kRngModulus = 2147483647;

// 16807 * state mod 2^31 - 1 by Schrage's method, without 32-bit overflow for seeded states;
// formed in 64 bits so that a state from damaged data cannot overflow either.
std::int32_t schrage_step(std::int32_t state) {
    const std::int64_t k = std::int64_t{state} / 127773;
    std::int64_t next = 16807 * (std::int64_t{state} - k * 127773) - 2836 * k;
    if (next < 0)
        next += kRngModulus;
    return detail::wrap_i32(next);
}

FormatResult<std::int32_t> draw(NativeRng& rng) {
    if (rng.state <= 0 || rng.output == 0) {
        rng.state = rng.state < 0 ? neg32(rng.state) : 1;
        for (int j = 39; j >= 0; --j) {
            rng.state = schrage_step(rng.state);
            if (j < 32)
                rng.table[static_cast<std::size_t>(j)] = rng.state;
        }
        rng.output = rng.table[0];
    }
    rng.state = schrage_step(rng.state);
    const std::int32_t j = rng.output / 67108864;
    if (j < 0 || j > 31)
        return invalid_data("native RNG shuffle index outside table");
    rng.output = rng.table[static_cast<std::size_t>(j)];
    rng.table[static_cast<std::size_t>(j)] = rng.state;
    return rng.output;
}

} // namespace

FormatResult<NativeRng> native_rng_seed_check(std::uint32_t seed) {
    if (seed < 1 || seed > 2147483646u)
        return invalid_data("native RNG seed outside reviewed domain");
    NativeRng rng;
    rng.state = -static_cast<std::int32_t>(seed);
    rng.output = 0;
    return rng;
}

FormatResult<std::int32_t> native_rng_shuffle(NativeRng& rng, std::int32_t count) {
    if (count < 1)
        return 0;
    KERV_TRY(const std::int32_t output, draw(rng));
    return output % count;
}

FormatResult<bool> native_rng_percent_roll(NativeRng& rng, std::int16_t percent) {
    KERV_TRY(const std::int32_t output, draw(rng));
    return to_i16(output % 100) < percent;
}

std::int32_t set_negated_abs16(NativeRng& rng, std::int16_t value) {
    const std::int32_t v = value;
    rng.state = v < 0 ? v : -v;
    return rng.state;
}

} // namespace kerv_formats::flight_model
