#include "kerv_sim/flight/airframe_path.hpp"

#include "kerv_sim/flight/state.hpp"

#include <stdexcept>

namespace kerv_sim::flight::airframe_path {

research::ResearchRecord research_record_of(const models::config::Configuration&) {
    throw std::logic_error("research_record_of is not built yet");
}

void airframe_path(state::FlightState&, const model::FlightModelHandle&,
                   const slow_systems::SlowSystems&, const AirframePathInputs&, const GroundAt&,
                   gear_contact::GearContact&) {
    throw std::logic_error("airframe_path is not built yet");
}

} // namespace kerv_sim::flight::airframe_path
