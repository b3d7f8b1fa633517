#include "kerv_formats/static_object.hpp"

#include "kerv_test_support/object_records.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::static_object;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::BrfRecordText;
using kerv_test_support::ot_record;

using kerv_test_support::error_of;

FormatResult<StaticObjectRecord> read(const BrfRecordText& record) {
    const auto bytes = record.bytes();
    return read_ot_static(bytes);
}

std::string error_of_record(const BrfRecordText& record) {
    return error_of(read(record));
}

TEST(StaticObject, ReadsTheObjectPart) {
    const BrfRecordText fixture = ot_record();
    const auto object = read(fixture);
    ASSERT_TRUE(object.has_value()) << error_of(object);
    const auto number = [&](std::string_view name) { return fixture.number("object", name); };
    EXPECT_EQ(object->short_name, "Hangar");
    EXPECT_EQ(object->long_name, "Aircraft hangar");
    EXPECT_EQ(object->resource_name, "HANGAR.OT");
    EXPECT_EQ(object->symbols, std::vector<std::string>{"_STATICProc"});
    EXPECT_EQ(object->shape, "HANGAR.SH");
    EXPECT_EQ(object->hit_points, number("hitPoints"));
    EXPECT_EQ(object->radar_signature, number("sigs[3]"));
    EXPECT_EQ(object->infrared_signature, number("sigs[2]"));
    EXPECT_EQ(object->object_flags, number("flags"));
    EXPECT_EQ(object->max_vis_dist, number("maxVisDist"));
    EXPECT_EQ(object->obj_class, number("obj_class"));
    EXPECT_EQ(object->exp_type, number("expType"));
    EXPECT_EQ(object->crater_size, number("craterSize"));
}

TEST(StaticObject, Length) {
    BrfRecordText short_record = ot_record();
    short_record.statements.pop_back();
    EXPECT_EQ(error_of_record(short_record), "static definition shorter than OBJ_TYPE");

    // Statements after the object part are free; their symbols follow utilProc's.
    BrfRecordText longer = ot_record();
    longer.statements.push_back({"extra", "symbol", "", "_Second", false});
    longer.statements.push_back({"extra", "string", "", "\"text\"", false});
    longer.statements.push_back({"extra", "ptr", "", "shape_name", false});
    longer.statements.push_back({"extra", "symbol", "", "_Third", false});
    const auto object = read(longer);
    ASSERT_TRUE(object.has_value()) << error_of(object);
    EXPECT_EQ(object->symbols, (std::vector<std::string>{"_STATICProc", "_Second", "_Third"}));

    BrfRecordText kinds = ot_record();
    kinds.set_statement("object", "weight", "word", "1");
    EXPECT_EQ(error_of_record(kinds), "BRF kind mismatch for weight");
}

