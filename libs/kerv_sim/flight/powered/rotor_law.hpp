#pragma once
// What the rotor laws of the powered step (single rotor, tandem) do alike around their own
// forces: the rotor-speed update with its drive, the rotor report and the settling after ground
// contact.

#include "kerv_sim/flight/powered/helicopter.hpp"
#include "kerv_sim/flight/powered/step.hpp"

namespace kerv_sim::flight::powered::rotor_law {

// The rotor-speed update of a rotor law: the drive is the tick's power required and the power
// the engine can give, over one tick, with the speed floor lifted by easy physics off
// (`switches`) or by standing on the ground with the research adapter. Returns the new ratio.
double rotor_speed_tick(step::PoweredTick& tick, double available_power, double rotor_energy,
                        double power_required, double power_limit);

// The law's own figures in the rotor report.
struct RotorReportFigures {
    double max_thrust_lbf = 0.0;
    double power_available = 0.0;
    // The layout's rated figure; the report shows the power available over it (at least 1).
    double rated_power = 0.0;
    double engine_power_level = 0.0;
    // The rotors' thrust this tick.
    double thrust_lbf = 0.0;
    // The parasite drag of the airframe.
    double airframe_drag_lbs = 0.0;
};

// The report of a rotor law: the 1-G envelope's speed limits at the altitude, load factors
// -1..+1, the figures every law writes, then the rotor's thrust and power figures, the
// afterburner unlit and the airframe's drag as the only drag.
void write_rotor_report(step::PoweredTick& tick, const RotorReportFigures& figures);

// The settling after ground contact with the tick's weight, vertical force and switches.
void settle_rotorcraft(step::PoweredTick& tick, bool rolling_over, double roll_moment,
                       double half_track_ft, double rotated_bank_rad);

} // namespace kerv_sim::flight::powered::rotor_law
