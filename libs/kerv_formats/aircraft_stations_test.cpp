#include "kerv_formats/aircraft_stations.hpp"

#include "kerv_formats/equipment.hpp"
#include "kerv_test_support/brf_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kerv_formats::aircraft_stations;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::aircraft::read_pt_aircraft;
using kerv_test_support::BrfRecordText;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// An aircraft record whose patched fields hold the reviewed retail values.
BrfRecordText retail_record(AircraftId id) {
    BrfRecordText text = kerv_test_support::pt_record(id);
    for (const FieldPatch& patch : reviewed_field_patches()) {
        if (patch.aircraft == id)
            text.set(patch.part == RecordPart::Object ? "object" : "flight", patch.field,
                     patch.expected);
    }
    return text;
}

AircraftRecord read_ok(const BrfRecordText& text) {
    const auto record = read_pt_aircraft(text.bytes());
    EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().message);
    return record.value_or(AircraftRecord{});
}

TEST(ReviewedPatch, AppliesOnlyToTheExactRetailValues) {
    const AircraftRecord v22 = read_ok(retail_record(AircraftId::V22));
    EXPECT_EQ(kerv_formats::aircraft::brf_field_number(v22, "weight"), 31818.0);
    EXPECT_EQ(kerv_formats::aircraft::brf_field_number(v22, "internalFuel"), 11700.0);
    EXPECT_EQ(kerv_formats::aircraft::brf_field_number(v22, "maxTakeoffWeight"), 52600.0);
    EXPECT_EQ(kerv_formats::aircraft::brf_field_number(v22, "thrust"), 58057.0);

    // One differing field keeps every retail value, the matching ones included.
    BrfRecordText su25_text = retail_record(AircraftId::Su25);
    su25_text.set("flight", "fuelConsumption", 7);
    const AircraftRecord su25 = read_ok(su25_text);
    EXPECT_EQ(kerv_formats::aircraft::brf_field_number(su25, "weight"), 41885.0);
    EXPECT_EQ(kerv_formats::aircraft::brf_field_number(su25, "thrust"), 35270.0);
    EXPECT_EQ(kerv_formats::aircraft::brf_field_number(su25, "fuelConsumption"), 7.0);

    // The caret flag is neither looked at nor dropped.
    BrfRecordText mig17_text = retail_record(AircraftId::Mig17);
    mig17_text.field("flight", "aftFuelConsumption").caret = true;
    const AircraftRecord mig17 = read_ok(mig17_text);
    EXPECT_EQ(mig17.flight_fields.at("aftFuelConsumption"),
              (kerv_formats::brf::BrfStatement{"word", "4", true}));
    EXPECT_EQ(mig17.flight_fields.at("internalFuel").operand, "2520");

    // The expected value matches whatever its spelling; a patched record no longer matches.
    kerv_formats::brf::BrfRecord object;
    kerv_formats::brf::BrfRecord flight;
    flight.fields["thrust"] = {"dword", "$1A6A0", false}; // 108192
    EXPECT_TRUE(apply_reviewed_aircraft_patch(AircraftId::C130, object, flight));
    EXPECT_EQ(flight.at("thrust"), (kerv_formats::brf::BrfStatement{"dword", "40000", false}));
    EXPECT_FALSE(apply_reviewed_aircraft_patch(AircraftId::C130, object, flight));
    EXPECT_FALSE(apply_reviewed_aircraft_patch(AircraftId::F18, object, flight));
    // A missing field refuses the patch.
    kerv_formats::brf::BrfRecord empty;
    EXPECT_FALSE(apply_reviewed_aircraft_patch(AircraftId::V22, empty, flight));
}

Hardpoint station(const char* type, std::int32_t flags, std::int32_t x, std::int32_t y,
                  std::int32_t z, std::int32_t items, std::int32_t weight, std::uint8_t location) {
    return Hardpoint{location, flags, x, y, z, std::string(type), items, weight};
}

