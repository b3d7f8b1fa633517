#pragma once
// The mode words of the two target-camera page previews: the gunsight page of the gunship and
// the targeting page of a laser or FLIR aircraft.

#include <string_view>

namespace kerv_app::cockpit {

// "free" ... "zoom6", and "bloom" followed by a decimal number.
bool is_gunsight_preview_mode(std::string_view word);
// "lase" ... "seeker-static", and "seeker-ttg:WEAPON:COUNT:TIME".
bool is_targeting_preview_mode(std::string_view word);

} // namespace kerv_app::cockpit
