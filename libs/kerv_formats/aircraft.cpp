#include "kerv_formats/aircraft.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/aircraft_stations.hpp"
#include "kerv_formats/record_schemas.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kerv_formats::aircraft {

namespace {

using resource::invalid_data;

struct IdentityRow {
    AircraftId id;
    std::size_t accepted_count;
    std::array<std::string_view, 3> accepted;
    std::string_view type_name;
    std::string_view pt_resource;
    std::string_view display_name;
    std::string_view short_name;
    std::string_view art_code;
    bool has_reviewed_names;
    std::string_view reviewed_short;
    std::string_view reviewed_long;
    std::size_t gun_count;
    std::array<std::string_view, 3> guns;
    std::int32_t type_size;
};

// clang-format off
constexpr std::array<IdentityRow, kAircraftIdCount> kIdentities{{
    {AircraftId::F18, 2, {"f18", "f18.pt"}, "F18.PT", "F18.PT", "F/A-18D Hornet", "F/A-18D", "F18", false, "", "", 1, {"M61.JT"}, 660},
    {AircraftId::Rafale, 2, {"rafale", "rafale.pt"}, "RAFALE.PT", "RAFALE.PT", "Rafale C", "Rafale C", "RAF", false, "", "", 1, {"DEFA.JT"}, 660},
    {AircraftId::F14, 2, {"f14", "f14.pt"}, "F14.PT", "F14.PT", "F-14D Tomcat", "F-14", "F14", true, "F-14", "F- 14D Tomcat", 1, {"M61.JT"}, 636},
    {AircraftId::A4E, 2, {"a4e", "a4e.pt"}, "A4E.PT", "A4E.PT", "A-4E Skyhawk", "A-4E", "F4", true, "A-4E", "A- 4E Skyhawk", 1, {"MK12.JT"}, 612},
    {AircraftId::X31, 2, {"x31", "f31.pt"}, "F31.PT", "F31.PT", "X-31 EFM", "X-31", "F31", true, "X-31", "X-31 EFM", 1, {"M61.JT"}, 660},
    {AircraftId::Mig29, 2, {"mig29", "mig29.pt"}, "MIG29.PT", "MIG29.PT", "MiG-29 Fulcrum-C", "MiG-29", "SU33", true, "MiG-29", "MiG-29 Fulcrum-C", 1, {"GSH301.JT"}, 636},
    {AircraftId::Su27, 2, {"su27", "su27.pt"}, "SU27.PT", "SU27.PT", "Su-27 Flanker-B", "Su-27", "AV8", true, "Su-27", "Su-27 Flanker-B", 1, {"GSH301.JT"}, 660},
    {AircraftId::Mig21, 2, {"mig21", "mig21.pt"}, "MIG21.PT", "MIG21.PT", "MiG-21 Fishbed", "MiG-21", "M21", true, "MiG-21", "MiG-21 Fishbed", 1, {"GSH23.JT"}, 612},
    {AircraftId::Su25, 2, {"su25", "su25.pt"}, "SU25.PT", "SU25.PT", "Su-25 Frogfoot-A", "Su-25", "SU33", true, "Su-25", "Su-25 Frogfoot-A", 1, {"GSH301.JT"}, 660},
    {AircraftId::Mig23, 2, {"mig23", "mig23.pt"}, "MIG23.PT", "MIG23.PT", "MiG-23 Flogger-B", "MiG-23", "SU33", true, "MiG-23", "MiG-23 Flogger-B", 1, {"GSH6_30.JT"}, 660},
    {AircraftId::Su35, 2, {"su35", "su35.pt"}, "SU35.PT", "SU35.PT", "Su-35", "Su-35", "SU35", true, "Su-35", "Su-35", 1, {"GSH301.JT"}, 660},
    {AircraftId::F22, 2, {"f22", "f22.pt"}, "F22.PT", "F22.PT", "F-22A Raptor", "F-22", "F22", true, "F-22", "F- 22A Raptor", 1, {"M61.JT"}, 636},
    {AircraftId::F22n, 2, {"f22n", "f22n.pt"}, "F22N.PT", "F22N.PT", "F-22N Raptor", "F-22", "F22", true, "F-22", "F- 22N Raptor", 1, {"M61.JT"}, 636},
    {AircraftId::Faxx, 3, {"faxx", "f/a-xx", "fa-xx"}, "faxx", "F22N.PT", "F/A-XX", "F-22", "F22", true, "F-22", "F- 22N Raptor", 1, {"M61.JT"}, 660},
    {AircraftId::C130, 2, {"c130", "c130.pt"}, "C130.PT", "C130.PT", "C-130 Hercules", "C-130", "AC130", true, "C-130", "C-130 Hercules", 0, {}, 468},
    {AircraftId::Ac130, 2, {"ac130", "ac130.pt"}, "AC130.PT", "AC130.PT", "AC-130U Spectre", "AC-130U", "AC130", true, "AC-130U", "AC-130U Spectre", 3, {"C_25.JT", "C_40.JT", "C_105.JT"}, 612},
    {AircraftId::E3, 2, {"e3", "e3.pt"}, "E3.PT", "E3.PT", "E-3 AWACS Sentry (AIR)", "E-3", "AC130", true, "E-3", "E-3 AWACS Sentry (AIR)", 0, {}, 516},
    {AircraftId::Il76, 2, {"il76", "il76.pt"}, "IL76.PT", "IL76.PT", "IL-76 Mainstay (AIR)", "IL-76", "AC130", true, "IL-76", "IL-76 Mainstay (AIR)", 0, {}, 516},
    {AircraftId::E2, 2, {"e2", "e2.pt"}, "E2.PT", "E2.PT", "E-2C Hawkeye (AIR)", "E-2C", "AC130", true, "E-2C", "E-2C Hawkeye (AIR)", 0, {}, 516},
    {AircraftId::Av8, 2, {"av8", "av8.pt"}, "AV8.PT", "AV8.PT", "Av-8B Harrier II", "Av-8", "AV8", true, "Av-8", "Av-8B Harrier II", 1, {"GAU12.JT"}, 660},
    {AircraftId::Yak141, 2, {"yak141", "yak141.pt"}, "YAK141.PT", "YAK141.PT", "Yak-141 Freestyle-A", "Yak-141", "Y141", true, "Yak-141", "Yak-141 Freestyle-A", 1, {"GSH30.JT"}, 588},
    {AircraftId::V22, 2, {"v22", "v22.pt"}, "V22.PT", "V22.PT", "V-22 Osprey", "V-22", "AC130", true, "V-22", "V-22 Osprey", 1, {"T30_1.JT"}, 540},
    {AircraftId::Ah64, 2, {"ah64", "ah64.pt"}, "AH64.PT", "AH64.PT", "AH-64 Apache", "AH-64", "AC130", true, "AH-64", "AH-64 Apache", 1, {"M61.JT"}, 636},
    {AircraftId::Mi24, 2, {"mi24", "mi24.pt"}, "MI24.PT", "MI24.PT", "Mi-24 Hind-D", "Mi-24", "SU33", true, "Mi-24", "Mi-24 Hind-D", 1, {"T12_4.JT"}, 516},
    {AircraftId::Ch47, 2, {"ch47", "ch47.pt"}, "CH47.PT", "CH47.PT", "CH-47 Chinook", "CH-47", "AC130", true, "CH-47", "CH-47 Chinook", 0, {}, 468},
    {AircraftId::Mig17, 3, {"mig17", "mig17f", "mig17f.pt"}, "MIG17F.PT", "MIG17F.PT", "MiG-17F Fresco", "MiG-17", "M17", true, "MiG-17", "MiG-17F Fresco", 2, {"GSH30.JT", "GSH23.JT"}, 540},
    {AircraftId::F4B, 2, {"f4b", "f4b.pt"}, "F4B.PT", "F4B.PT", "F-  4B Phantom II", "F-4B", "F4", true, "F-4B", "F-  4B Phantom II", 1, {"SUU16.JT"}, 612},
    {AircraftId::F4J, 2, {"f4j", "f4j.pt"}, "F4J.PT", "F4J.PT", "F-  4J Phantom II", "F-4J", "F4", true, "F-4J", "F-  4J Phantom II", 1, {"SUU16.JT"}, 636},
    {AircraftId::F4E, 2, {"f4e", "f4e.pt"}, "F4E.PT", "F4E.PT", "F-  4E (Desert) Phantom", "F-4", "F4", true, "F-4", "F-  4E (Desert) Phantom", 1, {"M61.JT"}, 636},
    {AircraftId::F4G, 3, {"f4g", "f4", "f4.pt"}, "F4.PT", "F4.PT", "F-  4G Wild Weasel Phantom", "F-4G", "F4", true, "F-4G", "F-  4G Wild Weasel Phantom", 1, {"M61.JT"}, 636},
    {AircraftId::A7, 2, {"a7", "a7.pt"}, "A7.PT", "A7.PT", "A- 7E Corsair II", "A-7", "A7", true, "A-7", "A- 7E Corsair II", 1, {"M61.JT"}, 612},
    {AircraftId::F15, 2, {"f15", "f15.pt"}, "F15.PT", "F15.PT", "F- 15C Eagle", "F-15", "AV8", true, "F-15", "F- 15C Eagle", 1, {"M61.JT"}, 588},
    {AircraftId::F16C, 2, {"f16c", "f16c.pt"}, "F16C.PT", "F16C.PT", "F- 16C Falcon", "F-16C", "F16", true, "F-16C", "F- 16C Falcon", 1, {"M61.JT"}, 660},
    {AircraftId::F104, 2, {"f104", "f104.pt"}, "F104.PT", "F104.PT", "F-104N Starfighter", "F-104", "F104", true, "F-104", "F-104N Starfighter", 1, {"M61.JT"}, 660},
    {AircraftId::A10, 2, {"a10", "a10.pt"}, "A10.PT", "A10.PT", "A-10 Thunderbolt", "A-10", "F104", true, "A-10", "A-10 Thunderbolt", 1, {"GAU8.JT"}, 660},
    {AircraftId::B747, 2, {"b747", "b747.pt"}, "B747.PT", "B747.PT", "Boeing 747", "B747", "AC130", true, "B747", "Boeing 747", 0, {}, 468},
    {AircraftId::A310, 2, {"a310", "a310.pt"}, "A310.PT", "A310.PT", "Airbus 310", "A310", "AC130", true, "A310", "Airbus 310", 0, {}, 468},
}};
// clang-format on

constexpr bool rows_in_value_order() {
    for (std::size_t i = 0; i < kIdentities.size(); ++i) {
        if (static_cast<std::size_t>(kIdentities[i].id) != i)
            return false;
    }
    return true;
}
static_assert(rows_in_value_order());

constexpr std::array<AircraftId, kAircraftIdCount> kAllIds = [] {
    std::array<AircraftId, kAircraftIdCount> ids{};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = kIdentities[i].id;
    return ids;
}();

const IdentityRow& row_of(AircraftId id) {
    const auto index = static_cast<std::size_t>(id);
    if (index >= kIdentities.size())
        throw std::logic_error("aircraft identity out of range");
    return kIdentities[index];
}

const std::string& supported_aircraft_message() {
    static const std::string message = [] {
        std::string text = "supported aircraft: ";
        for (std::size_t i = 0; i < kIdentities.size(); ++i) {
            if (i > 0)
                text += ", ";
            text += kIdentities[i].accepted[0];
        }
        return text;
    }();
    return message;
}

// Pictures of the cockpit views per art code: left, centre, right.
struct ViewArt {
    std::string_view code;
    bool left;
    bool centre;
    bool right;
};

constexpr std::array<ViewArt, 16> kViewArt{{
    {"F18", true, true, true},
    {"RAF", true, true, true},
    {"F14", true, true, true},
    {"AV8", true, true, true},
    {"SU35", true, true, true},
    {"F4", true, true, true},
    {"A7", true, true, true},
    {"SU33", true, false, true},
    {"Y141", true, false, true},
    {"F104", true, false, true},
    {"F31", false, false, false},
    {"M21", false, false, false},
    {"F22", false, false, false},
    {"M17", false, false, false},
    {"F16", false, false, false},
    {"AC130", false, false, false},
}};

} // namespace

