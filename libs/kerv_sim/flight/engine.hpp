#pragma once
// A consistent view of an aircraft's mass and engine output: the carried mass, the payload
// setter that keeps the take-off mass limit, the engines' output of the moment and the even
// split of a total across up to four engines.

#include "kerv_formats/resource.hpp"
#include "kerv_sim/aircraft_systems/handling.hpp"
#include "kerv_sim/flight/state.hpp"

#include <cstdint>

namespace kerv_sim::flight::engine {

using aircraft_systems::handling::Power;

// lb: the fuel in the nine external tanks while weapon weights are ignored, else the payload.
double carried_mass(const state::FlightState& state);

// Sets the payload when it is a finite number not below zero (-0 allowed) and the gross mass
// (fuel + payload + empty) is finite and within the maximum take-off mass; otherwise "payload
// outside aircraft mass limits" and the state is unchanged.
kerv_formats::FormatResult<void> set_payload_mass(state::FlightState& state, double payload_lbs);

// The engines' output now, for `engine_count` engines (0 counts as 1; at most four slots are
// filled, while the record reports the count given).
Power engine_power(const state::FlightState& state, std::uint8_t engine_count);

// `total` shared evenly by the first n slots, n = `engine_count` with 0 counted as 1 and at
// most 4; the record reports n.
Power split_across_engines(std::uint8_t engine_count, double total, double fuel_seconds);

} // namespace kerv_sim::flight::engine
