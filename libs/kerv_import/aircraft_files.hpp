#pragma once
// The retail file names of each aircraft: its record, HUD script, HUD picture and short code
// (the stem of its shape and picture). Several aircraft share a HUD.

#include "kerv_formats/aircraft.hpp"

#include <string_view>

namespace kerv_app::assets {

using kerv_formats::aircraft::AircraftId;

std::string_view aircraft_record_file_name(AircraftId id);
std::string_view aircraft_hud_file_name(AircraftId id);
std::string_view aircraft_hud_picture_name(AircraftId id);
std::string_view aircraft_short_code(AircraftId id);

} // namespace kerv_app::assets
