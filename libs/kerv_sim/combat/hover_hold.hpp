#pragma once
// Hover routines the AI flies powered-lift aircraft with: whether a vectored-thrust jet can
// hover at an altitude, and a hover hold that steers, tick by tick (1/120 s), to a point on
// the map, a height above the ground and a heading, with collective, nozzle and stick.

#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/state.hpp"

#include <optional>

namespace kerv_sim::combat::hover_hold {

struct HoverTarget {
    // Map position (x east, z north), ft.
    double x_ft = 0.0;
    double z_ft = 0.0;
    // Ground velocity to fly besides closing on the position, ft/s.
    double velocity_x_fps = 0.0;
    double velocity_z_fps = 0.0;
    // Wheel height above the ground, ft.
    double height_ft = 0.0;
    double heading_degrees = 0.0;
    // The limits count as 0 when negative.
    double max_climb_fps = 0.0;
    double max_descent_fps = 0.0;
    double max_speed_fps = 0.0;
};

// Owned by the caller, one per aircraft and hold; a new hold starts from a fresh record so that
// the collective integrator takes over the current collective.
struct HoverHoldState {
    double forward_acceleration = 0.0;
    double lateral_acceleration = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    double yaw = 0.0;
    double collective = 0.0;
    bool initialised = false;

    bool operator==(const HoverHoldState&) const = default;
};

struct HoverCommand {
    // Collective, the nozzle ratio as the vector pitch lever, and the pitch, roll and yaw axes.
    flight::input::FlightInput input;
    double nozzle_degrees = 0.0;
    double vertical_speed_fps = 0.0;
    double roll_command_degrees = 0.0;
};

// Weight over vertical thrust of a vectored-thrust jet that also has rotor data, flown by its
// powered-lift model, intact and not in native flight; none for every other aircraft and when
// the thrust is not positive.
std::optional<double> hover_thrust_ratio(const flight::state::FlightState& s, double altitude_ft);

// One tick of the hold. The nozzle range in use is the jet's only for an aircraft with both
// rotor and jet data (else 100 degrees); a range of 0 or less is a programming error
// (std::logic_error).
HoverCommand hover_hold_step(HoverHoldState& hold, const flight::state::FlightState& s,
                             const HoverTarget& target, double ground_height_ft);

} // namespace kerv_sim::combat::hover_hold
