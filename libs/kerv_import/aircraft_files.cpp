#include "kerv_import/aircraft_files.hpp"

#include <array>

namespace kerv_app::assets {

namespace {

struct AircraftFiles {
    std::string_view record;
    std::string_view hud;
    std::string_view hud_picture;
    std::string_view code;
};

// By identity value.
constexpr std::array<AircraftFiles, kerv_formats::aircraft::kAircraftIdCount> kFiles{{
    {"F18.PT", "F18.HUD", "~F18H.PIC", "F18"},
    {"RAFALE.PT", "RAFALE.HUD", "~RAFH.PIC", "RAF"},
    {"F14.PT", "F14.HUD", "~F14H.PIC", "F14"},
    {"A4E.PT", "F4.HUD", "~F4H.PIC", "A4"},
    {"F31.PT", "F31.HUD", "~F31H.PIC", "F31"},
    {"MIG29.PT", "SU33CC.HUD", "~SU33H.PIC", "MIG29"},
    {"SU27.PT", "AV8.HUD", "~AV8H.PIC", "SU27"},
    {"MIG21.PT", "MIG21.HUD", "~M21H.PIC", "MIG21"},
    {"SU25.PT", "SU33CC.HUD", "~SU33H.PIC", "SU25"},
    {"MIG23.PT", "SU33CC.HUD", "~SU33H.PIC", "MIG23"},
    {"SU35.PT", "SU35.HUD", "~SU35H.PIC", "SU35"},
    {"F22.PT", "F22.HUD", "~F22H.PIC", "F22"},
    {"F22N.PT", "F22N.HUD", "~F22H.PIC", "F22N"},
    {"F22N.PT", "F22N.HUD", "~F22H.PIC", "F22N"},
    {"C130.PT", "AC130.HUD", "~AC130H.PIC", "C130"},
    {"AC130.PT", "AC130.HUD", "~AC130H.PIC", "AC130"},
    {"E3.PT", "AC130.HUD", "~AC130H.PIC", "AWACS"},
    {"IL76.PT", "AC130.HUD", "~AC130H.PIC", "IL76"},
    {"E2.PT", "AC130.HUD", "~AC130H.PIC", "E2C"},
    {"AV8.PT", "AV8.HUD", "~AV8H.PIC", "AV8"},
    {"YAK141.PT", "YAK141.HUD", "~Y141H.PIC", "Y141"},
    {"V22.PT", "AC130.HUD", "~AC130H.PIC", "V22"},
    {"AH64.PT", "AC130.HUD", "~AC130H.PIC", "APA"},
    {"MI24.PT", "SU33.HUD", "~SU33H.PIC", "HIND"},
    {"CH47.PT", "AC130.HUD", "~AC130H.PIC", "CH47"},
    {"MIG17F.PT", "MIG17.HUD", "~M17H.PIC", "M17"},
    {"F4B.PT", "F4.HUD", "~F4H.PIC", "F4J"},
    {"F4J.PT", "F4.HUD", "~F4H.PIC", "F4J"},
    {"F4E.PT", "F4.HUD", "~F4H.PIC", "F4E"},
    {"F4.PT", "F4.HUD", "~F4H.PIC", "F4"},
    {"A7.PT", "A7.HUD", "~A7H.PIC", "A7"},
    {"F15.PT", "AV8.HUD", "~AV8H.PIC", "F15"},
    {"F16C.PT", "F16C.HUD", "~F16H.PIC", "F16"},
    {"F104.PT", "F104_C.HUD", "~F104H.PIC", "F104"},
    {"A10.PT", "F104_C.HUD", "~F104H.PIC", "A10"},
    {"B747.PT", "AC130.HUD", "~AC130H.PIC", "B747"},
    {"A310.PT", "AC130.HUD", "~AC130H.PIC", "A310"},
}};

const AircraftFiles& files(AircraftId id) { return kFiles[static_cast<std::size_t>(id)]; }

} // namespace

std::string_view aircraft_record_file_name(AircraftId id) { return files(id).record; }
std::string_view aircraft_hud_file_name(AircraftId id) { return files(id).hud; }
std::string_view aircraft_hud_picture_name(AircraftId id) { return files(id).hud_picture; }
std::string_view aircraft_short_code(AircraftId id) { return files(id).code; }

} // namespace kerv_app::assets
