#pragma once
// How callers outside the flight module advance an aircraft by one tick: the step report is
// reset, the fixed gear of the two helicopters that cannot retract it is put down, the step runs
// with a fresh memo and the caller's ground query, "Hover hold off" is posted when hover hold
// ended in the step, and the report is stamped with the tick.
//
// The entry sets no control of its own: the caller's input reaches the step unchanged, and a
// caller that flies hands off passes a cleared (default-constructed) `FlightInput`.

#include "kerv_sim/flight/step.hpp"

namespace kerv_sim::flight::step {

inline constexpr const char* kHoverHoldOffMessage = "Hover hold off";

// One call steps one aircraft once. `contact` is the aircraft's gear-contact record (see
// `flight_step`).
void flight_step_entry(state::FlightState& state, const input::FlightInput& input, QueryRef ground,
                       gear_contact::GearContact& contact);

template <ground::GroundQuery Q>
void flight_step_entry(state::FlightState& state, const input::FlightInput& input, Q ground,
                       gear_contact::GearContact& contact) {
    flight_step_entry(state, input, QueryRef(ground), contact);
}

} // namespace kerv_sim::flight::step
