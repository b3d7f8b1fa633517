#include "kerv_sim/aircraft_systems/handling.hpp"

#include "kerv_sim/math.hpp"

#include <cstddef>

namespace kerv_sim::aircraft_systems::handling {

namespace {

using kerv_sim::math::clamp_checked;
using kerv_sim::math::fmax_keep;
using kerv_sim::math::fmin_keep;
using kerv_sim::math::isfinite;

constexpr double kFpsPerKnot = 1.68781;
constexpr double kUnsafeTailwindKt = 10.0;

struct Bands {
    double caution;
    double limit;
    double maximum;
};

Bands crosswind_bands(double weight_lbs) {
    if (weight_lbs < 6000.0)
        return {6.0, 10.0, 15.0};
    if (weight_lbs < 20000.0)
        return {8.0, 14.0, 20.0};
    if (weight_lbs < 80000.0)
        return {10.0, 18.0, 30.0};
    if (weight_lbs <= 200000.0)
        return {13.0, 22.0, 33.0};
    return {15.0, 26.0, 38.0};
}

// Engines a reader of Power walks: at most the four slots.
std::size_t power_slots(const Power& power) {
    return power.engine_count > 4 ? 4 : power.engine_count;
}

} // namespace

RunwayWind runway_wind_assessment(double weight_lbs, const std::array<double, 3>& wind_fps,
                                  double heading_rad) {
    RunwayWind result;
    if (!isfinite(weight_lbs) || !(weight_lbs > 0.0) || !isfinite(wind_fps[0]) ||
        !isfinite(wind_fps[1]) || !isfinite(wind_fps[2]) || !isfinite(heading_rad))
        return result;

    const Bands bands = crosswind_bands(weight_lbs);
    result.caution_kt = bands.caution;
    result.limit_kt = bands.limit;
    result.maximum_kt = bands.maximum;

    const double cos_h = kerv_sim::math::cos(heading_rad);
    const double sin_h = kerv_sim::math::sin(heading_rad);
    const double along = cos_h * wind_fps[2] + sin_h * wind_fps[0];
    const double cross = cos_h * wind_fps[0] - sin_h * wind_fps[2];
    result.crosswind_kt = cross / kFpsPerKnot;
    result.tailwind_kt = fmax_keep(along, 0.0) / kFpsPerKnot;
    result.headwind_kt = fmax_keep(-along, 0.0) / kFpsPerKnot;

    const double c = kerv_sim::math::fabs(result.crosswind_kt);
    if (c <= bands.caution)
        result.crosswind_severity = 0.0;
    else if (c <= bands.limit)
        result.crosswind_severity = (c - bands.caution) * 0.5 / (bands.limit - bands.caution);
    else if (c < bands.maximum)
        result.crosswind_severity = (c - bands.limit) * 0.5 / (bands.maximum - bands.limit) + 0.5;
    else
        result.crosswind_severity = 1.0;
    result.tailwind_severity = clamp_checked(result.tailwind_kt / kUnsafeTailwindKt, 0.0, 1.0);
    result.crosswind_band = c < bands.caution ? 0 : c < bands.limit ? 1 : c < bands.maximum ? 2 : 3;
    result.unsafe = result.tailwind_kt >= kUnsafeTailwindKt || c >= bands.maximum;
    return result;
}

std::array<double, 7> damage_handling_factors(double a, double b, double c) {
    a = clamp_checked(a, 0.0, 1.0);
    b = clamp_checked(b, 0.0, 1.0);
    c = clamp_checked(c, 0.0, 1.0);
    return {
        1.0 - 0.8 * c,
        1.0 - 0.6 * fmax_keep(a, b),
        1.0 - 0.8 * c,
        0.35 * (b - a),
        0.15 * c,
        fmax_keep(0.15, 1.0 - 0.35 * (a + b) - 0.2 * c),
        25.0 * (a + b) + 15.0 * c,
    };
}

double engine_asymmetry_moment(const Power& power) {
    if (power.fuel_seconds <= 0.0 || power.engine_count < 2)
        return 0.0;
    const std::size_t n = power_slots(power);
    const double k = static_cast<double>(n - 1);
    double moment = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double weight = 2.0 * static_cast<double>(i) / k - 1.0;
        moment += -weight * power.acceleration[i] * 0.03;
    }
    return moment;
}

double engine_thrust_total(const Power& power) {
    if (!(power.fuel_seconds > 0.0))
        return 0.0;
    double total = 0.0;
    for (const double acceleration : power.acceleration)
        total += acceleration;
    return total;
}

double envelope_row_factor(std::int32_t row_level, std::int32_t limit_level, double factor) {
    const std::int64_t level = row_level < 0 ? -std::int64_t{row_level} : std::int64_t{row_level};
    if (level < 3 || limit_level < 3)
        return factor;
    const std::int64_t m = limit_level < 4 ? limit_level : 4;
    const std::int64_t room = m - level > 0 ? m - level : 0;
    const double fade = fmin_keep(1.0, static_cast<double>(room) / static_cast<double>(m - 2));
    return fade * (factor - 1.0) + 1.0;
}

} // namespace kerv_sim::aircraft_systems::handling
