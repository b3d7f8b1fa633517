#include "kerv_formats/airport_scene.hpp"

#include "kerv_formats/shape.hpp"
#include "kerv_formats/static_object.hpp"
#include "kerv_test_support/archives.hpp"
#include "kerv_test_support/object_records.hpp"
#include "kerv_test_support/shape_program.hpp"
#include "kerv_test_support/theaters.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats;
using namespace kerv_formats::airport_scene;
using kerv_formats::lib::LibArchive;
using kerv_test_support::LibFixtureEntry;
using kerv_test_support::Packing;
using kerv_test_support::ShapeProgram;
using kerv_test_support::TempFile;

using Bytes = std::vector<std::uint8_t>;
using Names = std::set<std::string>;
// One archive: resource name to its bytes.
using Contents = std::map<std::string, Bytes>;

std::vector<LibArchive> open_all(std::initializer_list<Contents> archives) {
    std::vector<LibArchive> opened;
    for (const Contents& contents : archives) {
        std::vector<LibFixtureEntry> entries;
        for (const auto& [name, bytes] : contents)
            entries.push_back({name, bytes, Packing::Stored});
        const TempFile temp(kerv_test_support::build_lib_archive(entries), ".lib");
        auto archive = lib::open_lib_archive(temp.path());
        if (!archive)
            throw std::runtime_error("fixture archive does not open: " + archive.error().message);
        opened.push_back(std::move(*archive));
    }
    return opened;
}

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A scene on `map` (no map line when empty) with these extra metadata lines and one placement
// per type.
Bytes scene(std::string_view map, std::vector<std::string> lines,
            const std::vector<std::string>& types) {
    auto text = kerv_test_support::text_format();
    if (!map.empty())
        text.line("map " + std::string(map));
    for (const std::string& line : lines)
        text.line(line);
    for (const std::string& type : types)
        text.obj({{"type", type}, {"pos", "0 0 0"}});
    return text.bytes();
}

// A static object whose main shape is `shape` (none when empty).
Bytes static_object(std::string_view shape) {
    auto record = kerv_test_support::ot_record();
    if (shape.empty())
        record.set_strings("shape_name", {});
    else
        record.set_strings("shape_name", {std::string(shape)});
    return record.bytes();
}

// A shape drawing one textured triangle per texture name, then one plain triangle.
Bytes shape_drawing(const std::vector<std::string>& textures) {
    ShapeProgram program;
    program.header();
    program.vertex(0, 0, 0, 0).vertex(1, 100, 0, 0).vertex(2, 0, 100, 0);
    for (const std::string& texture : textures)
        program.texture(texture).polygon({.flags_a = kerv_formats::shape::kPolygonTextured,
                                          .slots = {0, 1, 2},
                                          .uvs = {{0, 0}, {1, 0}, {0, 1}}});
    program.polygon({.slots = {2, 1, 0}});
    program.ret();
    return program.module();
}

// An airfield on UKR.MM with a numbered and a named terrain texture, a hangar whose shape draws
// with two textures (one of them twice) and a tower without a shape.
Contents airfield() {
    return {
        {"FIELD.M", scene("ukr.mm", {"tmap 4 8 12 0", "tmap_named grass1 -8 8", "tmap 0 0 12 1"},
                          {"HANGAR.OT", "TOWER.OT", "hangar.ot"})},
        {"HANGAR.OT", static_object("hangar.sh")},
        {"TOWER.OT", static_object("")},
        {"HANGAR.SH", shape_drawing({"roof.pic", "WALL.PIC", "roof.pic"})},
        {"ROOF.PIC", text_bytes("roof")},
        {"WALL.PIC", text_bytes("wall")},
        {"UKR12.PIC", text_bytes("ukr12")},
        {"GRASS1.PIC", text_bytes("grass")},
    };
}

const Names kAirfieldNames{"FIELD.M",  "GRASS1.PIC", "HANGAR.OT", "HANGAR.SH", "ROOF.PIC",
                           "TOWER.OT", "UKR.T2",     "UKR12.PIC", "WALL.PIC"};

FormatResult<Names> walk(const std::vector<LibArchive>& archives, std::vector<std::string> scenes) {
    return read_scene_definitions(archives, scenes);
}

TEST(AirportScenes, CollectsEveryReferencedResource) {
    const auto archives = open_all({airfield()});
    const auto names = walk(archives, {"field.m"});
    ASSERT_TRUE(names.has_value()) << names.error().message;
    EXPECT_EQ(*names, kAirfieldNames);

    const auto none = walk(archives, {});
    ASSERT_TRUE(none.has_value()) << none.error().message;
    EXPECT_TRUE(none->empty());
}

