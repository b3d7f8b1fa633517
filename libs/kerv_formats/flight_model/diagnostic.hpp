#pragma once
// The retail flight-model configuration: everything the native flight model reads from an
// aircraft record, in retail integer widths, gathered once per aircraft type and shared
// read-only.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace kerv_formats::flight_model {

// The tail and reaction-control limits.
struct Profile {
    // "rudderYaw".
    AxisLimits rudder;
    // "rudderSlip".
    std::int16_t slip = 0;
    // "rudderBank".
    std::int16_t bank = 0;
    // "envMax" again.
    std::int16_t nominal_max_g = 0;
    // "puffRot.x", "puffRot.y", "puffRot.z".
    std::array<AxisLimits, 3> puff{};
    bool operator==(const Profile&) const = default;
};

// The retail flight-model parameters the native model runs on.
struct Configuration {
    FlightProfile profile;
    // The record's envelopes, in record order.
    std::vector<aircraft::Envelope> envelopes;
    // "structure[0]" and "structure[1]".
    std::array<std::int16_t, 2> structure{};
    // "envMin" and "envMax".
    std::array<std::int16_t, 2> g_range{};
    // "_brv.x", "_brv.y", "_brv.z".
    std::array<AxisLimits, 3> axes{};
    Profile tail;
    // "weight", "maxTakeoffWeight".
    std::int32_t empty_weight = 0;
    std::int32_t max_weight = 0;
    // "maxAlt", times 256 when written with the caret prefix.
    std::int32_t max_altitude_f8 = 0;
    // Bit 3 of "flags".
    bool no_lift = false;
    std::int16_t minimum_speed = 0;    // "_minSpeed"
    std::int16_t drag = 0;             // "coefDrag"
    std::int16_t pull_drag = 0;        // "_gpullDrag"
    std::int16_t drag_loading = 0;     // "loadedDrag"
    std::int16_t pull_loading = 0;     // "loadedGpullDrag"
    std::int16_t elevator_loading = 0; // "loadedElevator"
    std::int16_t aileron_loading = 0;  // "loadedAileron"
    std::int32_t thrust = 0;           // "thrust"
    std::int32_t ab_thrust = 0;        // "aftThrust"
    std::int16_t flaps_lift = 0;       // "flapsLift"
    std::int16_t pull_aoa = 0;         // "gpullAOA"
    std::int16_t low_speed_span = 0;   // "lowAOASpeed"
    std::int16_t low_speed_pitch = 0;  // "lowAOAPitch"
    bool operator==(const Configuration&) const = default;
};

} // namespace kerv_formats::flight_model

namespace kerv_formats::flight_model::diagnostic {

// Builds the configuration from one aircraft record, reading its fields in a fixed order and
// returning the first error unchanged. Vertical-takeoff aircraft ("vtLimitDown" not 0) are
// refused with "diagnostic requires reviewed non-VTOL aircraft".
FormatResult<Configuration> flight_model_diagnostic(const aircraft::AircraftRecord& record);

} // namespace kerv_formats::flight_model::diagnostic
