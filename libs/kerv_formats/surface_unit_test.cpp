#include "kerv_formats/surface_unit.hpp"

#include "kerv_test_support/object_records.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::surface_unit;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::BrfRecordText;
using kerv_test_support::nt_record;

using kerv_test_support::error_of;

FormatResult<SurfaceUnitRecord> read(const BrfRecordText& record) {
    const auto bytes = record.bytes();
    return read_nt_unit(bytes);
}

std::string error_of_record(const BrfRecordText& record) {
    return error_of(read(record));
}

SurfaceHardpoint hardpoint_with(std::optional<std::string> default_type) {
    SurfaceHardpoint hardpoint;
    hardpoint.default_type = std::move(default_type);
    hardpoint.slew_limit_h = 10;
    hardpoint.slew_limit_p = 20;
    return hardpoint;
}

TEST(SurfaceUnit, ReadsEveryFieldFromItsOwnStatement) {
    const BrfRecordText fixture = nt_record();
    const auto unit = read(fixture);
    ASSERT_TRUE(unit.has_value()) << error_of(unit);
    const auto object = [&](std::string_view name) { return fixture.number("object", name); };
    const auto combat = [&](std::string_view name) { return fixture.number("combat", name); };

    EXPECT_EQ(unit->resource_name, "ZSU23.NT");
    EXPECT_EQ(unit->short_name, "ZSU-23-4");
    EXPECT_EQ(unit->long_name, "ZSU-23-4 Shilka");
    EXPECT_EQ(unit->util_proc, "_GROUNDProc");
    EXPECT_EQ(unit->shape, "ZSU23.SH");
    EXPECT_EQ(unit->shadow_shape, "ZSU23S.SH");
    EXPECT_EQ(unit->alternate_shape, std::nullopt);
    EXPECT_EQ(unit->ct_name, "ZSU23.CT");
    EXPECT_EQ(unit->sensor, "GUNDISH.SEE");

    ASSERT_EQ(unit->hardpoints.size(), 2u);
    const SurfaceHardpoint& gun = unit->hardpoints[0];
    EXPECT_EQ(gun.default_type, "ZSU23.JT");
    EXPECT_EQ(gun.default_kind, HardpointDefaultKind::JtRecord);
    EXPECT_EQ(gun.location, 1);
    EXPECT_EQ(gun.flags, 5);
    EXPECT_EQ(gun.x, -3);
    EXPECT_EQ(gun.y, 12);
    EXPECT_EQ(gun.z, 40);
    EXPECT_EQ(gun.slew_h, 100);
    EXPECT_EQ(gun.slew_p, -20);
    EXPECT_EQ(gun.slew_limit_h, 32767);
    EXPECT_EQ(gun.slew_limit_p, 900);
    EXPECT_EQ(gun.max_weight, 200);
    EXPECT_EQ(gun.max_items, 4);
    EXPECT_EQ(unit->hardpoints[1].default_kind, HardpointDefaultKind::SeeRecord);
    EXPECT_EQ(unit->hardpoints[1].slew_p, 45);

    EXPECT_EQ(unit->combat_flags, combat("flags"));
    EXPECT_EQ(unit->search_frequency_t, combat("searchFrequencyT"));
    EXPECT_EQ(unit->unready_attack_t, combat("unreadyAttackT"));
    EXPECT_EQ(unit->attack_t, combat("attackT"));
    EXPECT_EQ(unit->retarget_t, combat("retargetT"));
    EXPECT_EQ(unit->zone_dist, combat("zoneDist"));
    EXPECT_EQ(unit->turn_rate, object("_turnRate"));
    EXPECT_EQ(unit->min_speed, object("_minSpeed"));
    EXPECT_EQ(unit->corner_speed, object("_cornerSpeed"));
    EXPECT_EQ(unit->max_speed, object("_maxSpeed"));
    EXPECT_EQ(unit->acc, object("_acc"));
    EXPECT_EQ(unit->dacc, object("_dacc"));
    EXPECT_FALSE(unit->acc_caret);
    EXPECT_FALSE(unit->dacc_caret);
    EXPECT_EQ(unit->object_flags, object("flags"));
    EXPECT_EQ(unit->obj_class, object("obj_class"));
    EXPECT_EQ(unit->hit_points, object("hitPoints"));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(unit->sigs[i], object("sigs[" + std::to_string(i) + "]")) << i;
        EXPECT_EQ(unit->damage[i], object("damage[" + std::to_string(i) + "]")) << i;
    }
    EXPECT_EQ(unit->max_vis_dist, object("maxVisDist"));
    EXPECT_EQ(unit->year, object("year"));
    EXPECT_EQ(unit->dmg_type, object("dmgType"));
    EXPECT_EQ(unit->exp_type, object("expType"));
    EXPECT_EQ(unit->crater_size, object("craterSize"));
    const std::array<std::int32_t, 3> dmg{static_cast<std::int32_t>(object("dmgDebrisPos.x")),
                                          static_cast<std::int32_t>(object("dmgDebrisPos.y")),
                                          static_cast<std::int32_t>(object("dmgDebrisPos.z"))};
    const std::array<std::int32_t, 3> dst{static_cast<std::int32_t>(object("dstDebrisPos.x")),
                                          static_cast<std::int32_t>(object("dstDebrisPos.y")),
                                          static_cast<std::int32_t>(object("dstDebrisPos.z"))};
    EXPECT_EQ(unit->dmg_debris_pos, dmg);
    EXPECT_EQ(unit->dst_debris_pos, dst);
}