std::span<const AircraftId> all_aircraft_ids() {
    return kAllIds;
}

FormatResult<AircraftId> parse_aircraft_id(std::string_view text) {
    const std::string lowered = kerv_codec::text::ascii_lower(text);
    for (const IdentityRow& row : kIdentities) {
        for (std::size_t i = 0; i < row.accepted_count; ++i) {
            if (row.accepted[i] == lowered)
                return row.id;
        }
    }
    return invalid_data(supported_aircraft_message());
}

std::string_view aircraft_id_name(AircraftId id) {
    return row_of(id).accepted[0];
}
std::string_view aircraft_display_name(AircraftId id) {
    return row_of(id).display_name;
}
std::string_view aircraft_short_name(AircraftId id) {
    return row_of(id).short_name;
}
std::string_view aircraft_type_name(AircraftId id) {
    return row_of(id).type_name;
}
std::string_view aircraft_pt_resource(AircraftId id) {
    return row_of(id).pt_resource;
}

std::optional<ReviewedRetailNames> reviewed_retail_names(AircraftId id) {
    const IdentityRow& row = row_of(id);
    if (!row.has_reviewed_names)
        return std::nullopt;
    return ReviewedRetailNames{row.reviewed_short, row.reviewed_long};
}

std::string_view cockpit_art_code(AircraftId id) {
    return row_of(id).art_code;
}

