#pragma once
// Small per-aircraft services the flight step calls every tick and the cockpit reads: fuel burn
// order, the afterburner test, the overspeed limit with its delayed airframe failure, the
// weight-scaled envelopes, the nose-wheel steering and the crash-landing casualty.

#include "kerv_sim/flight/state.hpp"

#include <optional>
#include <span>
#include <utility>

namespace kerv_sim::flight::fuel {

// Takes the amount from the nine tanks in order, the rest from the internal fuel (not below 0);
// the payload drops by what came out of the tanks. Nothing while fuel is frozen or for an amount
// that is not a positive finite figure.
void burn_fuel(state::FlightState& state, double amount_lbs);

// One tick of the aircraft systems with the state's engine switch, throttle, load factor,
// damage fraction (`heat`) and whether it rests on the ground; a fuel leak drains the internal
// fuel unless fuel is frozen. Then an engine whose flameout has just ended relights, a failed
// engine switches the engine and afterburner off, and a lost airframe or a dead pilot destroys
// the aircraft. Nothing once destroyed.
void run_aircraft_systems_step(state::FlightState& state);

bool afterburner_lit(const state::FlightState& state);

// The rotor's never-exceed speed (ft/s) in research mode, on a tiltrotor limited by the
// conversion corridor at the nacelle angle and corrected for density.
std::optional<double> rotor_speed_limit(const state::FlightState& state);

// (valid, airspeed over the upper speed bound) outside hybrid mode.
std::pair<bool, double> overspeed_ratio(const state::FlightState& state);

// Airframe damage from overspeed is in force (realistic damage).
bool overspeed_damage_enabled(const state::FlightState& state);

// Counts the ticks above the upper speed bound (at most 1200); with overspeed damage in force,
// from the 601st tick a 25 % roll every 120 ticks fails the airframe, and the 1200th fails it
// for certain.
void overspeed_check(state::FlightState& state);

// The reference mass of a model is its empty mass times this factor.
double reference_weight_factor(const model::FlightModelHandle& model);

// (internal fuel + carried mass) / empty mass.
double fuel_loading(const state::FlightState& state);

// The weight-corrected lower speed at an altitude: (1 - b/4) x the 1-G envelope's lower speed
// (0 without one), moved toward the lowest corner of the higher-G envelopes above it by the
// load (internal fuel and carried mass over the empty mass, times the loading percentage)
// spread over that envelope's extra G.
double envelope_speed_bound(const state::FlightState& state, double altitude_ft, double b);

// sqrt(gross / reference) with the gross never below a quarter of the reference; 1 outside
// research mode, with retail stall speeds, or without a usable reference.
double weight_factor(const state::FlightState& state);

// A copy of the model's configuration whose envelopes are `envelopes` (the unscaled base), each
// rescaled by the weight factor faded out toward the high-G envelopes.
models::config::Configuration
scaled_flight_configuration(const state::FlightState& state,
                            std::span<const kerv_formats::aircraft::Envelope> envelopes,
                            double factor);

// Rebuilds the model with envelopes scaled to the current weight when the factor moved by a
// quarter percent or more (or came back to exactly 1); a model that does not build leaves the
// old factor and tables.
void update_weight_envelope_scale(state::FlightState& state);

// The lower speed of the 1-G envelope at the current altitude, when there is one.
std::optional<double> one_g_lower_speed(const state::FlightState& state);
// The upper speed of the 1-G envelope at the current altitude, when there is one.
std::optional<double> one_g_upper_speed(const state::FlightState& state);

bool hook_available(const state::FlightState& state);

// 1 at 10 mph and below, 0 from 50 mph, while the gear is down and carries the aircraft.
double nosewheel_fade(const state::FlightState& state);
double nosewheel_steer_angle(const state::FlightState& state, double rudder);

// When a destroyed aircraft with no wreck yet is at or below the surface plus its ground
// clearance: a settled wreck, engines off, motion stopped, the damage fraction 1, and a pilot
// still aboard killed.
void ground_impact_casualty(state::FlightState& state, double ground_height_ft);

} // namespace kerv_sim::flight::fuel
