#include "kerv_formats/weapon_corrections.hpp"

#include "kerv_test_support/brf_records.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::weapon_corrections;
using kerv_formats::weapons::Weapon;

Weapon weapon_named(const char* source) {
    Weapon weapon;
    weapon.source = source;
    weapon.name = "retail long";
    weapon.hud_name = "retail short";
    return weapon;
}

TEST(WeaponCorrections, DerivedBombs) {
    Weapon gbu12 = weapon_named("GBU12.JT");
    gbu12.damage.by_class = {100, -7, 3, 0, 32767};
    gbu12.damage.collateral_radius = 100;
    apply_weapon_corrections(gbu12);
    EXPECT_EQ(gbu12.damage.by_class, (std::array<std::int16_t, 5>{25, -1, 0, 0, 8191}));
    EXPECT_EQ(gbu12.damage.collateral_radius, 63);
    EXPECT_EQ(gbu12.weight, 500);
    EXPECT_EQ(gbu12.shape, "GB12.SH");
    EXPECT_EQ(gbu12.hud_name, "GBU-12");
    EXPECT_EQ(gbu12.name, "GBU-12 Paveway II (500 lb)");

    Weapon gbu16 = weapon_named("GBU16.JT");
    gbu16.damage.by_class = {100, -7, 3, 0, 32767};
    gbu16.damage.collateral_radius = 100;
    apply_weapon_corrections(gbu16);
    EXPECT_EQ(gbu16.damage.collateral_radius, 79);
    EXPECT_EQ(gbu16.damage.by_class, (std::array<std::int16_t, 5>{50, -3, 1, 0, 16383}));
    EXPECT_EQ(gbu16.weight, 1000);

    // Rounding is half away from zero, on both signs.
    Weapon gbu38 = weapon_named("GBU38.JT");
    gbu38.damage.collateral_radius = -32768;
    apply_weapon_corrections(gbu38);
    EXPECT_EQ(gbu38.damage.collateral_radius, -20643);
    EXPECT_EQ(gbu38.shape, "GB38.SH");
}

TEST(WeaponCorrections, GunRecords) {
    Weapon c40 = weapon_named("C_40.JT");
    c40.damage.by_class = {20000, -20000, 5, 0, 1};
    c40.damage.collateral_radius = 7;
    c40.damage.collateral_percent = 8;
    apply_weapon_corrections(c40);
    EXPECT_EQ(c40.damage.by_class, (std::array<std::int16_t, 5>{32767, -32768, 10, 0, 2}));
    EXPECT_EQ(c40.damage.collateral_radius, 7);
    EXPECT_EQ(c40.damage.collateral_percent, 8);
    EXPECT_EQ(c40.name, "retail long");

    Weapon c105 = weapon_named("C_105.JT");
    c105.damage.by_class = {10, 20, 30, 40, 50};
    apply_weapon_corrections(c105);
    EXPECT_EQ(c105.damage.by_class, (std::array<std::int16_t, 5>{20, 40, 60, 80, 100}));
    EXPECT_EQ(c105.damage.collateral_radius, 100);
    EXPECT_EQ(c105.damage.collateral_percent, 35);

    Weapon effective = weapon_named("C_105.JT");
    effective.damage.by_class = {10, 20, 30, 40, 50};
    EXPECT_EQ(effective_damage_by_class(effective),
              (std::array<std::int16_t, 5>{10, 0, 30, 0, 50}));
    effective.source = "C_40.JT";
    EXPECT_EQ(effective_damage_by_class(effective), effective.damage.by_class);
}

Weapon r27(const char* source) {
    Weapon weapon = weapon_named(source);
    weapon.flags = 0xFFFFu;
    weapon.weight = 555;
    weapon.movement.acceleration = 1000000000;
    weapon.movement.fuel_t = 30000;
    weapon.movement.remove_t = 100;
    weapon.seeker.signature = 3;
    weapon.seeker.all_aspect = 0;
    weapon.seeker.zones[0].maximum_range = 2000000000;
    weapon.seeker.zones[1].maximum_range = 10;
    return weapon;
}