std::string cockpit_picture_name(AircraftId id) {
    return "~" + std::string(cockpit_art_code(id)) + "_P.PIC";
}

std::array<std::optional<std::string>, 3> cockpit_view_pictures(AircraftId id) {
    const std::string_view code = cockpit_art_code(id);
    std::array<std::optional<std::string>, 3> pictures;
    for (const ViewArt& art : kViewArt) {
        if (art.code != code)
            continue;
        const std::array<bool, 3> present{art.left, art.centre, art.right};
        const std::array<char, 3> letters{'L', 'C', 'R'};
        for (std::size_t i = 0; i < 3; ++i) {
            if (present[i])
                pictures[i] = "~" + std::string(code) + "_" + letters[i] + "H.PIC";
        }
    }
    return pictures;
}

std::span<const std::string_view> internal_gun_rounds(AircraftId id) {
    const IdentityRow& row = row_of(id);
    return std::span<const std::string_view>(row.guns.data(), row.gun_count);
}

bool is_internal_gun_round(AircraftId id, std::string_view resource_name) {
    for (const std::string_view round : internal_gun_rounds(id)) {
        if (round == resource_name)
            return true;
    }
    return false;
}

std::int32_t expected_pt_type_size(AircraftId id) {
    return row_of(id).type_size;
}

