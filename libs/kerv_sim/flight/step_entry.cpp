#include "kerv_sim/flight/step_entry.hpp"

#include "kerv_sim/aircraft_systems.hpp"

#include <variant>

namespace kerv_sim::flight::step {
namespace {

// The two aircraft whose landing gear does not retract.
bool fixed_gear(const model::FlightModelHandle& model) {
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&model);
    return variety != nullptr && (variety->id == kerv_formats::aircraft::AircraftId::Ah64 ||
                                  variety->id == kerv_formats::aircraft::AircraftId::Ch47);
}

} // namespace

void flight_step_entry(state::FlightState& state, const input::FlightInput& input, QueryRef ground,
                       gear_contact::GearContact& contact) {
    state.report = report::StepReport{};
    if (fixed_gear(state.model)) {
        state.gear_down = true;
        state.gear_position = 1.0;
    }
    const bool hover_hold_before = state.autopilot.mode == autopilot::AutopilotMode::HoverHold;

    input::GroundMemo memo;
    GroundAccess access(memo, ground);
    flight_step(state, input, access, contact);

    // A hold engaged by this step's own switch and ended within it (a touchdown) is told off
    // too: the step's hover report saw the mode held.
    const bool held_in_step = state.report.hover.has_value() &&
                              state.report.hover->mode_before ==
                                  static_cast<std::uint8_t>(autopilot::AutopilotMode::HoverHold);
    if ((hover_hold_before || held_in_step) &&
        state.autopilot.mode != autopilot::AutopilotMode::HoverHold)
        aircraft_systems::push_system_message(state.systems, kHoverHoldOffMessage);
    state.report.tick = state.tick;
}

} // namespace kerv_sim::flight::step
