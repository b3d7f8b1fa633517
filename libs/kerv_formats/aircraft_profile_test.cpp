#include "kerv_formats/aircraft_profile.hpp"

#include "kerv_formats/brf.hpp"
#include "kerv_test_support/archives.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats;
using namespace kerv_formats::aircraft_profile;
using kerv_formats::lib::LibArchive;
using kerv_test_support::LibFixtureEntry;
using kerv_test_support::LibFixtureRecord;
using kerv_test_support::Packing;
using kerv_test_support::TempFile;

using Names = std::set<std::string>;
// One archive: resource name to its bytes.
using Contents = std::map<std::string, std::string>;

LibArchive open_archive(const std::vector<std::uint8_t>& image) {
    const TempFile temp(image, ".lib");
    auto archive = lib::open_lib_archive(temp.path());
    if (!archive)
        throw std::runtime_error("fixture archive does not open: " + archive.error().message);
    return std::move(*archive);
}

LibArchive open_contents(const Contents& contents) {
    std::vector<LibFixtureEntry> entries;
    for (const auto& [name, text] : contents)
        entries.push_back(
            {name, std::vector<std::uint8_t>(text.begin(), text.end()), Packing::Stored});
    return open_archive(kerv_test_support::build_lib_archive(entries));
}

std::vector<LibArchive> open_all(std::initializer_list<Contents> archives) {
    std::vector<LibArchive> opened;
    for (const Contents& contents : archives)
        opened.push_back(open_contents(contents));
    return opened;
}

FormatResult<AircraftProfile> load(const std::vector<LibArchive>& archives,
                                   std::vector<AircraftId> ids, bool all_combat_records = false) {
    return load_aircraft_profile(archives, ids, all_combat_records);
}

FormatResult<AircraftProfile> load(const Contents& contents, std::vector<AircraftId> ids,
                                   bool all_combat_records = false) {
    return load(open_all({contents}), std::move(ids), all_combat_records);
}

std::string error_of(const FormatResult<AircraftProfile>& result) {
    if (result.has_value())
        return "<ok>";
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidData) << result.error().message;
    return result.error().message;
}

// The combat effects, in the order the load requires them.
const std::vector<std::string> kEffects{
    "&BOMB.11K",    "CRATER.SH",    "SMOKE.SH",     "FIRE.SH",      "EXP.SH",       "DEBRIS.SH",
    "CHAFF.SH",     "FLARE.SH",     "SPD.SH",       "MPD.SH",       "LPD.SH",       "&EXPL3.5K",
    "&EXPL7.5K",    "&EXPL9.5K",    "&EXPL10.5K",   "&EXPL12.5K",   "&SPLASH3.11K", "&MEDEXP1.5K",
    "&MEDEXP2.5K",  "&AIREXP1.11K", "&AIREXP2.11K", "&AIREXP3.11K", "&AIREXP4.11K", "&AIREXP5.11K",
    "&BIGEXP1.5K",  "&BIGEXP2.5K",  "&WTREXP1.5K",  "&WTREXP2.5K",  "&BULLTS1.5K",  "&BULLTS2.8K",
    "&BULLTS3.5K",  "&BULLTS4.5K",  "&EMPEXP.11K",  "AIRSML.PIC",   "AIRMED.PIC",   "AIRMED2.PIC",
    "AIRMED3.PIC",  "AIRLRG.PIC",   "GRNDSML.PIC",  "GRNDMED.PIC",  "GRNDMED3.PIC", "GRNDLRG.PIC",
    "GRNDLRG2.PIC", "WATSML.PIC",   "WATLRG.PIC",   "FLAKA.PIC",    "FLAKB.PIC",    "FLAKC.PIC",
    "EMPEX.PIC",    "AIRLRGAG.PIC", "AIRLRGC.PIC",  "AIRLRGD.PIC",  "AIRSMLA.PIC",  "AIRSMLB2.PIC",
    "GRDLRGA.PIC",  "DIRTEXP.PIC",  "CRATERS.PIC",  "FIREA.PIC",    "&FIRE.5K",     "&CHAFF.5K",
    "&FLARE.5K",    "&IRTRY.5K",    "&IRLOCK.5K",   "&IR1.11K",     "&AIRPASS.11K", "&MPASS.5K",
    "&SNCBOOM.11K", "&RDRTRY.5K",   "&RDRLOCK.5K",
};

