#include "kerv_sim/flight/powered/controls.hpp"

#include <stdexcept>

namespace kerv_sim::flight::powered::controls {

bool stick_centred(const Stick&) { throw std::logic_error("powered controls not built"); }
Stick apply_control_trim(state::FlightState&, const Stick&) {
    throw std::logic_error("powered controls not built");
}
LeverCommands lever_commands_of(const input::FlightInput&) {
    throw std::logic_error("powered controls not built");
}
void apply_lever_commands(state::FlightState&, const LeverCommands&) {
    throw std::logic_error("powered controls not built");
}
sas::SasOutput control_inputs_with_sas(state::FlightState&, const params::PoweredLift&,
                                       const Stick&, const rotor::RotorAirData&) {
    throw std::logic_error("powered controls not built");
}
Vec3 body_rates(const state::FlightState&) { throw std::logic_error("powered controls not built"); }
void set_body_rates(state::FlightState&, const Vec3&) {
    throw std::logic_error("powered controls not built");
}
void set_last_body_rates(state::FlightState&, double, double) {
    throw std::logic_error("powered controls not built");
}
Basis integrate_rotation(state::FlightState&, const Vec3&, const Vec3&, const Vec3&) {
    throw std::logic_error("powered controls not built");
}

} // namespace kerv_sim::flight::powered::controls
