#pragma once
// The force law of a tandem-rotor helicopter: a front and a rear rotor, no tail rotor. It
// follows the single-rotor helicopter's law step for step; the forces come from both rotors,
// computed once with the raw stick for the augmentation's air data and once more with the
// augmented stick and the tandem trim schedule for the tick.

#include "kerv_sim/flight/powered/step.hpp"
#include "kerv_sim/flight/powered/tandem_rotor.hpp"

namespace kerv_sim::flight::powered::tandem {

// One tick of the powered step with the tandem law.
void tandem_law(step::PoweredTick& tick, const rotor::TandemRotorInputs& inputs);

// Whether either disc's retreating-blade-stall factor exceeds 0.05 (the rear alone counts).
bool tandem_blade_stall(const rotor::TandemRotorForces& forces);

// The rollover test before the position moves: with easy physics off (`switches`), standing on
// the ground with the research adapter, the rotors' thrust (`total_thrust_lbf`) above a tenth of
// the weight, more than 15 degrees of bank and the rotors' mean lateral disc state not leaning
// against the bank (above -0.01 in the bank's sense).
bool tandem_rolling_over(const state::FlightState& state, double weight_lbs, bool switches);

} // namespace kerv_sim::flight::powered::tandem
