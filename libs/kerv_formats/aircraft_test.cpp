#include "kerv_formats/aircraft.hpp"

#include "kerv_test_support/brf_records.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using namespace kerv_formats::aircraft;
using kerv_formats::ErrorKind;

constexpr const char* kSupported =
    "supported aircraft: f18, rafale, f14, a4e, x31, mig29, su27, mig21, su25, mig23, su35, "
    "f22, f22n, faxx, c130, ac130, e3, il76, e2, av8, yak141, v22, ah64, mi24, ch47, mig17, "
    "f4b, f4j, f4e, f4g, a7, f15, f16c, f104, a10, b747, a310";

TEST(AircraftIds, ValuesFollowTheFixedOrder) {
    EXPECT_EQ(sizeof(AircraftId), 1u);
    const auto ids = all_aircraft_ids();
    ASSERT_EQ(ids.size(), 37u);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(ids[i]), i);
    EXPECT_EQ(static_cast<int>(AircraftId::Faxx), 13);
    EXPECT_EQ(static_cast<int>(AircraftId::Mig17), 25);
    EXPECT_EQ(static_cast<int>(AircraftId::A310), 36);
    // The own name of each identity parses back to it.
    for (const AircraftId id : ids)
        EXPECT_EQ(parse_aircraft_id(aircraft_id_name(id)).value(), id);
}

TEST(AircraftIds, ParseAcceptedAndRefusedNames) {
    const struct {
        const char* text;
        AircraftId id;
    } accepted[] = {
        {"F18", AircraftId::F18},         {"f18", AircraftId::F18},
        {"F18.PT", AircraftId::F18},      {"F31.PT", AircraftId::X31},
        {"x31", AircraftId::X31},         {"F4", AircraftId::F4G},
        {"f4.pt", AircraftId::F4G},       {"MIG17F", AircraftId::Mig17},
        {"mig17f.pt", AircraftId::Mig17}, {"fa-xx", AircraftId::Faxx},
        {"F/A-XX", AircraftId::Faxx},     {"YAK141.PT", AircraftId::Yak141},
    };
    for (const auto& c : accepted) {
        const auto id = parse_aircraft_id(c.text);
        ASSERT_TRUE(id.has_value()) << c.text;
        EXPECT_EQ(*id, c.id) << c.text;
    }

    for (const char* text : {" f18", "", "f31", "x31.pt", "f4g.pt", "mig17.pt", "faxx.pt", "f18 ",
                             "f18.pt\n", "F-18"}) {
        const auto id = parse_aircraft_id(text);
        ASSERT_FALSE(id.has_value()) << text;
        EXPECT_EQ(id.error().kind, ErrorKind::InvalidData);
        EXPECT_EQ(id.error().message, kSupported);
    }
}

TEST(AircraftIds, NamesAndResources) {
    EXPECT_EQ(aircraft_pt_resource(AircraftId::Faxx), "F22N.PT");
    EXPECT_EQ(aircraft_type_name(AircraftId::Faxx), "faxx");
    EXPECT_EQ(aircraft_type_name(AircraftId::Mig17), "MIG17F.PT");
    EXPECT_EQ(aircraft_pt_resource(AircraftId::X31), "F31.PT");
    EXPECT_EQ(aircraft_short_name(AircraftId::F18), "F/A-18D");
    EXPECT_EQ(aircraft_short_name(AircraftId::Rafale), "Rafale C");
    EXPECT_EQ(aircraft_display_name(AircraftId::F4B), "F-  4B Phantom II");
    EXPECT_EQ(aircraft_display_name(AircraftId::F14), "F-14D Tomcat");
    EXPECT_EQ(aircraft_display_name(AircraftId::F15), "F- 15C Eagle");

    EXPECT_FALSE(reviewed_retail_names(AircraftId::F18).has_value());
    EXPECT_FALSE(reviewed_retail_names(AircraftId::Rafale).has_value());
    const auto faxx = reviewed_retail_names(AircraftId::Faxx);
    const auto f22n = reviewed_retail_names(AircraftId::F22n);
    ASSERT_TRUE(faxx && f22n);
    EXPECT_EQ(faxx->short_name, f22n->short_name);
    EXPECT_EQ(faxx->long_name, "F- 22N Raptor");
    // From the F-14 on, the short name is the reviewed retail short name.
    for (const AircraftId id : all_aircraft_ids()) {
        if (static_cast<int>(id) >= static_cast<int>(AircraftId::F14)) {
            EXPECT_EQ(aircraft_short_name(id), reviewed_retail_names(id)->short_name);
        }
    }

    EXPECT_EQ(expected_pt_type_size(AircraftId::Faxx), 660);
    EXPECT_EQ(expected_pt_type_size(AircraftId::F22n), 636);
    EXPECT_EQ(expected_pt_type_size(AircraftId::A310), 468);
}