std::vector<Hardpoint> rafale_retail() {
    return {station("VIS340.SEE", 8, 0, 0, 0, 1, 0, 1),
            station("F18R.SEE", 8, 0, 0, 0, 1, 0, 1),
            station("F18.ECM", 8, 0, 0, -50, 1, 0, 1),
            station("DEFA.JT", 8, -4, -5, 59, 250, 0, 2),
            station("AAS38.SEE", 1537, 0, -20, 0, 1, 22, 0),
            station("AGM65G.JT", 1509, 10, -20, 0, 4, 46, 1),
            station("MICA.JT", 1509, 20, -20, 8, 2, 30, 4),
            station("R530.JT", 1509, 36, -20, -18, 2, 14, 4),
            station("R550.JT", 133, 59, -3, -24, 2, 4, 5)};
}

std::vector<Hardpoint> f22n_retail() {
    return {station("VIS340.SEE", 8, 0, 0, 0, 1, 0, 1),
            station("F22R.SEE", 8, 0, 0, 0, 1, 0, 1),
            station("F22.ECM", 8, 0, 0, -50, 1, 0, 1),
            station("M61.JT", 8, 10, 3, 50, 750, 0, 1),
            station("AV8IR.SEE", 8, 0, 0, 0, 1, 0, 3),
            station("AIM120.JT", 1505, -10, -25, 0, 2, 40, 1),
            station("AGM65G.JT", 1505, 10, -25, 0, 2, 40, 1),
            station("AIM9X.JT", 1509, 27, -11, 0, 4, 8, 1)};
}

TEST(ReviewedStations, AddedOnlyToTheReviewedLists) {
    // Through the reader: the record's own stations, then the added one.
    BrfRecordText rafale_text = kerv_test_support::pt_record(AircraftId::Rafale);
    const std::vector<Hardpoint> retail = rafale_retail();
    kerv_test_support::pt_set_hardpoints(rafale_text, retail);
    const AircraftRecord rafale = read_ok(rafale_text);
    ASSERT_EQ(rafale.hardpoints.size(), 10u);
    EXPECT_EQ(rafale.hardpoints[9], (Hardpoint{0, 513, 0, -24, -12, std::nullopt, 1, 40}));

    std::vector<Hardpoint> ten = retail;
    ten.push_back(retail[0]);
    std::vector<Hardpoint> changed = retail;
    changed[5].max_items = 2;
    std::vector<Hardpoint> untyped = retail;
    untyped[0].default_type.reset();
    for (std::vector<Hardpoint> list : {ten, changed, untyped}) {
        const std::vector<Hardpoint> before = list;
        add_reviewed_stations(AircraftId::Rafale, list);
        EXPECT_EQ(list, before);
    }
    // Another identity's list is left alone, even a reviewed one.
    std::vector<Hardpoint> other = retail;
    add_reviewed_stations(AircraftId::F18, other);
    EXPECT_EQ(other, retail);

    std::vector<Hardpoint> f22n = f22n_retail();
    add_reviewed_stations(AircraftId::F22n, f22n);
    ASSERT_EQ(f22n.size(), 9u);
    for (std::size_t i = 5; i <= 7; ++i)
        EXPECT_EQ(f22n[i].location, 3);
    EXPECT_EQ(f22n[5].flags, 1504);
    EXPECT_EQ(f22n[6].flags, 1504);
    EXPECT_EQ(f22n[7].flags, 1508);
    EXPECT_EQ(f22n[8], (Hardpoint{4, 677, 36, -18, -18, std::nullopt, 4, 90}));

    // The F-22 list is the F-22N list after its change, with the gun 11 units out.
    std::vector<Hardpoint> f22 = f22n;
    f22.pop_back();
    f22[3].x = 11;
    const std::vector<Hardpoint> f22_before = f22;
    add_reviewed_stations(AircraftId::F22, f22);
    ASSERT_EQ(f22.size(), 9u);
    EXPECT_TRUE(std::equal(f22_before.begin(), f22_before.end(), f22.begin()));
    // The F-22 table does not accept the F-22N's retail list.
    std::vector<Hardpoint> wrong = f22n_retail();
    add_reviewed_stations(AircraftId::F22, wrong);
    EXPECT_EQ(wrong.size(), 8u);

    std::vector<Hardpoint> f15{station("VIS340.SEE", 8, 0, 0, 0, 1, 0, 1),
                               station("F15R.SEE", 8, 0, 0, 0, 1, 0, 1),
                               station("F15.ECM", 8, 0, 0, -50, 1, 0, 1),
                               station("M61.JT", 8, 5, -5, -5, 940, 0, 1),
                               station("AIM120.JT", 2021, 25, -10, 0, 4, 60, 1),
                               station("AIM9M.JT", 2021, 50, -20, 0, 4, 14, 4)};
    add_reviewed_stations(AircraftId::F15, f15);
    ASSERT_EQ(f15.size(), 8u);
    EXPECT_EQ(f15[6], (Hardpoint{0, 961, 0, -24, -9, std::nullopt, 3, 45}));
    EXPECT_EQ(f15[7], (Hardpoint{4, 677, 50, -20, -16, std::nullopt, 2, 90}));
}