struct IdentityCase {
    AircraftId id;
    // Expected names, written out independently of the loader's tables.
    std::string pt;
    std::string hud;
    std::string cockpit_picture;
    std::string code;
    std::string panel;
    bool companion;
    std::optional<std::string> seed;
};

// clang-format off
const std::vector<IdentityCase> kIdentityCases{
    {AircraftId::F18, "F18.PT", "F18.HUD", "~F18H.PIC", "F18", "~F18_P.PIC", true, {}},
    {AircraftId::Rafale, "RAFALE.PT", "RAFALE.HUD", "~RAFH.PIC", "RAF", "~RAF_P.PIC", true, {}},
    {AircraftId::F14, "F14.PT", "F14.HUD", "~F14H.PIC", "F14", "~F14_P.PIC", true, {}},
    {AircraftId::A4E, "A4E.PT", "F4.HUD", "~F4H.PIC", "A4", "~F4_P.PIC", true, {}},
    {AircraftId::X31, "F31.PT", "F31.HUD", "~F31H.PIC", "F31", "~F31_P.PIC", true, {}},
    {AircraftId::Mig29, "MIG29.PT", "SU33CC.HUD", "~SU33H.PIC", "MIG29", "~SU33_P.PIC", false, {}},
    {AircraftId::Su27, "SU27.PT", "AV8.HUD", "~AV8H.PIC", "SU27", "~AV8_P.PIC", false, {}},
    {AircraftId::Mig21, "MIG21.PT", "MIG21.HUD", "~M21H.PIC", "MIG21", "~M21_P.PIC", true, {}},
    {AircraftId::Su25, "SU25.PT", "SU33CC.HUD", "~SU33H.PIC", "SU25", "~SU33_P.PIC", false, {}},
    {AircraftId::Mig23, "MIG23.PT", "SU33CC.HUD", "~SU33H.PIC", "MIG23", "~SU33_P.PIC", false, "AIM9M.JT"},
    {AircraftId::Su35, "SU35.PT", "SU35.HUD", "~SU35H.PIC", "SU35", "~SU35_P.PIC", true, {}},
    {AircraftId::F22, "F22.PT", "F22.HUD", "~F22H.PIC", "F22", "~F22_P.PIC", true, {}},
    {AircraftId::F22n, "F22N.PT", "F22N.HUD", "~F22H.PIC", "F22N", "~F22_P.PIC", true, {}},
    {AircraftId::Faxx, "F22N.PT", "F22N.HUD", "~F22H.PIC", "F22N", "~F22_P.PIC", true, {}},
    {AircraftId::C130, "C130.PT", "AC130.HUD", "~AC130H.PIC", "C130", "~AC130_P.PIC", false, {}},
    {AircraftId::Ac130, "AC130.PT", "AC130.HUD", "~AC130H.PIC", "AC130", "~AC130_P.PIC", true, {}},
    {AircraftId::E3, "E3.PT", "AC130.HUD", "~AC130H.PIC", "AWACS", "~AC130_P.PIC", false, {}},
    {AircraftId::Il76, "IL76.PT", "AC130.HUD", "~AC130H.PIC", "IL76", "~AC130_P.PIC", false, {}},
    {AircraftId::E2, "E2.PT", "AC130.HUD", "~AC130H.PIC", "E2C", "~AC130_P.PIC", false, {}},
    {AircraftId::Av8, "AV8.PT", "AV8.HUD", "~AV8H.PIC", "AV8", "~AV8_P.PIC", true, {}},
    {AircraftId::Yak141, "YAK141.PT", "YAK141.HUD", "~Y141H.PIC", "Y141", "~Y141_P.PIC", true, {}},
    {AircraftId::V22, "V22.PT", "AC130.HUD", "~AC130H.PIC", "V22", "~AC130_P.PIC", false, {}},
    {AircraftId::Ah64, "AH64.PT", "AC130.HUD", "~AC130H.PIC", "APA", "~AC130_P.PIC", false, {}},
    {AircraftId::Mi24, "MI24.PT", "SU33.HUD", "~SU33H.PIC", "HIND", "~SU33_P.PIC", false, {}},
    {AircraftId::Ch47, "CH47.PT", "AC130.HUD", "~AC130H.PIC", "CH47", "~AC130_P.PIC", false, {}},
    {AircraftId::Mig17, "MIG17F.PT", "MIG17.HUD", "~M17H.PIC", "M17", "~M17_P.PIC", true, "MK82.JT"},
    {AircraftId::F4B, "F4B.PT", "F4.HUD", "~F4H.PIC", "F4J", "~F4_P.PIC", true, {}},
    {AircraftId::F4J, "F4J.PT", "F4.HUD", "~F4H.PIC", "F4J", "~F4_P.PIC", true, {}},
    {AircraftId::F4E, "F4E.PT", "F4.HUD", "~F4H.PIC", "F4E", "~F4_P.PIC", false, {}},
    {AircraftId::F4G, "F4.PT", "F4.HUD", "~F4H.PIC", "F4", "~F4_P.PIC", false, {}},
    {AircraftId::A7, "A7.PT", "A7.HUD", "~A7H.PIC", "A7", "~A7_P.PIC", true, {}},
    {AircraftId::F15, "F15.PT", "AV8.HUD", "~AV8H.PIC", "F15", "~AV8_P.PIC", false, {}},
    {AircraftId::F16C, "F16C.PT", "F16C.HUD", "~F16H.PIC", "F16", "~F16_P.PIC", true, {}},
    {AircraftId::F104, "F104.PT", "F104_C.HUD", "~F104H.PIC", "F104", "~F104_P.PIC", true, {}},
    {AircraftId::A10, "A10.PT", "F104_C.HUD", "~F104H.PIC", "A10", "~F104_P.PIC", false, {}},
    {AircraftId::B747, "B747.PT", "AC130.HUD", "~AC130H.PIC", "B747", "~AC130_P.PIC", false, {}},
    {AircraftId::A310, "A310.PT", "AC130.HUD", "~AC130H.PIC", "A310", "~AC130_P.PIC", false, {}},
};
// clang-format on

