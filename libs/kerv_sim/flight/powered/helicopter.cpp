#include "kerv_sim/flight/powered/helicopter.hpp"

#include <stdexcept>

namespace kerv_sim::flight::powered::helicopter {

void helicopter_law(step::PoweredTick&, const rotor::SingleRotorInputs&) {
    throw std::logic_error("Helicopter has no force law");
}

} // namespace kerv_sim::flight::powered::helicopter
