#include "kerv_sim/flight/powered/support.hpp"

#include <stdexcept>

namespace kerv_sim::flight::powered::support {

std::array<std::uint8_t, 4> lift_engine_gates(const PoweredState&) {
    throw std::logic_error("powered support not built");
}
void ground_rollover_check(state::FlightState&, bool, double, double, double) {
    throw std::logic_error("powered support not built");
}
std::pair<double, double> fuel_weight_factor(const state::FlightState&,
                                             const models::config::Configuration&, double) {
    throw std::logic_error("powered support not built");
}
std::array<std::uint8_t, 4> request_gate_word(const state::FlightState&, std::uint32_t) {
    throw std::logic_error("powered support not built");
}
std::pair<double, double> lift_control_setting(const state::FlightState&) {
    throw std::logic_error("powered support not built");
}

} // namespace kerv_sim::flight::powered::support
