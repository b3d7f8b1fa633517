#pragma once
// The pilot's condition: a wound that runs out, the critical warning, death and ejection.

#include <optional>
#include <string>
#include <vector>

namespace kerv_sim::aircraft_systems::pilot {

// Fields in declared order, which is also their checkpoint order.
struct PilotState {
    // Present while the pilot is wounded: seconds left to live.
    std::optional<double> wound_seconds;
    bool critical_warned = false; // for the current wound
    bool dead = false;            // freezes the systems
    bool ejected = false;

    bool operator==(const PilotState&) const = default;
};

// A new wound: 900 s to live, or half the time left of a wound already taken; re-arms the
// critical warning. Nothing for a dead or ejected pilot.
void wound_pilot(PilotState& pilot);

// One tick. Resting on the ground treats a wound; otherwise the wound runs down.
std::vector<std::string> pilot_condition(PilotState& pilot, bool resting_on_ground);

} // namespace kerv_sim::aircraft_systems::pilot