const IdentityCase& identity_case(AircraftId id) {
    for (const IdentityCase& c : kIdentityCases)
        if (c.id == id)
            return c;
    throw std::logic_error("identity without a case");
}

// The nine names, in the order the load requires them.
std::vector<std::string> nine_names(const IdentityCase& c) {
    return {c.pt,    c.hud,       c.code + ".SH", "PALETTE.PAL", c.cockpit_picture,
            c.panel, "WIN11.FNT", "HUD11.FNT",    "FMENUD.MNU"};
}

std::string companion_of(const IdentityCase& c) {
    return c.pt + "S";
}

// An archive with what the identity needs, its companion record even where the identity has
// none, both station seeds and the combat effects. Every resource is empty.
Contents identity_contents(const IdentityCase& c) {
    Contents contents;
    for (const std::string& name : nine_names(c))
        contents[name];
    contents[companion_of(c)];
    contents["AIM9M.JT"];
    contents["MK82.JT"];
    for (const std::string& name : kEffects)
        contents[name];
    return contents;
}

Contents f18_contents() {
    return identity_contents(identity_case(AircraftId::F18));
}

Names expected_names(const IdentityCase& c) {
    Names names(kEffects.begin(), kEffects.end());
    for (const std::string& name : nine_names(c))
        names.insert(name);
    if (c.companion)
        names.insert(companion_of(c));
    if (c.seed)
        names.insert(*c.seed);
    return names;
}

Names with(Names names, std::initializer_list<std::string> extra) {
    names.insert(extra.begin(), extra.end());
    return names;
}

bool has_edge(const AircraftProfile& profile, std::string from, std::string to, EdgeReason reason,
              bool resolved) {
    return profile.edges.contains(DependencyEdge{std::move(from), std::move(to), reason, resolved});
}

std::string brf_text(const std::string& body) {
    return std::string(brf::kBrfSignature) + "\n" + body + "end\n";
}

