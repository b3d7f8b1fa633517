#pragma once
// Oil and hydraulics: pressures, pump damage and leaks. The hydraulic pressure is the authority
// of the flight controls and the condition of the gear, flap and airbrake actuators; the
// effective oil pressure cools the engine.

#include <cstdint>
#include <string>
#include <vector>

namespace kerv_sim::aircraft_systems::fluids {

// Fields in declared order, which is also their checkpoint order.
struct FluidState {
    double oil_pressure = 1.0;
    double hydraulic_pressure = 1.0;
    std::uint8_t oil_pump_damage = 0; // each event halves the effective oil pressure
    std::uint8_t oil_leaks = 0;
    std::uint8_t hydraulic_leaks = 0;
    bool oil_warned = false;
    bool hydraulic_warned = false;

    bool operator==(const FluidState&) const = default;
};

// 0.5 to the power of the pump damage count, times the oil pressure.
double effective_oil_pressure(const FluidState& fluids);

// One tick: the leaks lose pressure, then the two one-time warnings; returns the texts raised.
std::vector<std::string> fluids_step(FluidState& fluids);

} // namespace kerv_sim::aircraft_systems::fluids
