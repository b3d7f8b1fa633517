#pragma once
// What the jet and tiltrotor laws share in wing-borne flight and on the gear: whether the
// aircraft stands on its gear, and the research model's tick with the powered laws' inputs.

#include "kerv_sim/flight/powered/step.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/research.hpp"

namespace kerv_sim::flight::powered::wingborne {

// The research adapter is present and the gear carries the aircraft.
bool standing_on_gear(const state::FlightState& state);

// One research-model tick on the adapter taken out of the state, with `speed_fps` against
// `stall_speed_fps`, the tick's pitch and pedal stick, the bank, the last roll rate and the
// nose's alignment with the air velocity; departures into a spin are off. The result goes into
// the research slot of the state's last report, whose absence is a programming error.
void research_step(step::PoweredTick& tick, research::ResearchState& adapter, double speed_fps,
                   double stall_speed_fps);

} // namespace kerv_sim::flight::powered::wingborne
