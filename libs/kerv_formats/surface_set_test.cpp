#include "kerv_formats/surface_set.hpp"

#include "kerv_formats/mission.hpp"
#include "kerv_formats/quick_template.hpp"
#include "kerv_formats/static_object.hpp"
#include "kerv_formats/surface_unit.hpp"

#include "kerv_test_support/archives.hpp"
#include "kerv_test_support/object_records.hpp"
#include "kerv_test_support/quick_templates.hpp"
#include "kerv_test_support/theaters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::surface_set;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::lib::LibArchive;
using kerv_test_support::BrfRecordText;
using kerv_test_support::LibFixtureEntry;
using kerv_test_support::LibFixtureRecord;
using kerv_test_support::Packing;
using kerv_test_support::QuickTemplateBuilder;
using kerv_test_support::TempFile;

namespace lib = kerv_formats::lib;

using Bytes = std::vector<std::uint8_t>;
using Names = std::set<std::string>;
// One archive: resource name to its bytes.
using Contents = std::map<std::string, Bytes>;

Bytes text(std::string_view value) {
    return Bytes(value.begin(), value.end());
}

LibArchive open_archive(const Bytes& image) {
    const TempFile temp(image, ".lib");
    auto archive = lib::open_lib_archive(temp.path());
    if (!archive)
        throw std::runtime_error("fixture archive does not open: " + archive.error().message);
    return std::move(*archive);
}

LibArchive open_contents(const Contents& contents) {
    std::vector<LibFixtureEntry> entries;
    for (const auto& [name, bytes] : contents)
        entries.push_back({name, bytes, Packing::Stored});
    return open_archive(kerv_test_support::build_lib_archive(entries));
}

// An archive of one packed entry whose stream is damaged, so that reading it fails.
LibArchive damaged_archive(const std::string& name) {
    const std::vector<LibFixtureRecord> records{
        {name, lib::kFlagDcl, Bytes{16, 0, 0, 0, 7, 9, 0xFF, 0xFF}}};
    return open_archive(kerv_test_support::build_lib_archive_records(records));
}

FormatResult<SurfaceSelection> select(const std::vector<LibArchive>& archives) {
    const LibArchiveSource source(archives);
    return select_surface_units(source);
}

SurfaceSelection select_ok(const Contents& contents) {
    std::vector<LibArchive> archives;
    archives.push_back(open_contents(contents));
    auto selection = select(archives);
    if (!selection)
        throw std::runtime_error("selection fails: " + selection.error().message);
    return std::move(*selection);
}

// The names reported missing for `needed_by`, in order.
std::vector<std::string> missing_for(const SurfaceSelection& selection,
                                     std::string_view needed_by) {
    std::vector<std::string> names;
    for (const MissingResource& missing : selection.missing)
        if (missing.needed_by == needed_by)
            names.push_back(missing.name);
    return names;
}

bool is_missing(const SurfaceSelection& selection, std::string_view name) {
    return std::ranges::any_of(
        selection.missing, [&](const MissingResource& missing) { return missing.name == name; });
}

Names records_of(const SurfaceSelection& selection, SurfaceRecordKind kind) {
    const auto found = selection.records_by_kind.find(kind);
    return found == selection.records_by_kind.end() ? Names{} : found->second;
}

Bytes template_placing(std::initializer_list<std::string_view> types) {
    QuickTemplateBuilder builder;
    for (const std::string_view type : types)
        builder.unit(type);
    return builder.bytes();
}

// ---------------------------------------------------------------------------------------------
// Built-in names and the archive source.

