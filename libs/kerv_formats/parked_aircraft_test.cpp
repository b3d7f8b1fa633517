#include "kerv_formats/parked_aircraft.hpp"

#include "kerv_test_support/object_records.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kerv_formats::parked_aircraft;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftId;
using kerv_test_support::BrfRecordText;
using kerv_test_support::parked_pt_record;

using kerv_test_support::error_of;

FormatResult<ParkedAircraftRecord> read(const BrfRecordText& record) {
    const auto bytes = record.bytes();
    return read_parked_aircraft(bytes);
}

std::string error_of_record(const BrfRecordText& record) {
    return error_of(read(record));
}

TEST(ParkedAircraft, ReadsTheObjectPart) {
    const BrfRecordText fixture = parked_pt_record();
    const auto parked = read(fixture);
    ASSERT_TRUE(parked.has_value()) << error_of(parked);
    const auto number = [&](std::string_view name) {
        return static_cast<std::int32_t>(fixture.number("object", name));
    };
    EXPECT_EQ(parked->resource_name, "B747.PT");
    EXPECT_EQ(parked->short_name, "747");
    EXPECT_EQ(parked->long_name, "Boeing 747");
    EXPECT_EQ(parked->shape, "B747.SH");
    EXPECT_EQ(parked->shadow_shape, "B747S.SH");
    EXPECT_EQ(parked->object_flags, number("flags"));
    EXPECT_EQ(parked->hit_points, number("hitPoints"));
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(parked->sigs[i], number("sigs[" + std::to_string(i) + "]")) << i;
    EXPECT_EQ(parked->dmg_debris_pos,
              (std::array<std::int32_t, 3>{number("dmgDebrisPos.x"), number("dmgDebrisPos.y"),
                                           number("dmgDebrisPos.z")}));
    EXPECT_EQ(parked->dst_debris_pos,
              (std::array<std::int32_t, 3>{number("dstDebrisPos.x"), number("dstDebrisPos.y"),
                                           number("dstDebrisPos.z")}));
    EXPECT_EQ(parked->obj_class, number("obj_class"));
    EXPECT_EQ(parked->exp_type, number("expType"));
    EXPECT_EQ(parked->crater_size, number("craterSize"));
}

TEST(ParkedAircraft, LengthAndStructure) {
    // A flyable aircraft's whole record reads as well; nothing after the object part matters.
    BrfRecordText flyable = kerv_test_support::pt_record(AircraftId::F18);
    flyable.set_statement("flight", "thrust", "string", "\"not a number\"");
    const auto parked = read(flyable);
    ASSERT_TRUE(parked.has_value()) << error_of(parked);
    EXPECT_EQ(parked->resource_name, "F18.PT");
    EXPECT_EQ(parked->shape, "TEST.SH");
    EXPECT_EQ(parked->shadow_shape, std::nullopt);

    BrfRecordText short_record = parked_pt_record();
    short_record.statements.pop_back();
    EXPECT_EQ(error_of_record(short_record), "aircraft record shorter than its OBJECT block");

    BrfRecordText kinds = parked_pt_record();
    kinds.set_statement("object", "hudName", "word", "0");
    EXPECT_EQ(error_of_record(kinds), "BRF kind mismatch for hudName");

    BrfRecordText other = parked_pt_record();
    other.set("structType", 4);
    EXPECT_EQ(error_of_record(other), "aircraft record structType must be 5");
    BrfRecordText scaled = parked_pt_record();
    scaled.field("structType").caret = true;
    EXPECT_EQ(error_of_record(scaled), "scaled aircraft OBJECT statistic unsupported");
}

