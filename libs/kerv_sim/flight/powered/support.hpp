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

// The level word of the stability augmentation: the four bytes that begin with
// `stability_level` and `trim_mode` (the other two are 0). These are the four gate flags that
// `request_gate_word` answers; a lift jet takes its augmentation level from the first.
std::array<std::uint8_t, 4> level_word(const PoweredState& powered);

// Bit 8 of a request word: set while easy flight physics is off.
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

// The level word for a lift jet's augmentation: for a variety model with powered lift the
// state's level word while the hydraulics work (else clear); with the request bit clear and the
// level Off while the hydraulics work, the Damper level instead. Any other model: the first
// flag set exactly when the request bit is clear and the hydraulics work.
std::array<std::uint8_t, 4> request_gate_word(const state::FlightState& state, std::uint32_t word);

// (setting, maximum): the nozzle range of a lift jet (else 100) and the lift control fraction
// within 0..1 times it.
std::pair<double, double> lift_control_setting(const state::FlightState& state);

} // namespace kerv_sim::flight::powered::support