TEST(AircraftProfile, EachIdentityNeedsItsNamesCompanionAndEffects) {
    ASSERT_EQ(kIdentityCases.size(), aircraft::kAircraftIdCount);
    for (const IdentityCase& c : kIdentityCases) {
        SCOPED_TRACE(c.pt);
        const auto profile = load(identity_contents(c), {c.id});
        ASSERT_TRUE(profile.has_value()) << profile.error().message;
        EXPECT_EQ(profile->dependencies, expected_names(c));

        // Each name is rooted once, effects under their own label.
        std::size_t roots = 0;
        for (const DependencyEdge& edge : profile->edges)
            roots += edge.reason == EdgeReason::ProfileRoot ? 1 : 0;
        EXPECT_EQ(roots, profile->dependencies.size());
        for (const std::string& name : profile->dependencies) {
            const bool effect = std::find(kEffects.begin(), kEffects.end(), name) != kEffects.end();
            EXPECT_TRUE(has_edge(*profile,
                                 std::string(effect ? kCombatEffectsRoot : kSelectedProfileRoot),
                                 name, EdgeReason::ProfileRoot, true))
                << name;
        }
        if (c.seed) {
            EXPECT_TRUE(
                has_edge(*profile, c.pt, *c.seed, EdgeReason::HostRetainedStationSeed, true));
        }
    }
}

TEST(AircraftProfile, EachRequiredNameIsChecked) {
    for (const IdentityCase& c : kIdentityCases) {
        std::vector<std::string> required = nine_names(c);
        if (c.companion)
            required.push_back(companion_of(c));
        for (const std::string& name : required) {
            SCOPED_TRACE(c.pt + " without " + name);
            Contents contents = identity_contents(c);
            contents.erase(name);
            EXPECT_EQ(error_of(load(contents, {c.id})), "aircraft import missing " + name);
        }
    }
    // Without archives the first name of the first identity is the one missing.
    EXPECT_EQ(error_of(load(std::vector<LibArchive>{}, {AircraftId::Mig17, AircraftId::F18})),
              "aircraft import missing MIG17F.PT");
}

TEST(AircraftProfile, RepeatedIdentitiesGiveTheSameResult) {
    Contents contents = identity_contents(identity_case(AircraftId::Mig23));
    contents.merge(f18_contents());
    const auto once = load(contents, {AircraftId::Mig23, AircraftId::F18});
    const auto twice =
        load(contents, {AircraftId::F18, AircraftId::Mig23, AircraftId::Mig23, AircraftId::F18});
    ASSERT_TRUE(once.has_value()) << once.error().message;
    ASSERT_TRUE(twice.has_value()) << twice.error().message;
    EXPECT_EQ(once->dependencies, twice->dependencies);
    EXPECT_EQ(once->edges, twice->edges);
}

TEST(AircraftProfile, IdentityOwnSoundsPicturesAndFonts) {
    // Mig29 shares the art of another set: "~" names follow the art code, the others its code.
    const struct {
        AircraftId id;
        std::string name;
        bool added;
    } cases[] = {
        {AircraftId::F18, "&GEAR.5K", true},      {AircraftId::F18, "&GEARUP2.11K", true},
        {AircraftId::F18, "&FLAPS.5K", true},     {AircraftId::F18, "&STALL.11K", true},
        {AircraftId::F18, "&SQUEAL.5K", true},    {AircraftId::F18, "&SQUEAL2.5K", false},
        {AircraftId::F18, "&WIND.11K", true},     {AircraftId::F18, "&WIND.5K", false},
        {AircraftId::F18, "&HOOK.5K", true},      {AircraftId::F18, "&ENGINE.5K", false},
        {AircraftId::F18, "~F18X.PIC", true},     {AircraftId::F18, "~F16H.PIC", false},
        {AircraftId::F18, "F18_A.PIC", true},     {AircraftId::F18, "F18A.PIC", false},
        {AircraftId::F18, "_F18.PIC", true},      {AircraftId::F18, "_F16.PIC", false},
        {AircraftId::F18, "WIN8.FNT", true},      {AircraftId::F18, "HUD.FNT", true},
        {AircraftId::F18, "WIN8.PIC", false},     {AircraftId::F18, "MENU8.FNT", false},
        {AircraftId::Mig29, "~SU33X.PIC", true},  {AircraftId::Mig29, "~MIG29.PIC", false},
        {AircraftId::Mig29, "MIG29_A.PIC", true}, {AircraftId::Mig29, "SU33_A.PIC", false},
        {AircraftId::Mig29, "_MIG29.PIC", true},  {AircraftId::Mig29, "_SU33.PIC", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IdentityCase& identity = identity_case(c.id);
        Contents contents = identity_contents(identity);
        contents[c.name];
        const auto profile = load(contents, {c.id});
        ASSERT_TRUE(profile.has_value()) << profile.error().message;
        EXPECT_EQ(profile->dependencies.contains(c.name), c.added);
        EXPECT_EQ(profile->dependencies.size(),
                  expected_names(identity).size() + (c.added ? 1 : 0));
    }
}

TEST(AircraftProfile, CombatEffectsAreRequiredInOrder) {
    ASSERT_EQ(kEffects.size(), 69u);
    const auto names = combat_effect_names();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), kEffects);

    for (std::size_t i = 0; i < kEffects.size(); ++i) {
        SCOPED_TRACE(kEffects[i]);
        // The last effect is missing too: the first one in order is named.
        Contents contents = f18_contents();
        contents.erase(kEffects[i]);
        contents.erase(kEffects.back());
        EXPECT_EQ(error_of(load(contents, {AircraftId::F18})),
                  "VH combat profile missing " + kEffects[i]);
    }
}