TEST(ParkedAircraft, Identity) {
    const struct {
        std::vector<std::string> names;
        const char* expected; // resource name, or the error
    } cases[] = {
        {{"a", "b", "f18.pt"}, "F18.PT"},
        {{"a", "b", ".PT"}, ".PT"},
        {{"a", "b", "F18.OT"}, "aircraft record identity must name its PT resource"},
        {{"a", "b", "PT"}, "aircraft record identity must name its PT resource"},
        {{"a", "b"}, "NT identity has the wrong string count"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = parked_pt_record();
        record.set_strings("ot_names", c.names);
        const auto parked = read(record);
        EXPECT_EQ(parked.has_value() ? parked->resource_name : error_of(parked), c.expected)
            << c.names.back();
    }
    BrfRecordText empty = parked_pt_record();
    empty.set_statement("object", "ot_names", "dword", "0");
    EXPECT_EQ(error_of_record(empty), "NT identity must be a reference");
}

TEST(ParkedAircraft, Shapes) {
    BrfRecordText no_shape = parked_pt_record();
    no_shape.set_statement("object", "shape", "dword", "0");
    EXPECT_EQ(error_of_record(no_shape), "aircraft record names no main shape");

    BrfRecordText no_shadow = parked_pt_record();
    no_shadow.set_statement("object", "shadowShape", "dword", "0");
    EXPECT_EQ(read(no_shadow).value().shadow_shape, std::nullopt);

    const struct {
        const char* block;
        std::vector<std::string> strings;
        const char* message;
    } cases[] = {
        {"shape_name", {"a.sh", "b.sh"}, "NT resource reference has the wrong string count"},
        {"shadow_name", {}, "NT resource reference has the wrong string count"},
        {"shape_name", {"a b.sh"}, "invalid NT resource reference"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = parked_pt_record();
        record.set_strings(c.block, c.strings);
        EXPECT_EQ(error_of_record(record), c.message) << c.block << " " << c.strings.size();
    }
    BrfRecordText caret = parked_pt_record();
    caret.set_statement("object", "shadowShape", "dword", "0");
    caret.field("shadowShape").caret = true;
    EXPECT_EQ(error_of_record(caret), "NT resource reference must be a pointer or zero");
}

TEST(ParkedAircraft, Numbers) {
    const struct {
        const char* name;
        const char* operand; // a leading "^" sets the caret flag
        const char* expected;
    } cases[] = {
        {"hitPoints", "0", "aircraft record needs positive hit points"},
        {"hitPoints", "40000", "aircraft record needs positive hit points"},
        {"sigs[4]", "-1", "aircraft record needs positive hit points"},
        {"sigs[0]", "65535", "aircraft record needs positive hit points"},
        {"sigs[2]", "0", "<ok>"},
        {"hitPoints", "1", "<ok>"},
        {"damage[1]", "-1", "<ok>"},
        {"dmgDebrisPos.y", "^3", "scaled aircraft OBJECT statistic unsupported"},
        {"sigs[1]", "^3", "scaled aircraft OBJECT statistic unsupported"},
        {"hitPoints", "^3", "scaled aircraft OBJECT statistic unsupported"},
        {"obj_class", "^3", "scaled aircraft OBJECT statistic unsupported"},
        {"flags", "^3", "scaled aircraft OBJECT statistic unsupported"},
        {"expType", "^3", "scaled aircraft OBJECT statistic unsupported"},
        {"craterSize", "^3", "scaled aircraft OBJECT statistic unsupported"},
        {"dstDebrisPos.z", "^3", "scaled aircraft OBJECT statistic unsupported"},
        {"weight", "^3", "<ok>"},
        {"maxVisDist", "^3", "<ok>"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = parked_pt_record();
        std::string_view operand = c.operand;
        if (operand.starts_with("^")) {
            operand.remove_prefix(1);
            record.field("object", c.name).caret = true;
        }
        record.set("object", c.name, operand);
        EXPECT_EQ(error_of_record(record), c.expected) << c.name << " " << c.operand;
    }

    BrfRecordText wide = parked_pt_record();
    wide.set("obj_class", "65535").set("flags", "$80000000").set("craterSize", "-1");
    wide.set("dmgDebrisPos.z", "-7");
    const auto parked = read(wide);
    ASSERT_TRUE(parked.has_value()) << error_of(parked);
    EXPECT_EQ(parked->obj_class, 65535);
    EXPECT_EQ(parked->object_flags, INT32_MIN);
    EXPECT_EQ(parked->crater_size, 255);
    EXPECT_EQ(parked->dmg_debris_pos[2], -7);
}

class DiagnosticReads : public ::testing::Test {
protected:
    void SetUp() override {
        fixture = kerv_test_support::pt_record(AircraftId::F18);
        fixture.set("flight", "aftThrust", 40000);
        fixture.set("flight", "_bv.x.min", -32768);
        fixture.set("flight", "_bv.x.dacc", 32767);
        const auto bytes = fixture.bytes();
        auto read = kerv_formats::aircraft::read_pt_aircraft(bytes);
        ASSERT_TRUE(read.has_value()) << read.error().message;
        record = std::move(*read);
    }

    BrfRecordText fixture;
    kerv_formats::aircraft::AircraftRecord record;
};

TEST_F(DiagnosticReads, FieldsByName) {
    EXPECT_EQ(diagnostic_field_number(record, "flags").value(), fixture.number("flight", "flags"));
    EXPECT_EQ(diagnostic_field_number(record, "weight").value(), 20000);
    EXPECT_EQ(diagnostic_field_number(record, "aftThrust").value(), 40000);
    EXPECT_EQ(error_of(diagnostic_field_number(record, "nosuch")),
              "missing diagnostic field nosuch");
    // A field that does not read as a number is an error, not a zero.
    EXPECT_EQ(error_of(diagnostic_field_number(record, "utilProc")), "expected numeric BRF field");

    EXPECT_EQ(error_of(diagnostic_word(record, "aftThrust")), "diagnostic word overflow");
    EXPECT_EQ(diagnostic_word(record, "engines").value(), fixture.number("flight", "engines"));
    EXPECT_EQ(error_of(diagnostic_word(record, "nosuch")), "missing diagnostic field nosuch");
    record.flight_fields.fields["edge"] = {"dword", "-32769", false};
    EXPECT_EQ(error_of(diagnostic_word(record, "edge")), "diagnostic word overflow");
    record.flight_fields.fields["edge"] = {"dword", "-32768", false};
    EXPECT_EQ(diagnostic_word(record, "edge").value(), -32768);
}

TEST_F(DiagnosticReads, Limits) {
    const auto limits = diagnostic_limits(record, "_bv.x");
    ASSERT_TRUE(limits.has_value()) << error_of(limits);
    EXPECT_EQ(limits->min, -32768);
    EXPECT_EQ(limits->max, fixture.number("flight", "_bv.x.max"));
    EXPECT_EQ(limits->acc, fixture.number("flight", "_bv.x.acc"));
    EXPECT_EQ(limits->dacc, 32767);

    record.flight_fields.fields.erase("_bv.y.dacc");
    EXPECT_EQ(error_of(diagnostic_limits(record, "_bv.y")), "missing diagnostic field _bv.y.dacc");
    record.flight_fields.fields["_bv.z.max"] = {"dword", "70000", false};
    EXPECT_EQ(error_of(diagnostic_limits(record, "_bv.z")), "diagnostic word overflow");
}

} // namespace
