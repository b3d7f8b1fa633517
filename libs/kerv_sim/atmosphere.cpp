#include "kerv_sim/atmosphere.hpp"

#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_sim/noise.hpp"

namespace kerv_sim::atmosphere {

namespace {

using kerv_formats::FormatResult;
using kerv_formats::resource::invalid_data;
using math::fmax_keep;
using math::fmin_keep;
using geometry::vec3_dot;

constexpr double kLowestAltitudeFt = -2000.0;
constexpr double kHighestAltitudeFt = 100000.0;
constexpr double kFeetPerSecondPerKnot = 1.6878098571;
constexpr double kTick = 1.0 / 120.0;
// A timer or level this close to the value it moves toward has arrived.
constexpr double kArrived = 1e-9;

// 0..1; a NaN intensity counts as 0.
double unit_clamp(double value) {
    return fmin_keep(fmax_keep(value, 0.0), 1.0);
}

// `value` moved toward `target` by at most `rise` upward and `fall` downward, then put on the
// target when it is within kArrived of it.
double move_toward(double value, double target, double rise, double fall) {
    double next = value;
    if (value < target)
        next = fmin_keep(value + rise, target);
    else if (value > target)
        next = fmax_keep(value - fall, target);
    if (math::fabs(next - target) <= kArrived)
        next = target;
    return next;
}

std::array<double, 2> shake(double intensity, std::uint32_t seed, double gain) {
    if (intensity == 0.0)
        return {0.0, 0.0};
    const double amplitude = (3.0 - 2.0 * intensity) * gain * (intensity * intensity);
    return {amplitude * noise::shake_sample(seed, noise::kShakeSaltX),
            amplitude * noise::shake_sample(seed, noise::kShakeSaltY)};
}

bool finite(const std::array<double, 3>& v) {
    return math::isfinite(v[0]) && math::isfinite(v[1]) && math::isfinite(v[2]);
}

} // namespace

FormatResult<AtmosphereSample> standard_atmosphere(double altitude_ft) {
    if (!math::isfinite(altitude_ft) || altitude_ft < kLowestAltitudeFt ||
        altitude_ft > kHighestAltitudeFt)
        return invalid_data("atmosphere altitude outside model range");
    const double h = altitude_ft * 0.3048;
    double t = 0.0;
    double p = 0.0;
    if (h < 11000.0) {
        t = 15.04 - 0.00649 * h;
        p = 101.29 * math::pow((t + 273.1) / 288.08, 5.256);
    } else if (h < 25000.0) {
        t = -56.46;
        p = 22.65 * math::exp(1.73 - 0.000157 * h);
    } else {
        t = -131.21 + 0.00299 * h;
        p = 2.488 * math::pow((t + 273.1) / 216.6, -11.388);
    }
    return AtmosphereSample{t + 273.1, p * 1000.0};
}

double air_density_at(double altitude_ft) {
    const auto sample =
        standard_atmosphere(math::clamp_data(altitude_ft, kLowestAltitudeFt, kHighestAltitudeFt));
    if (!sample.has_value())
        return 0.002377;
    return sample->pressure_pa / (sample->temperature_k * 286.9) * 0.00194032;
}

double sea_level_air_density() {
    return air_density_at(0.0);
}

FormatResult<AirData> air_data(const AirDataState& state, const AirSample& sample) {
    if (!finite(state.position_ft) || !finite(state.velocity_fps) ||
        !math::isfinite(state.heading_rad) || !math::isfinite(state.pitch_rad) ||
        !math::isfinite(state.bank_rad) || !math::isfinite(state.load_factor_g) ||
        !math::isfinite(sample.temperature_k) || !math::isfinite(sample.static_pressure_pa) ||
        !math::isfinite(sample.ground_height_ft) || !finite(sample.wind_fps) ||
        !(sample.temperature_k > 0.0) || !(sample.static_pressure_pa > 0.0))
        return invalid_data("invalid air-data inputs");

    const std::array<double, 3> v{state.velocity_fps[0] - sample.wind_fps[0],
                                  state.velocity_fps[1] - sample.wind_fps[1],
                                  state.velocity_fps[2] - sample.wind_fps[2]};
    const double w = math::sqrt(vec3_dot(v, v));

    AirData a;
    a.tick = state.tick;
    const double rho = sample.static_pressure_pa / (286.9 * sample.temperature_k);
    a.density_kg_m3 = rho;
    a.true_airspeed_knots = w / kFeetPerSecondPerKnot;
    a.equivalent_airspeed_knots = math::sqrt(rho / 1.22661378741097) * a.true_airspeed_knots;
    a.ground_speed_knots =
        math::hypot(state.velocity_fps[0], state.velocity_fps[2]) / kFeetPerSecondPerKnot;
    a.mach = 0.3048 * w / math::sqrt(401.87 * sample.temperature_k);
    a.vertical_speed_fpm = state.velocity_fps[1] * 60.0;
    const double metres_per_second = 0.3048 * w;
    a.dynamic_pressure_pa = 0.5 * rho * (metres_per_second * metres_per_second);
    a.static_pressure_pa = sample.static_pressure_pa;
    a.temperature_k = sample.temperature_k;
    a.altitude_msl_ft = state.position_ft[1];
    a.altitude_agl_ft = state.position_ft[1] - sample.ground_height_ft;

    double heading = math::fmod(state.heading_rad * math::kDegreesPerRadian, 360.0);
    if (heading < 0.0)
        heading += 360.0;
    if (heading >= 360.0)
        heading = 0.0;
    a.heading_true_deg = heading;
    a.pitch_deg = state.pitch_rad * math::kDegreesPerRadian;
    a.bank_deg = state.bank_rad * math::kDegreesPerRadian;
    a.load_factor_g = state.load_factor_g;

    if (w > 1e-6) {
        const geometry::Basis body =
            geometry::rotation_from_euler(state.heading_rad, state.pitch_rad, state.bank_rad);
        const std::array<double, 3>& right = body.right;
        const std::array<double, 3>& up = body.up;
        const std::array<double, 3>& forward = body.forward;
        const double lateral = vec3_dot(v, right);
        a.sideslip_deg =
            math::asin(math::clamp_checked(lateral / w, -1.0, 1.0)) * math::kDegreesPerRadian;
        a.angle_of_attack_deg =
            math::atan2(-vec3_dot(v, up), vec3_dot(v, forward)) * math::kDegreesPerRadian;
    }
    return a;
}

double g_effects_step(GEffects& effects, double load_factor_g, bool enabled) {
    if (!enabled) {
        effects = GEffects{};
        return 0.0;
    }
    const double g = load_factor_g;
    const double grey = unit_clamp((g - 5.0) / 2.5);
    const double red = unit_clamp(-2.0 - g);

    if (g > 5.0) {
        effects.positive_timer =
            move_toward(effects.positive_timer, 1.0, kTick / fmax_keep(10.0 - g, 1.0), 0.0);
    } else {
        effects.positive_timer = move_toward(effects.positive_timer, 0.0, 0.0, 1.0 / 360.0);
    }
    effects.grey_out = move_toward(effects.grey_out, effects.positive_timer == 1.0 ? grey : 0.0,
                                   1.0 / 240.0, 1.0 / 360.0);

    if (g < -2.0)
        effects.negative_timer = move_toward(effects.negative_timer, 1.0, 1.0 / 360.0, 0.0);
    else
        effects.negative_timer = move_toward(effects.negative_timer, 0.0, 0.0, 1.0 / 360.0);
    effects.red_out = move_toward(effects.red_out, effects.negative_timer == 1.0 ? red : 0.0,
                                  1.0 / 240.0, 1.0 / 360.0);
    return effects.red_out;
}

std::array<double, 2> overspeed_buffet(double speed_ratio, std::uint32_t seed) {
    return shake(unit_clamp((speed_ratio - 0.95) / 0.050000000000000044), seed, 0.024);
}

std::array<double, 2> buffet_shake(double level, std::uint32_t seed) {
    return shake(unit_clamp(level), seed, 0.012);
}

std::array<double, 2> high_g_shake(double load_factor_g, std::uint32_t seed) {
    return shake(unit_clamp((load_factor_g - 6.0) / 3.0), seed, 0.0096);
}

} // namespace kerv_sim::atmosphere
