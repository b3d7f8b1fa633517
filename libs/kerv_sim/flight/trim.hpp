#pragma once
// The trim angle of attack and engine thrust lapse the flight step starts from, and the
// thirteen-value default of the flight state's pose block.

#include <array>

namespace kerv_sim::models::config {
struct Configuration;
}

namespace kerv_sim::flight::trim {

struct TrimAndLapse {
    double alpha_rad = 0.0;
    double lapse = 0.0;

    bool operator==(const TrimAndLapse&) const = default;
};

// alpha = (450 kt / max(airspeed, 150 ft/s))^2 x ((load_factor - 1) x pull AoA per g + trim),
// within -12..20 degrees, in radians; lapse = exp(-max(altitude, 0) / thrust lapse feet).
TrimAndLapse trim_alpha_and_thrust_lapse(const models::config::Configuration& config,
                                         double altitude_ft, double airspeed_fps,
                                         double load_factor);

// 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0.
std::array<double, 13> identity_flight_state();

} // namespace kerv_sim::flight::trim
