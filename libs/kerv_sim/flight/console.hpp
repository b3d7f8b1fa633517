#pragma once
// The sensor console of a gunship: its refusals and the orbit it flies around a ground point,
// engaged as the orbit mode of the autopilot. The orbit plan itself comes from the mission AI's
// orbit planner, handed in; until it exists the default planner throws `std::logic_error`.

#include "kerv_sim/flight/state.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace kerv_sim::flight::console {

struct OrbitPlanner {
    // A fresh orbit plan for the aircraft at an altitude (ft).
    std::function<autopilot::OrbitBlock(const state::FlightState&, double altitude_ft)> build;
};

OrbitPlanner default_orbit_planner();

// "The aircraft is down", "Sensor console: not on the ground", "Sensor console: the autopilot is
// damaged", or none.
std::optional<std::string_view> sensor_console_refusal(const state::FlightState& state,
                                                       bool on_ground);

// Engages the orbit over a ground point, the plan held to a 30-degree bank and a 35-degree look
// angle at the reference altitude (13000 ft when the altitude given is not above 0).
void orbit_point(state::FlightState& state, const std::array<double, 3>& point,
                 double altitude_ft, const OrbitPlanner& planner = default_orbit_planner());

// Engages the orbit from the current pose: heading, altitude (1000..25000 ft) and airspeed.
void orbit_here(state::FlightState& state, double altitude_ft,
                const OrbitPlanner& planner = default_orbit_planner());

// Re-targets an orbit that follows the aircraft to the current pose.
void recentre_orbit(state::FlightState& state);

} // namespace kerv_sim::flight::console