TEST(SurfaceSelection, SourceWithoutRecordsReportsEveryBuiltInName) {
    const auto stems = template_table_stems();
    EXPECT_EQ(stems.size(), 129u);
    EXPECT_EQ(Names(stems.begin(), stems.end()).size(), 129u);
    const Names equipment = equipment_list_names();
    EXPECT_EQ(equipment.size(), 52u);
    EXPECT_TRUE(equipment.contains("ZSU23.NT"));

    const SurfaceSelection selection = select_ok({{"README.TXT", text("nothing here")}});
    EXPECT_TRUE(selection.resources.empty());
    EXPECT_TRUE(selection.templates.empty());
    EXPECT_TRUE(selection.records_by_kind.empty());
    EXPECT_TRUE(selection.unreadable.empty());
    for (const SurfaceRecordKind kind :
         {SurfaceRecordKind::Nt, SurfaceRecordKind::Ot, SurfaceRecordKind::Pt})
        EXPECT_EQ(surface_record_count(selection, kind), 0u);

    // The templates in ascending order, then the equipment lists, then the destroyed vehicle.
    std::vector<MissingResource> expected;
    Names templates;
    for (const std::string_view stem : stems)
        templates.insert(kerv_formats::quick_template::quick_template_resource_name(stem));
    for (const std::string& name : templates)
        expected.push_back({name, "the executable's template table"});
    for (const std::string& name : equipment)
        expected.push_back({name, "the executable's equipment lists"});
    expected.push_back({"DEST.OT", "the destroyed vehicle record"});
    EXPECT_EQ(selection.missing, expected);
    EXPECT_EQ(selection.missing.front().name, "~QAPBLK.M");
}

TEST(SurfaceSelection, ArchiveSourceJoinsArchivesInOrder) {
    std::vector<LibArchive> archives;
    archives.push_back(open_contents({{"ONE.SH", text("first")}, {"TWO.SH", text("x")}}));
    archives.push_back(open_contents({{"ONE.SH", text("second")}, {"THREE.PIC", text("y")}}));
    const LibArchiveSource source(archives);

    EXPECT_EQ(source.names(), (std::vector<std::string>{"ONE.SH", "THREE.PIC", "TWO.SH"}));
    EXPECT_TRUE(source.contains("THREE.PIC"));
    EXPECT_FALSE(source.contains("three.pic"));
    EXPECT_FALSE(source.contains("ONE.S"));
    EXPECT_EQ(source.read("ONE.SH"), text("first"));
    EXPECT_EQ(source.read("THREE.PIC"), text("y"));

    for (const std::string_view absent : {"NONE.SH", "one.sh"}) {
        const auto read = source.read(absent);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, ErrorKind::NotFound);
        EXPECT_EQ(read.error().message, "missing " + std::string(absent));
    }
}

TEST(SurfaceSelection, MemorySourceSelectsAsTheArchivesDo) {
    const Contents contents{
        {"~QTAAA.M", template_placing({"zsu23", "hangar", "b747", "ghost"})},
        {"ZSU23.NT", kerv_test_support::nt_record().bytes()},
        {"ZSU23.SH", text("names zsu23_a.sh and hull.pic")},
        {"ZSU23_A.SH", text("")},
        {"HULL.PIC", text("")},
        {"HANGAR.OT", text("damaged")},
        {"B747.PT", kerv_test_support::parked_pt_record().bytes()},
        {"UKR.MM",
         kerv_test_support::text_format().obj({{"type", "t72"}, {"pos", "0 0 0"}}).bytes()},
    };
    const ResourceMapSource memory(contents);
    EXPECT_EQ(memory.names().size(), contents.size());
    EXPECT_TRUE(memory.contains("HULL.PIC"));
    EXPECT_FALSE(memory.contains("hull.pic"));
    EXPECT_EQ(memory.read("ZSU23_A.SH"), text(""));
    const auto absent = memory.read("NONE.SH");
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(absent.error().kind, ErrorKind::NotFound);
    EXPECT_EQ(absent.error().message, "missing NONE.SH");

    const auto from_memory = select_surface_units(memory);
    ASSERT_TRUE(from_memory.has_value()) << from_memory.error().message;
    EXPECT_EQ(*from_memory, select_ok(contents));
    EXPECT_FALSE(from_memory->missing.empty());
    EXPECT_FALSE(from_memory->unreadable.empty());
}

// ---------------------------------------------------------------------------------------------
// Roots.

