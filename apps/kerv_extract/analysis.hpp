#pragma once
// Resource analyses: a selecting run describes each extracted resource of a known retail kind in
// one compact JSON record, made by the retail reader that fits the resource's name. The records
// only read the bytes; what is extracted stays unchanged.

#include "kerv_formats/resource.hpp"

#include <set>
#include <string>
#include <string_view>

namespace kerv_extract::analysis {

// The analysis text of one resource: "null" for a name no analysis covers, else one JSON object
// whose first member "format" names its kind. A reader's error is returned unchanged.
// `profile_names` holds every resource name of the run's profile archives; the music score
// record lists the samples it names that are not among them.
kerv_formats::FormatResult<std::string>
convert_resource(std::string_view name, kerv_formats::Resource data,
                 const std::set<std::string>& profile_names);

// A double as the shortest decimal that reads back to the same value, positional (never an
// exponent) and without a decimal point when whole; "null" for NaN and infinities, which JSON
// cannot hold.
std::string json_float(double value);

} // namespace kerv_extract::analysis
