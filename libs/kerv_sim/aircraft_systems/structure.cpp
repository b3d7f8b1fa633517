#include "kerv_sim/aircraft_systems/structure.hpp"

#include "kerv_sim/math.hpp"
#include "kerv_sim/models/config.hpp"

namespace kerv_sim::aircraft_systems::structure {

namespace {

using kerv_sim::math::fmax_keep;
using kerv_sim::math::fmin_keep;
using kerv_sim::models::config::kTickSeconds;

constexpr double kLowestGLimit = 2.0;
constexpr double kUndamagedGLimit = 9.0;
constexpr double kOverloadSeconds = 2.0;

} // namespace

void start_fire(StructureState& structure, double seconds) {
    structure.fire_seconds =
        structure.fire_seconds.has_value() ? fmin_keep(*structure.fire_seconds, seconds) : seconds;
}

std::vector<std::string> structure_step(StructureState& structure, double load_factor,
                                        double damage_fraction) {
    std::vector<std::string> texts;
    if (structure.fire_seconds.has_value()) {
        *structure.fire_seconds += -kTickSeconds;
        if (*structure.fire_seconds <= 0.0) {
            structure.destroyed = true;
            texts.emplace_back("Aircraft destroyed by fire");
        }
    }
    if (structure.weakened) {
        const double limit = fmax_keep(kLowestGLimit, (1.0 - damage_fraction) * kUndamagedGLimit);
        if (kerv_sim::math::fabs(load_factor) > limit) {
            structure.overload_seconds += kTickSeconds;
            if (structure.overload_seconds >= kOverloadSeconds) {
                structure.destroyed = true;
                texts.emplace_back("Airframe failed under G load");
            }
        }
    }
    return texts;
}

} // namespace kerv_sim::aircraft_systems::structure
