// Departure from controlled flight in the retail integer arithmetic: stall warning and stall,
// spin entry, spin and recovery, the tumble of a whip stall, and the touchdown crash check.

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"
#include "kerv_formats/flight_model/rotation.hpp"

#include <algorithm>

namespace kerv_formats::flight_model {

using detail::abs32;
using detail::add32;
using detail::degrees_from_angle;
using detail::mul32;
using detail::neg32;
using detail::shl32;
using detail::step_to;
using detail::sub32;
using detail::to_i16;
using detail::wrap_half_turn;
using resource::invalid_data;

namespace {

// The stage timer stops advancing once it has passed this.
constexpr std::int32_t kTimerCeiling = 5119;

std::int16_t advance_timer(std::int16_t timer, std::int16_t elapsed) {
    if (timer > kTimerCeiling)
        return timer;
    return to_i16(std::int32_t{timer} + elapsed);
}

// Profile pair interpolated by spin intensity (0..25600).
std::int32_t spin_value(const WordPair& pair, std::int32_t intensity) {
    return add32(pair.low, mul32(sub32(pair.high, pair.low), intensity) / 25600);
}

bool in_warning(DepartureStage stage) {
    return stage == DepartureStage::Warning || stage == DepartureStage::ExtendedWarning;
}

} // namespace

FormatResult<DepartureKind> native_departure_kind(DepartureKind kind, const FlightProfile& profile,
                                                  bool stalling, bool warning_request,
                                                  bool extended_warning, bool reset,
                                                  std::int16_t elapsed) {
    if (elapsed < 0)
        return invalid_data("negative departure elapsed time");
    if (reset)
        kind.stage = DepartureStage::Normal;

    switch (kind.stage) {
    case DepartureStage::Normal:
        if (warning_request)
            kind = {DepartureStage::Warning, 0};
        break;
    case DepartureStage::Warning:
    case DepartureStage::ExtendedWarning:
        if (!stalling) {
            kind.stage = DepartureStage::Normal;
            break;
        }
        kind.timer = advance_timer(kind.timer, elapsed);
        if (kind.timer >= profile.departure.warning_delay) {
            const bool extend = extended_warning && kind.stage == DepartureStage::Warning;
            kind = {extend ? DepartureStage::ExtendedWarning : DepartureStage::Stalled, 0};
        }
        break;
    case DepartureStage::Stalled:
        kind.timer = advance_timer(kind.timer, elapsed);
        if (!stalling && kind.timer >= profile.departure.stall_delay)
            kind.stage = DepartureStage::Normal;
        break;
    case DepartureStage::Spinning:
        break;
    }
    return kind;
}

bool native_spin_entry_check(DepartureStage stage, const FlightProfile& profile,
                             bool spins_disabled, std::int32_t entry_angle_f8,
                             std::int32_t direction, std::int32_t pitch_command,
                             std::int32_t yaw_command) {
    if (stage != DepartureStage::Warning && stage != DepartureStage::Stalled)
        return false;
    const std::int16_t entry = profile.departure.spin_entry;
    if (spins_disabled || entry == 2 || entry_angle_f8 < -11519)
        return false;
    if (direction != 1 && direction != -1)
        return false;
    const bool strict = entry == 1;
    return mul32(direction, yaw_command) >= (strict ? 240 : 120) &&
           pitch_command > (strict ? 128 : 0);
}

FormatResult<std::int32_t> native_stall_fraction(const FlightProfile& profile,
                                                 std::int16_t stage_timer, std::int32_t speed_fps,
                                                 std::int32_t stall_speed_fps) {
    if (stall_speed_fps < 1)
        return invalid_data("nonpositive native stall speed");
    const std::int32_t s =
        std::min((std::int32_t{profile.departure.severity} * stage_timer) / 1024, 256);
    const std::int32_t shortfall = sub32(stall_speed_fps, std::min(speed_fps, stall_speed_fps));
    const std::int32_t q = mul32(shortfall, 512) / stall_speed_fps;
    if (q <= 255)
        return s;
    return std::min(mul32(s, q) / 256, 256);
}

ScaledControls native_scaled_controls(std::int32_t fraction, std::int32_t roll, std::int32_t pitch,
                                      std::int32_t yaw, std::int32_t lift) {
    const std::int32_t remaining = sub32(256, fraction);
    const std::int32_t k = std::max(remaining, 150);
    return {mul32(roll, k) / 1024, mul32(pitch, k) / 256, mul32(yaw, k) / 1024,
            mul32(remaining, lift) / 256};
}

FormatResult<SpinState> native_spin_start(std::int8_t direction, bool recovery_lock) {
    if (direction != 1 && direction != -1)
        return invalid_data("spin direction must be signed unit");
    return SpinState{0, direction, 0, recovery_lock};
}

FormatResult<SpinStep> native_spin_step(const SpinState& state, const SpinMotion& motion,
                                        const FlightProfile& profile, const SpinInputs& inputs,
                                        std::int16_t elapsed) {
    if (elapsed < 0 || (state.direction != 1 && state.direction != -1) ||
        state.intensity_f8 > 25600)
        return invalid_data("invalid spin state/time");
    SpinStep out{state, motion, false};
    SpinState& s = out.state;
    SpinMotion& m = out.motion;
    const std::int32_t dt = elapsed;
    const std::int32_t direction = state.direction;
    const DepartureProfile& p = profile.departure;

    const std::int32_t y = mul32(direction, inputs.yaw_command);
    if (y > 199)
        s.intensity_f8 = step_to(s.intensity_f8, 25600, dt * 25);
    else if (y < -199)
        s.intensity_f8 = step_to(s.intensity_f8, 0, dt * 25);

    for (std::int32_t& rate : m.body_rates_f8)
        rate = step_to(rate, 0, dt * 90);
    m.movement_pitch_f8 = step_to(m.movement_pitch_f8, -22528, dt * 40);

    const std::int32_t intensity = s.intensity_f8;
    const std::int32_t yaw_rate = shl32(mul32(direction, spin_value(p.spin_yaw, intensity)), 8);
    m.movement_roll_f8 = wrap_half_turn(add32(m.movement_roll_f8, mul32(yaw_rate, dt) >> 8));

    m.speed_f8 = step_to(m.speed_f8, add32(mul32(inputs.base_speed_fps, 256), 28160), dt * 50);
    m.bank_offset_f8 =
        step_to(m.bank_offset_f8,
                neg32(shl32(mul32(direction, spin_value(p.spin_bank, intensity)), 8)), dt * 40);
    m.aoa_offset_f8 =
        step_to(m.aoa_offset_f8, shl32(spin_value(p.spin_aoa, intensity), 8), dt * 40);
    m.slip_offset_f8 = step_to(m.slip_offset_f8, 0, dt * 40);

    // Recovery: a spin_exit of 0..100 locks recovery out once the spin has developed that far;
    // -2 (65534) asks only for forward stick, anything else also for half throttle.
    const std::uint16_t exit = static_cast<std::uint16_t>(p.spin_exit);
    if (exit <= 100 && (intensity >> 8) >= exit)
        s.recovery_locked = true;
    if (s.recovery_locked) {
        s.recovery_elapsed = 0;
        return out;
    }
    const bool pitch_ok = exit == 65534
                              ? inputs.pitch_command < 0
                              : inputs.pitch_command < -100 && inputs.recovery_throttle > 12799;
    const bool held = (m.speed_f8 >> 8) > add32(inputs.base_speed_fps, 10) && y <= -200 && pitch_ok;
    if (!held) {
        s.recovery_elapsed = 0;
        return out;
    }
    s.recovery_elapsed = to_i16(std::int32_t{s.recovery_elapsed} + dt);
    const std::int32_t needed = p.spin_exit <= -2 ? 256 : 768;
    out.exit_ready = s.recovery_elapsed >= needed;
    return out;
}

FormatResult<TumbleStep> native_tumble_step(const TumbleRecord& record, const NativeSineTable& sine,
                                            std::int32_t now, bool reset, DepartureStage stage) {
    TumbleStep out{record, false, 0};
    TumbleRecord& r = out.record;
    if (reset || stage == DepartureStage::Spinning)
        r.end_time = 0;
    if (now >= r.end_time)
        return out;
    const std::int32_t span = sub32(r.end_time, r.start_time);
    const std::int32_t el = sub32(now, r.start_time);
    if (span <= 0 || el < 0 || (r.direction != 1 && r.direction != -1))
        return invalid_data("invalid native tumble time/direction");
    const std::int32_t a = sub32(mul32(el, 32760) / span, 16380);
    const std::int32_t s = native_sin_cos(sine, static_cast<std::uint16_t>(a)).sin;
    const std::int32_t v = (s + 32767) / 256;
    out.increment = to_i16(mul32(r.direction, mul32(v - r.previous_value, 32760) / 256));
    r.last_value = to_i16(v);
    r.previous_value = to_i16(v);
    out.active = true;
    return out;
}

FormatResult<NativeAttitude> native_stalled_fall(const NativeSineTable& sine,
                                                 const NativeAttitude& attitude,
                                                 const StalledFallInputs& in) {
    if (in.elapsed < 0 || in.fraction > 256 || in.pitch_down < 0)
        return invalid_data("invalid stalled fall inputs");
    const std::int32_t dt = in.elapsed;
    const std::int32_t cosine = std::max<std::int32_t>(native_sin_cos(sine, in.pitch_angle).cos, 0);
    const std::int32_t k = static_cast<std::int16_t>(in.pitch_angle) < 0 ? cosine : 0x7fff;
    const std::int32_t product = mul32(mul32(in.pitch_down, in.fraction), k);
    const std::int32_t g = product / 32767;
    const bool negligible = product >= -32766 && product <= 32766;

    NativeAttitude out = attitude;
    std::int32_t target = 0;
    if (attitude.bank > 0) {
        target = 23040;
    } else if (attitude.bank < 0) {
        target = -23040;
    } else {
        if (!in.draw_present)
            return invalid_data("missing explicit zero-roll RNG draw");
        target = (in.drawn & 1) != 0 ? 23040 : -23040;
    }

    if (in.now >= in.tumble_end && !negligible && out.pitch != -23040)
        out.pitch = step_to(out.pitch, -23040, mul32(g, dt) >> 8);

    const std::int32_t r = mul32(mul32(in.fraction, cosine), 20);
    if (r >= 32767 && out.bank != target)
        out.bank = step_to(out.bank, target, mul32(r / 32767, dt) >> 8);
    out.bank = wrap_half_turn(out.bank);
    return out;
}

TurnedAttitude native_turn_attitude(const NativeSineTable& sine, const NativeAtanTable& atan,
                                    const NativeAttitude& attitude,
                                    std::uint16_t heading_increment) {
    const std::uint64_t packed =
        pack_attitude(native_angle_units(attitude.heading), native_angle_units(attitude.pitch),
                      native_negated_angle_units(attitude.bank));
    const std::uint64_t turned =
        rotation::native_rotation(sine, atan, packed, heading_increment, 0);
    TurnedAttitude out;
    out.heading = packed_heading(turned);
    out.pitch = packed_pitch(turned);
    out.bank = packed_bank(turned);
    out.attitude.heading = degrees_from_angle(static_cast<std::int16_t>(out.heading));
    out.attitude.pitch = degrees_from_angle(static_cast<std::int16_t>(out.pitch));
    out.attitude.bank = degrees_from_angle(-std::int32_t{static_cast<std::int16_t>(out.bank)});
    return out;
}

FormatResult<DepartureOutput> native_departure_stage(DepartureRecord& record, NativeRng& rng,
                                                     const FlightProfile& profile,
                                                     const NativeSineTable& sine,
                                                     const NativeAtanTable& atan,
                                                     const DepartureInputs& in) {
    const auto command_ok = [](std::int32_t c) { return c >= -256 && c <= 256; };
    const DepartureProfile& p = profile.departure;
    if (in.elapsed < 0 || !command_ok(in.roll_command) || !command_ok(in.pitch_command) ||
        !command_ok(in.yaw_command) || in.stall_speed_fps < 1 || in.base_speed_fps < 1 ||
        p.warning_delay < 0 || p.stall_delay < 0 || p.severity < 0 || p.pitch_down < 0)
        return invalid_data("invalid native departure stage inputs");

    DepartureRecord rec = record;
    NativeRng gen = rng;
    DepartureOutput out;
    std::int32_t roll = in.roll_command;
    std::int32_t pitch = in.pitch_command;
    std::int32_t yaw = in.yaw_command;
    std::int32_t lift = in.lift;

    if (in.on_ground) {
        rec.stage = DepartureStage::Normal;
        if ((rec.speed_f8 >> 8) < std::min(in.pitch_cutoff_speed_fps, 73))
            pitch = 0;
        if (rec.speed_f8 < 1280) {
            roll = 0;
            yaw = 0;
        }
    }

    const bool spins_disabled = (in.options & kNativeSpinsDisabled) != 0;
    if (!spins_disabled && in.entry_angle_f8 >= -11519 && p.spin_entry != 2 &&
        (rec.stage == DepartureStage::Warning || rec.stage == DepartureStage::Stalled)) {
        std::int8_t direction = 1;
        if (rec.body_rates_f8[0] > 0) {
            direction = 1;
        } else if (rec.body_rates_f8[0] < 0) {
            direction = -1;
        } else if (in.turn_hint > 0) {
            direction = -1;
        } else if (in.turn_hint < 0) {
            direction = 1;
        } else {
            KERV_TRY(const bool left, native_rng_percent_roll(gen, 50));
            direction = left ? -1 : 1;
        }
        if (native_spin_entry_check(rec.stage, profile, spins_disabled, in.entry_angle_f8,
                                    direction, pitch, yaw)) {
            KERV_TRY(rec.spin, native_spin_start(direction, in.recovery_lock));
            rec.stage = DepartureStage::Spinning;
        }
    }

    if (rec.stage == DepartureStage::Spinning) {
        const SpinMotion motion{rec.body_rates_f8, rec.attitude.pitch, rec.attitude.bank,
                                rec.speed_f8,      rec.bank_offset_f8, rec.aoa_offset_f8,
                                rec.slip_offset_f8};
        const SpinInputs spin_in{
            pitch, yaw, in.recovery_throttle, in.base_speed_fps, in.entry_angle_f8, spins_disabled};
        KERV_TRY(const SpinStep step,
                 native_spin_step(rec.spin, motion, profile, spin_in, in.elapsed));
        rec.spin = step.state;
        rec.body_rates_f8 = step.motion.body_rates_f8;
        rec.attitude.pitch = step.motion.movement_pitch_f8;
        rec.attitude.bank = step.motion.movement_roll_f8;
        rec.speed_f8 = step.motion.speed_f8;
        rec.bank_offset_f8 = step.motion.bank_offset_f8;
        rec.aoa_offset_f8 = step.motion.aoa_offset_f8;
        rec.slip_offset_f8 = step.motion.slip_offset_f8;
        if (step.exit_ready)
            rec.stage = DepartureStage::Normal;
        out.controls = {roll, pitch, yaw, lift};
        out.not_spinning = false;
        out.spin_exit = step.exit_ready;
        out.recovery_locked = rec.spin.recovery_locked;
        record = rec;
        rng = gen;
        return out;
    }

    const std::uint16_t pitch_angle = native_angle_units(rec.attitude.pitch);
    if (rec.stage == DepartureStage::Stalled) {
        KERV_TRY(
            const std::int32_t fraction,
            native_stall_fraction(profile, rec.stage_timer, rec.speed_f8 >> 8, in.stall_speed_fps));
        StalledFallInputs fall{in.clock,    rec.tumble.end_time, fraction, in.elapsed,
                               pitch_angle, p.pitch_down,        false,    0};
        if (rec.attitude.bank == 0) {
            KERV_TRY(const std::int32_t drawn, native_rng_shuffle(gen, 256));
            fall.draw_present = true;
            fall.drawn = static_cast<std::uint8_t>(static_cast<std::uint32_t>(drawn) & 0xFFu);
        }
        KERV_TRY(rec.attitude, native_stalled_fall(sine, rec.attitude, fall));
        const ScaledControls scaled = native_scaled_controls(fraction, roll, pitch, yaw, lift);
        roll = scaled.roll;
        pitch = scaled.pitch;
        yaw = scaled.yaw;
        lift = scaled.lift;
        out.stall_fraction = fraction;
    }

    // Stage update; leaving the warning with the nose high and the speed gone starts a tumble.
    const DepartureStage before = rec.stage;
    const bool stalling = in.stalling == 1 && !in.stall_suppressed;
    KERV_TRY(const DepartureKind kind,
             native_departure_kind({rec.stage, rec.stage_timer}, profile, stalling,
                                   stalling && in.warning_request == 1, in.extended_warning, false,
                                   in.elapsed));
    rec.stage = kind.stage;
    rec.stage_timer = kind.timer;
    if (in_warning(before) && !in_warning(rec.stage)) {
        const std::int32_t signed_pitch = static_cast<std::int16_t>(pitch_angle);
        const bool whip = (signed_pitch >= 0 && rec.speed_f8 < 0) ||
                          (signed_pitch > 12739 && rec.speed_f8 <= 28160);
        if (whip && in.clock >= rec.tumble.end_time) {
            rec.tumble.start_time = in.clock;
            rec.tumble.end_time = add32(sub32(in.clock, (signed_pitch * 128) / 16380), 512);
            rec.tumble.previous_value = 0;
            rec.tumble.direction = in.turn_hint <= 0 ? 1 : -1;
        } else {
            rec.tumble.end_time = 0;
        }
    }

    KERV_TRY(const TumbleStep tumble,
             native_tumble_step(rec.tumble, sine, in.clock, in.on_ground, rec.stage));
    rec.tumble = tumble.record;
    if (tumble.active) {
        const TurnedAttitude turned = native_turn_attitude(
            sine, atan, rec.attitude, static_cast<std::uint16_t>(tumble.increment));
        rec.attitude = turned.attitude;
        out.turn = true;
        out.turned = true;
        out.turn_heading = turned.heading;
        out.turn_pitch = turned.pitch;
        out.turn_bank = turned.bank;
    }

    out.controls = {roll, pitch, yaw, lift};
    out.recovery_locked = rec.spin.recovery_locked;
    record = rec;
    rng = gen;
    return out;
}

std::uint8_t native_departure_thresholds(const LandingLimits& limits, std::int32_t bank_f8,
                                         std::int32_t pitch_f8, std::int32_t forward_f8,
                                         std::int32_t side_f8, std::int16_t vertical_fps) {
    const auto magnitude16 = [](std::int32_t v) { return abs32(std::int32_t{to_i16(v >> 8)}); };
    const std::int32_t x1 = magnitude16(bank_f8) - limits.roll_degrees;
    const std::int32_t x2 = magnitude16(pitch_f8) - limits.pitch_degrees;
    const std::int32_t x3 = sub32(forward_f8 >> 8, limits.forward_fps);
    const std::int32_t x4 = magnitude16(side_f8) - limits.side_fps;
    const std::int32_t x5 = std::int32_t{limits.descent_fps} + vertical_fps;
    if (x1 >= 21 || x2 >= 21 || x3 >= 51 || x4 >= 11 || x5 < -20)
        return 6;
    if (x1 > 0 || x2 > 0 || x3 > 0 || x4 > 0 || x5 < 0)
        return 5;
    return 0;
}

} // namespace kerv_formats::flight_model
