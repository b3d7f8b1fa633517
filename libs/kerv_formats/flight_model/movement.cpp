// Movement of a native tick in the retail integer arithmetic: body rates to Euler rates, the
// lift turn, the low-speed sink angle, the attitude composition and the position step.

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"
#include "kerv_formats/flight_model/rotation.hpp"

#include <algorithm>
#include <cstdlib>

namespace kerv_formats::flight_model {

using detail::abs32;
using detail::add32;
using detail::mul32;
using detail::neg32;
using detail::shl32;
using detail::sub32;
using detail::to_i16;
using detail::wrap_half_turn;
using resource::invalid_data;

namespace {

constexpr std::string_view kNegativeMovementTime = "negative movement elapsed time";

// The 64-bit product sign-extended from its low 48 bits, low 16 bits cleared.
std::int64_t product48(std::int32_t x, std::int32_t y) {
    const std::uint64_t p = static_cast<std::uint64_t>(std::int64_t{x} * std::int64_t{y});
    const std::int64_t extended = static_cast<std::int64_t>(p << 16) >> 16;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(extended) & ~std::uint64_t{0xFFFF});
}

// (x * y) >> 24 the retail way: the 64-bit product shifted right by 16, kept as 32 bits,
// shifted right by 8.
std::int32_t shift24(std::int32_t x, std::int32_t y) {
    return detail::wrap_i32((std::int64_t{x} * std::int64_t{y}) >> 16) >> 8;
}

// 640000 / max(speed, 125) (divisor read as 16 bits), clamped to -10240..10240: the rate of
// a one-g turn.
FormatResult<std::int32_t> one_g_rate(std::int32_t speed_fps) {
    const std::int32_t d = to_i16(std::max(speed_fps, 125));
    if (d == 0)
        return invalid_data(detail::kDivisionByZero);
    return std::clamp(640000 / d, -10240, 10240);
}

} // namespace

FormatResult<EulerRates> native_euler_rates(const NativeSineTable& sine,
                                            const std::array<std::int32_t, 3>& body_rates,
                                            std::uint16_t bank_angle, std::uint16_t pitch_angle) {
    const std::int16_t pitch = static_cast<std::int16_t>(
        std::clamp<std::int32_t>(static_cast<std::int16_t>(pitch_angle), -14560, 14560));
    const SinCos p = native_sin_cos(sine, static_cast<std::uint16_t>(pitch));
    if (p.cos == 0)
        return invalid_data(detail::kDivisionByZero);
    const SinCos b = native_sin_cos(sine, bank_angle);
    const std::int64_t c2 = 2 * std::int64_t{p.cos};
    const std::int32_t cb2 = 2 * std::int32_t{b.cos};
    const std::int32_t sb2 = 2 * std::int32_t{b.sin};
    const std::int32_t sp2 = 2 * std::int32_t{p.sin};
    const std::int32_t roll = body_rates[0];
    const std::int32_t q8 = shl32(body_rates[1], 8);
    const std::int32_t r8 = shl32(body_rates[2], 8);

    const std::int64_t u64 = product48(r8, cb2) / c2;
    const std::int64_t w64 = product48(q8, sb2) / c2;
    if (!detail::fits_i32(u64) || !detail::fits_i32(w64))
        return invalid_data(detail::kQuotientOverflow);
    const auto u = static_cast<std::int32_t>(u64);
    const auto w = static_cast<std::int32_t>(w64);

    EulerRates out;
    out.bank = add32(add32(roll, shift24(u, sp2)), shift24(w, sp2));
    out.pitch = sub32(shift24(q8, cb2), shift24(r8, sb2));
    out.heading = add32(u >> 8, w >> 8);
    return out;
}

FormatResult<NativeAttitude> native_turn_rate_step(const NativeSineTable& sine,
                                                   const NativeAttitude& attitude,
                                                   std::int32_t speed_fps, DepartureStage stage,
                                                   bool skip, std::int16_t elapsed) {
    if (elapsed < 0)
        return invalid_data(kNegativeMovementTime);
    if (stage == DepartureStage::Spinning || skip || attitude.pitch < -23039)
        return attitude;
    KERV_TRY(const std::int32_t r, one_g_rate(speed_fps));
    const std::int32_t dt = elapsed;
    const SinCos p = native_sin_cos(sine, native_angle_units(attitude.pitch));
    const SinCos b = native_sin_cos(sine, native_angle_units(attitude.bank));
    const std::int32_t a = p.cos * r / 32767;
    NativeAttitude out = attitude;
    out.pitch = add32(sub32(out.pitch, (a * dt) >> 8), ((b.cos * a / 32767) * dt) >> 8);
    out.pitch = std::max(out.pitch, -23040);
    out.heading = wrap_half_turn(add32(out.heading, ((b.sin * a / 32767) * dt) >> 8));
    return out;
}