TEST(WeaponCorrections, R27Variants) {
    Weapon er = r27("R27ER.JT");
    apply_weapon_corrections(er);
    EXPECT_EQ(er.weight, 772);
    EXPECT_EQ(er.movement.acceleration, 536870911);
    EXPECT_EQ(er.movement.fuel_t, 32767);
    EXPECT_EQ(er.movement.remove_t, 150);
    EXPECT_EQ(er.seeker.zones[0].maximum_range, 1073741823);
    EXPECT_EQ(er.seeker.zones[1].maximum_range, 15);
    EXPECT_EQ(er.seeker.signature, 3);
    EXPECT_EQ(er.seeker.all_aspect, 0);
    EXPECT_EQ(er.flags, 0xFFFFu);
    EXPECT_EQ(er.hud_name, "AA-10C");

    Weapon et = r27("R27ET.JT");
    apply_weapon_corrections(et);
    EXPECT_EQ(et.weight, 756);
    EXPECT_EQ(et.seeker.zones[0].maximum_range, 60000);
    EXPECT_EQ(et.seeker.zones[1].maximum_range, 150000);
    EXPECT_EQ(et.seeker.signature, 2);
    EXPECT_EQ(et.seeker.all_aspect, 1);
    EXPECT_EQ(et.flags, 0xFCFFu);
    EXPECT_EQ(et.movement.acceleration, 536870911);
    EXPECT_EQ(et.movement.fuel_t, 32767);

    Weapon t = r27("R27T.JT");
    apply_weapon_corrections(t);
    EXPECT_EQ(t.weight, 541);
    EXPECT_EQ(t.seeker.zones[0].maximum_range, 60000);
    EXPECT_EQ(t.seeker.zones[1].maximum_range, 100000);
    EXPECT_EQ(t.seeker.signature, 2);
    EXPECT_EQ(t.seeker.all_aspect, 1);
    EXPECT_EQ(t.movement.acceleration, 1000000000);
    EXPECT_EQ(t.name, "R-27T (AA-10B Alamo-B)");

    // Negative accelerations saturate at the lower limit.
    Weapon low = r27("R27ER.JT");
    low.movement.acceleration = -1000000000;
    apply_weapon_corrections(low);
    EXPECT_EQ(low.movement.acceleration, -536870912);

    // Only upper-case sources match.
    Weapon lower = r27("r27t.jt");
    const Weapon before = lower;
    apply_weapon_corrections(lower);
    EXPECT_EQ(lower, before);
}

TEST(WeaponCorrections, Tables) {
    EXPECT_EQ(infrared_aspect_class("AIM9B.JT"), InfraredAspectClass::RearAspect);
    EXPECT_EQ(infrared_aspect_class("AIM9L.JT"), InfraredAspectClass::Unlisted);
    EXPECT_EQ(infrared_aspect_class("PL7.JT"), InfraredAspectClass::AllAspect);
    EXPECT_EQ(infrared_aspect_class("pl7.jt"), InfraredAspectClass::Unlisted);
    EXPECT_EQ(weapon_file_alias("GBU38.JT"), "GBU29.JT");
    EXPECT_EQ(weapon_file_alias("AA10.JT"), std::nullopt);
    ASSERT_TRUE(weapon_display_names("MICA.JT").has_value());
    EXPECT_EQ(weapon_display_names("MICA.JT")->long_name, "MICA EM");
    EXPECT_FALSE(weapon_display_names("mica.jt").has_value());
}

// A readable weapon record whose shape block names `shape`.
std::vector<std::uint8_t> bomb_record(const char* shape) {
    kerv_test_support::BrfRecordText text = kerv_test_support::jt_record();
    text.set_strings("jt_shape", {shape});
    return text.bytes();
}

