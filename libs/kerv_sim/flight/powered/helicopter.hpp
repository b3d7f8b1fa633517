#pragma once
// The force law of a single-rotor helicopter (a main rotor with a tail rotor).

#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/step.hpp"

namespace kerv_sim::flight::powered::helicopter {

// One tick of the powered step with the helicopter law.
void helicopter_law(step::PoweredTick& tick, const rotor::SingleRotorInputs& inputs);

} // namespace kerv_sim::flight::powered::helicopter
