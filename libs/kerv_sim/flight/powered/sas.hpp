#pragma once
// Stability augmentation of the powered-lift aircraft, the attitude hold it flies to, and the
// rotor speed and delivered engine power of a rotorcraft or tiltrotor.
//
// The augmentation adds rate damping (Damper), and attitude and low-speed heading hold
// (Attitude), to the pilot's pitch, roll and pedal inputs. A vectored-thrust jet gets rate
// commands without a total limit; rotorcraft get corrections limited to 0.2 (Damper) or 0.35
// (Attitude) of full stick.

#include "kerv_sim/flight/powered.hpp"
#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"

#include <array>
#include <cstdint>

namespace kerv_sim::flight::powered::sas {

enum class StabilityLevel : std::uint8_t {
    Off = 0,
    Damper = 1,
    Attitude = 2,
};

// Pitch, roll, pedal.
using Controls = std::array<double, 3>;

struct Attitude {
    double pitch_rad = 0.0;
    double bank_rad = 0.0;
    double heading_rad = 0.0;
    // Roll rate p, pitch rate q, yaw rate r (rad/s).
    std::array<double, 3> body_rates{};
};

struct SasOutput {
    Controls inputs{};
    Controls correction{};
    // Each input plus its correction, clamped to -1..1.
    Controls augmented{};
    // 0..1 airspeed schedule of tandem rotors (0 for other layouts and at Off).
    double tandem_schedule = 0.0;
    StabilityLevel level = StabilityLevel::Off;
    bool operator==(const SasOutput&) const = default;
};

// Heading hold engages at the Attitude level below 45 kt with the pedals within 0.05 of their
// trim; until then, and whenever it is off, the held heading follows the heading. Reads the trim
// and hold record of the powered state and writes its `hold_heading_rad`; the caller supplies
// the level in force.
SasOutput stability_augmentation(const params::PoweredLift& lift, StabilityLevel level,
                                 PoweredState& hold, const Controls& inputs,
                                 const Attitude& attitude, const rotor::RotorAirData& air);

// Moves the held pitch (axis 0, within +-30 degrees) or bank (axis 1, within +-45 degrees) by
// amount x 50 degrees. Another axis is a programming error.
void adjust_attitude_hold(PoweredState& hold, int axis, double amount);

// What drives the rotor this tick.
struct RotorDrive {
    double power_required = 0.0;
    // What the engine can deliver now; never negative (a programming error). Anything but a
    // positive limit (0, or a NaN) leaves the rotor without power.
    double power_limit = 0.0;
    double dt_seconds = 0.0;
    // Either flag lifts the rotor-speed floor of 0.85.
    std::array<bool, 2> no_speed_floor{};
};

// Advances the rotor-speed ratio by the power surplus over the rotor's energy and moves the
// delivered power toward the governor's demand with a 0.6 s lag (to 0 at once without any
// power to give). Reads the governor's `target_rotor_speed_ratio`, writes `rotor_speed_ratio`
// and `engine_output`; returns the new ratio.
double rotor_speed_update(double available_power, double rotor_energy, PoweredState& rotor,
                          const RotorDrive& drive);

} // namespace kerv_sim::flight::powered::sas
