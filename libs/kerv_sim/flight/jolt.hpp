#pragma once
// The shake of a nearby blast: the aircraft is pushed away from the blast and set spinning about
// its axes, and the spin dies away over a fraction of a second.

#include "kerv_sim/flight/state.hpp"

#include <array>

namespace kerv_sim::flight::jolt {

// One blast at `from` (ft) of `strength` of which the aircraft takes `share`: a push of 15 ft/s
// per unit of magnitude away from the blast and increments of the jolt rates, recorded in the
// step report. Nothing for a destroyed aircraft, one flying the native model, or when the
// magnitude or the direction is not a positive finite figure.
void apply_jolt(state::FlightState& state, const std::array<double, 3>& from, double strength,
                double share);

// Turns the attitude by the remaining jolt rates for one tick and lets them decay (time constant
// 18 ticks); a rate whose magnitude falls below 0.001 becomes exactly 0.
void jolt_step(state::FlightState& state);

} // namespace kerv_sim::flight::jolt
