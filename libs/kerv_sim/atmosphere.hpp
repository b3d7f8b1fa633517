#pragma once
// The standard atmosphere of the flight models, the air-data record of one aircraft, the
// pilot's grey-out and red-out, the view shakes of buffeting and the air density that every
// flight model shares. Pure functions of their inputs, except the G-effect record, which the
// caller keeps per viewed aircraft.

#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace kerv_sim::atmosphere {

struct AtmosphereSample {
    double temperature_k = 0.0;
    double pressure_pa = 0.0;
};

// Temperature and static pressure at an altitude of -2000..100000 ft; outside that range or
// not finite: "atmosphere altitude outside model range".
kerv_formats::FormatResult<AtmosphereSample> standard_atmosphere(double altitude_ft);

// Air density (slug/ft^3) at an altitude, clamped to -2000..100000 ft; 0.002377 for NaN.
double air_density_at(double altitude_ft);
// air_density_at(0).
double sea_level_air_density();

// What the air-data record reads of an aircraft's flight state.
struct AirDataState {
    std::uint64_t tick = 0;
    // x east, y up (altitude above sea level), z north.
    std::array<double, 3> position_ft{};
    std::array<double, 3> velocity_fps{};
    double heading_rad = 0.0;
    double pitch_rad = 0.0;
    double bank_rad = 0.0;
    double load_factor_g = 1.0;
};

// The air at the aircraft.
struct AirSample {
    double temperature_k = 0.0;
    double static_pressure_pa = 0.0;
    double ground_height_ft = 0.0;
    std::array<double, 3> wind_fps{};
};

struct AirData {
    std::uint64_t tick = 0;
    double altitude_msl_ft = 0.0;
    double altitude_agl_ft = 0.0;
    double true_airspeed_knots = 0.0;
    double equivalent_airspeed_knots = 0.0;
    double ground_speed_knots = 0.0;
    double mach = 0.0;
    double vertical_speed_fpm = 0.0;
    // Absent without airspeed.
    std::optional<double> angle_of_attack_deg;
    std::optional<double> sideslip_deg;
    double heading_true_deg = 0.0;
    double pitch_deg = 0.0;
    double bank_deg = 0.0;
    double load_factor_g = 0.0;
    double density_kg_m3 = 0.0;
    double dynamic_pressure_pa = 0.0;
    double static_pressure_pa = 0.0;
    double temperature_k = 0.0;
    // No instrument errors are modelled: these stay absent.
    std::optional<double> indicated_airspeed_knots;
    std::optional<double> calibrated_airspeed_knots;
    std::optional<double> indicated_altitude_ft;
    std::optional<double> pressure_altitude_ft;

    bool operator==(const AirData&) const = default;
};

// "invalid air-data inputs" unless every value is finite and temperature and pressure are
// above zero.
kerv_formats::FormatResult<AirData> air_data(const AirDataState& state, const AirSample& sample);

// Grey-out and red-out of the pilot, 0..1 each, with the onset timers that gate them.
struct GEffects {
    double grey_out = 0.0;
    double red_out = 0.0;
    double positive_timer = 0.0;
    double negative_timer = 0.0;

    bool operator==(const GEffects&) const = default;
};

// One tick of 1/120 s at a load factor; returns the red-out level. Disabled clears all four.
double g_effects_step(GEffects& effects, double load_factor_g, bool enabled);

// View offsets of buffeting, from an intensity and the caller's seed.
std::array<double, 2> overspeed_buffet(double speed_ratio, std::uint32_t seed);
std::array<double, 2> buffet_shake(double level, std::uint32_t seed);
std::array<double, 2> high_g_shake(double load_factor_g, std::uint32_t seed);

} // namespace kerv_sim::atmosphere