TEST(SurfaceSelection, TemplateObjectsBecomeRootRecords) {
    const Bytes broken = text("obj\n  pos 1 2 3\n.\n");
    const auto broken_error =
        kerv_formats::quick_template::read_quick_template("~QBROKEN.M", broken);
    ASSERT_FALSE(broken_error.has_value());

    const SurfaceSelection selection = select_ok({
        {"~QTAAA.M", template_placing({"zsu23", "ZSU23", "<sam>", "foo.sh", "hangar", "b747",
                                       "ghost", "gone.nt"})},
        // Not in the executable's table, but a template by its name.
        {"~QXTRA.M", template_placing({"zsu23.nt"})},
        {"~QBROKEN.M", broken},
        {"ZSU23.NT", kerv_test_support::nt_record().bytes()},
        {"FOO.SH", text("")},
        // A name without extension takes .NT, then .OT, then .PT.
        {"HANGAR.OT", kerv_test_support::ot_record().bytes()},
        {"HANGAR.PT", kerv_test_support::parked_pt_record().bytes()},
        {"B747.PT", kerv_test_support::parked_pt_record().bytes()},
    });

    EXPECT_EQ(selection.templates, (Names{"~QBROKEN.M", "~QTAAA.M", "~QXTRA.M"}));
    EXPECT_EQ(records_of(selection, SurfaceRecordKind::Nt), Names{"ZSU23.NT"});
    EXPECT_EQ(records_of(selection, SurfaceRecordKind::Ot), Names{"HANGAR.OT"});
    EXPECT_EQ(records_of(selection, SurfaceRecordKind::Pt), Names{"B747.PT"});
    EXPECT_EQ(surface_record_count(selection, SurfaceRecordKind::Nt), 1u);
    EXPECT_EQ(surface_record_count(selection, SurfaceRecordKind::Pt), 1u);
    for (const std::string_view name :
         {"~QBROKEN.M", "~QTAAA.M", "~QXTRA.M", "ZSU23.NT", "HANGAR.OT", "B747.PT"})
        EXPECT_TRUE(selection.resources.contains(std::string(name))) << name;
    EXPECT_FALSE(selection.resources.contains("HANGAR.PT"));
    // A shape is no surface record even when held.
    EXPECT_FALSE(selection.resources.contains("FOO.SH"));

    EXPECT_EQ(missing_for(selection, "~QTAAA.M"), (std::vector<std::string>{"GONE.NT"}));
    EXPECT_EQ(missing_for(selection, "~QTAAA.M (not a surface record type)"),
              (std::vector<std::string>{"FOO.SH", "GHOST"}));
    EXPECT_TRUE(missing_for(selection, "~QXTRA.M").empty());
    EXPECT_FALSE(is_missing(selection, "~QTAAA.M"));
    EXPECT_FALSE(is_missing(selection, "ZSU23.NT"));

    EXPECT_EQ(selection.unreadable.size(), 1u);
    EXPECT_EQ(selection.unreadable.at("~QBROKEN.M"), broken_error.error().message);
}

TEST(SurfaceSelection, TheaterMapsLibraryRecordsAndDestroyedVehicle) {
    const Bytes map = kerv_test_support::text_format()
                          .obj({{"type", "t72.nt"}, {"pos", "0 0 0"}})
                          .obj({{"type", "foo.sh"}, {"pos", "0 0 0"}})
                          .obj({{"type", "t72.nt"}, {"pos", "5 0 5"}})
                          .obj({{"type", "sa6"}, {"pos", "0 0 0"}})
                          .bytes();
    const Bytes broken = text("no layout here");
    const auto broken_error = kerv_formats::mission::read_mission_layout("VLA.MM", broken);
    ASSERT_FALSE(broken_error.has_value());

    std::vector<LibArchive> archives;
    archives.push_back(open_contents({
        {"UKR.MM", map},
        {"VLA.MM", broken},
        {"T72.NT", text("")},
        {"FOO.SH", text("")},
        {"EXTRA.NT", text("")},
        {"DEST.OT", kerv_test_support::ot_record().bytes()},
    }));
    // A map name no theater owns is never read.
    archives.push_back(damaged_archive("ABC.MM"));
    const auto result = select(archives);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    const SurfaceSelection& selection = *result;

    EXPECT_EQ(records_of(selection, SurfaceRecordKind::Nt), (Names{"EXTRA.NT", "T72.NT"}));
    EXPECT_EQ(records_of(selection, SurfaceRecordKind::Ot), Names{"DEST.OT"});
    EXPECT_FALSE(selection.resources.contains("UKR.MM"));
    EXPECT_FALSE(selection.resources.contains("ABC.MM"));
    EXPECT_EQ(missing_for(selection, "UKR.MM (not a surface record type)"),
              (std::vector<std::string>{"FOO.SH", "SA6"}));
    EXPECT_TRUE(missing_for(selection, "the destroyed vehicle record").empty());
    EXPECT_TRUE(missing_for(selection, "the library's surface unit records").empty());
    EXPECT_EQ(selection.unreadable.at("VLA.MM"), broken_error.error().message);
    // The library's unit records are read like any other: empty ones do not parse.
    EXPECT_TRUE(selection.unreadable.contains("EXTRA.NT"));
    EXPECT_TRUE(selection.unreadable.contains("T72.NT"));
}