FormatResult<std::optional<std::string>>
brf_resource_reference(const brf::BrfDocument& document, const brf::BrfStatement& statement) {
    if (statement.keyword != "ptr")
        return std::optional<std::string>();
    KERV_TRY(const std::vector<std::string> strings, brf::brf_block(document, statement.operand));
    if (strings.size() != 1)
        return invalid_data("expected single resource reference");
    return std::optional<std::string>(kerv_codec::text::ascii_upper(strings[0]));
}

namespace {

namespace schemas = record_schemas;

constexpr std::size_t kObjectLength = schemas::kObjectSchema.size();
constexpr std::size_t kCombatLength = schemas::kCombatSchema.size();
constexpr std::size_t kFlightLength = schemas::kFlightSchema.size();
constexpr std::size_t kPtLength = kObjectLength + kCombatLength + kFlightLength;
static_assert(kPtLength == 219);
constexpr std::size_t kHardpointLength = schemas::kHardpointSchema.size();
constexpr std::size_t kEnvelopeRowLength = schemas::kEnvelopeRowSchema.size();
constexpr std::uint32_t kMaxEnvelopeAltitudeFt = 200000;

FormatResult<Hardpoint> read_hardpoint(const brf::BrfDocument& document,
                                       std::span<const brf::BrfStatement> statements) {
    KERV_TRY(const brf::BrfRecord record, brf::brf_record(statements, schemas::kHardpointSchema));
    Hardpoint hardpoint;
    KERV_TRY(const std::int32_t location, record.number("name"));
    hardpoint.location = static_cast<std::uint8_t>(location); // a byte reads 0..255
    KERV_TRY(hardpoint.flags, record.number("flags"));
    KERV_TRY(hardpoint.x, record.number("pos.x"));
    KERV_TRY(hardpoint.y, record.number("pos.y"));
    KERV_TRY(hardpoint.z, record.number("pos.z"));
    KERV_TRY(hardpoint.default_type,
             brf_resource_reference(document, record.at("defaultTypeName")));
    KERV_TRY(hardpoint.max_items, record.number("maxItems"));
    KERV_TRY(hardpoint.max_weight, record.number("maxWeight"));
    return hardpoint;
}

FormatResult<Envelope> read_envelope_row(std::span<const brf::BrfStatement> statements,
                                         std::int32_t expected_g) {
    KERV_TRY_VOID(brf::brf_record(statements, schemas::kEnvelopeRowSchema));
    KERV_TRY(const std::int32_t g, brf::read_brf_number(statements[0]));
    KERV_TRY(const std::int32_t count, brf::read_brf_number(statements[1]));
    if (g != expected_g || count < 3 || count > 20)
        return invalid_data("invalid envelope row");
    Envelope envelope;
    envelope.g = g;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        KERV_TRY(const std::int32_t speed, brf::read_brf_number(statements[4 + 2 * i]));
        KERV_TRY(const std::int32_t altitude, brf::read_brf_number(statements[5 + 2 * i]));
        if (speed < 0 || static_cast<std::uint32_t>(altitude) > kMaxEnvelopeAltitudeFt)
            return invalid_data("invalid flight envelope point");
        envelope.points.push_back({static_cast<double>(speed), static_cast<double>(altitude)});
    }
    return envelope;
}

} // namespace