TEST(AircraftIds, CockpitArt) {
    using Pictures = std::array<std::optional<std::string>, 3>;
    EXPECT_EQ(cockpit_view_pictures(AircraftId::Mig29),
              (Pictures{"~SU33_LH.PIC", std::nullopt, "~SU33_RH.PIC"}));
    EXPECT_EQ(cockpit_view_pictures(AircraftId::X31), Pictures{});
    EXPECT_EQ(cockpit_view_pictures(AircraftId::Rafale),
              (Pictures{"~RAF_LH.PIC", "~RAF_CH.PIC", "~RAF_RH.PIC"}));
    EXPECT_EQ(cockpit_picture_name(AircraftId::A4E), "~F4_P.PIC");
    EXPECT_EQ(cockpit_picture_name(AircraftId::Mig29), "~SU33_P.PIC");
    // Every art code has a known picture set.
    std::set<std::string_view> codes;
    for (const AircraftId id : all_aircraft_ids())
        codes.insert(cockpit_art_code(id));
    EXPECT_EQ(codes.size(), 16u);
}

TEST(AircraftIds, InternalGunRounds) {
    EXPECT_TRUE(is_internal_gun_round(AircraftId::F4B, "SUU16.JT"));
    EXPECT_FALSE(is_internal_gun_round(AircraftId::F4B, "suu16.jt"));
    EXPECT_FALSE(is_internal_gun_round(AircraftId::C130, "M61.JT"));
    EXPECT_TRUE(is_internal_gun_round(AircraftId::Ac130, "C_105.JT"));
    EXPECT_TRUE(is_internal_gun_round(AircraftId::Mig17, "GSH23.JT"));
    EXPECT_FALSE(is_internal_gun_round(AircraftId::Mig17, "GSH23.JT "));
    EXPECT_TRUE(internal_gun_rounds(AircraftId::B747).empty());
}

} // namespace

// The reader of aircraft records.

