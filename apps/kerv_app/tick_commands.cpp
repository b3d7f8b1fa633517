#include "kerv_app/tick_commands.hpp"

namespace kerv_app {

void queue_tick_command(std::vector<PendingSeatCommand>& tick_commands,
                        PendingSeatCommand command) {
  if (tick_commands.size() < kMaxTickCommands) {
    tick_commands.push_back(std::move(command));
  }
}

void set_gun_trigger(std::vector<PendingSeatCommand>& tick_commands, bool& gun_trigger_held,
                     bool held) {
  if (held == gun_trigger_held) {
    return;
  }
  gun_trigger_held = held;
  queue_tick_command(tick_commands,
                     {kCombatCommandKind, {held ? kGunKeyDown : kGunKeyUp}, 0});
}

} // namespace kerv_app