TEST(AircraftProfile, CombatRecordsWithoutIdentities) {
    Contents contents = f18_contents();
    contents["AGM65.JT"] = "kit TRAIL.SH";
    contents["TRAIL.SH"] = "\x01spark\x02";
    contents["SPARK.PIC"];
    contents["APG65.SEE"];
    contents["ALQ131.ECM"];
    contents["F610.GAS"];
    contents["MISC.PIC"];

    Names expected(kEffects.begin(), kEffects.end());
    expected.insert({"PALETTE.PAL", "AGM65.JT", "APG65.SEE", "ALQ131.ECM", "F610.GAS", "AIM9M.JT",
                     "MK82.JT", "TRAIL.SH", "SPARK.PIC"});
    const auto profile = load(contents, {}, true);
    ASSERT_TRUE(profile.has_value()) << profile.error().message;
    EXPECT_EQ(profile->dependencies, expected);
    EXPECT_TRUE(has_edge(*profile, "AGM65.JT", "TRAIL.SH", EdgeReason::LiteralCandidate, true));
    EXPECT_TRUE(has_edge(*profile, "TRAIL.SH", "SPARK.PIC", EdgeReason::LiteralCandidate, true));

    // Without the flag and without identities nothing is needed, not even archives.
    const auto nothing = load(std::vector<LibArchive>{}, {}, false);
    ASSERT_TRUE(nothing.has_value());
    EXPECT_TRUE(nothing->dependencies.empty());
    EXPECT_TRUE(nothing->edges.empty());

    Contents no_palette = contents;
    no_palette.erase("PALETTE.PAL");
    EXPECT_EQ(error_of(load(no_palette, {}, true)), "combat profile missing PALETTE.PAL");
    EXPECT_EQ(error_of(load(std::vector<LibArchive>{}, {}, true)),
              "combat profile missing PALETTE.PAL");
    Contents no_effect = contents;
    no_effect.erase("&FIRE.5K");
    EXPECT_EQ(error_of(load(no_effect, {}, true)), "VH combat profile missing &FIRE.5K");
}

TEST(AircraftProfile, TankThumbnails) {
    Contents contents = f18_contents();
    contents["F610.GAS"];
    contents["$F610.PIC"] = "FOO.SH"; // a picture is only kept, never read
    contents["TANK2.GAS"];
    const auto profile = load(contents, {}, true);
    ASSERT_TRUE(profile.has_value()) << profile.error().message;
    EXPECT_TRUE(profile->dependencies.contains("$F610.PIC"));
    EXPECT_TRUE(
        has_edge(*profile, "F610.GAS", "$F610.PIC", EdgeReason::GeneratedTankThumbnail, true));
    EXPECT_FALSE(profile->dependencies.contains("$TANK2.PIC"));
    EXPECT_TRUE(
        has_edge(*profile, "TANK2.GAS", "$TANK2.PIC", EdgeReason::GeneratedTankThumbnail, false));
}

