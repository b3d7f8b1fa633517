#pragma once
// The native rotation and force probe: native sines, cosines and attitude rates at five pitch
// angles and the gravity and lift components at four bank angles, one line per case, for
// comparing the native mathematics with the original program's. It simulates nothing.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <ostream>
#include <span>

namespace kerv_sim::flight::probe {

// Writes the header, five pitch lines and four force lines to `out`. The first error of a
// native routine, a record without "flapsLift" ("missing flapsLift") or a flapsLift outside 16
// signed bits ends it; the lines written stay written.
kerv_formats::FormatResult<void>
native_force_probe(const kerv_formats::aircraft::AircraftRecord& record,
                   const kerv_formats::flight_model::NativeSineTable& sine, std::ostream& out);

// Checks a caller-supplied sine table file's contents before anything is written, then runs
// the probe on it.
kerv_formats::FormatResult<void>
native_force_probe_from_bytes(const kerv_formats::aircraft::AircraftRecord& record,
                              std::span<const std::uint8_t> sine_bytes, std::ostream& out);

} // namespace kerv_sim::flight::probe
