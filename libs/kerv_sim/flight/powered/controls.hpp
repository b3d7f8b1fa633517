#pragma once
// The routines of the flight state around the powered step: the trim button and attitude
// capture of rotorcraft on the pilot's stick, the lever commands (nozzle, nacelles, collective),
// the stability augmentation with the easy-physics attitude hold, and the rotation stage.

#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/sas.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/geometry.hpp"

#include <optional>

namespace kerv_sim::flight::powered::controls {

using geometry::Basis;
using geometry::Vec3;
// Pitch, roll, pedal; each -1..1.
using Stick = sas::Controls;

// Within 0.05 on every axis.
bool stick_centred(const Stick& stick);

// The hold attitude becomes the present one: pitch within +-30 degrees, bank within +-45
// degrees, heading.
void capture_attitude_hold(state::FlightState& state);

// The stick after the trim button: unchanged unless the state flies a variety model with a
// tiltrotor's or a helicopter's powered lift. A trim request (`trim_mode` 1) adds the stick to
// the trims and, at the Attitude level or with easy physics, captures the hold attitude; the
// stick then counts as zero until it is centred. Non-zero trims are added to the stick.
Stick apply_control_trim(state::FlightState& state, const Stick& stick);

// One lever's command of a tick: an optional position preset and a rate input.
struct LeverCommand {
    std::optional<double> preset;
    double rate = 0.0;
};

struct LeverCommands {
    LeverCommand nozzle;
    LeverCommand nacelle;
    LeverCommand collective;
};

// The lever commands of a flight input: the nozzle from the vector pitch, the nacelles from the
// conversion and the collective, each with its rate.
LeverCommands lever_commands_of(const input::FlightInput& input);

// Moves the lever commands of a researched variety aircraft with powered lift: the nozzle of a
// lift jet (0.25 per second at full rate), the nacelles of a tiltrotor (its nacelle rate over its
// range per second) and the collective of rotorcraft (0.35 per second); a finite preset first
// sets the command. Non-finite presets and rates are ignored.
void apply_lever_commands(state::FlightState& state, const LeverCommands& commands);

// The stability augmentation of the tick (the level in force only while the hydraulics work)
// plus, with easy physics below the Attitude level, an attitude hold of rotorcraft (a tiltrotor
// only as its nacelles approach the vertical).
sas::SasOutput control_inputs_with_sas(state::FlightState& state, const params::PoweredLift& lift,
                                       const Stick& stick, const rotor::RotorAirData& air);

// The body rates of the powered step (roll, pitch, yaw; rad/s).
Vec3 body_rates(const state::FlightState& state);
void set_body_rates(state::FlightState& state, const Vec3& rates);
// The roll and pitch rates kept from the last rotation.
void set_last_body_rates(state::FlightState& state, double roll, double pitch);

// Advances the body rates and the attitude by one tick under `moments` with `damping`; writes
// heading (within 0..2 pi), pitch, bank, the body rates and the last body rates. Returns the new
// basis.
Basis integrate_rotation(state::FlightState& state, const Vec3& inertia, const Vec3& moments,
                         const Vec3& damping);

} // namespace kerv_sim::flight::powered::controls
