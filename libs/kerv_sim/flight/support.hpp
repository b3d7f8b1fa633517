#pragma once
// Conversions of the flight state's figures into the native fixed-point world.

#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <span>

namespace kerv_sim::flight::support {

// An angle in radians as fixed8 degrees; the range error of the fixed8 conversion passes
// unchanged.
kerv_formats::FormatResult<std::int32_t> radians_to_native_fixed8(double angle_rad);

// Both native tables from their file contents: the sine table is checked first, and the first
// error ends it.
kerv_formats::FormatResult<kerv_formats::flight_model::NativeTables>
native_tables_from_bytes(std::span<const std::uint8_t> sine_bytes,
                         std::span<const std::uint8_t> atan_bytes);

} // namespace kerv_sim::flight::support