TEST(SurfaceUnit, LayoutAndCounts) {
    BrfRecordText short_record = nt_record();
    short_record.statements.pop_back();
    EXPECT_EQ(error_of_record(short_record), "unsupported NT BRF layout");
    BrfRecordText long_record = nt_record();
    long_record.statements.push_back({"extra", "byte", "extra", "1", false});
    EXPECT_EQ(error_of_record(long_record), "unsupported NT BRF layout");

    // Every statement behind a label: the unnamed block is empty.
    BrfRecordText labelled = nt_record();
    std::vector<std::string> lines;
    for (const auto& line : labelled.statements)
        lines.push_back(line.keyword + " " + line.operand);
    labelled.statements.clear();
    labelled.set_block("all", lines);
    EXPECT_EQ(error_of_record(labelled), "unsupported NT BRF layout");

    BrfRecordText kinds = nt_record();
    kinds.set_statement("combat", "zoneDist", "byte", "1");
    EXPECT_EQ(error_of_record(kinds), "BRF kind mismatch for zoneDist");

    BrfRecordText aircraft = nt_record();
    aircraft.set("structType", 5);
    EXPECT_EQ(error_of_record(aircraft), "NT structType must be 3");

    // The count is checked before the size it implies.
    BrfRecordText too_many = nt_record();
    too_many.set("numHards", 65);
    EXPECT_EQ(error_of_record(too_many), "invalid NT hardpoint count");
    too_many.set("typeSize", kerv_test_support::nt_type_size(65));
    EXPECT_EQ(error_of_record(too_many), "invalid NT hardpoint count");

    BrfRecordText size = nt_record();
    size.set("typeSize", kerv_test_support::nt_type_size(3));
    EXPECT_EQ(error_of_record(size), "NT type size does not match its hardpoint count");

    BrfRecordText short_block = nt_record();
    short_block.block("hards").pop_back();
    EXPECT_EQ(error_of_record(short_block), "NT hardpoint block does not match its count");

    // The typeSize word wraps at 32768: 64 hardpoints still fit.
    BrfRecordText full = nt_record();
    const std::vector<SurfaceHardpoint> many(64, hardpoint_with("A.JT"));
    kerv_test_support::nt_set_hardpoints(full, many);
    EXPECT_EQ(full.number("object", "typeSize"), 1722);
    const auto unit = read(full);
    ASSERT_TRUE(unit.has_value()) << error_of(unit);
    EXPECT_EQ(unit->hardpoints.size(), 64u);
    EXPECT_EQ(unit->sensor, std::nullopt);
}

TEST(SurfaceUnit, NoHardpoints) {
    // Written as the empty pointer, or as a pointer to an empty block.
    BrfRecordText none = nt_record();
    kerv_test_support::nt_set_hardpoints(none, {});
    EXPECT_EQ(none.number("object", "typeSize"), 186);
    const auto with_empty_block = read(none);
    ASSERT_TRUE(with_empty_block.has_value()) << error_of(with_empty_block);
    EXPECT_TRUE(with_empty_block->hardpoints.empty());
    EXPECT_EQ(with_empty_block->sensor, std::nullopt);

    none.set_statement("combat", "hards", "dword", "0");
    none.remove_block("hards");
    const auto with_empty_pointer = read(none);
    ASSERT_TRUE(with_empty_pointer.has_value()) << error_of(with_empty_pointer);
    EXPECT_TRUE(with_empty_pointer->hardpoints.empty());

    // An empty pointer with hardpoints counted.
    BrfRecordText counted = nt_record();
    counted.set_statement("combat", "hards", "dword", "0");
    EXPECT_EQ(error_of_record(counted), "NT hardpoint block does not match its count");
}

