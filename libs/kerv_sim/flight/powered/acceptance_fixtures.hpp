#pragma once
// Fixtures of the powered-lift acceptance flights: the three rotorcraft that hold a hover (an
// Ah64, a Ch47 and a V22) set up in a hover at 200 ft over a level runway, and a flight of any
// aircraft through the flight step's entry, as a player flies it, that keeps every message it
// posts and the position it ends at.

#include "kerv_sim/flight/ground.hpp"
#include "kerv_sim/flight/powered/hover_setup.hpp"
#include "kerv_sim/flight/powered/law_fixtures.hpp"
#include "kerv_sim/flight/step_entry.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kerv_sim::flight::test {

// The round figures of `plain_configuration` with a Ch47's masses, 6 ft of gear and a 1-G
// envelope from the hover to 280 ft/s.
inline models::config::Configuration ch47_configuration() {
    auto c = plain_configuration();
    c.mass = {23400.0, 6800.0, 50000.0};
    c.propulsion = {1.0, 0.0, 1.5, 0.0};
    c.aerodynamics.envelopes = {level_envelope(0.0, 280.0)};
    c.equipment = models::variety::standard_equipment(6.0);
    return c;
}

// `id` (Ah64, Ch47 or V22) with full internal fuel, engine running at full throttle, trimmed in
// a hover at `altitude_ft` over ground at 0, heading north.
inline state::FlightState hovering_rotorcraft(kerv_formats::aircraft::AircraftId id,
                                              double altitude_ft = 200.0) {
    using kerv_formats::aircraft::AircraftId;
    state::FlightState s;
    switch (id) {
    case AircraftId::Ah64:
        s = ah64_state(altitude_ft);
        break;
    case AircraftId::Ch47: {
        const auto c = ch47_configuration();
        s = variety_state(id, powered_lift_of_identity(id, c), c);
        s.position_ft = {0.0, altitude_ft, 0.0};
        s.fuel_lbs = c.mass.internal_fuel_lbs;
        s.payload_lbs = 0.0;
        s.throttle = 1.0;
        s.velocity_fps = {0.0, 0.0, 0.0};
        s.airspeed_fps = 0.0;
        break;
    }
    case AircraftId::V22:
        s = lift_state(id, altitude_ft, 10000.0);
        break;
    default:
        throw std::logic_error("fixture aircraft does not hold a hover");
    }
    if (!powered::hover_setup::set_up_hover(s))
        throw std::logic_error("fixture rotorcraft has no hover trim");
    s.systems.messages.clear();
    return s;
}

// The input of one tick: the stick centred and the given actions.
inline input::FlightInput with_actions(std::vector<input::PilotAction> actions) {
    input::FlightInput in;
    in.actions = std::move(actions);
    return in;
}

// One flight through the flight step's entry.
struct EntryFlight {
    explicit EntryFlight(state::FlightState start) : state(std::move(start)) {}

    state::FlightState state;
    gear_contact::GearContact contact;
    // Every message posted during the flight, in order.
    std::vector<std::string> messages;

    // One tick over `ground` with `input`.
    template <class Q> void tick(const input::FlightInput& input, const Q& ground) {
        state.systems.messages.clear();
        step::flight_step_entry(state, input, ground, contact);
        messages.insert(messages.end(), state.systems.messages.begin(),
                        state.systems.messages.end());
    }

    std::ptrdiff_t count(const std::string& message) const {
        return std::count(messages.begin(), messages.end(), message);
    }
};

} // namespace kerv_sim::flight::test