TEST(AircraftProfile, StationSeeds) {
    const struct {
        AircraftId id;
        const char* message;
    } cases[] = {
        {AircraftId::Mig23,
         "MIG23.PT -> host retained selection at hardpoint 5 -> missing dependency AIM9M.JT"},
        {AircraftId::Mig17,
         "MIG17F.PT -> host retained selection at hardpoint 3 -> missing dependency MK82.JT"},
    };
    for (const auto& c : cases) {
        const IdentityCase& identity = identity_case(c.id);
        Contents contents = identity_contents(identity);
        contents.erase(*identity.seed);
        EXPECT_EQ(error_of(load(contents, {c.id})), c.message);
    }
}

// F18's archive with some resources' bytes replaced and some resources added; the result is
// F18's own set plus `added`, or the failure.
struct ScanCase {
    const char* what;
    Contents changed;
    Names added;
    std::string message;
    std::vector<DependencyEdge> edges;
};

void run_scan_cases(const std::vector<ScanCase>& cases) {
    const Names base = expected_names(identity_case(AircraftId::F18));
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        Contents contents = f18_contents();
        for (const auto& [name, text] : c.changed)
            contents[name] = text;
        const auto profile = load(contents, {AircraftId::F18});
        if (!c.message.empty()) {
            EXPECT_EQ(error_of(profile), c.message);
            continue;
        }
        ASSERT_TRUE(profile.has_value()) << profile.error().message;
        Names expected = base;
        expected.insert(c.added.begin(), c.added.end());
        EXPECT_EQ(profile->dependencies, expected);
        for (const DependencyEdge& edge : c.edges)
            EXPECT_TRUE(profile->edges.contains(edge))
                << edge.from << " -> " << edge.to << " " << edge_reason_name(edge.reason);
    }
}

TEST(AircraftProfile, NamesFoundInResourceBytes) {
    const std::string name32 = std::string(29, 'A') + ".SH";
    const std::string name33 = std::string(30, 'A') + ".SH";
    using R = EdgeReason;
    run_scan_cases({
        {"art name without a dot, picture present",
         {{"F18.SH", "\x10~av8h\x00"}, {"~AV8H.PIC", ""}},
         {"~AV8H.PIC"},
         "",
         {{"F18.SH", "~AV8H.PIC", R::LiteralCandidate, true}}},
        {"art name without a dot, picture absent",
         {{"F18.SH", "~AV8H"}},
         {},
         "",
         {{"F18.SH", "~AV8H", R::UnresolvedArtCandidate, false}}},
        {"missing shape named in a shape",
         {{"F18.SH", "x FOO.SH y"}},
         {},
         "F18.SH -> literal resource -> missing dependency FOO.SH",
         {}},
        {"missing picture named in a head-up display",
         {{"F18.HUD", "panel/gone.pic"}},
         {},
         "F18.HUD -> literal resource -> missing dependency GONE.PIC",
         {}},
        {"missing sounds named in a record",
         {{"F18.PT", "&BANG.11K &BOOM.5K"}},
         {},
         "F18.PT -> literal resource -> missing dependency &BANG.11K",
         {}},
        {"missing shape named in the companion record is only noted",
         {{"F18.PTS", "FOO.SH"}},
         {},
         "",
         {{"F18.PTS", "FOO.SH", R::UnresolvedModuleCandidate, false}}},
        {"pictures, fonts and menus are not read",
         {{"~F18H.PIC", "FOO.SH"}, {"WIN11.FNT", "FOO.SH"}, {"FMENUD.MNU", "FOO.SH"}},
         {},
         "",
         {}},
        {"a new resource is read in turn",
         {{"F18.SH", "wing.sh"}, {"WING.SH", "\x01sky\x00"}, {"SKY.PIC", ""}},
         {"WING.SH", "SKY.PIC"},
         "",
         {{"F18.SH", "WING.SH", R::LiteralCandidate, true},
          {"WING.SH", "SKY.PIC", R::LiteralCandidate, true}}},
        {"a name and its picture form",
         {{"F18.SH", "+BOX+"}, {"BOX", ""}, {"BOX.PIC", ""}},
         {"BOX", "BOX.PIC"},
         "",
         {{"F18.SH", "BOX", R::LiteralCandidate, true},
          {"F18.SH", "BOX.PIC", R::LiteralCandidate, true}}},
        {"runs of two characters are ignored, three are names",
         {{"F18.SH", "~A ~AB"}, {"~A.PIC", ""}},
         {},
         "",
         {{"F18.SH", "~AB", R::UnresolvedArtCandidate, false}}},
        {"a run of 32 characters is a name",
         {{"F18.SH", name32}},
         {},
         "F18.SH -> literal resource -> missing dependency " + name32,
         {}},
        {"a run of 33 characters is not", {{"F18.SH", name33}}, {}, "", {}},
        {"a name inside a longer run is not found",
         {{"F18.SH", "XFOO.SH"}, {"FOO.SH", ""}},
         {},
         "F18.SH -> literal resource -> missing dependency XFOO.SH",
         {}},
    });
}