// ---------------------------------------------------------------------------------------------
// Following references.

TEST(SurfaceSelection, UnitRecordRequiresItsShapesWeaponsAndSensor) {
    const std::string unit = "ZSU23.NT";
    {
        // Nothing but the unit: each required name is reported in order, the sensor twice (as a
        // hardpoint's type and as the unit's sensor); the combat table and the alternate shape
        // are optional.
        const SurfaceSelection selection =
            select_ok({{unit, kerv_test_support::nt_record().bytes()}});
        EXPECT_EQ(missing_for(selection, unit),
                  (std::vector<std::string>{"ZSU23.SH", "ZSU23S.SH", "ZSU23.JT", "GUNDISH.SEE",
                                            "GUNDISH.SEE"}));
        EXPECT_EQ(selection.resources, Names{unit});
    }
    {
        const SurfaceSelection selection = select_ok({
            {unit, kerv_test_support::nt_record().bytes()},
            {"ZSU23.SH", text("")},
            {"ZSU23S.SH", text("")},
            {"GUNDISH.SEE", text("")},
            {"ZSU23.CT", text("")},
            {"ZSU23_A.SH", text("")},
        });
        EXPECT_EQ(missing_for(selection, unit), std::vector<std::string>{"ZSU23.JT"});
        EXPECT_EQ(selection.resources,
                  (Names{unit, "ZSU23.SH", "ZSU23S.SH", "GUNDISH.SEE", "ZSU23.CT", "ZSU23_A.SH"}));
    }
    {
        // One request, one report: three hardpoints naming the same absent weapon.
        BrfRecordText record = kerv_test_support::nt_record();
        kerv_formats::surface_unit::SurfaceHardpoint gun;
        gun.default_type = "GONE.JT";
        const kerv_formats::surface_unit::SurfaceHardpoint guns[] = {gun, gun, gun};
        kerv_test_support::nt_set_hardpoints(record, guns);
        const SurfaceSelection selection = select_ok({
            {unit, record.bytes()},
            {"ZSU23.SH", text("")},
            {"ZSU23S.SH", text("")},
        });
        EXPECT_EQ(missing_for(selection, unit),
                  (std::vector<std::string>{"GONE.JT", "GONE.JT", "GONE.JT"}));
    }
}

TEST(SurfaceSelection, AlternateShapeIsRequiredOnlyWhenTheClassAsksForIt) {
    struct Case {
        std::uint16_t obj_class;
        bool held;
        bool selected;
        bool missing;
    };
    const Case cases[] = {
        {0x2000, true, true, false},
        {0x2000, false, false, true},
        {0x0004, true, true, false},
        {0x0004, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.obj_class << (c.held ? " held" : " absent"));
        BrfRecordText record = kerv_test_support::nt_record();
        record.set("object", "obj_class", c.obj_class);
        Contents contents{{"ZSU23.NT", record.bytes()}};
        if (c.held)
            contents["ZSU23_A.SH"] = text("");
        const SurfaceSelection selection = select_ok(contents);
        EXPECT_EQ(selection.resources.contains("ZSU23_A.SH"), c.selected);
        const auto missing = missing_for(selection, "ZSU23.NT");
        EXPECT_EQ(std::ranges::count(missing, "ZSU23_A.SH"), c.missing ? 1 : 0);
    }
}

