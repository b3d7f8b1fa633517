#pragma once
// Putting a powered-lift aircraft into a steady condition without flying it there: the trim of a
// rotorcraft at an airspeed written into its flight state, and the hover set-up of every
// powered-lift aircraft at its present place.
//
// Every routine acts only on a variety model with powered lift and otherwise answers false
// without changing anything. The weight is the empty mass plus the fuel and the carried stores,
// the drag factor the fuel-load drag factor, the condition switches are all set unless easy
// flight physics is on, and the stability level is the selected one while the hydraulics work
// (else Off).
//
// A trim found is written so that the next powered step starts from it: collective command and
// position, the pitch, roll and pedal trims, pitch and bank and their hold attitudes, the held
// heading, the settled disc states, the engine output (the trim's power), rotor speed and its
// target, body rates and last body rates 0, total thrust = the weight, throttle 1, and above
// zero airspeed the speed and a level velocity along the heading (at zero airspeed both are left
// alone). The tiltrotor also gets its nacelle command and angle, the limited flag cleared and the
// lagged rudder on the trim's pedal.

#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/setup.hpp"
#include "kerv_sim/flight/state.hpp"

namespace kerv_sim::flight::powered::hover_setup {

// The powered lift of a variety model; null for every other model.
const params::PoweredLift* powered_lift_of(const state::FlightState& state);

// A single-rotor helicopter trimmed at `airspeed_fps`.
bool trim_at_speed(state::FlightState& state, double airspeed_fps);

// A tandem helicopter trimmed at `airspeed_fps`.
bool trim_tandem_at_speed(state::FlightState& state, double airspeed_fps);

// A tiltrotor trimmed at `airspeed_fps` with the nacelles at `nacelle_degrees` (held to
// 0..range). The trim may not need more than the engine delivers at full throttle (nothing
// while the engine is stopped).
bool trim_side_by_side_at_speed(state::FlightState& state, double airspeed_fps,
                                double nacelle_degrees);

// The engine power at full throttle that a tiltrotor's trim may use: 0 unless the engine runs.
double side_by_side_power_limit(const state::FlightState& state, double available_power);

// A hover in place. A lift jet gets the throttle that holds its weight with the nozzles down
// (false, and nothing changed, when that would need more than full throttle); a rotorcraft is
// trimmed at zero airspeed (tiltrotors at their helicopter nacelle angle) with its speed and
// velocity zeroed first and restored when no trim exists.
bool set_up_hover(state::FlightState& state);

// The rotor services of the flight set-up with the rotor trim in place: the rotor inputs of
// `setup::default_rotor_start` and `set_up_hover` as the trim.
setup::RotorStart rotor_start_with_trim();

} // namespace kerv_sim::flight::powered::hover_setup
