#pragma once
// The slow systems of the researched flight path, brought up to date once per tick before the
// powered step or the airframe path moves the aircraft: the runway wind, the air-relative
// velocity, the tick count, the throttle, the deployables, the thrust vector, the afterburner,
// the control lags and the fuel flow and burn.
//
// `control_lag` is indexed yaw, pitch, roll (0, 1, 2).

#include "kerv_sim/aircraft_systems/handling.hpp"
#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/model.hpp"
#include "kerv_sim/flight/report.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace kerv_sim::flight::state {
struct FlightState;
}

namespace kerv_sim::flight::slow_systems {

// Index of each deployable in `SlowSystems::deployment_status`.
enum class Deployable : std::uint8_t {
    Gear = 0,
    Flaps = 1,
    Airbrake = 2,
    Hook = 3,
};

// Status byte of a deployable: held without hydraulic pressure, held by its damage, free.
inline constexpr std::uint8_t kDeploymentNoPressure = 0;
inline constexpr std::uint8_t kDeploymentDamaged = 1;
inline constexpr std::uint8_t kDeploymentFree = 2;

// What the slow systems hand on to the path that moves the aircraft and to its telemetry.
struct SlowSystems {
    // The ground sample under the aircraft at the start of the tick.
    input::GroundSample surface;
    // The state's velocity with the surface wind taken out; the state holds the same.
    std::array<double, 3> air_velocity_fps{};
    // Length of the x and z components of the ground velocity.
    double ground_speed_fps = 0.0;
    // (3 - 2g) g^2 with g the ground speed over 5 knots, 0..1; 0 unless the runway is assessed.
    double taxi_factor = 0.0;
    // max(crosswind severity, tailwind fraction) x taxi factor; 0 unless the runway is assessed.
    double crosswind = 0.0;
    // Present exactly when the runway wind was assessed (a research model with the aircraft on
    // the ground).
    std::optional<aircraft_systems::handling::RunwayWind> assessment;
    // On the ground, standing, throttle closed and stick centred.
    bool at_rest = false;
    // Gear, flaps, airbrake, hook: 0 no hydraulic pressure, 1 held by damage, 2 free.
    std::array<std::uint8_t, 4> deployment_status{};
    bool afterburner_lit = false;
    // 7 while the afterburner burns, else the afterburner state code.
    std::uint8_t engine_status_code = 7;
    // No fuel in the nine tanks nor inside: engine and afterburner were switched off.
    bool fuel_exhausted = false;
    // lb/s; computed also while the engine is stopped (then nothing is burned).
    double fuel_flow_lbs_per_second = 0.0;
    // The fuel flow came from the rotor engine law.
    bool rotorcraft = false;

    bool runway_assessed() const { return assessment.has_value(); }

    bool operator==(const SlowSystems&) const = default;
};

// One tick of the slow systems. `model` is the flight-model handle the step flies with (the
// state's own or a clone of it); `surface` the ground sampled at the aircraft's position at the
// start of the tick; `working` the working input of the researched path (its stick after
// control damage and its throttle rate).
//
// Changes the state: velocity (made air-relative), airspeed (with a research model), tick,
// rotor accumulator, throttle, deployable positions, vector position, engine and afterburner
// switches when the fuel is gone, afterburner spool, control lags, fuel and payload.
//
// Programming errors (std::logic_error): a runway wind that cannot be assessed ("validated
// aircraft mass and surface wind"), a negative afterburner spool time.
SlowSystems update_slow_systems(state::FlightState& state, const model::FlightModelHandle& model,
                                const input::GroundSample& surface,
                                const input::FlightInput& working);

// A telemetry record holding what is known once the slow systems ran: the surface (altitude,
// airspeed, wind, ground speed, whether the runway was assessed), the deployables with their
// status and command bytes, the crosswind figures, the control damage with the seven handling
// factors. Every other member keeps its reset value (engine status code 7, no research result).
// The airframe path completes it; the powered step starts from it.
report::Telemetry slow_systems_telemetry(const state::FlightState& state, const SlowSystems& slow,
                                         const std::array<double, 7>& handling);

} // namespace kerv_sim::flight::slow_systems
