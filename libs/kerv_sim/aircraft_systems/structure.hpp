#pragma once
// The airframe: its loss, wing damage, a burning fire and a weakened structure that G overload
// breaks.

#include <optional>
#include <string>
#include <vector>

namespace kerv_sim::aircraft_systems::structure {

// Fields in declared order, which is also their checkpoint order.
struct StructureState {
    bool destroyed = false; // freezes the systems
    // Set with `destroyed` by the loss operation: true out of bounds, false overspeed.
    std::optional<bool> loss_cause;
    bool wing_damaged = false;
    // Present while a fire burns: seconds left before it destroys the aircraft.
    std::optional<double> fire_seconds;
    bool weakened = false;
    // Time spent above the weakened structure's G limit; never decreases.
    double overload_seconds = 0.0;

    bool operator==(const StructureState&) const = default;
};

// Starts a fire with `seconds` left, or keeps a burning fire's remaining time when shorter.
void start_fire(StructureState& structure, double seconds);

// One tick: the fire burns down, then the G rule of a weakened structure; both may raise their
// text in the same tick.
std::vector<std::string> structure_step(StructureState& structure, double load_factor,
                                        double damage_fraction);

} // namespace kerv_sim::aircraft_systems::structure
