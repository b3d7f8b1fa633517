#include "kerv_sim/flight/powered/wingborne.hpp"

#include "kerv_sim/flight/airframe_path.hpp"
#include "kerv_sim/flight/research.hpp"

#include <stdexcept>

namespace kerv_sim::flight::powered::wingborne {

bool standing_on_gear(const state::FlightState& state) {
    return state.research.has_value() && state.research->on_ground != 0;
}

void research_step(step::PoweredTick& tick, research::ResearchState& adapter, double speed_fps,
                   double stall_speed_fps) {
    state::FlightState& s = tick.state;
    research::ResearchStepInputs inputs;
    inputs.speed = speed_fps;
    inputs.stall_speed = stall_speed_fps;
    inputs.departure_depth = tick.controls[0];
    inputs.spin_control = tick.controls[2];
    inputs.bank = s.bank_rad;
    inputs.entry_rate = s.roll_rate;
    inputs.nose_alignment =
        geometry::vec3_dot(tick.basis.forward, geometry::vec3_normalize(tick.air_velocity));
    inputs.departure_enabled = false;
    const auto result = research::research_flight_step(
        adapter, airframe_path::research_record_of(tick.configuration), inputs);
    if (!s.report.telemetry.has_value())
        throw std::logic_error("research step without a last report");
    s.report.telemetry->research.result = result;
}

} // namespace kerv_sim::flight::powered::wingborne
