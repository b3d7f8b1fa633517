#pragma once
// Read-only figures of a powered-lift aircraft for the head-up display, sounds and control
// routines: the rotor warning level, the hover velocity, torque, the stability level shown, the
// nozzle and nacelle angles and the conversion corridor. None of them changes the flight state;
// an aircraft that does not fly a variety model with powered lift gets none (or 0).

#include "kerv_sim/flight/powered/sas.hpp"
#include "kerv_sim/flight/state.hpp"

#include <optional>
#include <utility>

namespace kerv_sim::flight::powered::readouts {

// The stall and vortex-ring indication of a single-rotor or tandem helicopter, 0..1: the largest
// vortex-ring or retreating-blade-stall factor of its discs in the present condition out of
// ground effect. 0 for other aircraft, a destroyed one or a stopped rotor.
double rotor_warning_level(const state::FlightState& state);

struct HoverVelocity {
    // Ground speed along the heading and to its right.
    double forward_kt = 0.0;
    double right_kt = 0.0;
    double vertical_fps = 0.0;
    bool operator==(const HoverVelocity&) const = default;
};

// Rotorcraft and tiltrotors below 40 kt of ground speed; lift jets below their flap-reduced
// level-flight stall speed (none without a level-flight envelope at the altitude).
std::optional<HoverVelocity> hover_velocity_readout(const state::FlightState& state);

// The engine output over the power available at the rotor speed (never taken below half speed),
// in percent, never negative; none for lift jets and aircraft without a rotor.
std::optional<double> torque_percent_readout(const state::FlightState& state);

struct StabilityReadout {
    // The level shown is not the selected one but what easy flight physics forces.
    bool forced = false;
    sas::StabilityLevel level = sas::StabilityLevel::Off;
    bool operator==(const StabilityReadout&) const = default;
};

std::optional<StabilityReadout> stability_level_readout(const state::FlightState& state);

// (commanded nozzle angle, full range): degrees of the nozzle range with jet parameters, else
// percent of 100.
std::pair<double, double> nozzle_readout(const state::FlightState& state);

// The nacelle angle of a tiltrotor in degrees; 0 for other aircraft.
double nacelle_angle_degrees(const state::FlightState& state);

struct ConversionReadout {
    double calibrated_airspeed_kt = 0.0;
    double nacelle_degrees = 0.0;
    double commanded_nacelle_degrees = 0.0;
    // The corridor at the present nacelle angle.
    double corridor_minimum_kcas = 0.0;
    double corridor_maximum_kcas = 0.0;
    // The angles the corridor allows at the present calibrated airspeed.
    double lowest_nacelle_degrees = 0.0;
    double highest_nacelle_degrees = 0.0;
    bool limited = false;
    bool operator==(const ConversionReadout&) const = default;
};

// Tiltrotors only.
std::optional<ConversionReadout> conversion_readout(const state::FlightState& state);

} // namespace kerv_sim::flight::powered::readouts
