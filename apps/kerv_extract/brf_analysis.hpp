#pragma once
// Analysis records of the retail records written in the record language: external fuel tanks,
// equipment (projectiles, sensors, countermeasures) and aircraft. Each lists what the retail
// readers took from the resource, fields by name, so that a reviewer can compare the extracted
// file with what the programs read from it.

#include "kerv_formats/brf.hpp"
#include "kerv_formats/resource.hpp"

#include <string>
#include <string_view>

namespace kerv_extract::brf_analysis {

// A field map as one JSON object: per field {"kind":..,"value":..,"scaled":..}, numbers of the
// byte, word and dword kinds read as signed 32-bit values, every other operand as text.
kerv_formats::FormatResult<std::string> field_object(const kerv_formats::brf::BrfRecord& record);

// The "BRF tank" record of a ".GAS" resource.
kerv_formats::FormatResult<std::string> tank_analysis(kerv_formats::Resource data);

// The "BRF equipment" record of a ".JT", ".SEE" or ".ECM" resource; the resource must also pass
// the typed reader of its suffix.
kerv_formats::FormatResult<std::string> equipment_analysis(std::string_view name,
                                                           kerv_formats::Resource data);

// The "BRF aircraft" record of an aircraft type record.
kerv_formats::FormatResult<std::string> aircraft_analysis(kerv_formats::Resource data);

} // namespace kerv_extract::brf_analysis
