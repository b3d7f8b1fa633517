#include "kerv_sim/flight/slow_systems.hpp"

#include "kerv_sim/flight/state.hpp"

#include <stdexcept>

namespace kerv_sim::flight::slow_systems {

SlowSystems update_slow_systems(state::FlightState&, const model::FlightModelHandle&,
                                const input::GroundSample&, const input::FlightInput&) {
    throw std::logic_error("update_slow_systems is not built yet");
}

} // namespace kerv_sim::flight::slow_systems
