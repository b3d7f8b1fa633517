#include "kerv_formats/aircraft_stations.hpp"

#include <array>
#include <stdexcept>

namespace kerv_formats::aircraft_stations {

namespace {

using A = AircraftId;
using P = RecordPart;

constexpr std::array<FieldPatch, 16> kFieldPatches{{
    {"weight", 18298, 31818, A::V22, P::Object},
    {"internalFuel", 2000, 11700, A::V22, P::Flight},
    {"maxTakeoffWeight", 23810, 52600, A::V22, P::Flight},
    {"thrust", 26280, 58057, A::V22, P::Flight},
    {"weight", 18078, 24578, A::Ch47, P::Object},
    {"internalFuel", 3307, 7340, A::Ch47, P::Flight},
    {"maxTakeoffWeight", 28660, 54000, A::Ch47, P::Flight},
    {"weight", 41885, 21605, A::Su25, P::Object},
    {"internalFuel", 22664, 6614, A::Su25, P::Flight},
    {"maxTakeoffWeight", 90390, 42549, A::Su25, P::Flight},
    {"thrust", 35270, 19860, A::Su25, P::Flight},
    {"fuelConsumption", 6, 2, A::Su25, P::Flight},
    {"internalFuel", 4534, 2520, A::Mig17, P::Flight},
    {"fuelConsumption", 3, 1, A::Mig17, P::Flight},
    {"aftFuelConsumption", 20, 4, A::Mig17, P::Flight},
    {"thrust", 108192, 40000, A::C130, P::Flight},
}};

// A hardpoint as the reviewed retail record holds it ("" for no default type).
struct StationRow {
    std::string_view default_type;
    std::int32_t flags;
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::int32_t max_items;
    std::int32_t max_weight;
    std::uint8_t location;
};

struct StationAddition {
    AircraftId aircraft;
    std::span<const StationRow> expected;
    std::span<const StationRow> added;
};

// clang-format off
// default type, flags, x, y, z, max items, max weight, location
constexpr std::array<StationRow, 9> kRafaleExpected{{
    {"VIS340.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F18R.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F18.ECM", 8, 0, 0, -50, 1, 0, 1},
    {"DEFA.JT", 8, -4, -5, 59, 250, 0, 2},
    {"AAS38.SEE", 1537, 0, -20, 0, 1, 22, 0},
    {"AGM65G.JT", 1509, 10, -20, 0, 4, 46, 1},
    {"MICA.JT", 1509, 20, -20, 8, 2, 30, 4},
    {"R530.JT", 1509, 36, -20, -18, 2, 14, 4},
    {"R550.JT", 133, 59, -3, -24, 2, 4, 5},
}};
constexpr std::array<StationRow, 1> kRafaleAdded{{{"", 513, 0, -24, -12, 1, 40, 0}}};

constexpr std::array<StationRow, 8> kMig29Expected{{
    {"VIS340.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"MIG29I.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"MIG29R.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"MIG29.ECM", 8, 0, 0, 0, 1, 0, 1},
    {"GSH301.JT", 8, -5, -5, 60, 150, 0, 2},
    {"AA8.JT", 2021, 20, -10, -5, 2, 20, 4},
    {"AA8.JT", 2021, 25, -10, -5, 2, 20, 4},
    {"AA8.JT", 2021, 50, -10, -5, 2, 20, 4},
}};
constexpr std::array<StationRow, 1> kMig29Added{{{"", 513, 0, -24, -6, 1, 30, 0}}};

constexpr std::array<StationRow, 8> kF22Expected{{
    {"VIS340.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F22R.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F22.ECM", 8, 0, 0, -50, 1, 0, 1},
    {"M61.JT", 8, 11, 3, 50, 750, 0, 1},
    {"AV8IR.SEE", 8, 0, 0, 0, 1, 0, 3},
    {"AIM120.JT", 1504, -10, -25, 0, 2, 40, 3},
    {"AGM65G.JT", 1504, 10, -25, 0, 2, 40, 3},
    {"AIM9X.JT", 1508, 27, -11, 0, 4, 8, 3},
}};
constexpr std::array<StationRow, 8> kF22nExpected{{
    {"VIS340.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F22R.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F22.ECM", 8, 0, 0, -50, 1, 0, 1},
    {"M61.JT", 8, 10, 3, 50, 750, 0, 1},
    {"AV8IR.SEE", 8, 0, 0, 0, 1, 0, 3},
    {"AIM120.JT", 1505, -10, -25, 0, 2, 40, 1},
    {"AGM65G.JT", 1505, 10, -25, 0, 2, 40, 1},
    {"AIM9X.JT", 1509, 27, -11, 0, 4, 8, 1},
}};
constexpr std::array<StationRow, 1> kF22Added{{{"", 677, 36, -18, -18, 4, 90, 4}}};

constexpr std::array<StationRow, 6> kF15Expected{{
    {"VIS340.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F15R.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F15.ECM", 8, 0, 0, -50, 1, 0, 1},
    {"M61.JT", 8, 5, -5, -5, 940, 0, 1},
    {"AIM120.JT", 2021, 25, -10, 0, 4, 60, 1},
    {"AIM9M.JT", 2021, 50, -20, 0, 4, 14, 4},
}};
constexpr std::array<StationRow, 2> kF15Added{{
    {"", 961, 0, -24, -9, 3, 45, 0},
    {"", 677, 50, -20, -16, 2, 90, 4},
}};

constexpr std::array<StationRow, 9> kF16cExpected{{
    {"VIS340.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F18R.SEE", 8, 0, 0, 0, 1, 0, 1},
    {"F18.ECM", 8, 0, 0, -50, 1, 0, 1},
    {"PAVESPK.SEE", 8, 0, 0, 50, 1, 0, 1},
    {"M61.JT", 8, -11, 3, 31, 500, 0, 2},
    {"F150.GAS", 1537, 0, -20, 0, 1, 26, 0},
    {"AGM65G.JT", 2021, 32, -10, -7, 4, 27, 4},
    {"AIM120.JT", 389, 43, -10, -11, 2, 13, 4},
    {"AIM9M.JT", 133, 54, 2, -14, 2, 4, 5},
}};
constexpr std::array<StationRow, 1> kF16cAdded{{{"", 997, 21, -18, -3, 2, 60, 4}}};
// clang-format on

constexpr std::array<StationAddition, 6> kStationAdditions{{
    {A::Rafale, kRafaleExpected, kRafaleAdded},
    {A::Mig29, kMig29Expected, kMig29Added},
    {A::F22, kF22Expected, kF22Added},
    {A::F22n, kF22nExpected, kF22Added},
    {A::F15, kF15Expected, kF15Added},
    {A::F16C, kF16cExpected, kF16cAdded},
}};

constexpr std::array<AuthoredTank, 5> kAuthoredTanks{{
    {"F610.GAS", 4026, 610, 432},
    {"F370.GAS", 2442, 370, 262},
    {"F600.GAS", 3960, 600, 425},
    {"M396.GAS", 2614, 396, 281},
    {"R528.GAS", 3485, 528, 374},
}};

// Per tank (same order): the aircraft records that bring it in, and where it may be carried.
struct TankUse {
    std::array<std::string_view, 2> aircraft_records;
    std::array<AircraftId, 3> aircraft;
    std::size_t aircraft_count;
    std::array<std::size_t, 2> hardpoints;
    std::size_t hardpoint_count;
};

constexpr std::array<TankUse, 5> kTankUses{{
    {{"F15.PT", ""}, {A::F15}, 1, {6, 7}, 2},
    {{"F16C.PT", ""}, {A::F16C}, 1, {9}, 1},
    {{"F22.PT", "F22N.PT"}, {A::F22, A::F22n, A::Faxx}, 3, {8}, 1},
    {{"MIG29.PT", ""}, {A::Mig29}, 1, {8}, 1},
    {{"RAFALE.PT", ""}, {A::Rafale}, 1, {9}, 1},
}};

Hardpoint to_hardpoint(const StationRow& row) {
    Hardpoint hardpoint;
    hardpoint.location = row.location;
    hardpoint.flags = row.flags;
    hardpoint.x = row.x;
    hardpoint.y = row.y;
    hardpoint.z = row.z;
    if (!row.default_type.empty())
        hardpoint.default_type = std::string(row.default_type);
    hardpoint.max_items = row.max_items;
    hardpoint.max_weight = row.max_weight;
    return hardpoint;
}

brf::BrfRecord& part_of(RecordPart part, brf::BrfRecord& object_fields,
                        brf::BrfRecord& flight_fields) {
    return part == RecordPart::Object ? object_fields : flight_fields;
}

} // namespace

std::span<const FieldPatch> reviewed_field_patches() {
    return kFieldPatches;
}
std::span<const AuthoredTank> authored_tanks() {
    return kAuthoredTanks;
}

bool apply_reviewed_aircraft_patch(AircraftId aircraft, brf::BrfRecord& object_fields,
                                   brf::BrfRecord& flight_fields) {
    bool any = false;
    for (const FieldPatch& patch : kFieldPatches) {
        if (patch.aircraft != aircraft)
            continue;
        any = true;
        const brf::BrfStatement* statement =
            part_of(patch.part, object_fields, flight_fields).find(patch.field);
        if (statement == nullptr)
            return false;
        const auto value = brf::read_brf_number(*statement);
        if (!value.has_value() || *value != patch.expected)
            return false;
    }
    if (!any)
        return false;
    for (const FieldPatch& patch : kFieldPatches) {
        if (patch.aircraft == aircraft)
            part_of(patch.part, object_fields, flight_fields).find(patch.field)->operand =
                std::to_string(patch.replacement);
    }
    return true;
}

void add_reviewed_stations(AircraftId aircraft, std::vector<Hardpoint>& hardpoints) {
    for (const StationAddition& addition : kStationAdditions) {
        if (addition.aircraft != aircraft)
            continue;
        if (hardpoints.size() != addition.expected.size())
            return;
        for (std::size_t i = 0; i < hardpoints.size(); ++i) {
            if (hardpoints[i] != to_hardpoint(addition.expected[i]))
                return;
        }
        if (aircraft == AircraftId::F22n) {
            // The F-22N's weapon bays are made those of the F-22.
            for (std::size_t i = 5; i <= 7; ++i) {
                hardpoints[i].location = 3;
                hardpoints[i].flags &= ~std::int32_t{1};
            }
        }
        for (const StationRow& row : addition.added)
            hardpoints.push_back(to_hardpoint(row));
        return;
    }
}

std::optional<std::string> authored_tank_brf(std::string_view name) {
    for (const AuthoredTank& tank : kAuthoredTanks) {
        if (tank.name != name)
            continue;
        const std::string gallons = std::to_string(tank.gallons);
        std::string text(brf::kBrfSignature);
        text += "\n";
        text += "byte 8\n";
        text += "ptr si_names\n";
        text += "word " + std::to_string(tank.empty_weight_lbs) + "\n";
        text += "byte 1\n";
        text += "dword " + std::to_string(tank.fuel_weight_lbs) + "\n";
        text += ":si_names\n";
        text += "string \"" + gallons + " gallon tank\"\n";
        text += "string \"" + gallons + " Gallon External Fuel Tank\"\n";
        text += "string \"" + std::string(tank.name) + "\"\n";
        text += "end\n";
        return text;
    }
    return std::nullopt;
}

void add_authored_tanks(ResourceSet& resources) {
    for (std::size_t i = 0; i < kAuthoredTanks.size(); ++i) {
        const AuthoredTank& tank = kAuthoredTanks[i];
        bool wanted = false;
        for (const std::string_view record : kTankUses[i].aircraft_records) {
            if (!record.empty() && resources.contains(std::string(record)))
                wanted = true;
        }
        const std::string name(tank.name);
        if (!wanted || resources.contains(name))
            continue;
        const std::optional<std::string> text = authored_tank_brf(tank.name);
        if (!text.has_value())
            throw std::logic_error("known authored tank");
        resources.emplace(name, std::vector<std::uint8_t>(text->begin(), text->end()));
    }
}

bool tank_allowed_on_hardpoint(AircraftId aircraft, std::size_t hardpoint_index,
                               std::string_view store_name) {
    for (std::size_t i = 0; i < kAuthoredTanks.size(); ++i) {
        if (kAuthoredTanks[i].name != store_name)
            continue;
        const TankUse& use = kTankUses[i];
        bool aircraft_ok = false;
        for (std::size_t k = 0; k < use.aircraft_count; ++k)
            aircraft_ok = aircraft_ok || use.aircraft[k] == aircraft;
        bool hardpoint_ok = false;
        for (std::size_t k = 0; k < use.hardpoint_count; ++k)
            hardpoint_ok = hardpoint_ok || use.hardpoints[k] == hardpoint_index;
        return aircraft_ok && hardpoint_ok;
    }
    return true;
}

} // namespace kerv_formats::aircraft_stations