TEST(SurfaceSelection, CarrierBringsItsDeckAndCompanions) {
    const Names companions{"NIMZT.SH", "~NIMZT.OT", "XNIMZ.SH"};
    for (const std::string_view proc : {"_CARRIERProc", "_GROUNDProc", "_CARRIERPROC"}) {
        SCOPED_TRACE(proc);
        BrfRecordText record = kerv_test_support::nt_record();
        record.set("object", "utilProc", proc);
        record.set_strings("shape_name", {"nimz.sh"});
        Contents contents{{"NIMZ.NT", record.bytes()}, {"NIMZ.SH", text("")}};
        for (const std::string& name : companions)
            contents[name] = text("");
        const SurfaceSelection selection = select_ok(contents);
        for (const std::string& name : companions)
            EXPECT_EQ(selection.resources.contains(name), proc == "_CARRIERProc") << name;
        EXPECT_TRUE(selection.resources.contains("NIMZ.SH"));
    }
}

TEST(SurfaceSelection, StaticObjectsBringShapesAndCompanions) {
    const Bytes garbage = text("not a record, but it names x_a.sh");
    const auto garbage_error = kerv_formats::static_object::read_ot_static(garbage);
    ASSERT_FALSE(garbage_error.has_value());

    const SurfaceSelection selection = select_ok({
        // The destroyed vehicle record reads as a hangar with shape HANGAR.SH, which is absent.
        {"DEST.OT", kerv_test_support::ot_record().bytes()},
        {"HANGAR_A.SH", text("")},
        {"~DEST.OT", garbage},
        {"~~DEST.OT", text("")},
        {"~QTAAA.M", template_placing({"x.ot"})},
        {"X.OT", garbage},
        {"X_A.SH", text("")},
        {"~X.OT", text("")},
    });
    EXPECT_EQ(missing_for(selection, "DEST.OT"), std::vector<std::string>{"HANGAR.SH"});
    for (const std::string_view name : {"HANGAR_A.SH", "~DEST.OT", "X_A.SH", "~X.OT"})
        EXPECT_TRUE(selection.resources.contains(std::string(name))) << name;
    // A "~" record has no companion of its own.
    EXPECT_FALSE(selection.resources.contains("~~DEST.OT"));
    EXPECT_EQ(selection.unreadable.at("X.OT"), garbage_error.error().message);
    EXPECT_EQ(selection.unreadable.at("~DEST.OT"), garbage_error.error().message);
    EXPECT_TRUE(selection.unreadable.contains("~X.OT"));
    EXPECT_EQ(records_of(selection, SurfaceRecordKind::Ot), (Names{"DEST.OT", "X.OT"}));
}

TEST(SurfaceSelection, ParkedAircraftBringItsShapeVariants) {
    const SurfaceSelection selection = select_ok({
        {"~QTAAA.M", template_placing({"b747.pt"})},
        {"B747.PT", kerv_test_support::parked_pt_record().bytes()},
        {"B747S.SH", text("")},
        {"B747_S.SH", text("")},
        {"B747_A.SH", text("")},
        {"B747_D.SH", text("")},
    });
    EXPECT_EQ(missing_for(selection, "B747.PT"), std::vector<std::string>{"B747.SH"});
    EXPECT_EQ(selection.resources,
              (Names{"~QTAAA.M", "B747.PT", "B747S.SH", "B747_S.SH", "B747_A.SH", "B747_D.SH"}));
    EXPECT_TRUE(selection.unreadable.empty());
}

