#pragma once
// Small, stateless calculations the flight step, the native flight model, the AI pilots, the
// airfield logic and the instruments share: the wind on a runway for an aircraft of a given
// weight, the handling factors of the three control-failure levels, the yaw and total of the
// engines' output, and the envelope row factor of the instruments.

#include <array>
#include <cstdint>
#include <optional>

namespace kerv_sim::aircraft_systems::handling {

// The engine output of one moment, as the flight step computes it.
struct Power {
    // Acceleration each engine slot gives the aircraft, ft/s²; slots beyond the count are 0.
    std::array<double, 4> acceleration{};
    // Engines the record speaks of; readers use at most the four slots.
    std::uint8_t engine_count = 0;
    // Seconds the fuel aboard lasts at the current flow; 0 without flow.
    double fuel_seconds = 0.0;

    bool operator==(const Power&) const = default;
};

// Fields in declared order.
struct RunwayWind {
    double caution_kt = 0.0;   // crosswind below which there is no concern
    double limit_kt = 0.0;     // crosswind at which the severity reaches 0.5
    double maximum_kt = 0.0;   // crosswind at which the severity reaches 1
    double crosswind_kt = 0.0; // signed
    double tailwind_kt = 0.0;
    double headwind_kt = 0.0;
    double crosswind_severity = 0.0; // 0..1
    double tailwind_severity = 0.0;  // 0..1
    std::uint8_t crosswind_band = 0; // 0 below caution, 1 below limit, 2 below maximum, else 3
    // None when the inputs are unusable (every other field is then 0); otherwise a tailwind of
    // 10 kt or more or a crosswind at or above the maximum.
    std::optional<bool> unsafe;

    bool operator==(const RunwayWind&) const = default;
};

// `wind_fps` is x east, y up, z north; `heading_rad` 0 = north.
RunwayWind runway_wind_assessment(double weight_lbs, const std::array<double, 3>& wind_fps,
                                  double heading_rad);

// Of the pair of levels (a, b) and the single level c, each clamped to 0..1: pitch factor, roll
// factor, yaw factor, roll offset, yaw offset, control authority (never below 0.15), drag term.
std::array<double, 7> damage_handling_factors(double a, double b, double c);

// The yaw term of unequal engine output: engine 0 weighs +1, the last engine -1. 0 without fuel
// time or with fewer than two engines.
double engine_asymmetry_moment(const Power& power);

// The sum of the four slots while the fuel lasts, else 0.
double engine_thrust_total(const Power& power);

// `factor` for rows of level below 3 in magnitude or a limit below 3; otherwise faded toward 1.
double envelope_row_factor(std::int32_t row_level, std::int32_t limit_level, double factor);

} // namespace kerv_sim::aircraft_systems::handling
