#include "kerv_sim/flight/trim.hpp"

#include "kerv_sim/math.hpp"
#include "kerv_sim/models/config.hpp"

namespace kerv_sim::flight::trim {

namespace {
// 450 kt.
constexpr double kTrimReferenceFps = 759.5145;
constexpr double kSlowestTrimFps = 150.0;
} // namespace

TrimAndLapse trim_alpha_and_thrust_lapse(const models::config::Configuration& config,
                                         double altitude_ft, double airspeed_fps,
                                         double load_factor) {
    const auto& tuning = config.tuning;
    const double q = kTrimReferenceFps / math::fmax_keep(airspeed_fps, kSlowestTrimFps);
    const double alpha_deg = math::clamp_checked(
        q * q * ((load_factor - 1.0) * tuning.pull_aoa_degrees_per_g + tuning.trim_degrees), -12.0,
        20.0);
    return {alpha_deg * math::kRadiansPerDegree,
            math::exp(-math::fmax_keep(altitude_ft, 0.0) / tuning.thrust_lapse_feet)};
}

std::array<double, 13> identity_flight_state() {
    return {0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0};
}

} // namespace kerv_sim::flight::trim
