#include "kerv_sim/aircraft_systems/pilot.hpp"

#include "kerv_sim/models/config.hpp"

namespace kerv_sim::aircraft_systems::pilot {

namespace {

using kerv_sim::models::config::kTickSeconds;

constexpr double kWoundSeconds = 900.0;
constexpr double kCriticalSeconds = 60.0;

} // namespace

void wound_pilot(PilotState& pilot) {
    if (pilot.dead || pilot.ejected)
        return;
    pilot.wound_seconds =
        pilot.wound_seconds.has_value() ? *pilot.wound_seconds * 0.5 : kWoundSeconds;
    pilot.critical_warned = false;
}

std::vector<std::string> pilot_condition(PilotState& pilot, bool resting_on_ground) {
    std::vector<std::string> texts;
    if (pilot.dead)
        return texts;
    if (resting_on_ground) {
        if (pilot.wound_seconds.has_value()) {
            pilot.wound_seconds.reset();
            texts.emplace_back("Pilot wounds treated after landing");
        }
        return texts;
    }
    if (pilot.wound_seconds.has_value()) {
        *pilot.wound_seconds += -kTickSeconds;
        if (*pilot.wound_seconds <= 0.0) {
            pilot.dead = true;
            texts.emplace_back("Pilot died from wounds");
        } else if (*pilot.wound_seconds <= kCriticalSeconds && !pilot.critical_warned) {
            pilot.critical_warned = true;
            texts.emplace_back("Pilot condition critical: land immediately");
        }
    }
    return texts;
}

} // namespace kerv_sim::aircraft_systems::pilot
