#include "kerv_sim/flight/ejection.hpp"

#include "kerv_sim/flight/wreck.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::ejection {
namespace {

using kerv_sim::ejection::PilotPhase;

void post(state::FlightState& state, std::string_view text) {
    aircraft_systems::push_system_message(state.systems, text);
}

} // namespace

bool has_ejection_seat(const state::FlightState& state) {
    return state::configuration_of(state).ejection_seat;
}

bool ejection_possible(const state::FlightState& state) {
    if (!has_ejection_seat(state) || state.systems.pilot.dead || state.pilot_seat.has_value())
        return false;
    // Killed in a ground impact or in the airframe's explosion.
    return !(state.wreck.has_value() &&
             state.wreck->phase != static_cast<std::uint8_t>(wreck::WreckPhase::Falling));
}

void eject_command(state::FlightState& state) {
    if (!ejection_possible(state)) {
        state.eject_armed_tick.reset();
        post(state, "Ejection unavailable");
        return;
    }
    if (state.eject_armed_tick.has_value()) {
        const std::uint64_t armed = *state.eject_armed_tick;
        const std::uint64_t since = state.tick >= armed ? state.tick - armed : 0;
        if (since <= kConfirmTicks) {
            eject_pilot(state);
            return;
        }
    }
    state.eject_armed_tick = state.tick;
    post(state, "Press eject again within 2 seconds to confirm");
}

bool eject_pilot(state::FlightState& state) {
    if (!ejection_possible(state))
        return false;
    const geometry::Basis axes =
        geometry::rotation_from_euler(state.heading_rad, state.pitch_rad, state.bank_rad);
    const double ch = math::cos(state.heading_rad);
    const double sh = math::sin(state.heading_rad);
    const double cp = math::cos(state.pitch_rad);
    const double heading = math::atan2(sh * cp, ch * cp);
    state.pilot_seat =
        seats::launch_seat(state.position_ft, state.velocity_fps, axes.up, heading);
    if (state::configuration_of(state).multi_crew)
        state.crew_seat = seats::predict_second_seat(state.position_ft, state.velocity_fps, axes);
    else
        state.crew_seat.reset();

    state.systems.pilot.ejected = true;
    state.eject_armed_tick.reset();
    state.autopilot.mode = autopilot::AutopilotMode::Off;
    state.autopilot.orbit_state = 2;
    state.radar_on = false;
    state.jammer_on = false;
    state.destroyed = true;
    post(state, "Pilot ejected");
    return true;
}

void ejection_step(state::FlightState& state, seats::HeightQuery height) {
    if (!state.pilot_seat.has_value())
        return;
    auto& pilot = state.systems.pilot;
    const PilotPhase before = state.pilot_seat->state;
    seats::seat_step(*state.pilot_seat, height);
    const PilotPhase after = state.pilot_seat->state;
    if (after == PilotPhase::Impact && !pilot.dead) {
        pilot.dead = true;
        pilot.wound_seconds.reset();
        post(state, "Pilot killed during ejection");
    }
    for (const std::string& text :
         aircraft_systems::pilot::pilot_condition(pilot, after == PilotPhase::Landed))
        post(state, text);
    if (before != PilotPhase::Landed && after == PilotPhase::Landed && !pilot.dead)
        post(state, "Pilot landed safely");

    if (state.crew_seat.has_value()) {
        const PilotPhase crew_before = state.crew_seat->state;
        seats::seat_step(*state.crew_seat, height);
        const PilotPhase crew_after = state.crew_seat->state;
        if (crew_after != crew_before && crew_after == PilotPhase::Impact)
            post(state, "Crew member killed during ejection");
        if (crew_after != crew_before && crew_after == PilotPhase::Landed)
            post(state, "Crew member landed safely");
    }
}

std::array<double, 3> pilot_position(const state::FlightState& state) {
    return state.pilot_seat ? state.pilot_seat->position_ft : state.position_ft;
}

} // namespace kerv_sim::flight::ejection
