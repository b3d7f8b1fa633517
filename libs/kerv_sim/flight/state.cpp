#include "kerv_sim/flight/state.hpp"

#include <stdexcept>

namespace kerv_sim::flight::state {

const models::config::Configuration& configuration_of(const FlightState& state) {
    const auto& shared = models::variety::model_configuration(state.model);
    if (shared == nullptr)
        throw std::logic_error("flight state has no flight-model configuration");
    return *shared;
}

} // namespace kerv_sim::flight::state