FormatResult<AircraftRecord> read_pt_aircraft(Resource bytes) {
    KERV_TRY(const brf::BrfDocument document, brf::parse_brf(bytes));
    KERV_TRY(const auto statements, brf::brf_statements(document, ""));
    if (statements.size() != kPtLength)
        return invalid_data("unsupported aircraft BRF layout");

    AircraftRecord record;
    KERV_TRY(record.object_fields,
             brf::brf_record(statements.first(kObjectLength), schemas::kObjectSchema));
    KERV_TRY(
        const brf::BrfRecord combat,
        brf::brf_record(statements.subspan(kObjectLength, kCombatLength), schemas::kCombatSchema));
    KERV_TRY(
        record.flight_fields,
        brf::brf_record(statements.subspan(kObjectLength + kCombatLength), schemas::kFlightSchema));
    const brf::BrfRecord& object = record.object_fields;
    const brf::BrfRecord& flight = record.flight_fields;

    KERV_TRY(const std::vector<std::string> names, brf::brf_block(document, "ot_names"));
    if (names.size() != 3)
        return invalid_data("invalid aircraft identity");
    KERV_TRY(record.identity, parse_aircraft_id(names[2]));

    aircraft_stations::apply_reviewed_aircraft_patch(record.identity, record.object_fields,
                                                     record.flight_fields);

    KERV_TRY(const std::int32_t struct_type, object.number("structType"));
    KERV_TRY(const std::int32_t type_size, object.number("typeSize"));
    if (struct_type != 5 || type_size != expected_pt_type_size(record.identity))
        return invalid_data("unexpected VH aircraft type size for selected identity");
    if (!kerv_codec::text::ascii_equal_ignoring_case(names[2],
                                                     aircraft_pt_resource(record.identity)))
        return invalid_data("aircraft identity must name its PT resource");
    if (const auto reviewed = reviewed_retail_names(record.identity)) {
        if (names[0] != reviewed->short_name || names[1] != reviewed->long_name)
            return invalid_data("unreviewed VH aircraft variant");
    }

    KERV_TRY(const auto hard_statements, brf::brf_statements(document, "hards"));
    KERV_TRY(const std::int32_t hard_count, combat.number("numHards"));
    if (hard_count < 1 || hard_count > 64 ||
        hard_statements.size() != static_cast<std::size_t>(hard_count) * kHardpointLength)
        return invalid_data("invalid hardpoint count");
    for (std::size_t i = 0; i < static_cast<std::size_t>(hard_count); ++i) {
        KERV_TRY(Hardpoint hardpoint,
                 read_hardpoint(document,
                                hard_statements.subspan(i * kHardpointLength, kHardpointLength)));
        record.hardpoints.push_back(std::move(hardpoint));
    }
    aircraft_stations::add_reviewed_stations(record.identity, record.hardpoints);

    KERV_TRY(const std::int32_t env_min, flight.number("envMin"));
    KERV_TRY(const std::int32_t env_max, flight.number("envMax"));
    KERV_TRY(const auto env_statements, brf::brf_statements(document, "env"));
    if (env_min < -20 || env_min > 0 || env_max < 1 || env_max > 30 ||
        env_statements.size() !=
            static_cast<std::size_t>(env_max - env_min + 1) * kEnvelopeRowLength)
        return invalid_data("invalid G envelope range");
    const auto row_count = static_cast<std::size_t>(env_max - env_min + 1);
    for (std::size_t r = 0; r < row_count; ++r) {
        KERV_TRY(Envelope envelope, read_envelope_row(env_statements.subspan(r * kEnvelopeRowLength,
                                                                             kEnvelopeRowLength),
                                                      env_min + static_cast<std::int32_t>(r)));
        record.envelopes.push_back(std::move(envelope));
    }

    for (const std::string_view field :
         {"loopSound", "secondSound", "engineOnSound", "engineOffSound"}) {
        KERV_TRY(const std::optional<std::string> sound,
                 brf_resource_reference(document, object.at(field)));
        if (sound.has_value())
            record.sounds.emplace(std::string(field), *sound);
    }

    KERV_TRY(const std::int32_t weight, object.number("weight"));
    KERV_TRY(const std::int32_t internal_fuel, flight.number("internalFuel"));
    KERV_TRY(const std::int32_t thrust, flight.number("thrust"));
    KERV_TRY(const std::int32_t max_takeoff_weight, flight.number("maxTakeoffWeight"));
    if (weight <= 0 || internal_fuel <= 0 || thrust <= 0 || max_takeoff_weight <= 0)
        return invalid_data("nonpositive aircraft mass/thrust");
    if (std::int64_t{weight} + std::int64_t{internal_fuel} > std::int64_t{max_takeoff_weight})
        return invalid_data("aircraft empty plus fuel exceeds MTOW");

    record.name = names[0];
    KERV_TRY(const std::optional<std::string> shape,
             brf_resource_reference(document, object.at("shape")));
    if (!shape.has_value())
        return invalid_data("missing aircraft shape");
    record.shape = *shape;
    return record;
}