TEST(StaticObject, Identity) {
    const struct {
        std::vector<std::string> names;
        const char* expected; // resource name, or the error
    } cases[] = {
        {{"a", "b", "hangar.ot"}, "HANGAR.OT"},
        {{"a", "b", "HANGAR.OT"}, "HANGAR.OT"},
        {{"a", "b", "BUNKER"}, "BUNKER"},
        {{"a", "b", "$x_~1.z"}, "$X_~1.Z"},
        {{"a", "b", std::string(64, 'q')},
         "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ"},
        {{"a", "b", std::string(65, 'q')}, "invalid static OT resource reference"},
        {{"a", "b", ""}, "invalid static OT resource reference"},
        {{"a", "b", "a b.ot"}, "invalid static OT resource reference"},
        {{"a", "b", "a-b.ot"}, "invalid static OT resource reference"},
        {{"a", "b", "a&b.ot"}, "invalid static OT resource reference"},
        {{"a", "b", "a^b.ot"}, "invalid static OT resource reference"},
        {{"a", "b"}, "static OT expected three identity strings"},
        {{"a", "b", "c.OT", "d"}, "static OT expected three identity strings"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = ot_record();
        record.set_strings("ot_names", c.names);
        const auto object = read(record);
        EXPECT_EQ(object.has_value() ? object->resource_name : error_of(object), c.expected)
            << c.names.back();
    }

    BrfRecordText empty = ot_record();
    empty.set_statement("object", "ot_names", "dword", "0");
    EXPECT_EQ(error_of_record(empty), "static OT requires an identity reference");
    BrfRecordText caret = ot_record();
    caret.field("object", "ot_names").caret = true;
    EXPECT_EQ(error_of_record(caret), "static OT requires an identity reference");
    BrfRecordText mixed = ot_record();
    mixed.set_block("ot_names", {"string \"a\"", "byte 1", "string \"X.OT\""});
    EXPECT_EQ(error_of_record(mixed), "expected BRF string block");
}

TEST(StaticObject, MainShape) {
    const struct {
        const char* keyword;
        const char* operand;
        bool caret;
        std::vector<std::string> block; // the shape_name block
        const char* expected;           // the shape, "-" for none, or the error
    } cases[] = {
        {"ptr", "shape_name", false, {"hangar.sh"}, "HANGAR.SH"},
        {"ptr", "shape_name", false, {}, "-"},
        {"dword", "0", false, {"x.sh"}, "-"},
        {"ptr", "shape_name", false, {"a.sh", "b.sh"}, "static OT expected at most one main shape"},
        {"ptr", "shape_name", true, {"hangar.sh"}, "invalid static OT main shape reference"},
        {"dword", "0", true, {"x.sh"}, "invalid static OT main shape reference"},
        {"ptr", "shape_name", false, {"a&b.sh"}, "invalid static OT resource reference"},
        {"ptr", "shape_name", false, {""}, "invalid static OT resource reference"},
        {"dword", "1", false, {"x.sh"}, "BRF kind mismatch for shape"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = ot_record();
        record.set_statement("object", "shape", c.keyword, c.operand);
        record.field("object", "shape").caret = c.caret;
        record.set_strings("shape_name", c.block);
        const auto object = read(record);
        const std::string got = object.has_value() ? object->shape.value_or("-") : error_of(object);
        EXPECT_EQ(got, c.expected) << c.keyword << " " << c.operand << " " << c.block.size();
    }

    // The identity is refused before the shape is looked at.
    BrfRecordText both = ot_record();
    both.set_strings("ot_names", {"a", "b"});
    both.set_strings("shape_name", {"a.sh", "b.sh"});
    EXPECT_EQ(error_of_record(both), "static OT expected three identity strings");
}

TEST(StaticObject, Numbers) {
    const struct {
        const char* name;
        const char* operand;
        const char* expected; // the error, or "<ok>"
    } cases[] = {
        {"sigs[2]", "-1", "negative static object signature"},
        {"sigs[2]", "65535", "negative static object signature"},
        {"sigs[3]", "-32768", "negative static object signature"},
        {"sigs[0]", "-1", "<ok>"},
        {"sigs[1]", "-1", "<ok>"},
        {"sigs[4]", "-1", "<ok>"},
        {"damage[0]", "-1", "<ok>"},
        {"hitPoints", "^40", "scaled static object statistic unsupported"},
        {"obj_class", "^1", "scaled static object statistic unsupported"},
        {"sigs[3]", "^1", "scaled static object statistic unsupported"},
        {"expType", "^3", "scaled static object statistic unsupported"},
        {"craterSize", "^3", "scaled static object statistic unsupported"},
        {"flags", "^3", "scaled static object statistic unsupported"},
        {"maxVisDist", "^3", "scaled static object statistic unsupported"},
        {"sigs[0]", "^3", "<ok>"},
        {"year", "^3", "<ok>"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = ot_record();
        std::string_view operand = c.operand;
        if (operand.starts_with("^")) {
            operand.remove_prefix(1);
            record.field("object", c.name).caret = true;
        }
        record.set("object", c.name, operand);
        EXPECT_EQ(error_of_record(record), c.expected) << c.name << " " << c.operand;
    }

    const struct {
        const char* hit_points;
        std::optional<std::int32_t> expected;
    } hit_points[] = {{"0", std::nullopt},
                      {"-5", std::nullopt},
                      {"40000", std::nullopt},
                      {"1", 1},
                      {"32767", 32767}};
    for (const auto& c : hit_points) {
        BrfRecordText record = ot_record();
        record.set("hitPoints", c.hit_points);
        EXPECT_EQ(read(record).value().hit_points, c.expected) << c.hit_points;
    }

    BrfRecordText wide = ot_record();
    wide.set("maxVisDist", "40000").set("obj_class", "65535").set("flags", "$FFFFFFFF");
    wide.set("expType", "300");
    const auto object = read(wide);
    ASSERT_TRUE(object.has_value()) << error_of(object);
    EXPECT_EQ(object->max_vis_dist, -25536);
    EXPECT_EQ(object->obj_class, 65535);
    EXPECT_EQ(object->object_flags, -1);
    EXPECT_EQ(object->exp_type, 44);
}

TEST(StaticObject, ReadsAnAircraftRecord) {
    const BrfRecordText aircraft =
        kerv_test_support::pt_record(kerv_formats::aircraft::AircraftId::F14);
    const auto object = read(aircraft);
    ASSERT_TRUE(object.has_value()) << error_of(object);
    EXPECT_EQ(object->short_name, "F-14");
    EXPECT_EQ(object->resource_name, "F14.PT");
    EXPECT_EQ(object->shape, "TEST.SH");
    EXPECT_EQ(object->radar_signature, aircraft.number("object", "sigs[3]"));
    EXPECT_EQ(object->object_flags, aircraft.number("object", "flags"));
}

TEST(StaticObject, SurfaceLayoutRows) {
    using Names = std::vector<std::string_view>;
    const auto row = [](std::uint8_t kind, std::size_t index) {
        const auto cell = surface_layout_row(kind, index);
        return cell ? Names(cell->begin(), cell->end()) : Names{"-"};
    };
    EXPECT_EQ(row(9, 0), (Names{"NIMZ.NT", "WASP.NT"}));
    EXPECT_EQ(row(4, 1), (Names{"TRUCK.NT", "TANKER.NT", "SRDR1.NT", "SRDR2.NT"}));
    EXPECT_EQ(row(0, 2),
              (Names{"SA6.NT", "SA7.NT", "SA9.NT", "SA13.NT", "SA14.NT", "SA15.NT", "2S6.NT"}));
    EXPECT_EQ(row(10, 4), (Names{"CARGO.NT"}));
    EXPECT_EQ(row(11, 0), Names{"-"});
    EXPECT_EQ(row(255, 0), Names{"-"});
    EXPECT_EQ(row(0, 5), Names{"-"});

    std::set<std::string_view> all{"ZSU23.NT"};
    for (std::uint8_t kind = 0; kind < kSurfaceLayoutKindCount; ++kind) {
        EXPECT_EQ(row(5, kind % 5), row(6, kind % 5));
        for (std::size_t index = 0; index < kSurfaceLayoutRowCount; ++index) {
            const Names names = row(kind, index);
            ASSERT_FALSE(names.empty());
            for (const std::string_view name : names) {
                EXPECT_TRUE(name.ends_with(".NT")) << name;
                all.insert(name);
            }
        }
    }
    EXPECT_EQ(all.size(), 52u);
}

} // namespace
