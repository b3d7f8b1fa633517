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

// A weapon or equipment station of an aircraft.
struct Hardpoint {
    std::uint8_t location = 0;
    std::int32_t flags = 0;
    // Position in retail units.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    // The upper-cased record the station carries by default.
    std::optional<std::string> default_type;
    std::int32_t max_items = 0;
    std::int32_t max_weight = 0;

    bool operator==(const Hardpoint&) const = default;
};

struct EnvelopePoint {
    double speed = 0.0;
    double altitude_ft = 0.0;

    bool operator==(const EnvelopePoint&) const = default;
};

// The speed-altitude polygon of one load factor; the last point connects to the first.
struct Envelope {
    std::int32_t g = 0;
    std::vector<EnvelopePoint> points;

    bool operator==(const Envelope&) const = default;
};

// The first envelope of load factor `g`, or none.
inline const Envelope* find_envelope(std::span<const Envelope> envelopes, std::int64_t g) {
    for (const Envelope& envelope : envelopes)
        if (envelope.g == g)
            return &envelope;
    return nullptr;
}

struct AircraftRecord {
    AircraftId identity = AircraftId::F18;
    // The record's short name.
    std::string name;
    // The upper-cased shape resource.
    std::string shape;
    // The record's stations, then those added for some identities.
    std::vector<Hardpoint> hardpoints;
    // One per load factor from envMin to envMax.
    std::vector<Envelope> envelopes;
    // The flight part and the object part, for reads by field name.
    brf::BrfRecord flight_fields;
    brf::BrfRecord object_fields;
    // Sound field name ("loopSound", "secondSound", "engineOnSound", "engineOffSound") to the
    // upper-cased resource; empty pointers have no entry.
    std::map<std::string, std::string> sounds;
};

FormatResult<AircraftRecord> read_pt_aircraft(Resource bytes);

// The upper-cased resource a pointer statement names; absent when the statement is not a ptr
// (the dword 0 of an empty pointer).
FormatResult<std::optional<std::string>> brf_resource_reference(const brf::BrfDocument& document,
                                                                const brf::BrfStatement& statement);

// The minimum and maximum speed of an envelope polygon at an altitude; absent when the
// altitude does not meet the polygon.
std::optional<std::pair<double, double>> envelope_bounds(std::span<const EnvelopePoint> points,
                                                         double altitude_ft);

// The field `name` of the flight part, else of the object part, or none.
const brf::BrfStatement* find_field(const AircraftRecord& record, std::string_view name);

// A numeric field of the flight part, else of the object part; 0.0 for a name in neither or a
// field that does not read as a number. Callers that must tell those apart read the records.
double brf_field_number(const AircraftRecord& record, std::string_view name);

} // namespace kerv_formats::aircraft
