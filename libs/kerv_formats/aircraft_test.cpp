#include "kerv_formats/aircraft.hpp"

#include <gtest/gtest.h>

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
