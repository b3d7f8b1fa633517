// Control steps of a native tick in the retail integer arithmetic: the request latch and its
// disturbance, the passive fall of a slow aircraft, the loaded pitch and roll response and the
// reaction control with nose-wheel steering.

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"

#include <algorithm>

namespace kerv_formats::flight_model {

using detail::abs32;
using detail::add32;
using detail::div32;
using detail::mul32;
using detail::neg32;
using detail::shl32;
using detail::step_to;
using detail::sub32;
using detail::to_i16;
using resource::invalid_data;

namespace {

constexpr std::uint16_t kEmpty = 0xFFFF;
constexpr std::uint16_t kLatched = 0xFFFF; // request -1

} // namespace

LatchRecord native_latch_update(LatchRecord latches, std::uint16_t first, std::uint16_t second,
                                bool hold) {
    if (hold && static_cast<std::int16_t>(first) > 0)
        return latches;
    const std::uint16_t requests[2] = {first, second};
    for (std::size_t k = 0; k < 2; ++k) {
        LatchChannel& c = latches.channels[k];
        const std::uint16_t r = requests[k];
        if (r == 0) {
            c.held = false;
            c.request = 0;
            continue;
        }
        c.held = static_cast<std::uint16_t>(~r | c.request) != 0;
        if (c.held)
            c.request = r;
    }
    return latches;
}

FormatResult<LatchRecord> native_control_disturbance(LatchRecord latches, std::int32_t now,
                                                     std::int16_t elapsed, std::int32_t throttle,
                                                     std::int32_t speed_f8,
                                                     std::int16_t minimum_speed_fps, bool skip,
                                                     std::uint8_t rate_shift) {
    std::int32_t amp = 0;
    const std::int32_t percent = throttle >> 8;
    if (!skip && (speed_f8 >> 8) >= minimum_speed_fps && percent >= 35)
        amp = std::min((mul32(percent, 100) - 3500) / 60, 100) * 110 / 100;
    if (elapsed < 0)
        return invalid_data("negative control disturbance time");
    const std::int32_t dt = elapsed;
    const unsigned shift = rate_shift;
    const std::int32_t rate_base = shift < 32 ? (40 >> shift) : 0;
    const std::int32_t o = mul32(dt, shl32(rate_base, 8)) >> 8;
    const bool decaying = shift < 6;
    const auto shifted = [&](std::int32_t v) { return shift < 32 ? (v >> shift) : 0; };

    LatchChannel& first = latches.channels[0];
    LatchChannel& second = latches.channels[1];

    // First channel: requests 3 and 4, released values ring down with a third of overshoot.
    if (first.held && (first.request == 3 || first.request == 4)) {
        KERV_TRY(first.value,
                 native_control_slew(first.value, 19200, 0, -19200, shifted(25), shifted(38),
                                     first.request == 3 ? -amp : amp, elapsed));
    } else if (!first.held && decaying && first.value != 0) {
        first.value = step_to(first.value, neg32(first.value) / 3, o);
    }
    if (first.request == 0) {
        first.memory = kEmpty;
    } else if ((first.request == 3 && first.value > 255) ||
               (first.request == 4 && first.value < 0)) {
        if (first.memory == kEmpty) {
            first.memory = first.request;
            first.start_time = now;
        } else if (first.memory == first.request && first.held &&
                   sub32(now, first.start_time) > 64) {
            first.held = true;
            first.request = kLatched;
            second.held = false;
            second.request = 0;
        }
    }
    if (first.request == kLatched)
        first.start_time = now;

    // Second channel: requests 1 and 2, ringing down with half of overshoot.
    if (second.held && (second.request == 1 || second.request == 2)) {
        KERV_TRY(second.value,
                 native_control_slew(second.value, 19200, 0, -19200, shifted(25), shifted(38),
                                     second.request == 1 ? -amp : amp, elapsed));
    } else if (!second.held && decaying && second.value != 0) {
        second.value = step_to(second.value, neg32(second.value) / 2, o);
    }
    if (second.request == 0) {
        second.memory = kEmpty;
    } else if ((second.request == 1 && second.value > 255) ||
               (second.request == 2 && second.value < 0)) {
        if (second.memory == kEmpty) {
            second.memory = second.request;
            second.start_time = now;
        } else if (second.memory == second.request && second.held &&
                   sub32(now, second.start_time) > 64) {
            first.held = first.request != 0;
            if (first.request != 0)
                first.request = kLatched;
            second.held = false;
            second.request = 0;
        }
    }
    if (second.request == kLatched)
        second.start_time = now;

    if (abs32(first.value) > 511 || abs32(second.value) > 511) {
        latches.disturbance_start = -1;
    } else {
        if (latches.disturbance_start == -1 &&
            static_cast<std::uint32_t>(first.value | second.value) > 255)
            latches.disturbance_start = now;
        // Clearing a channel releases it (held false, request 0) and keeps its value.
        if (latches.disturbance_start != -1 && sub32(now, latches.disturbance_start) > 1280) {
            for (LatchChannel* channel : {&first, &second}) {
                channel->held = false;
                channel->request = 0;
            }
            latches.disturbance_start = -1;
        }
    }
    return latches;
}

FormatResult<NativeAttitude>
native_passive_fall(const NativeSineTable& sine, const NativeAttitude& attitude,
                    std::uint16_t pitch_angle, std::uint16_t bank_angle, std::int16_t roll_factor,
                    std::int32_t speed_f8, std::int32_t threshold_fps, bool skip_first,
                    bool skip_second, std::int16_t elapsed) {
    if (elapsed < 0)
        return invalid_data("negative passive fall time");
    const std::int32_t v = speed_f8 >> 8;
    if (skip_first || skip_second || v > threshold_fps)
        return attitude;
    const std::int32_t dt = elapsed;
    const std::int32_t t =
        std::min(add32(mul32(sub32(threshold_fps, v), 100) / std::max(threshold_fps, 1), 50), 100);
    NativeAttitude out = attitude;

    const std::int32_t pitch_target = speed_f8 < 0 && attitude.pitch >= 0 ? 23040 : -23040;
    const auto half_sine = [&](std::uint16_t angle) {
        const std::int32_t half = static_cast<std::int16_t>(angle) / 2;
        return abs32(native_sin_cos(sine, static_cast<std::uint16_t>(half)).sin);
    };
    const std::int32_t w = mul32(t, half_sine(pitch_angle) * 10240 / 32767);
    if (abs32(w) >= 100)
        out.pitch = step_to(out.pitch, pitch_target, mul32(w / 100, dt) >> 8);

    const std::int32_t bank_target = attitude.bank < 0 ? -46080 : 46080;
    const std::int32_t t2 = mul32(t * (half_sine(bank_angle) * 15360 / 32767) / 100, roll_factor);
    if (abs32(t2) >= 32767)
        out.bank = step_to(out.bank, bank_target, mul32(dt, t2 / 32767) >> 8);
    return out;
}

FormatResult<LoadedControlState> native_loaded_control(const LoadedControlState& state,
                                                       const LoadedControlInputs& in) {
    if (in.elapsed < 0 || in.stall_speed_fps < 1)
        return invalid_data("invalid native control time/stall speed");
    if (!in.load_axis.valid() || !in.roll_axis.valid())
        return invalid_data("invalid loaded native control axis");
    LoadedControlState out = state;
    const LoadedAxis& a = in.load_axis;
    const LoadedAxis& b_axis = in.roll_axis;
    const std::int32_t r = in.speed_f8 >> 8;
    const std::int32_t t = in.speed_f8 > 255 ? r : neg32(r);
    const std::int32_t b = mul32(2, in.stall_speed_fps); // even, never 0 or -1
    const bool narrowed = t < b;

    std::int32_t lo = a.minimum;
    std::int32_t hi = a.maximum;
    if (narrowed) {
        lo = mul32(t, a.minimum - 256) / b + 256;
        hi = mul32(t, a.maximum - 256) / b + 256;
    }
    KERV_TRY(out.load_f8,
             native_control_slew(state.load_f8, hi, 256, std::min(lo, 0), a.acceleration,
                                 a.deceleration, in.load_deflection, in.elapsed));
    KERV_TRY(out.load_rate, native_rate_over_speed(to_i16(sub32(out.load_f8, 256)), r));
    out.load_follow =
        native_load_follow(state.load_follow, out.load_f8, in.load_follow_gain, in.elapsed);

    if (in.skip_roll) {
        out.roll = 0;
    } else {
        std::int32_t low = b_axis.minimum;
        std::int32_t high = b_axis.maximum;
        if (narrowed) {
            low = mul32(t, b_axis.minimum) / b;
            high = mul32(t, b_axis.maximum) / b;
        }
        KERV_TRY(out.roll, native_control_slew(state.roll, shl32(high, 8), 0, shl32(low, 8),
                                               b_axis.acceleration, b_axis.deceleration,
                                               in.roll_deflection, in.elapsed));
    }
    out.decaying = step_to(state.decaying, 0, in.elapsed * 90);
    return out;
}

FormatResult<ReactionControlState> native_control_tail_step(const ReactionControlState& state,
                                                            const ReactionAxisBlock& block,
                                                            const ReactionControlInputs& in) {
    if (in.elapsed < 0 || in.stall_speed_fps < 1)
        return invalid_data("invalid control-tail time/stall speed");
    ReactionControlState out = state;
    const std::int32_t speed = in.speed_f8;

    // Authority of the reaction controls: none on the ground, full at rest, none from
    // 220 ft/s, scaled by throttle and nozzle angle.
    std::int32_t e = 0;
    if (!in.on_ground) {
        const std::int32_t throttle_part = std::min(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(in.throttle) & ~0xFFu) / 50, 256);
        const std::int32_t e1 = mul32(throttle_part, std::min(in.thrust_angle_f8 >> 8, -90)) / -90;
        const std::int32_t speed_part = std::min(
            std::max(sub32(56320,
                           static_cast<std::int32_t>(static_cast<std::uint32_t>(speed) & ~0xFFu)) /
                         220,
                     0),
            256);
        e = mul32(e1, speed_part) / 256;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        const AxisLimits& axis = block.axes[k];
        KERV_TRY(out.rates[k],
                 native_control_slew(out.rates[k], mul32(axis.maximum, 256), 0,
                                     mul32(axis.minimum, 256), axis.acceleration, axis.deceleration,
                                     mul32(in.commands[k], e) / 256, in.elapsed));
    }