TEST(AuthoredTanks, RecordTexts) {
    const auto text = authored_tank_brf("F370.GAS");
    ASSERT_TRUE(text.has_value());
    const auto bytes = bytes_of(*text);
    const auto tank = kerv_formats::equipment::read_gas_tank(bytes);
    ASSERT_TRUE(tank.has_value()) << tank.error().message;
    EXPECT_EQ(*tank, (kerv_formats::equipment::Tank{262, 2442, 1}));
    const auto document = kerv_formats::brf::parse_brf(bytes);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(
        kerv_formats::brf::brf_block(*document, "si_names").value(),
        (std::vector<std::string>{"370 gallon tank", "370 Gallon External Fuel Tank", "F370.GAS"}));

    // Every tank reads back; its fuel is its capacity at 6.6 pounds per gallon.
    for (const AuthoredTank& row : authored_tanks()) {
        const auto tank_text = authored_tank_brf(row.name);
        ASSERT_TRUE(tank_text.has_value()) << row.name;
        const auto read = kerv_formats::equipment::read_gas_tank(bytes_of(*tank_text));
        ASSERT_TRUE(read.has_value()) << row.name;
        EXPECT_EQ(read->fuel_weight, static_cast<std::int32_t>(row.fuel_weight_lbs));
        EXPECT_EQ(read->empty_weight, row.empty_weight_lbs);
        EXPECT_EQ(row.fuel_weight_lbs, static_cast<std::uint32_t>(row.gallons * 66 + 5) / 10);
    }
    for (const char* name : {"f610.gas", "F610.GA", "F610.GAS ", ""})
        EXPECT_FALSE(authored_tank_brf(name).has_value()) << name;
}

TEST(AuthoredTanks, AddedBesideTheirAircraft) {
    ResourceSet resources{{"F22N.PT", {1}}, {"F16C.PT", {2}}};
    add_authored_tanks(resources);
    EXPECT_EQ(resources.size(), 4u);
    ASSERT_TRUE(resources.contains("F600.GAS"));
    EXPECT_EQ(resources.at("F600.GAS"), bytes_of(*authored_tank_brf("F600.GAS")));
    EXPECT_TRUE(resources.contains("F370.GAS"));

    ResourceSet own{{"F22.PT", {1}}, {"F600.GAS", {9, 9}}, {"f15.pt", {3}}};
    add_authored_tanks(own);
    EXPECT_EQ(own.size(), 3u); // names compare exactly: f15.pt brings nothing
    EXPECT_EQ(own.at("F600.GAS"), (std::vector<std::uint8_t>{9, 9}));
}

TEST(AuthoredTanks, AllowedOnlyOnTheirStation) {
    const struct {
        AircraftId aircraft;
        std::size_t index;
        const char* store;
        bool allowed;
    } cases[] = {
        {AircraftId::F15, 6, "F610.GAS", true},    {AircraftId::F15, 7, "F610.GAS", true},
        {AircraftId::F15, 5, "F610.GAS", false},   {AircraftId::F16C, 9, "F610.GAS", false},
        {AircraftId::F15, 0, "F150.GAS", true},    {AircraftId::F16C, 9, "F370.GAS", true},
        {AircraftId::Faxx, 8, "F600.GAS", true},   {AircraftId::F22n, 8, "F600.GAS", true},
        {AircraftId::F22, 7, "F600.GAS", false},   {AircraftId::Mig29, 8, "M396.GAS", true},
        {AircraftId::Rafale, 9, "R528.GAS", true}, {AircraftId::Rafale, 8, "R528.GAS", false},
        {AircraftId::F18, 3, "r528.gas", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tank_allowed_on_hardpoint(c.aircraft, c.index, c.store), c.allowed)
            << c.store << " " << c.index;
}

} // namespace
