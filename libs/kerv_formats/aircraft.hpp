#pragma once
// Aircraft identities with their fixed tables, and the reader of aircraft type records (.PT).

#include "kerv_formats/brf.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_formats::aircraft {

// The closed set of aircraft identities. The value is stored in records and files: the order
// never changes.
enum class AircraftId : std::uint8_t {
    F18,
    Rafale,
    F14,
    A4E,
    X31,
    Mig29,
    Su27,
    Mig21,
    Su25,
    Mig23,
    Su35,
    F22,
    F22n,
    Faxx,
    C130,
    Ac130,
    E3,
    Il76,
    E2,
    Av8,
    Yak141,
    V22,
    Ah64,
    Mi24,
    Ch47,
    Mig17,
    F4B,
    F4J,
    F4E,
    F4G,
    A7,
    F15,
    F16C,
    F104,
    A10,
    B747,
    A310,
};

inline constexpr std::size_t kAircraftIdCount = 37;

// Every identity in value order.
std::span<const AircraftId> all_aircraft_ids();

// A user's or a file's name of an identity ("f18", "F18.PT", "f/a-xx"), ignoring ASCII case.
FormatResult<AircraftId> parse_aircraft_id(std::string_view text);

// The identity's own name, as on command lines ("f18", "mig17").
std::string_view aircraft_id_name(AircraftId id);
std::string_view aircraft_display_name(AircraftId id);
std::string_view aircraft_short_name(AircraftId id);
// The name under which the system's own files store the type.
std::string_view aircraft_type_name(AircraftId id);
// The retail record that holds the identity's data.
std::string_view aircraft_pt_resource(AircraftId id);

struct ReviewedRetailNames {
    std::string_view short_name;
    std::string_view long_name;
};
// The first two names the retail record must carry; absent where no check is made.
std::optional<ReviewedRetailNames> reviewed_retail_names(AircraftId id);

std::string_view cockpit_art_code(AircraftId id);
// "~" + art code + "_P.PIC".
std::string cockpit_picture_name(AircraftId id);
// The left, centre and right cockpit view pictures of the identity's art set.
std::array<std::optional<std::string>, 3> cockpit_view_pictures(AircraftId id);

// The airframe's own gun round records (exact, case-sensitive names).
std::span<const std::string_view> internal_gun_rounds(AircraftId id);
bool is_internal_gun_round(AircraftId id, std::string_view resource_name);

// The typeSize that the identity's retail record must state.
std::int32_t expected_pt_type_size(AircraftId id);

} // namespace kerv_formats::aircraft
