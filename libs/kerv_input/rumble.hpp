#pragma once
// Controller rumble: short pulses of nine fixed kinds mixed, once per simulation tick, into
// commands for a controller's low- and high-frequency motors, at most one every 6 ticks.

#include <array>
#include <chrono>
#include <cstdint>

namespace kerv_input::rumble {

struct RumbleSlot {
    double low = 0;
    double high = 0;
    std::uint16_t remaining = 0; // ticks the pulse still runs
    std::uint16_t cooldown = 0;  // ticks before the slot takes a new pulse
};

inline constexpr std::size_t kRumbleSlots = 9;
inline constexpr std::uint16_t kCommandSpacingTicks = 6;
inline constexpr std::uint16_t kContinuousRefreshTicks = 60;

struct RumbleState {
    std::array<RumbleSlot, kRumbleSlots> slots{};
    std::uint16_t ticks_since_command = kCommandSpacingTicks;
    bool dirty = false;
    bool active = false;     // the last command sent was a play command
    bool continuous = false; // set by the caller: a sustained low rumble is wanted
};

struct RumbleCommand {
    enum class Kind : std::uint8_t { None, Stop, Play };
    Kind kind = Kind::None;
    double low = 0;
    double high = 0;
    std::chrono::microseconds duration{0};
};

// Zeroes the slots and flags; the next command may go out at once.
void reset_rumble(RumbleState& state);

// Starts a pulse of `kind` (0..8); `strength` scales kind 5 only. False when refused.
bool start_rumble_pulse(RumbleState& state, std::uint8_t kind, double strength);

// Advances one tick; returns the command to send, if any.
RumbleCommand rumble_frame(RumbleState& state);

// Whole ticks at 120 per second as time, rounded up to whole microseconds.
std::chrono::microseconds rumble_ticks_to_duration(std::uint32_t ticks);

} // namespace kerv_input::rumble
