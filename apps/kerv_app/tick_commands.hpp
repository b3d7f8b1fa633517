// The seat commands queued for the next World tick, and the gun trigger that feeds them.
#pragma once

#include <cstdint>
#include <vector>

namespace kerv_app {

// One seat command for the next tick: a kind byte, kind-specific bytes and a 32-bit value.
struct PendingSeatCommand {
  std::uint8_t kind = 0;
  std::vector<std::uint8_t> bytes;
  std::uint32_t value = 0;

  friend bool operator==(const PendingSeatCommand&, const PendingSeatCommand&) = default;
};

// At most this many commands wait for one tick; further ones are dropped without notice.
inline constexpr std::size_t kMaxTickCommands = 256;

// Seat command kind 2: a cockpit combat command code byte.
inline constexpr std::uint8_t kCombatCommandKind = 2;
inline constexpr std::uint8_t kGunKeyDown = 23;
inline constexpr std::uint8_t kGunKeyUp = 24;

// Appends the command while fewer than 256 are queued.
void queue_tick_command(std::vector<PendingSeatCommand>& tick_commands, PendingSeatCommand command);

// When `held` differs from `gun_trigger_held`, keeps it and queues GunKeyDown (held) or
// GunKeyUp (released); nothing when unchanged.
void set_gun_trigger(std::vector<PendingSeatCommand>& tick_commands, bool& gun_trigger_held,
                     bool held);

} // namespace kerv_app
