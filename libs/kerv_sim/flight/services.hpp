#pragma once
// Lifecycle services of a flight state: entering research or hybrid mode with a seeded
// generator, preparing a runway start, the airborne start speed, the ground test, the rebound
// from an obstacle and the blend of two states for drawing between ticks.

#include "kerv_formats/resource.hpp"
#include "kerv_sim/flight/state.hpp"

#include <array>
#include <memory>

namespace kerv_sim::flight::services {

// Enters research mode with a new generator: the research data are (re)installed with their
// derived values cleared and the weight factor brought up to date. Refused in hybrid mode and
// for a seed outside the generator's domain; a refusal changes nothing.
kerv_formats::FormatResult<void> seed_flight_rng(state::FlightState& state, std::uint32_t seed);

// Enters hybrid mode with the native record and a new generator, after checking that the
// state's configuration resolves to a native configuration. Refused in research mode.
kerv_formats::FormatResult<void>
enter_hybrid_mode(state::FlightState& state,
                  std::shared_ptr<const models::config::NativeConfiguration> record,
                  std::uint32_t seed);

bool is_on_ground(const state::FlightState& state, double ground_height_ft);

// Before the first tick, on a variety model outside hybrid mode with an airspeed and a 1-G
// envelope at the altitude: the envelope's start speed along the heading and pitch, plus the
// wind.
void set_start_airspeed(state::FlightState& state, const std::array<double, 3>& wind_fps);

// A runway start at (x, ground height, z) with a heading, on the gear, engine running, brakes
// on. Needs the researched model in force and a finite pose.
kerv_formats::FormatResult<void> prepare_ground_start(state::FlightState& state,
                                                      const std::array<double, 3>& pose,
                                                      double heading_rad);

// An AI pilot's attitude command for one tick.
struct AiAttitudeCommand {
    double climb_fps = 0.0;
    // Roll (right wing down), pitch (nose up) and yaw (nose right), rad/s.
    std::array<double, 3> body_rates{};
};

// Turns the attitude by the command's body rates for one tick and raises the altitude by its
// climb rate. Nothing when destroyed, in hybrid mode, or for a command with a value that is not
// finite.
void apply_ai_attitude(state::FlightState& state, const AiAttitudeCommand& command);

// Puts the aircraft at `point` and sends it back the way it came at half its speed, climbing.
void rebound_from(state::FlightState& state, const std::array<double, 3>& point);

// A state for drawing at fraction t (clamped to 0..1) between an older and a newer state; the
// end states' positions and attitudes come back bit for bit at t = 0 and t = 1.
state::FlightState interpolate_flight_state(const state::FlightState& newer,
                                            const state::FlightState& older, double t);

} // namespace kerv_sim::flight::services
