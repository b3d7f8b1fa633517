#pragma once
// Aircraft parked on airfields and decks, read as ground targets from the object part of their
// aircraft records (.PT), so that every aircraft can be parked, flyable or not. Also the
// checked by-name reads of an aircraft record that the flight-model diagnostic uses.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kerv_formats::parked_aircraft {

struct ParkedAircraftRecord {
    // The record's own resource, upper-cased; ends in ".PT".
    std::string resource_name;
    std::string short_name;
    std::string long_name;
    // Upper-cased shape resources.
    std::string shape;
    std::optional<std::string> shadow_shape;
    std::int32_t object_flags = 0;
    // Greater than 0.
    std::int32_t hit_points = 0;
    // Each at least 0.
    std::array<std::int32_t, 5> sigs{};
    // x, y, z as signed 16-bit values.
    std::array<std::int32_t, 3> dmg_debris_pos{};
    std::array<std::int32_t, 3> dst_debris_pos{};
    std::uint16_t obj_class = 0;
    std::uint8_t exp_type = 0;
    std::uint8_t crater_size = 0;

    bool operator==(const ParkedAircraftRecord&) const = default;
};

// Reads the object part of one .PT resource; the statements after it are not looked at.
FormatResult<ParkedAircraftRecord> read_parked_aircraft(Resource bytes);

struct DiagnosticLimits {
    std::int16_t min = 0;
    std::int16_t max = 0;
    std::int16_t acc = 0;
    std::int16_t dacc = 0;

    bool operator==(const DiagnosticLimits&) const = default;
};

// A numeric field of the flight part, else of the object part; "missing diagnostic field
// <name>" when neither holds it.
FormatResult<std::int32_t> diagnostic_field_number(const aircraft::AircraftRecord& record,
                                                   std::string_view name);
// A field that must fit a signed 16-bit word ("diagnostic word overflow").
FormatResult<std::int16_t> diagnostic_word(const aircraft::AircraftRecord& record,
                                           std::string_view name);
// The words base + ".min", ".max", ".acc" and ".dacc", read in that order.
FormatResult<DiagnosticLimits> diagnostic_limits(const aircraft::AircraftRecord& record,
                                                 std::string_view base);

} // namespace kerv_formats::parked_aircraft
