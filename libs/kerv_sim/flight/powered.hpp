#pragma once
// The powered-lift state of a flight state: the levers, engines, rotors, counters and the trim
// and hold record of lift-jet, tiltrotor and helicopter flight. Every aircraft carries one; only
// the powered step gives it meaning.

#include <array>
#include <cstdint>

namespace kerv_sim::flight::powered {

// Fields in declared order.
struct PoweredState {
    // The mode and flag words the powered step keeps.
    std::uint32_t mode_word = 0;
    std::uint16_t flag_word = 0;
    // The lift-engine fractions; the third follows the trimmed collective.
    std::array<double, 3> lift_engine_fractions{};

    // Levers and actuators, 0..1 unless told otherwise.
    double nozzle_command = 0.0;
    // Stored beside the nozzle command and cleared with it.
    double nozzle_command_value = 0.0;
    double nozzle_fraction = 0.0;
    double nozzle_settle = 0.0;
    // Fraction of the nacelle range.
    double nacelle_command = 0.0;
    double nacelle_fraction = 0.0;
    // 1 when the last nacelle step was limited.
    std::uint8_t nacelle_limited = 0;
    double nacelle_target = 0.0;
    double collective_command = 0.0;
    double collective_position = 0.0;

    // Engines and rotors. The total thrust is the lift jet's thrust figure; the engine output
    // the rotor's.
    double total_thrust_lbf = 0.0;
    double engine_output = 0.0;
    double lift_engine_output = 0.0;
    double rotor_speed_ratio = 0.0;
    double target_rotor_speed_ratio = 0.0;
    double lift_engine_spool = 0.0;
    // The carried disc states: longitudinal flapping, lateral flapping, induced velocity.
    std::array<double, 3> rotor_lag{};
    std::array<double, 3> second_rotor_lag{};
    // 1.0 each for rotorcraft, whose rotors turn from the start.
    std::array<double, 2> rotor_engaged{};
    // Advanced by its rate every tick.
    double rotor_accumulator = 0.0;
    double rotor_accumulator_rate = 0.0;

    // Saturating counters.
    std::uint32_t rotor_underspeed_ticks = 0;
    std::uint32_t rotor_overspeed_ticks = 0;
    std::uint32_t gear_overspeed_ticks = 0;
    std::uint32_t rotor_stall_ticks = 0;

    // Trim and hold: pitch, roll and pedal trim, each -1..1.
    std::array<double, 3> trim{};
    double hold_pitch_rad = 0.0;
    double hold_bank_rad = 0.0;
    double hold_heading_rad = 0.0;
    // The level word of the augmentation begins with these two bytes (its other two are 0):
    // `stability_level` Off 0, Damper 1, Attitude 2; `trim_mode` 0 none, 1 trim requested this
    // tick, 2 trims captured and held until the stick is centred.
    std::uint8_t stability_level = 0;
    std::uint8_t trim_mode = 0;

    bool operator==(const PoweredState&) const = default;
};

} // namespace kerv_sim::flight::powered
