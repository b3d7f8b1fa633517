#include "kerv_input/rumble.hpp"

#include <algorithm>
#include <cmath>

namespace kerv_input::rumble {

namespace {

struct PulseKind {
    std::uint8_t slot;
    std::uint16_t duration;
    std::uint16_t cooldown;
    double low;
    double high;
};

constexpr std::array<PulseKind, 9> kPulseKinds{{
    {0, 8, 6, 0.08, 0.16},
    {1, 18, 12, 0.18, 0.10},
    {2, 12, 12, 0.12, 0.07},
    {8, 24, 60, 0.08, 0.04},
    {3, 10, 6, 0.10, 0.16},
    {4, 15, 12, 0.10, 0.06}, // scaled by the caller's strength
    {5, 18, 60, 0.06, 0.10},
    {6, 20, 12, 0.25, 0.18},
    {7, 22, 120, 0.35, 0.20},
}};

constexpr std::uint32_t kContinuousTicks = 90;
constexpr double kContinuousLow = 0.035;
constexpr double kContinuousHigh = 0.01;

} // namespace

void reset_rumble(RumbleState& state) {
    state = RumbleState{};
}

bool start_rumble_pulse(RumbleState& state, std::uint8_t kind, double strength) {
    if (kind >= kPulseKinds.size())
        return false;
    const PulseKind& pulse = kPulseKinds[kind];
    double scale = 1;
    if (kind == 5) {
        if (!std::isfinite(strength) || strength <= 0)
            return false;
        scale = std::min(strength, 1.0);
    }
    RumbleSlot& slot = state.slots[pulse.slot];
    if (slot.cooldown != 0)
        return false;
    slot.low = pulse.low * scale;
    slot.high = pulse.high * scale;
    slot.remaining = pulse.duration;
    slot.cooldown = pulse.cooldown;
    state.dirty = true;
    return true;
}

std::chrono::microseconds rumble_ticks_to_duration(std::uint32_t ticks) {
    const std::uint64_t micros = (std::uint64_t{ticks} * 1'000'000 + 119) / 120;
    return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(micros));
}

RumbleCommand rumble_frame(RumbleState& state) {
    RumbleCommand command;
    if (state.continuous && state.ticks_since_command >= kContinuousRefreshTicks)
        state.dirty = true;
    if (state.dirty && state.ticks_since_command >= kCommandSpacingTicks) {
        std::uint32_t duration = state.continuous ? kContinuousTicks : 0;
        double low = state.continuous ? kContinuousLow : 0.0;
        double high = state.continuous ? kContinuousHigh : 0.0;
        for (const RumbleSlot& slot : state.slots) {
            if (slot.remaining == 0)
                continue;
            duration = std::max<std::uint32_t>(duration, slot.remaining);
            low = std::max(low, slot.low);
            high = std::max(high, slot.high);
        }
        state.dirty = false;
        state.ticks_since_command = 0;
        if (duration == 0) {
            if (state.active)
                command.kind = RumbleCommand::Kind::Stop;
            state.active = false;
        } else {
            command = {RumbleCommand::Kind::Play, low, high, rumble_ticks_to_duration(duration)};
            state.active = true;
        }
    }
    for (RumbleSlot& slot : state.slots) {
        if (slot.remaining == 1)
            state.dirty = true;
        if (slot.remaining > 0)
            --slot.remaining;
        if (slot.cooldown > 0)
            --slot.cooldown;
    }
    if (state.ticks_since_command < 65535)
        ++state.ticks_since_command;
    return command;
}

} // namespace kerv_input::rumble