FormatResult<std::int32_t> native_sink_angle(std::int32_t forward_f8, std::int32_t base_fps,
                                             std::int16_t margin_fps, std::int16_t rate,
                                             std::int32_t pitch_f8, bool limit) {
    const std::int32_t x = std::max(sub32(forward_f8, shl32(base_fps, 8)), 0);
    const std::int32_t m = std::int32_t{margin_fps} * 256;
    const std::int32_t gap = sub32(m, x);
    if (gap <= 0)
        return 0;
    // gap > 0 with x >= 0 means m > 0.
    const std::int64_t q64 = -((std::int64_t{gap} * rate) * 256) / m;
    if (!detail::fits_i32(q64))
        return invalid_data(detail::kQuotientOverflow);
    std::int32_t q = static_cast<std::int32_t>(q64);
    if (limit)
        q = std::max(q, -5120);
    const std::int32_t k = sub32(5898240, mul32(abs32(pitch_f8), 256)) / 23040;
    return std::min(add32(q, 6400), mul32(k, q) / 256);
}

FormatResult<PositionStep> native_position_step(const std::array<std::int32_t, 3>& position,
                                                const std::array<std::int32_t, 3>& velocity,
                                                std::int32_t wind_fps, std::int16_t wind_sin,
                                                std::int16_t wind_cos, bool skip_wind,
                                                std::int16_t elapsed) {
    if (elapsed < 0)
        return invalid_data("negative position elapsed time");
    const std::int32_t dt = elapsed;
    PositionStep out{position, dt >> 8};
    for (std::size_t k = 0; k < 3; ++k)
        out.position[k] = add32(out.position[k], mul32(velocity[k], dt) >> 8);
    if (!skip_wind) {
        const std::int32_t w = mul32(shl32(wind_fps, 8), dt) >> 8;
        out.position[0] = add32(out.position[0], mul32(w, wind_sin) >> 15);
        out.position[2] = add32(out.position[2], mul32(w, wind_cos) >> 15);
    }
    return out;
}

FormatResult<MovementStep> native_movement_step(const NativeSineTable& sine,
                                                const NativeAtanTable& atan,
                                                const MovementInputs& in) {
    if (in.elapsed < 0)
        return invalid_data(kNegativeMovementTime);
    const std::int32_t dt = in.elapsed;

    KERV_TRY(const EulerRates rates,
             native_euler_rates(sine, in.body_rates_f8, native_angle_units(in.attitude.bank),
                                native_angle_units(in.attitude.pitch)));
    NativeAttitude att = in.attitude;
    att.bank = wrap_half_turn(add32(att.bank, mul32(dt, rates.bank) >> 8));
    att.pitch = add32(att.pitch, mul32(dt, rates.pitch) >> 8);
    att.heading = add32(att.heading, mul32(dt, rates.heading) >> 8);
    // Over the top: the pitch comes back below 90 degrees and bank and heading turn round.
    if (att.pitch > 23040 || att.pitch < -23040) {
        att.pitch = att.pitch > 23040 ? sub32(46080, att.pitch) : sub32(-46080, att.pitch);
        att.bank = wrap_half_turn(add32(att.bank, 46080));
        att.heading = add32(att.heading, 46080);
    }
    att.heading = wrap_half_turn(att.heading);

    KERV_TRY(att, native_turn_rate_step(sine, att, in.speed_fps, in.stage, in.flag, in.elapsed));

    const std::int32_t pitch_angle = std::clamp<std::int32_t>(
        static_cast<std::int16_t>(native_angle_units(att.pitch)), -16380, 16380);
    const std::uint64_t packed =
        pack_attitude(native_angle_units(att.heading), static_cast<std::uint16_t>(pitch_angle),
                      native_negated_angle_units(att.bank));
    std::uint64_t composed =
        rotation::native_rotation(sine, atan, packed, native_angle_units(in.second_heading_f8),
                                  native_angle_units(in.second_pitch_f8));
    const auto trimmed_bank =
        static_cast<std::uint16_t>(packed_bank(composed) + native_angle_units(in.bank_trim_f8));
    composed = pack_attitude(packed_heading(composed), packed_pitch(composed), trimmed_bank);
    composed =
        rotation::native_rotation(sine, atan, composed, native_angle_units(in.turn_heading_f8),
                                  native_angle_units(in.turn_pitch_f8));

    MovementStep out;
    out.heading = packed_heading(composed);
    out.pitch = packed_pitch(composed);
    out.bank = packed_bank(composed);
    const std::int32_t swing = std::abs(std::int32_t{
        static_cast<std::int16_t>(static_cast<std::uint16_t>(out.heading - in.last_heading))});
    out.turned = swing >= 30941;

    KERV_TRY(out.sink_f8, native_sink_angle(in.body_velocity.forward, in.base_speed_fps,
                                            in.margin_fps, in.sink_rate, att.pitch, in.flag));
    const std::int32_t path_pitch =
        std::clamp(in.body_velocity.forward < 0 ? sub32(att.pitch, out.sink_f8)
                                                : add32(att.pitch, out.sink_f8),
                   -23040, 23040);
    KERV_TRY(out.world_velocity,
             rotation::native_rotate_vector(
                 sine, {in.body_velocity.forward, in.body_velocity.side, in.body_velocity.down},
                 att, path_pitch));
    const SinCos wind = native_sin_cos(sine, in.wind_heading);
    KERV_TRY(const PositionStep moved,
             native_position_step(in.position, out.world_velocity, in.wind_fps, wind.sin, wind.cos,
                                  in.flag, in.elapsed));
    out.attitude = att;
    out.position = moved.position;
    out.body_velocity = in.body_velocity;
    out.seconds = moved.seconds;
    return out;
}

} // namespace kerv_formats::flight_model
