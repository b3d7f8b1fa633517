#pragma once
// Leaving the aircraft: the two-press eject control, the start of the ejection (one seat, or two
// on a two-seat aircraft) and the seats' per-tick follow-up with its cockpit messages.

#include "kerv_sim/flight/seats.hpp"
#include "kerv_sim/flight/state.hpp"

#include <array>

namespace kerv_sim::flight::ejection {

// The confirming press must come within this many ticks (2 s) of the first.
inline constexpr std::uint64_t kConfirmTicks = 240;

bool has_ejection_seat(const state::FlightState& state);

// The model has a seat, the pilot is alive, no seat exists yet, and the airframe has not
// already hit the ground or exploded.
bool ejection_possible(const state::FlightState& state);

// The cockpit's eject control, called for every eject request.
void eject_command(state::FlightState& state);

// Starts the ejection when possible: the pilot's seat along the aircraft's up axis, the second
// crew member's seat on a two-seat aircraft, the aircraft given up (destroyed, autopilot, radar
// and jammer off, the pending press cleared). False, with no message, when impossible.
bool eject_pilot(state::FlightState& state);

// One tick of the seats while the pilot's seat exists, with the cockpit messages of their
// landings and deaths and the pilot's wound timer.
void ejection_step(state::FlightState& state, seats::HeightQuery height);

template <class Height> void ejection_step(state::FlightState& state, const Height& height) {
    ejection_step(state, seats::borrow_height(height));
}

// The aircraft's position until the pilot's seat exists, then the seat's.
std::array<double, 3> pilot_position(const state::FlightState& state);

} // namespace kerv_sim::flight::ejection
