#pragma once
// Small routines over a flight state that the powered step, the head-up display and the rotor
// start share: the ground roll-over check, the fuel-load drag factor, the lift-engine gate and
// the lift control setting in display units.

#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/models/config.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace kerv_sim::flight::powered::support {

// The four lift-engine gate flags are the four bytes of the powered state's mode word, the
// first flag in the lowest byte; a flag is set when its byte is not 0.
std::array<std::uint8_t, 4> lift_engine_gates(const PoweredState& powered);

// Bit 8 of a request word: the lift engines are requested.
inline constexpr std::uint32_t kGateRequest = 0x100;

// After ground contact: the nose-wheel yaw target, the pitch limits on the ground, the yaw
// blend toward the target, the roll (held or free) and the roll-over test at 15 degrees of bank
// ("Rolled over on the ground"); the roll and pitch rates are kept as the last body rates.
void ground_rollover_check(state::FlightState& state, bool roll_free, double roll_rate,
                           double bank_before, double blend);

// (factor x (1 + percent / 100), factor) with factor = 1 + fuel aboard / empty mass x the loaded
// drag percentage / 100.
std::pair<double, double> fuel_weight_factor(const state::FlightState& state,
                                             const models::config::Configuration& configuration,
                                             double percent);

// The lift-engine gate flags for a request word.
std::array<std::uint8_t, 4> request_gate_word(const state::FlightState& state, std::uint32_t word);

// (setting, maximum): the nozzle range of a lift jet (else 100) and the lift control fraction
// within 0..1 times it.
std::pair<double, double> lift_control_setting(const state::FlightState& state);

} // namespace kerv_sim::flight::powered::support
