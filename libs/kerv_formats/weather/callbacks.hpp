#pragma once
// Work on weather records as the sky changes with time and altitude: the tint level stepping
// toward its target, the level curve at an altitude, the altitude fade of the sky colours, and
// the blend of the records of overlapping altitude bands into one.

#include "kerv_formats/resource.hpp"
#include "kerv_formats/weather.hpp"

#include <cstdint>

namespace kerv_formats::weather::callbacks {

// The tint level one step of `step` from `current` toward max(high - low, 0). A target above
// 255 is refused.
FormatResult<std::uint8_t> step_tint_toward(std::uint8_t current, std::int16_t high,
                                            std::int16_t low, std::uint8_t step);

struct WeatherLevel {
    std::int32_t level = 0; // 0 to 256
    // Whether the altitude (in units of 256 ft) is at or below the record's level limit.
    bool within_limit = false;

    bool operator==(const WeatherLevel&) const = default;
};

// The record's level curve at `altitude_ft`.
WeatherLevel weather_level_at(const WeatherRecord& record, double altitude_ft);

// Fades the sky ramp, and the top fifteen colours of the upper ramp, toward the tint colour by
// the record's fade curve at `altitude_ft`. Only records with the altitude-fade flag change.
void apply_altitude_fade(WeatherRecord& record, std::int32_t altitude_ft);

// Blends `record` into `accumulated` by the fraction numerator / denominator: nothing at or
// below 0, a full copy at or above 1, otherwise a weighted blend of the curves and colours, the
// union of the two windows and merged flags.
void blend_weather_record(WeatherRecord& accumulated, const WeatherRecord& record,
                          std::int32_t numerator, std::int32_t denominator);

} // namespace kerv_formats::weather::callbacks