TEST(SurfaceSelection, NamesInRecordBytesAreFollowedByRecordKind) {
    // Every resource below is held; which of them a record's bytes bring in depends on the
    // record's extension.
    const std::string mentions = "gun.jt radar.see jam.ecm tank.gas body.sh art.pic map.bi "
                                 "obj.ot air.pt snd.wav &flag ^mark &b";
    const Names referenced{"GUN.JT",  "RADAR.SEE", "JAM.ECM", "TANK.GAS", "BODY.SH",
                           "ART.PIC", "MAP.BI",    "OBJ.OT",  "&FLAG",    "^MARK"};
    struct Case {
        std::string subject;
        Names followed;
    };
    const Case cases[] = {
        {"S.JT", referenced},  {"S.SEE", referenced}, {"S.ECM", referenced},
        {"S.GAS", referenced}, {"S.OT", referenced},  {"S.SH", {"BODY.SH", "ART.PIC"}},
        {"S.PT", {"BODY.SH"}}, {"S.PIC", {}},         {"S.BI", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        Contents contents;
        for (const std::string_view name :
             {"GUN.JT", "RADAR.SEE", "JAM.ECM", "TANK.GAS", "BODY.SH", "ART.PIC", "MAP.BI",
              "OBJ.OT", "AIR.PT", "SND.WAV", "&FLAG", "^MARK", "&B"})
            contents[std::string(name)] = text("");
        contents[c.subject] = text(mentions + " " + c.subject);
        // An aircraft record enters as a root only; anything else through a unit's bytes.
        Names expected = c.followed;
        expected.insert(c.subject);
        if (c.subject.ends_with(".PT")) {
            contents["~QTAAA.M"] = template_placing({c.subject});
            expected.insert("~QTAAA.M");
        } else {
            contents["ROOT.NT"] = text(c.subject);
            expected.insert("ROOT.NT");
        }
        const SurfaceSelection selection = select_ok(contents);
        EXPECT_EQ(selection.resources, expected);
    }
}

TEST(SurfaceSelection, RecordNameTokens) {
    struct Case {
        std::string bytes;
        Names tokens;
    };
    const std::string run32(32, 'a');
    const std::string run33(33, 'b');
    const Case cases[] = {
        {"", {}},
        {"ab", {}},
        {"abc", {"ABC"}},
        {std::string("t72.nt\0zsu23.SH\"~q$x&y^z_w-v'x", 30),
         {"T72.NT", "ZSU23.SH", "~Q$X&Y^Z_W-V"}},
        {"one one ONE", {"ONE"}},
        {run32 + " " + run33 + "/xy/xyz", {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "XYZ"}},
        {"\xff\x80gun.jt\x01", {"GUN.JT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(record_name_tokens(text(c.bytes)), c.tokens);
    }
}

// ---------------------------------------------------------------------------------------------
// Failures.

TEST(SurfaceSelection, ReadErrorsEndTheSelection) {
    const Contents base{
        {"~QTAAA.M", template_placing({"t72"})},
        {"T72.NT", text("names t72.sh")},
        {"UKR.MM", kerv_test_support::text_format().bytes()},
    };
    // A template, a theater map and a followed resource; each read from a later archive that
    // holds the only copy.
    for (const std::string_view damaged : {"~QCSUB.M", "UKR.MM", "T72.SH"}) {
        SCOPED_TRACE(damaged);
        Contents contents = base;
        contents.erase(std::string(damaged));
        std::vector<LibArchive> archives;
        archives.push_back(open_contents(contents));
        archives.push_back(damaged_archive(std::string(damaged)));
        const auto direct =
            lib::read_lib_resource(archives.back(), damaged, lib::kDefaultByteLimit);
        ASSERT_FALSE(direct.has_value());
        const auto selection = select(archives);
        ASSERT_FALSE(selection.has_value());
        EXPECT_EQ(selection.error(), direct.error());
    }
}

TEST(SurfaceSelection, QueueBound) {
    // ROOT.NT names B1.SH, each Bi.SH names the next: one name more per shape.
    const auto chain = [](std::size_t shapes) {
        Contents contents{{"ROOT.NT", text("b1.sh")}};
        for (std::size_t i = 1; i <= shapes; ++i)
            contents["B" + std::to_string(i) + ".SH"] = text("b" + std::to_string(i + 1) + ".sh");
        std::vector<LibArchive> archives;
        archives.push_back(open_contents(contents));
        return select(archives);
    };
    const auto full = chain(kMaxQueuedNames - 1);
    ASSERT_TRUE(full.has_value()) << full.error().message;
    EXPECT_EQ(full->resources.size(), kMaxQueuedNames);

    const auto over = chain(kMaxQueuedNames);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(over.error().message, "surface selection exceeds its bound");
}

} // namespace
