#pragma once
// The pilot's requests of one aircraft: cockpit switches, the three pilot-selectable autopilot
// modes, throttle and powered-lift inputs, stability and trim settings, and the eject request.
// A refusal is told to the pilot by one cockpit message; requests are never errors.

#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/state.hpp"

#include <cstdint>
#include <optional>

namespace kerv_sim::flight::actions {

using powered::params::PoweredLiftKind;

// 0 off, 1 on, 2 toggle.
enum class Request : std::uint8_t {
    Off = 0,
    On = 1,
    Toggle = 2,
};

// The byte of the powered state's flag word that says stability augmentation is working; set by
// the powered step, read when a trim moves the held attitude.
inline constexpr std::uint16_t kAugmentationFlag = 1;

// Research mode: the state carries a research model. Hybrid mode: it carries the native model.
bool in_research_mode(const state::FlightState& state);
bool researched_model_in_force(const state::FlightState& state);
bool rests_on_ground(const state::FlightState& state);
// The powered lift of a variety model flown with the researched model in force; else null.
const powered::params::PoweredLift* lift_handling(const state::FlightState& state);
double horizontal_speed_fps(const state::FlightState& state);
// Internal fuel plus the nine tanks.
double fuel_aboard_lbs(const state::FlightState& state);

// The lower speed of the 1-G envelope at the current altitude; 900 ft/s without one there.
double one_g_stall_speed(const state::FlightState& state);

// Degrees of thrust vectoring the lift input asks for: the conversion input of a tiltrotor or
// the vector pitch input of a lift jet, clamped to 0..1, times the record's range; 0 without
// tiltrotor or jet data.
double thrust_vector_angle(const state::FlightState& state);

// The mode change proper for switches Autopilot, WaypointAutopilot and HoverHold; other switches
// are ignored.
void engage_autopilot_mode(autopilot::Autopilot& autopilot, input::Switch which, Request request,
                           double heading_rad, double altitude_ft);

// Applies one action with its checks and cockpit messages.
void apply_pilot_action(state::FlightState& state, const input::PilotAction& action);

} // namespace kerv_sim::flight::actions