TEST(AircraftProfile, RecordStrings) {
    using R = EdgeReason;
    run_scan_cases({
        {"a weapon that no archive has",
         {{"F18.PT", brf_text("string \"F18.SH\"\n:hards\nstring \"foo.jt\"\n")}},
         {},
         "F18.PT -> BRF string -> missing dependency FOO.JT",
         {}},
        {"a string the name scan would not find whole",
         {{"F18.PT", brf_text("string \"my gun.jt\"\n")}, {"GUN.JT", ""}},
         {},
         "F18.PT -> BRF string -> missing dependency MY GUN.JT",
         {}},
        {"a weapon that exists enters through the name scan",
         {{"F18.PT", brf_text("string \"foo.jt\"\nsymbol _Proc\nstring \"F-18 Hornet\"\n"
                              "string \"NOTES.TXT\"\n")},
          {"FOO.JT", ""}},
         {"FOO.JT"},
         "",
         {{"F18.PT", "FOO.JT", R::BrfString, true},
          {"F18.PT", "FOO.JT", R::LiteralCandidate, true},
          {"F18.PT", "_Proc", R::NativeSymbolUnimplemented, false}}},
        {"without the signature the text is only scanned for names",
         {{"F18.PT", "string \"foo.jt\"\n"}},
         {},
         "",
         {}},
        {"the companion record's strings are checked too",
         {{"F18.PTS", brf_text("string \"GONE.SEE\"\n")}},
         {},
         "F18.PTS -> BRF string -> missing dependency GONE.SEE",
         {}},
    });

    // A record that does not parse fails with the parser's own error.
    const std::string broken = brf_text("bogus\n");
    const auto parsed = brf::parse_brf(
        Resource(reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size()));
    ASSERT_FALSE(parsed.has_value());
    Contents contents = f18_contents();
    contents["F18.PT"] = broken;
    const auto profile = load(contents, {AircraftId::F18});
    ASSERT_FALSE(profile.has_value());
    EXPECT_EQ(profile.error(), parsed.error());
}

TEST(AircraftProfile, LaterArchivesServeSharedNames) {
    Contents first = f18_contents();
    first["F18.SH"] = "FOO.SH";
    const Contents second{{"F18.SH", "~AV8H"}, {"~AV8H.PIC", ""}};

    const auto profile = load(open_all({first, second}), {AircraftId::F18});
    ASSERT_TRUE(profile.has_value()) << profile.error().message;
    EXPECT_EQ(profile->dependencies,
              with(expected_names(identity_case(AircraftId::F18)), {"~AV8H.PIC"}));

    EXPECT_EQ(error_of(load(open_all({second, first}), {AircraftId::F18})),
              "F18.SH -> literal resource -> missing dependency FOO.SH");
}

TEST(AircraftProfile, ReadErrorsPassUp) {
    // A packed entry whose stream is damaged.
    std::vector<std::uint8_t> data{16, 0, 0, 0, 7, 9, 0xFF, 0xFF};
    const std::vector<LibFixtureRecord> records{{"F18.SH", lib::kFlagDcl, data}};
    std::vector<LibArchive> archives;
    archives.push_back(open_contents(f18_contents()));
    archives.push_back(open_archive(kerv_test_support::build_lib_archive_records(records)));
    const auto direct = lib::read_lib_resource(archives.back(), "F18.SH", lib::kDefaultByteLimit);
    ASSERT_FALSE(direct.has_value());

    const auto profile = load(archives, {AircraftId::F18});
    ASSERT_FALSE(profile.has_value());
    EXPECT_EQ(profile.error(), direct.error());
}

