#pragma once
// Reviewed corrections and additions of aircraft records: field patches of a few retail
// records, stations added to a few aircraft, and the external fuel tank records the program
// writes itself for those stations.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/brf.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::aircraft_stations {

using aircraft::AircraftId;
using aircraft::Hardpoint;

// Resource name to bytes: the imported resources while an asset pack is built.
using ResourceSet = std::map<std::string, std::vector<std::uint8_t>>;

enum class RecordPart : std::uint8_t { Object = 0, Flight = 1 };

struct FieldPatch {
    std::string_view field;
    std::int32_t expected;
    std::int32_t replacement;
    AircraftId aircraft;
    RecordPart part;
};

struct AuthoredTank {
    std::string_view name;
    std::uint32_t fuel_weight_lbs;
    std::uint16_t gallons;
    std::uint16_t empty_weight_lbs;
};

std::span<const FieldPatch> reviewed_field_patches();
std::span<const AuthoredTank> authored_tanks();

// Rewrites the reviewed fields of the aircraft's record parts when every one of them still
// holds its expected retail value; otherwise changes nothing. Returns whether it rewrote.
bool apply_reviewed_aircraft_patch(AircraftId aircraft, brf::BrfRecord& object_fields,
                                   brf::BrfRecord& flight_fields);

// Appends the stations added for the aircraft when its hardpoints are exactly the reviewed
// retail ones; otherwise leaves them alone.
void add_reviewed_stations(AircraftId aircraft, std::vector<Hardpoint>& hardpoints);

// The record text of an authored tank ("F370.GAS" and its siblings, exact names).
std::optional<std::string> authored_tank_brf(std::string_view name);

// Adds each authored tank whose aircraft record is in the set, under a name still absent.
void add_authored_tanks(ResourceSet& resources);

// Whether a store may go on a hardpoint (index in the aircraft record's list): authored tanks
// only on the station added for them, every other store anywhere.
bool tank_allowed_on_hardpoint(AircraftId aircraft, std::size_t hardpoint_index,
                               std::string_view store_name);

} // namespace kerv_formats::aircraft_stations
