#pragma once
// The lowest layer of an AI pilot: the control laws that turn a steering target into stick,
// pedal and collective positions for one tick of 1/120 s.
//
// - ai_hover_control_law flies hover-capable aircraft at low speed to a position and/or ground
//   velocity, a wheel height and a heading.
// - ai_attitude_control_law flies a bank angle, a climb rate and a speed in forward flight (and
//   in the translating hover regime of powered-lift aircraft).
// - attitude_hold_feedforward is the stick offset that cancels in advance the attitude hold the
//   powered-lift flight model applies, so that a commanded attitude is not fought.
//
// The laws keep all their memory in the caller's ControlLawState. Angles are radians, distances
// feet, speeds ft/s; x east, y up, z north; heading clockwise from north.

#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/state.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace kerv_sim::ai::control_law {

struct ControlLawState {
    // Hover law: integral of the forward tilt; attitude law: integrated pitch command.
    double longitudinal = 0.0;
    // Hover law: integral of the sideways tilt.
    double lateral = 0.0;
    // Slow stick trims, -1..1.
    double pitch_integral = 0.0;
    double roll_integral = 0.0;
    double yaw_integral = 0.0;
    // Slow collective trim, 0..1.
    double collective_integral = 0.0;
    bool initialised = false;
    // The attitude law runs its powered-lift hover mode.
    bool power_mode = false;

    bool operator==(const ControlLawState&) const = default;
};

// An (x, z) pair.
struct PlanePoint {
    double x = 0.0;
    double z = 0.0;
};

struct HoverTarget {
    std::optional<PlanePoint> position;
    // Ground velocity to fly.
    std::optional<PlanePoint> velocity;
    // Wheel height above the ground.
    double height = 0.0;
    double heading = 0.0;
    // Each limit is at least 0; the sum of the two rate limits and the tilt must not be
    // negative (std::logic_error).
    double climb_limit = 0.0;
    double descent_limit = 0.0;
    double max_speed = 0.0;
    double max_tilt = 0.0;
};

struct AttitudeTarget {
    double bank = 0.0;
    double climb_rate = 0.0;
    // Along the heading.
    double speed = 0.0;
    // At least 0 (std::logic_error otherwise).
    double max_pitch = 0.0;
    // A powered-lift aircraft flying in its hover regime.
    bool hover_mode = false;
};

// The world's air-mass velocity at the aircraft; only x and z are read.
using Wind = std::array<double, 3>;

// The powered-lift parameters of the state's variety model, or null.
const flight::powered::params::PoweredLift* powered_lift_of(const flight::state::FlightState& s);

// Body roll, pitch and yaw rates (rad/s) the laws damp: those of the last step's summary.
std::array<double, 3> body_rates_of(const flight::state::FlightState& s);

// Full-authority roll, pitch and yaw rates (rad/s): the powered lift's hover rates when it has
// rotor parameters, else 45 deg/s each; never below 0.001.
std::array<double, 3> axis_rates(const flight::state::FlightState& s);

// (x, z) shortened to `max_speed` when longer (a negative limit counts as 0); the direction is
// kept and a zero vector stays zero.
PlanePoint limit_speed(PlanePoint v, double max_speed);

// A ground-velocity error split along the heading: x forward, z to the right.
PlanePoint along_heading(double heading, PlanePoint error);

// One attitude axis toward an angle error: the integral (-1..1) moves by 0.6 x error per second
// only while |error| < band; the wanted rate is gain x error within half the full rate; the
// stick is feedforward + (wanted - rate) x 3 / full rate + integral, within -1..1.
double attitude_to_stick(double error, double gain, double rate, double full_rate, double& integral,
                         double band, double feedforward);

void ai_hover_control_law(const flight::state::FlightState& s, double ground_height,
                          const HoverTarget& target, ControlLawState& law,
                          flight::input::FlightInput& out);

void ai_attitude_control_law(const flight::state::FlightState& s, const AttitudeTarget& target,
                             const Wind& wind, ControlLawState& law,
                             flight::input::FlightInput& out);

struct Feedforward {
    double pitch = 0.0;
    double roll = 0.0;
};

// Zero for an aircraft without powered lift.
Feedforward attitude_hold_feedforward(const flight::state::FlightState& s, double pitch,
                                      double bank);

} // namespace kerv_sim::ai::control_law