std::optional<std::pair<double, double>> envelope_bounds(std::span<const EnvelopePoint> points,
                                                         double altitude_ft) {
    if (points.empty())
        return std::nullopt;
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
    const auto include = [&](double value) {
        if (std::isnan(value))
            return;
        minimum = std::fmin(minimum, value);
        maximum = std::fmax(maximum, value);
    };
    const double h = altitude_ft;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const EnvelopePoint& p = points[i];
        const EnvelopePoint& q = points[(i + 1) % points.size()];
        if (std::fabs(p.altitude_ft - h) < 1e-9)
            include(p.speed);
        if ((p.altitude_ft < h && h < q.altitude_ft) || (q.altitude_ft < h && h < p.altitude_ft))
            include(p.speed +
                    (h - p.altitude_ft) * (q.speed - p.speed) / (q.altitude_ft - p.altitude_ft));
    }
    if (!(minimum <= maximum))
        return std::nullopt;
    return std::pair{minimum, maximum};
}

const brf::BrfStatement* find_field(const AircraftRecord& record, std::string_view name) {
    const brf::BrfStatement* statement = record.flight_fields.find(name);
    return statement != nullptr ? statement : record.object_fields.find(name);
}

double brf_field_number(const AircraftRecord& record, std::string_view name) {
    const brf::BrfStatement* statement = find_field(record, name);
    if (statement == nullptr)
        return 0.0;
    const auto value = brf::read_brf_number(*statement);
    return value.has_value() ? static_cast<double>(*value) : 0.0;
}

} // namespace kerv_formats::aircraft
