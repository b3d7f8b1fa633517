#include "kerv_sim/aircraft_systems/fluids.hpp"

#include "kerv_sim/math.hpp"
#include "kerv_sim/models/config.hpp"

namespace kerv_sim::aircraft_systems::fluids {

namespace {

using kerv_sim::math::fmax_keep;
using kerv_sim::models::config::kTickSeconds;

constexpr double kLeakPerSecond = 0.01;
constexpr double kCriticalPressure = 0.25;

double after_leaks(double pressure, std::uint8_t leaks) {
    return fmax_keep(0.0, pressure - static_cast<double>(leaks) * kLeakPerSecond * kTickSeconds);
}

} // namespace

double effective_oil_pressure(const FluidState& fluids) {
    return kerv_sim::math::pow(0.5, static_cast<double>(fluids.oil_pump_damage)) *
           fluids.oil_pressure;
}

std::vector<std::string> fluids_step(FluidState& fluids) {
    std::vector<std::string> texts;
    fluids.oil_pressure = after_leaks(fluids.oil_pressure, fluids.oil_leaks);
    fluids.hydraulic_pressure = after_leaks(fluids.hydraulic_pressure, fluids.hydraulic_leaks);
    if (effective_oil_pressure(fluids) <= kCriticalPressure && !fluids.oil_warned) {
        fluids.oil_warned = true;
        texts.emplace_back("Oil pressure critical");
    }
    if (fluids.hydraulic_pressure <= kCriticalPressure && !fluids.hydraulic_warned) {
        fluids.hydraulic_warned = true;
        texts.emplace_back("Hydraulic pressure critical");
    }
    return texts;
}

} // namespace kerv_sim::aircraft_systems::fluids
