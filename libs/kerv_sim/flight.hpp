#pragma once
// The native flight helper report: the fixed-point flight helpers run on fixed inputs against
// one aircraft record, one line of text per result, so that their values can be compared line
// by line with a reference. A static translation of the helpers, not a simulation.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/brf.hpp"
#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string_view>

namespace kerv_sim::flight {

// The named statement of a flight record as a signed 16-bit value. A name the record does not
// hold gives "missing PT <name>" and a number outside the word range "invalid word <name>"
// (both kind Other); errors of reading the number pass up unchanged.
kerv_formats::FormatResult<std::int16_t> flight_word(const kerv_formats::brf::BrfRecord& fields,
                                                     std::string_view name);

// Writes the report of `record` to `out`, line by line as each value is known, and stops at
// the first error, which it returns; lines already written stay written.
std::expected<void, kerv_formats::FormatError>
native_flight_report(const kerv_formats::aircraft::AircraftRecord& record, std::ostream& out);

// The same report on standard output.
std::expected<void, kerv_formats::FormatError>
native_flight_report(const kerv_formats::aircraft::AircraftRecord& record);

} // namespace kerv_sim::flight
