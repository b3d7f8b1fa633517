#pragma once
// Which retail resources the import takes, beyond the fixed lists: the ordnance-screen files,
// the recorded music, the reviewed aircraft and their second HUD pictures, and the lines of a
// retail text file.

#include "kerv_formats/aircraft.hpp"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_import::retail_selection {

// ".PT" and ".JT" records, the ordnance sounds, "$...PIC" pictures and the ordnance and
// quick-mission screen files.
bool is_ordnance_screen_resource(std::string_view name);
// The nine recorded-music scores, in the order they are checked.
std::span<const std::string_view> music_scores();
// The nine scores and the reviewed recorded-music samples (compared in upper case).
bool is_music_resource(std::string_view name);
// Every identity but Faxx, in identity order.
std::span<const kerv_formats::aircraft::AircraftId> reviewed_aircraft();
// The second HUD picture: "~", the HUD code and "_P.PIC".
std::string second_hud_picture_name(kerv_formats::aircraft::AircraftId id);
// The text up to the first 0x1A byte, decoded from the retail code page, split at line feeds
// (a carriage return before one dropped); no line for an empty text.
std::vector<std::string> read_retail_text_lines(std::span<const std::uint8_t> bytes);

} // namespace kerv_import::retail_selection