namespace {

using kerv_formats::FormatResult;
using kerv_test_support::BrfRecordText;
using kerv_test_support::EnvelopeRowText;

using kerv_test_support::error_of;

FormatResult<AircraftRecord> read(const BrfRecordText& text) {
    return read_pt_aircraft(text.bytes());
}

TEST(PtAircraft, ReadsEveryPart) {
    const BrfRecordText text = kerv_test_support::pt_record(AircraftId::F14);
    ASSERT_EQ(text.statements.size(), 219u);
    const auto record = read(text);
    ASSERT_TRUE(record.has_value()) << error_of(record);

    EXPECT_EQ(record->identity, AircraftId::F14);
    EXPECT_EQ(record->name, "F-14");
    EXPECT_EQ(record->shape, "TEST.SH");
    EXPECT_EQ(record->sounds, (std::map<std::string, std::string>{{"engineOnSound", "START.11K"},
                                                                  {"loopSound", "JET1.11K"}}));
    ASSERT_EQ(record->hardpoints.size(), 1u);
    EXPECT_EQ(record->hardpoints[0], (Hardpoint{3, 133, -5, 2, 40, "AIM9M.JT", 2, 4}));

    ASSERT_EQ(record->envelopes.size(), 3u);
    EXPECT_EQ(record->envelopes[0].g, -1);
    EXPECT_EQ(record->envelopes[2].g, 1);
    EXPECT_EQ(record->envelopes[2].points,
              (std::vector<EnvelopePoint>{{120, 0}, {500, 0}, {450, 40000}, {150, 40000}}));

    EXPECT_EQ(record->object_fields.size(), 64u);
    EXPECT_EQ(record->flight_fields.size(), 146u);
    // Every field of both parts reads by name, from its own part.
    for (const auto& line : text.statements) {
        if (line.part == "combat" ||
            (line.keyword != "byte" && line.keyword != "word" && line.keyword != "dword"))
            continue;
        const auto& fields = line.part == "flight" ? record->flight_fields : record->object_fields;
        EXPECT_EQ(fields.number(line.name).value(), text.number(line.part, line.name)) << line.name;
    }
    EXPECT_EQ(brf_field_number(*record, "thrust"), 30000.0);
    EXPECT_EQ(brf_field_number(*record, "weight"), 20000.0);
    EXPECT_EQ(brf_field_number(*record, "flags"),
              static_cast<double>(text.number("flight", "flags")));
    EXPECT_EQ(brf_field_number(*record, "systemDamage[44]"),
              static_cast<double>(text.number("flight", "systemDamage[44]")));
    EXPECT_EQ(brf_field_number(*record, "shape"), 0.0);
    EXPECT_EQ(brf_field_number(*record, "nothing"), 0.0);
}

TEST(PtAircraft, LayoutAndIdentity) {
    BrfRecordText text = kerv_test_support::pt_record(AircraftId::F18);
    ASSERT_TRUE(read(text).has_value()) << error_of(read(text));

    BrfRecordText shorter = text;
    shorter.statements.pop_back();
    EXPECT_EQ(error_of(read(shorter)), "unsupported aircraft BRF layout");
    BrfRecordText longer = text;
    longer.statements.push_back({"flight", "byte", "extra", "1"});
    EXPECT_EQ(error_of(read(longer)), "unsupported aircraft BRF layout");

    // The parts are bound in order: object, combat, flight.
    BrfRecordText kinds = text;
    kinds.set_statement("flight", "thrust", "word", "1");
    kinds.set_statement("combat", "numHards", "word", "1");
    EXPECT_EQ(error_of(read(kinds)), "BRF kind mismatch for numHards");
    kinds.set_statement("object", "weight", "word", "1");
    EXPECT_EQ(error_of(read(kinds)), "BRF kind mismatch for weight");

    const struct {
        std::vector<std::string> names;
        std::string message;
    } cases[] = {
        {{"a", "b"}, "invalid aircraft identity"},
        {{"a", "b", "c", "d"}, "invalid aircraft identity"},
        {{"a", "b", "F19.PT"}, kSupported},
        {{"a", "b", "f18.pt"}, "<ok>"},
        {{"a", "b", "F18"}, "aircraft identity must name its PT resource"},
    };
    for (const auto& c : cases) {
        BrfRecordText named = text;
        named.set_strings("ot_names", c.names);
        EXPECT_EQ(error_of(read(named)), c.message) << c.names.back();
    }

    BrfRecordText struct_type = text;
    struct_type.set("object", "structType", 4);
    EXPECT_EQ(error_of(read(struct_type)),
              "unexpected VH aircraft type size for selected identity");
    BrfRecordText type_size = text;
    type_size.set("object", "typeSize", 636);
    EXPECT_EQ(error_of(read(type_size)), "unexpected VH aircraft type size for selected identity");

    // Faxx names the F-22N record but is checked against its own type size.
    BrfRecordText faxx = kerv_test_support::pt_record(AircraftId::F22n);
    faxx.set("object", "typeSize", 660);
    EXPECT_EQ(error_of(read(faxx)), "unexpected VH aircraft type size for selected identity");

    BrfRecordText variant = kerv_test_support::pt_record(AircraftId::F15);
    ASSERT_TRUE(read(variant).has_value());
    variant.set_strings("ot_names", {"F-15", "F-15C Eagle", "F15.PT"});
    EXPECT_EQ(error_of(read(variant)), "unreviewed VH aircraft variant");
}

TEST(PtAircraft, Hardpoints) {
    const BrfRecordText text = kerv_test_support::pt_record(AircraftId::F18);
    const struct {
        const char* operand;
        std::size_t lines_removed;
        const char* message;
    } counts[] = {
        {"0", 12, "invalid hardpoint count"},
        {"65", 0, "invalid hardpoint count"},
        {"1", 1, "invalid hardpoint count"},
        {"2", 0, "invalid hardpoint count"},
    };
    for (const auto& c : counts) {
        BrfRecordText changed = text;
        changed.set("combat", "numHards", c.operand);
        auto& lines = changed.block("hards");
        lines.resize(lines.size() - c.lines_removed);
        EXPECT_EQ(error_of(read(changed)), c.message) << c.operand;
    }

    BrfRecordText many = text;
    std::vector<Hardpoint> hardpoints(64, Hardpoint{1, -2, 3, -4, 5, std::nullopt, 6, 255});
    kerv_test_support::pt_set_hardpoints(many, hardpoints);
    const auto record = read(many);
    ASSERT_TRUE(record.has_value()) << error_of(record);
    EXPECT_EQ(record->hardpoints, hardpoints);

    BrfRecordText two_types = text;
    two_types.set_strings("hard_type_0", {"a.jt", "b.jt"});
    EXPECT_EQ(error_of(read(two_types)), "expected single resource reference");
    BrfRecordText kind = text;
    kind.block("hards")[9] = "word 4";
    EXPECT_EQ(error_of(read(kind)), "BRF kind mismatch for maxWeight");
    BrfRecordText missing = text;
    missing.remove_block("hards");
    missing.set_statement("combat", "hards", "dword", "0");
    EXPECT_EQ(error_of(read(missing)), "missing BRF block");
}

TEST(PtAircraft, Envelopes) {
    const BrfRecordText text = kerv_test_support::pt_record(AircraftId::F18);
    const auto square = std::vector<std::pair<std::int64_t, std::int64_t>>{
        {100, 0}, {300, 0}, {300, 1000}, {100, 1000}};

    const struct {
        std::int32_t env_min;
        std::int32_t env_max;
        const char* message;
    } ranges[] = {
        {1, 2, "invalid G envelope range"},
        {-21, 1, "invalid G envelope range"},
        {-1, 0, "invalid G envelope range"},
        {-1, 31, "invalid G envelope range"},
        {-20, 30, "<ok>"},
        {0, 1, "<ok>"},
    };
    for (const auto& c : ranges) {
        std::vector<EnvelopeRowText> rows;
        for (std::int32_t g = c.env_min; g <= c.env_max; ++g)
            rows.push_back({g, square});
        BrfRecordText changed = text;
        kerv_test_support::pt_set_envelopes(changed, rows);
        const auto result = read(changed);
        EXPECT_EQ(error_of(result), c.message) << c.env_min << ".." << c.env_max;
        if (result.has_value()) {
            EXPECT_EQ(result->envelopes.size(),
                      static_cast<std::size_t>(c.env_max - c.env_min + 1));
        }
    }

    BrfRecordText short_block = text;
    short_block.block("env").pop_back();
    EXPECT_EQ(error_of(read(short_block)), "invalid G envelope range");

    const struct {
        std::vector<EnvelopeRowText> rows;
        const char* message;
    } row_cases[] = {
        {{{0, square}, {2, square}}, "invalid envelope row"},
        {{{0, {{1, 2}, {3, 4}}}, {1, square}}, "invalid envelope row"},
        {{{0, std::vector<std::pair<std::int64_t, std::int64_t>>(21, {5, 5})}, {1, square}},
         "invalid envelope row"},
        {{{0, {{0, 200000}, {1, 0}, {2, 0}}}, {1, square}}, "<ok>"},
        {{{0, {{0, 200001}, {1, 0}, {2, 0}}}, {1, square}}, "invalid flight envelope point"},
        {{{0, {{0, -1}, {1, 0}, {2, 0}}}, {1, square}}, "invalid flight envelope point"},
        {{{0, {{0, 4294967295}, {1, 0}, {2, 0}}}, {1, square}}, "invalid flight envelope point"},
        {{{0, {{-1, 0}, {1, 0}, {2, 0}}}, {1, square}}, "invalid flight envelope point"},
    };
    for (const auto& c : row_cases) {
        BrfRecordText changed = text;
        kerv_test_support::pt_set_envelopes(changed, c.rows);
        // Keep the range consistent with the block, so that the rows themselves are checked.
        changed.set("flight", "envMax", c.rows.front().g + 1);
        EXPECT_EQ(error_of(read(changed)), c.message);
    }

    // Exactly `count` points are read, the rest of the row is ignored.
    BrfRecordText three = text;
    std::vector<EnvelopeRowText> rows{{0, {{10, 0}, {20, 0}, {30, 100}}}, {1, square}};
    kerv_test_support::pt_set_envelopes(three, rows);
    three.block("env")[10] = "word -5"; // the unused fourth speed
    const auto record = read(three);
    ASSERT_TRUE(record.has_value()) << error_of(record);
    EXPECT_EQ(record->envelopes[0].points.size(), 3u);
}

TEST(PtAircraft, MassesSoundsAndShape) {
    const BrfRecordText text = kerv_test_support::pt_record(AircraftId::F18);
    const struct {
        const char* part;
        const char* field;
        std::int64_t value;
        const char* message;
    } cases[] = {
        {"object", "weight", 0, "nonpositive aircraft mass/thrust"},
        {"flight", "internalFuel", -1, "nonpositive aircraft mass/thrust"},
        {"flight", "thrust", 0, "nonpositive aircraft mass/thrust"},
        {"flight", "maxTakeoffWeight", 0, "nonpositive aircraft mass/thrust"},
        {"flight", "maxTakeoffWeight", 30000, "<ok>"},
        {"flight", "maxTakeoffWeight", 29999, "aircraft empty plus fuel exceeds MTOW"},
    };
    for (const auto& c : cases) {
        BrfRecordText changed = text;
        changed.set(c.part, c.field, c.value);
        EXPECT_EQ(error_of(read(changed)), c.message) << c.field << " " << c.value;
    }
    // The sum is formed in 64 bits.
    BrfRecordText big = text;
    big.set("object", "weight", 2147483647);
    big.set("flight", "internalFuel", 2147483647);
    big.set("flight", "maxTakeoffWeight", 2147483647);
    EXPECT_EQ(error_of(read(big)), "aircraft empty plus fuel exceeds MTOW");

    BrfRecordText no_shape = text;
    no_shape.set_statement("object", "shape", "dword", "0");
    EXPECT_EQ(error_of(read(no_shape)), "missing aircraft shape");
    BrfRecordText sound = text;
    sound.set_strings("engine_on", {});
    EXPECT_EQ(error_of(read(sound)), "expected single resource reference");
}

TEST(EnvelopeBounds, Polygon) {
    const std::vector<EnvelopePoint> square{{100, 0}, {300, 0}, {300, 1000}, {100, 1000}};
    using Bounds = std::optional<std::pair<double, double>>;
    EXPECT_EQ(envelope_bounds(square, 500), (Bounds{{100, 300}}));
    EXPECT_EQ(envelope_bounds(square, 0), (Bounds{{100, 300}}));
    EXPECT_EQ(envelope_bounds(square, 1000.5), Bounds{});
    EXPECT_EQ(envelope_bounds(std::vector<EnvelopePoint>{{150, 200}}, 200), (Bounds{{150, 150}}));
    EXPECT_EQ(envelope_bounds({}, 0), Bounds{});

    // A slanted edge is interpolated; a NaN altitude meets nothing.
    const std::vector<EnvelopePoint> slanted{{100, 0}, {500, 0}, {300, 1000}};
    EXPECT_EQ(envelope_bounds(slanted, 500), (Bounds{{200, 400}}));
    EXPECT_EQ(envelope_bounds(slanted, std::nan("")), Bounds{});
}

} // namespace