TEST(AuthoredWeaponResources, DerivedRecordsAndShapes) {
    const std::vector<std::uint8_t> paveway = bomb_record("pave.sh");
    ResourceSet with_shape{{"PAVEWAY.JT", paveway}, {"PAVE.SH", {7, 7}}};
    add_authored_weapon_resources(with_shape);
    EXPECT_EQ(with_shape.size(), 6u);
    EXPECT_EQ(with_shape.at("GB12.SH"), (std::vector<std::uint8_t>{7, 7}));
    EXPECT_EQ(with_shape.at("GB16.SH"), (std::vector<std::uint8_t>{7, 7}));
    EXPECT_EQ(with_shape.at("GBU12.JT"), paveway);
    EXPECT_EQ(with_shape.at("GBU16.JT"), paveway);

    ResourceSet without_shape{{"PAVEWAY.JT", paveway}};
    add_authored_weapon_resources(without_shape);
    EXPECT_EQ(without_shape.size(), 3u);
    EXPECT_TRUE(without_shape.contains("GBU12.JT"));
    EXPECT_TRUE(without_shape.contains("GBU16.JT"));

    // An unreadable source still gives its weapon names.
    ResourceSet unreadable{{"GBU29.JT", {1, 2, 3}}, {"GB38.SH", {4}}};
    add_authored_weapon_resources(unreadable);
    EXPECT_EQ(unreadable.at("GBU38.JT"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(unreadable.at("GB38.SH"), (std::vector<std::uint8_t>{4}));

    ResourceSet aa10{{"AA10.JT", {1}}, {"R27T.JT", {2}}, {"RAFALE.PT", {3}}};
    add_authored_weapon_resources(aa10);
    EXPECT_EQ(aa10.at("R27ER.JT"), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(aa10.at("R27ET.JT"), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(aa10.at("R27T.JT"), (std::vector<std::uint8_t>{2}));
    EXPECT_TRUE(aa10.contains("R528.GAS"));
    EXPECT_EQ(aa10.size(), 6u);
}

TEST(AuthoredWeaponResources, SourceResource) {
    const ResourceSet empty;
    EXPECT_EQ(weapon_source_resource("GBU38.JT", empty), "GBU29.JT");
    EXPECT_EQ(weapon_source_resource("R27ET.JT", empty), "AA10.JT");
    EXPECT_EQ(weapon_source_resource("GB38.SH", empty), std::nullopt);
    EXPECT_EQ(weapon_source_resource("AIM9M.JT", empty), std::nullopt);

    const ResourceSet set{{"PAVEWAY.JT", bomb_record("pave.sh")}, {"GBU29.JT", {1}}};
    EXPECT_EQ(weapon_source_resource("GB16.SH", set), "PAVE.SH");
    EXPECT_EQ(weapon_source_resource("GB38.SH", set), std::nullopt);

    kerv_test_support::BrfRecordText no_shape = kerv_test_support::jt_record();
    no_shape.set_statement("header", "shape", "dword", "0");
    const ResourceSet shapeless{{"PAVEWAY.JT", no_shape.bytes()}};
    EXPECT_EQ(weapon_source_resource("GB12.SH", shapeless), std::nullopt);
}

TEST(WeaponCorrections, AppliedByTheReader) {
    kerv_test_support::BrfRecordText text = kerv_test_support::jt_record();
    text.set("projectile", "collateralDamageRadius", 100);
    const auto weapon = kerv_formats::weapons::read_jt_projectile("gbu12.jt", text.bytes());
    ASSERT_TRUE(weapon.has_value()) << weapon.error().message;
    EXPECT_EQ(weapon->source, "GBU12.JT");
    EXPECT_EQ(weapon->name, "GBU-12 Paveway II (500 lb)");
    EXPECT_EQ(weapon->shape, "GB12.SH");
    EXPECT_EQ(weapon->damage.collateral_radius, 63);
    EXPECT_EQ(weapon->weight, 500);
}

} // namespace
