#pragma once
// Two small codes that summarise an aircraft's state for the cockpit, the sounds, the replay
// recorder and the flight step: the stall or departure stage, and why a selected afterburner
// does not burn.

#include "kerv_sim/flight/state.hpp"

#include <cstdint>

namespace kerv_sim::flight::codes {

// 1..4 a stall or departure stage, 5 none. `ground_ft` is the ground height under the aircraft.
std::uint8_t departure_stage_code(const state::FlightState& state, double ground_ft);

// 7 not selected (or burning), 0 engines stopped, 1 afterburner damaged, 2 no engine power,
// 3 no afterburner thrust, 4 no fuel, 5 throttle at or below the detent, 6 lift jets in use.
std::uint8_t afterburner_state_code(const state::FlightState& state);

} // namespace kerv_sim::flight::codes