TEST(AirportScenes, SeveralScenesAndArchives) {
    // The second scene lies in the second archive, on a theater whose code is longer than three
    // characters, and shares the hangar and a terrain texture with the first.
    Contents second{
        {"PORT.M",
         scene("kurile.mm", {"tmap 0 0 7 0", "tmap_named grass1 4 4"}, {"HANGAR.OT", "CRANE.OT"})},
        {"CRANE.OT", static_object("")},
        {"KUR7.PIC", text_bytes("kur7")},
        // The first archive's record wins; this one would not read.
        {"HANGAR.OT", text_bytes("not a record")},
    };
    const auto archives = open_all({airfield(), second});
    const auto names = walk(archives, {"FIELD.M", "port.m"});
    ASSERT_TRUE(names.has_value()) << names.error().message;
    Names expected = kAirfieldNames;
    expected.insert({"PORT.M", "KURILE.T2", "KUR7.PIC", "CRANE.OT"});
    EXPECT_EQ(*names, expected);

    const auto reversed = open_all({second, airfield()});
    const auto failed = walk(reversed, {"FIELD.M"});
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().message.starts_with("HANGAR.OT: static definition: "))
        << failed.error().message;
}

TEST(AirportScenes, Failures) {
    const std::string bad_record_message =
        static_object::read_ot_static(text_bytes("not a record")).error().message;
    const struct {
        const char* what;
        std::function<void(Contents&)> change;
        std::string message;
        ErrorKind kind;
    } cases[] = {
        {"missing scene", [](Contents& c) { c.erase("FIELD.M"); },
         "missing airport scene resource field.m", ErrorKind::NotFound},
        {"no map line", [](Contents& c) { c["FIELD.M"] = scene("", {}, {"TOWER.OT"}); },
         "unreviewed scenery map reference", ErrorKind::InvalidData},
        {"unknown map", [](Contents& c) { c["FIELD.M"] = scene("XYZ.MM", {}, {"TOWER.OT"}); },
         "unreviewed scenery map reference", ErrorKind::InvalidData},
        {"metadata error", [](Contents& c) { c["FIELD.M"] = scene("ukr.mm", {"map"}, {}); },
         "missing map", ErrorKind::InvalidData},
        {"missing numbered texture", [](Contents& c) { c.erase("UKR12.PIC"); },
         "missing airport scene resource UKR12.PIC", ErrorKind::NotFound},
        {"missing named texture", [](Contents& c) { c.erase("GRASS1.PIC"); },
         "missing airport scene resource GRASS1.PIC", ErrorKind::NotFound},
        {"missing type", [](Contents& c) { c.erase("TOWER.OT"); },
         "TOWER.OT: required by a scene placement: missing airport scene resource TOWER.OT",
         ErrorKind::NotFound},
        {"invalid type", [](Contents& c) { c["TOWER.OT"] = text_bytes("not a record"); },
         "TOWER.OT: static definition: " + bad_record_message, ErrorKind::InvalidData},
        {"missing shape", [](Contents& c) { c.erase("HANGAR.SH"); },
         "HANGAR.SH: referred by HANGAR.OT: missing airport scene resource HANGAR.SH",
         ErrorKind::NotFound},
        {"missing shape texture", [](Contents& c) { c.erase("WALL.PIC"); },
         "WALL.PIC: referred by HANGAR.SH: missing airport scene resource WALL.PIC",
         ErrorKind::NotFound},
    };
    for (const auto& c : cases) {
        Contents contents = airfield();
        c.change(contents);
        const auto names = walk(open_all({contents}), {"field.m"});
        ASSERT_FALSE(names.has_value()) << c.what;
        EXPECT_EQ(names.error().message, c.message) << c.what;
        EXPECT_EQ(names.error().kind, c.kind) << c.what;
    }

    // Layout errors pass through with the scene's name.
    Contents contents = airfield();
    contents["FIELD.M"] = text_bytes("textFormat\nmap ukr.mm\nobj\n  pos 0 0 0\n.\n");
    const auto layout = walk(open_all({contents}), {"field.m"});
    ASSERT_FALSE(layout.has_value());
    EXPECT_TRUE(layout.error().message.starts_with("FIELD.M:")) << layout.error().message;
}

TEST(AirportScenes, UndrawableShapeKeepsItsNamesWithoutTextures) {
    Contents contents = airfield();
    contents["HANGAR.SH"] = text_bytes("no module here");
    contents.erase("ROOF.PIC");
    contents.erase("WALL.PIC");
    const auto names = walk(open_all({contents}), {"field.m"});
    ASSERT_TRUE(names.has_value()) << names.error().message;
    Names expected = kAirfieldNames;
    expected.erase("ROOF.PIC");
    expected.erase("WALL.PIC");
    EXPECT_EQ(*names, expected);
}

TEST(AirportScenes, DistinctTypeBound) {
    const auto type = [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "T%04d.OT", i);
        return std::string(name);
    };
    const auto types = [&](int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i < to; ++i)
            out.push_back(type(i));
        return out;
    };
    // Two scenes whose placements overlap; none of the types exists, so a walk that passes
    // the count fails on the first type.
    const struct {
        int second_end;
        std::string message;
    } cases[] = {
        {2048, "T0000.OT: required by a scene placement: missing airport scene resource T0000.OT"},
        {2049, "scene definition count exceeds bound"},
    };
    for (const auto& c : cases) {
        const auto archives = open_all({{
            {"A.M", scene("ukr.mm", {}, types(0, 1500))},
            {"B.M", scene("~ukr2.mm", {}, types(1000, c.second_end))},
        }});
        const auto names = walk(archives, {"A.M", "B.M"});
        ASSERT_FALSE(names.has_value());
        EXPECT_EQ(names.error().message, c.message);
    }
}

} // namespace
