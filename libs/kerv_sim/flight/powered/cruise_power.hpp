#pragma once
// The cruise power of a rotor-borne aircraft: the power its trim needs in level flight at 80 %
// of its top speed at sea level, with empty mass plus full internal fuel. The variety flight-model
// builder stores it as the model's cruise power (`models::variety::CruisePower`).

#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/models/config.hpp"

#include <optional>

namespace kerv_sim::flight::powered::cruise_power {

// None for a lift without rotor parameters or a lift jet, when no envelope reaches sea level
// (no trim is tried then) or its top speed is not positive, when no layout's inputs can be built
// or no trim exists, and when the trim's power is not a positive finite number. The top speed is
// the largest upper envelope bound at altitude 0 (NaN bounds passed over); the tiltrotor is
// trimmed with its nacelles at 0 degrees and its layout's lift-engine power figure as the limit.
std::optional<double> rotor_cruise_power(const params::PoweredLift& lift,
                                         const models::config::Configuration& configuration);

// 0.8 x the top speed at sea level, when that is a positive finite number.
std::optional<double> cruise_speed_fps(const models::config::Configuration& configuration);

// The figure a trim's power gives: itself when positive and finite (subnormals included), else
// none.
std::optional<double> positive_finite_power(double power);

} // namespace kerv_sim::flight::powered::cruise_power
