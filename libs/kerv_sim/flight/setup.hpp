#pragma once
// Creating the flight state of an aircraft that starts airborne: a start speed from the
// model's level-flight envelope, heading 0.3 rad east of north, full internal fuel, the start
// throttle, the powered-lift state primed (and rotorcraft trimmed), the native generator seeded
// with 1 and every optional part empty.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/resource.hpp"
#include "kerv_sim/flight/model.hpp"
#include "kerv_sim/flight/state.hpp"

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace kerv_sim::flight::setup {

using models::variety::PoweredLift;

// 450 kt, the start speed of every aircraft without a usable level-flight envelope.
inline constexpr double kStartSpeedFps = 759.5145;

// The start speed within a level-flight envelope's speed bounds (min, max):
// min(max(1.3 min, 0.65 max), 0.95 max), where max and min drop a NaN operand.
double start_speed_within(double min_fps, double max_fps);

// The start speed a level-flight envelope gives at an altitude: from the first 1-G envelope's
// speed bounds (min, max) there, min(max(1.3 min, 0.65 max), 0.95 max), where max and min drop
// a NaN operand; none when there is no 1-G envelope or it does not reach the altitude.
std::optional<double>
envelope_start_speed(std::span<const kerv_formats::aircraft::Envelope> envelopes,
                     double altitude_ft);

// The rotorcraft services the start needs from the rotor model.
struct RotorStart {
    // Whether the rotor inputs of at least one layout can be built for the aircraft (single,
    // then tandem, then side by side with tiltrotor parameters).
    std::function<bool(const PoweredLift&, const models::config::Configuration&)> rotor_inputs;
    // Trims a copy of the finished state for a hover in place; false when no trim exists.
    std::function<bool(state::FlightState&)> trim;
};

// The rotorcraft services of this build: rotor inputs from the rotor layouts, and the hover
// trim of the powered-lift set-up.
RotorStart default_rotor_start();

// The new state; never fails.
state::FlightState flight_setup(model::FlightModelHandle model,
                                const std::array<double, 3>& position_ft,
                                const RotorStart& rotor = default_rotor_start());

// `flight_setup` with the model `select_flight_model` chooses for the record; its error is
// returned unchanged.
kerv_formats::FormatResult<state::FlightState>
flight_setup_from_record(const kerv_formats::aircraft::AircraftRecord& record,
                         const std::array<double, 3>& position_ft,
                         const RotorStart& rotor = default_rotor_start());

} // namespace kerv_sim::flight::setup