TEST(SurfaceUnit, Identity) {
    const struct {
        std::vector<std::string> names;
        const char* expected; // resource name, or the error
    } cases[] = {
        {{"a", "b", "zsu23.nt"}, "ZSU23.NT"},
        {{"a", "b", ".nt"}, ".NT"},
        {{"a", "b", "ZSU23.OT"}, "NT identity must name its NT resource"},
        {{"a", "b", "NT"}, "NT identity must name its NT resource"},
        {{"a", "b"}, "NT identity has the wrong string count"},
        {{"a", "b", "c.NT", "d"}, "NT identity has the wrong string count"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = nt_record();
        record.set_strings("ot_names", c.names);
        const auto unit = read(record);
        EXPECT_EQ(unit.has_value() ? unit->resource_name : error_of(unit), c.expected)
            << c.names.back();
    }

    BrfRecordText empty = nt_record();
    empty.set_statement("object", "ot_names", "dword", "0");
    EXPECT_EQ(error_of_record(empty), "NT identity must be a reference");
    BrfRecordText caret = nt_record();
    caret.field("object", "ot_names").caret = true;
    EXPECT_EQ(error_of_record(caret), "NT identity must be a reference");
    BrfRecordText mixed = nt_record();
    mixed.set_block("ot_names", {"string \"a\"", "byte 1", "string \"X.NT\""});
    EXPECT_EQ(error_of_record(mixed), "expected BRF string block");
}

TEST(SurfaceUnit, ResourceReferences) {
    const std::string longest(61, 'A');
    const struct {
        const char* name;
        const char* expected; // upper-cased shape, or the error
    } cases[] = {
        {"zsu23.sh", "ZSU23.SH"},
        {"$a&b_c~d.sh", "$A&B_C~D.SH"},
        {"", "invalid NT resource reference"},
        {"a b.sh", "invalid NT resource reference"},
        {"a-b.sh", "invalid NT resource reference"},
        {"a^b.sh", "invalid NT resource reference"},
        {"\xC3\xA9.sh", "invalid NT resource reference"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = nt_record();
        record.set_strings("shape_name", {c.name});
        const auto unit = read(record);
        EXPECT_EQ(unit.has_value() ? *unit->shape : error_of(unit), c.expected) << c.name;
    }

    BrfRecordText lengths = nt_record();
    lengths.set_strings("shape_name", {longest + ".SH"});
    EXPECT_EQ(read(lengths).value().shape, longest + ".SH");
    lengths.set_strings("shape_name", {longest + "A.SH"});
    EXPECT_EQ(error_of_record(lengths), "invalid NT resource reference");

    // Every followed pointer goes through the same checks.
    for (const char* block : {"shape_name", "shadow_name", "ct_name", "hard_type_1"}) {
        BrfRecordText record = nt_record();
        record.set_strings(block, {"a.sh", "b.sh"});
        EXPECT_EQ(error_of_record(record), "NT resource reference has the wrong string count")
            << block;
    }

    BrfRecordText empty = nt_record();
    empty.set_statement("object", "shape", "dword", "0");
    empty.set_statement("object", "shadowShape", "dword", "$0");
    empty.set_statement("combat", "ctName", "dword", "0");
    const auto unit = read(empty);
    ASSERT_TRUE(unit.has_value()) << error_of(unit);
    EXPECT_EQ(unit->shape, std::nullopt);
    EXPECT_EQ(unit->shadow_shape, std::nullopt);
    EXPECT_EQ(unit->ct_name, std::nullopt);

    BrfRecordText caret_zero = nt_record();
    caret_zero.set_statement("object", "shadowShape", "dword", "0");
    caret_zero.field("object", "shadowShape").caret = true;
    EXPECT_EQ(error_of_record(caret_zero), "NT resource reference must be a pointer or zero");
    BrfRecordText caret_pointer = nt_record();
    caret_pointer.field("combat", "ctName").caret = true;
    EXPECT_EQ(error_of_record(caret_pointer), "NT resource reference must be a reference");
}

TEST(SurfaceUnit, ReferenceReadOutsideTheBinding) {
    // Statements a binding never lets through are still refused plainly.
    const kerv_formats::brf::BrfDocument document;
    const struct {
        kerv_formats::brf::BrfStatement statement;
        const char* message;
    } cases[] = {
        {{"dword", "1", false}, "NT resource reference must be a pointer or zero"},
        {{"word", "0", true}, "NT resource reference must be a pointer or zero"},
        {{"string", "A.SH", false}, "expected numeric BRF field"},
        {{"ptr", "nowhere", false}, "missing BRF block"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(read_nt_resource_reference(document, c.statement)), c.message)
            << c.statement.keyword;
    EXPECT_EQ(read_nt_resource_reference(document, {"word", "0", false}).value(), std::nullopt);
}

TEST(SurfaceUnit, AlternateShape) {
    const struct {
        const char* obj_class;
        const char* shape; // empty: the empty pointer
        std::optional<std::string> expected;
    } cases[] = {
        {"8192", "zsu23.sh", "ZSU23_A.SH"},
        {"8191", "zsu23.sh", std::nullopt},
        {"65535", "zsu23.sh", "ZSU23_A.SH"}, // reads -1: all sixteen bits set
        {"-24576", "t72.sh", "T72_A.SH"},    // 0xA000
        {"16384", "zsu23.sh", std::nullopt},
        {"8192", "zsu23.pic", std::nullopt},
        {"8192", ".sh", "_A.SH"},
        {"8192", "", std::nullopt},
    };
    for (const auto& c : cases) {
        BrfRecordText record = nt_record();
        record.set("obj_class", c.obj_class);
        if (std::string_view(c.shape).empty())
            record.set_statement("object", "shape", "dword", "0");
        else
            record.set_strings("shape_name", {c.shape});
        const auto unit = read(record);
        ASSERT_TRUE(unit.has_value()) << error_of(unit);
        EXPECT_EQ(unit->alternate_shape, c.expected) << c.obj_class << " " << c.shape;
    }
    EXPECT_EQ(read(nt_record().set("obj_class", "65535")).value().obj_class, 65535);
}

TEST(SurfaceUnit, ScaledStatistics) {
    BrfRecordText acc = nt_record();
    acc.set("_acc", "100").field("_acc").caret = true;
    const auto unit = read(acc);
    ASSERT_TRUE(unit.has_value()) << error_of(unit);
    EXPECT_EQ(unit->acc, 100);
    EXPECT_TRUE(unit->acc_caret);
    EXPECT_FALSE(unit->dacc_caret);

    for (const char* name :
         {"_turnRate", "_maxSpeed", "hitPoints", "obj_class", "sigs[4]", "damage[2]", "maxVisDist",
          "year", "expType", "craterSize", "dmgType", "dmgDebrisPos.x", "dstDebrisPos.z"}) {
        BrfRecordText record = nt_record();
        record.field("object", name).caret = true;
        EXPECT_EQ(error_of_record(record), "scaled NT statistic unsupported") << name;
    }

    // The combat part's numbers and the hardpoints ignore the mark.
    BrfRecordText plain = nt_record();
    plain.field("combat", "retargetT").caret = true;
    plain.field("object", "flags").caret = true;
    plain.block("hards")[4] = "word ^77";  // slewH of the first hardpoint
    plain.block("hards")[6] = "word ^300"; // slewLimitH
    const auto ignored = read(plain);
    ASSERT_TRUE(ignored.has_value()) << error_of(ignored);
    EXPECT_EQ(ignored->retarget_t, plain.number("combat", "retargetT"));
    EXPECT_EQ(ignored->hardpoints[0].slew_h, 77);
    EXPECT_EQ(ignored->hardpoints[0].slew_limit_h, 300);
}

TEST(SurfaceUnit, NegativeValues) {
    const struct {
        const char* name;
        const char* operand;
        const char* expected;
    } cases[] = {
        {"hitPoints", "40000", "negative NT hit points or signature"},
        {"hitPoints", "-1", "negative NT hit points or signature"},
        {"sigs[0]", "-1", "negative NT hit points or signature"},
        {"sigs[2]", "65535", "negative NT hit points or signature"},
        {"sigs[4]", "-32768", "negative NT hit points or signature"},
        {"hitPoints", "32767", "<ok>"},
        {"hitPoints", "0", "<ok>"},
        {"damage[3]", "-7", "<ok>"},
        {"_maxSpeed", "-5", "<ok>"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = nt_record();
        record.set("object", c.name, c.operand);
        EXPECT_EQ(error_of_record(record), c.expected) << c.name << " " << c.operand;
    }
    BrfRecordText damage = nt_record();
    damage.set("damage[3]", "-7");
    EXPECT_EQ(read(damage).value().damage[3], -7);
}

TEST(SurfaceUnit, Hardpoints) {
    const struct {
        std::vector<std::optional<std::string>> types;
        const char* expected; // the sensor, "-" for none, or the error
    } cases[] = {
        {{"radar.see", "gun.jt"}, "RADAR.SEE"},
        {{"gun.jt", "a.see", "b.see"}, "A.SEE"},
        {{std::nullopt, "gun.jt"}, "-"},
        {{"gun.jt", "x.ecm"}, "NT hardpoint holds an unreviewed record type"},
        {{"x.gas"}, "NT hardpoint holds an unreviewed record type"},
        {{"jt"}, "NT hardpoint holds an unreviewed record type"},
        {{"x.sh"}, "NT hardpoint holds an unreviewed record type"},
    };
    for (const auto& c : cases) {
        BrfRecordText record = nt_record();
        std::vector<SurfaceHardpoint> hardpoints;
        for (const auto& type : c.types)
            hardpoints.push_back(hardpoint_with(type));
        kerv_test_support::nt_set_hardpoints(record, hardpoints);
        const auto unit = read(record);
        const std::string got = unit.has_value() ? unit->sensor.value_or("-") : error_of(unit);
        EXPECT_EQ(got, c.expected) << c.types.size();
    }

    BrfRecordText none = nt_record();
    const SurfaceHardpoint empty[] = {hardpoint_with(std::nullopt)};
    kerv_test_support::nt_set_hardpoints(none, empty);
    const auto unit = read(none);
    ASSERT_TRUE(unit.has_value()) << error_of(unit);
    EXPECT_EQ(unit->hardpoints[0].default_kind, HardpointDefaultKind::NoRecord);
    EXPECT_EQ(unit->hardpoints[0].default_type, std::nullopt);

    const struct {
        std::size_t line;
        const char* statement;
        const char* expected;
    } fields[] = {
        {7, "word -1", "negative NT slew limit"},    // slewLimitP
        {6, "word 40000", "negative NT slew limit"}, // slewLimitH reads -25536
        {11, "byte 300", "<ok>"},                    // location reads 44
        {11, "word 5", "BRF kind mismatch for name"},
        {8, "dword 1", "BRF kind mismatch for defaultTypeName"},
    };
    for (const auto& f : fields) {
        BrfRecordText record = nt_record();
        record.block("hards")[12 + f.line] = f.statement;
        EXPECT_EQ(error_of_record(record), f.expected) << f.statement;
    }
    BrfRecordText wide = nt_record();
    wide.block("hards")[12 + 11] = "byte 300";
    EXPECT_EQ(read(wide).value().hardpoints[1].location, 44);
}

TEST(SurfaceUnit, InnerNumberReads) {
    kerv_formats::brf::BrfRecord record;
    record.fields["wide"] = {"dword", "256", false};
    record.fields["scaled"] = {"dword", "256", true};
    EXPECT_EQ(read_nt_number(record, "wide").value(), 256);
    EXPECT_EQ(error_of(read_nt_number(record, "scaled")), "scaled NT statistic unsupported");
    const auto with_caret = read_nt_number_with_caret(record, "scaled");
    ASSERT_TRUE(with_caret.has_value());
    EXPECT_EQ(with_caret->value, 256);
    EXPECT_TRUE(with_caret->caret);

    record.fields["v.x"] = {"word", "1", false};
    record.fields["v.y"] = {"word", "2", false};
    record.fields["v.z"] = {"word", "3", true};
    EXPECT_EQ(error_of(read_nt_vector(record, "v")), "scaled NT statistic unsupported");
    record.fields["v.z"].caret = false;
    EXPECT_EQ(read_nt_vector(record, "v").value(), (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_THROW((void)read_nt_number(record, "v.w"), std::logic_error);
}

} // namespace