// `value` in decimal, zero-padded to `width` digits.
std::string padded(std::size_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// PALETTE.PAL, the effects and one weapon record naming `pictures` pictures that all exist
// (after `prefix` text in the record).
Contents crowded_contents(std::size_t pictures, const std::string& prefix) {
    Contents contents;
    contents["PALETTE.PAL"];
    for (const std::string& name : kEffects)
        contents[name];
    std::string text = prefix;
    for (std::size_t i = 0; i < pictures; ++i) {
        const std::string name = "P" + padded(i, 4) + ".PIC";
        contents[name];
        text += name;
        text += ' ';
    }
    contents["BIG.JT"] = text;
    return contents;
}

TEST(AircraftProfile, NameBound) {
    // PALETTE.PAL, 69 effects and BIG.JT: 71 names before the pictures.
    const std::size_t fit = kMaxDependencyNames - 71;
    const auto full = load(crowded_contents(fit, ""), {}, true);
    ASSERT_TRUE(full.has_value()) << full.error().message;
    EXPECT_EQ(full->dependencies.size(), kMaxDependencyNames);

    EXPECT_EQ(error_of(load(crowded_contents(fit + 1, ""), {}, true)),
              "aircraft dependency limit exceeded");
    // The bound is checked once the resource has been scanned whole.
    EXPECT_EQ(error_of(load(crowded_contents(fit + 1, "~GONE.PIC "), {}, true)),
              "BIG.JT -> literal resource -> missing dependency ~GONE.PIC");
}

TEST(AircraftProfile, EdgeBound) {
    // 71 root edges, then one unresolved art edge per distinct "~" name.
    const auto art_names = [](std::size_t count) {
        Contents contents;
        contents["PALETTE.PAL"];
        for (const std::string& name : kEffects)
            contents[name];
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += "~A" + padded(i, 5) + " ";
        contents["BIG.JT"] = text;
        return contents;
    };
    const std::size_t fit = kMaxDependencyEdges - 71;
    const auto full = load(art_names(fit), {}, true);
    ASSERT_TRUE(full.has_value()) << full.error().message;
    EXPECT_EQ(full->edges.size(), kMaxDependencyEdges);
    EXPECT_EQ(full->dependencies.size(), 71u);
    EXPECT_EQ(error_of(load(art_names(fit + 1), {}, true)), "aircraft dependency limit exceeded");
}

TEST(AircraftProfile, ImportDependenciesAreTheProfileNames) {
    const Contents contents = f18_contents();
    const auto profile = load(contents, {AircraftId::F18});
    ASSERT_TRUE(profile.has_value()) << profile.error().message;
    const std::vector<LibArchive> archives = open_all({contents});
    const std::vector<AircraftId> ids{AircraftId::F18};
    const auto names = aircraft_import_dependencies(archives, ids, false);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(*names, profile->dependencies);

    const auto failed = aircraft_import_dependencies({}, ids, true);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "aircraft import missing F18.PT");
}

TEST(AircraftProfile, EdgeReasonNames) {
    const std::pair<EdgeReason, std::string_view> cases[] = {
        {EdgeReason::ProfileRoot, "profile-root"},
        {EdgeReason::HostRetainedStationSeed, "host-retained-station-seed"},
        {EdgeReason::GeneratedTankThumbnail, "generated-tank-thumbnail"},
        {EdgeReason::BrfString, "brf-string"},
        {EdgeReason::NativeSymbolUnimplemented, "native-symbol-unimplemented"},
        {EdgeReason::LiteralCandidate, "literal-candidate"},
        {EdgeReason::UnresolvedModuleCandidate, "unresolved-module-candidate"},
        {EdgeReason::UnresolvedArtCandidate, "unresolved-art-candidate"},
    };
    for (const auto& [reason, name] : cases)
        EXPECT_EQ(edge_reason_name(reason), name);
}

} // namespace
