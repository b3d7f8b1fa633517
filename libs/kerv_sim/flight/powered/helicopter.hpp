#pragma once
// The force law of a single-rotor helicopter (a main rotor with a tail rotor), and the pieces of
// it that other rotor laws share: the engine power reaching the rotor and the settling of the
// body rates after ground contact.

#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/step.hpp"
#include "kerv_sim/flight/state.hpp"

namespace kerv_sim::flight::powered::helicopter {

// One tick of the powered step with the helicopter law.
void helicopter_law(step::PoweredTick& tick, const rotor::SingleRotorInputs& inputs);

// The engine's power level: 0 while the engine has failed, else its output fraction.
double engine_power_level(const state::FlightState& state);
// The power reaching the rotor at `density`: 0 unless the engine runs.
double power_available(const state::FlightState& state, const rotor::SingleRotorInputs& inputs,
                       double density);

// Before the position moves: with easy physics off (`switches`), standing on the ground, the
// rotor thrust above a tenth of the weight and the bank beyond 15 degrees with the main rotor's
// lateral state not leaning against it, the aircraft rolls over.
bool rolling_over(const state::FlightState& state, double weight_lbs, bool switches);

// What the settling after ground contact needs of the tick.
struct GroundSettling {
    double weight_lbs = 0.0;
    // Up component of the law's world force.
    double vertical_force_lbf = 0.0;
    // Roll component of the law's moments.
    double roll_moment = 0.0;
    double half_track_ft = 0.0;
    // The bank the rotation of this tick computed.
    double rotated_bank_rad = 0.0;
    bool switches = false;
};

// After ground contact of an intact aircraft: one rolling over is destroyed without a message
// (engine and afterburner off, motion zeroed). One standing on the ground stops pitching, stops
// yawing when the rotor carries less than 95 % of the weight, and keeps rolling (with the bank of
// its rotation) only with easy physics off and a roll moment the gear cannot hold.
void settle_after_contact(state::FlightState& state, bool rolling_over,
                          const GroundSettling& settling);

} // namespace kerv_sim::flight::powered::helicopter