    if (in.on_ground) {
        out.rates = {0, 0, 0};
        out.rate_term = 0;
        const std::int64_t h64 = (std::int64_t{speed} - 18688) * 25600 / 18688;
        if (!detail::fits_i32(h64))
            return invalid_data(detail::kQuotientOverflow);
        const std::int32_t h = std::clamp(static_cast<std::int32_t>(h64), 0, 25600);
        const std::int32_t s0 = in.ground_steering.minimum;
        const std::int32_t s1 = in.ground_steering.maximum;
        const std::int32_t hi = shl32(s1 - h * (s1 + s1 / -4) / 25600, 8);
        const std::int32_t lo = shl32(s0 - h * (s0 + s0 / -4) / 25600, 8);
        const std::int32_t a = in.steering[0];
        const std::int32_t b = in.steering[1];
        const std::int32_t command = abs32(a) > abs32(b) ? a : b;
        KERV_TRY(out.main,
                 native_control_slew(out.main, hi, 0, lo, in.ground_steering.acceleration,
                                     in.ground_steering.deceleration, command, in.elapsed));
        out.secondary = step_to(out.secondary, 0, in.elapsed * 90);
        return out;
    }

    const std::int32_t d = to_i16(std::max(speed >> 8, 125));
    if (d == 0)
        return invalid_data(detail::kDivisionByZero);
    const std::int32_t m = std::clamp(640000 / d, -10240, 10240);
    const std::int32_t mo = mul32(m, block.gain1);
    KERV_TRY(const std::int32_t quotient, native_quotient(in.g_limit, block.divisor));
    const std::int32_t u = std::min(quotient, 256);
    const std::int32_t w = std::max(in.g_limit / 2, 256);
    std::int32_t mg = mul32(m, block.gain0);
    const std::int32_t v = abs32(speed >> 8);
    const std::int32_t b2 = mul32(2, in.stall_speed_fps);
    std::int32_t big_b = 0;
    if (v < b2) {
        big_b = std::min(w, mul32(u, mul32(v, mo) / b2) / 256);
        mg = mul32(mg, v) / b2;
    } else {
        big_b = std::min(w, mul32(u, mo) / 256);
    }
    const auto q = [&](std::int32_t c) -> FormatResult<std::int32_t> {
        if (mo == 0)
            return invalid_data(detail::kDivisionByZero);
        const std::int64_t quotient64 =
            std::int64_t{mul32(c, m) / 256} * std::int64_t{big_b} / std::int64_t{mo};
        if (!detail::fits_i32(quotient64))
            return invalid_data(detail::kQuotientOverflow);
        return static_cast<std::int32_t>(quotient64);
    };
    KERV_TRY(const std::int32_t r1, q(block.command1));
    KERV_TRY(const std::int32_t r2, q(block.command2));
    const std::int32_t p = in.enable_percent != 0 ? 100 - in.percent : 100;
    KERV_TRY(out.main, native_control_slew(out.main, mul32(big_b, p) / 100, 0,
                                           mul32(p, std::max(mul32(u, mg) / 256, neg32(w))) / 100,
                                           mul32(p, r1) / 100, mul32(p, r2) / 100, in.steering[1],
                                           in.elapsed));
    KERV_TRY(const std::int32_t e_ratio, native_quotient(mul32(out.main, 100), mo));
    const std::int32_t big_e = std::clamp(e_ratio, -100, 100);
    const std::int32_t f = std::max(div32(mo, 4), big_b);
    if (f != 0) {
        KERV_TRY(const std::int32_t term, native_quotient(shl32(out.main, 8), f));
        out.rate_term = std::clamp(term, -256, 256);
    } else {
        out.rate_term = 0;
    }
    out.secondary = mul32(mul32(big_e, block.scale1), 256) / 100;
    out.accumulated_angle = detail::wrap_half_turn(
        add32(out.accumulated_angle, mul32(big_e, mul32(in.elapsed, block.scale2)) >> 8));
    return out;
}

} // namespace kerv_formats::flight_model
