#include "kerv_formats/weapons.hpp"

#include "kerv_test_support/brf_records.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::weapons;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::BrfRecordText;

using kerv_test_support::error_of;

FormatResult<Weapon> read(const BrfRecordText& text, std::string_view name = "aim9m.jt") {
    return read_jt_projectile(name, text.bytes());
}

TEST(JtProjectile, ReadsEveryField) {
    const BrfRecordText text = kerv_test_support::jt_record();
    ASSERT_EQ(text.statements.size(), 154u);
    const auto weapon = read(text);
    ASSERT_TRUE(weapon.has_value()) << error_of(weapon);
    auto h = [&](const char* name) { return text.number("header", name); };
    auto p = [&](const char* name) { return text.number("projectile", name); };

    EXPECT_EQ(weapon->source, "AIM9M.JT");
    EXPECT_EQ(weapon->name, "AIM-9M");
    EXPECT_EQ(weapon->hud_name, "AIM-9M");
    EXPECT_EQ(weapon->shape, "AIM9M.SH");
    EXPECT_EQ(weapon->fire_sound, "LAUNCH.11K");
    EXPECT_EQ(weapon->native_callback, "_PROJProc");
    EXPECT_EQ(weapon->flags, p("flags"));
    EXPECT_EQ(weapon->object_flags, h("flags"));
    EXPECT_EQ(weapon->weight, h("weight"));

    const Movement& m = weapon->movement;
    EXPECT_EQ(m.minimum_speed, h("_minSpeed"));
    EXPECT_EQ(m.corner_speed, h("_cornerSpeed"));
    EXPECT_EQ(m.maximum_speed, h("_maxSpeed"));
    EXPECT_EQ(m.acceleration, h("_acc"));
    EXPECT_EQ(m.deceleration, h("_dacc"));
    EXPECT_EQ(m.initial_speed, p("initialSpeed"));
    EXPECT_EQ(m.final_speed, p("finalSpeed"));
    EXPECT_EQ(m.launch_retard, p("launchRetard"));
    EXPECT_EQ(m.ignite_t, p("igniteT"));
    EXPECT_EQ(m.fuel_t, p("fuelT"));
    EXPECT_EQ(m.remove_t, p("removeT"));
    EXPECT_EQ(m.powered_turn_rate, p("poweredTurnRate"));
    EXPECT_EQ(m.unpowered_turn_rate, p("unpoweredTurnRate"));
    EXPECT_EQ(m.performance_at_0, p("performanceAt0"));
    EXPECT_EQ(m.performance_at_20, p("performanceAt20"));
    EXPECT_EQ(m.cruise[0], p("cruise1Dist"));
    EXPECT_EQ(m.cruise[1], p("cruise1Alt"));
    EXPECT_EQ(m.cruise[2], p("cruise2Dist"));
    EXPECT_EQ(m.cruise[3], p("cruise2Alt"));
    EXPECT_EQ(m.jink[0], p("jinkSize"));
    EXPECT_EQ(m.jink[1], p("jinkT"));
    EXPECT_EQ(m.jink[2], p("totalJinkT"));

    const Burst& b = weapon->burst;
    EXPECT_EQ(b.projectiles_in_pod, p("projsInPod"));
    EXPECT_EQ(b.actual_rounds_per_game, p("actualRoundsPerGame"));
    EXPECT_EQ(b.game_rounds_in_burst, p("gameRoundsInBurst"));
    EXPECT_EQ(b.game_rounds_in_carpet_burst, p("gameRoundsInCarpetBurst"));
    EXPECT_EQ(b.game_burst_t, p("gameBurstT"));
    EXPECT_EQ(b.reload_t, p("reloadT"));
    EXPECT_EQ(b.startup_shots, p("startupShots"));
    EXPECT_EQ(b.random_fire_percent, p("randomFirePercent"));
    EXPECT_EQ(b.offset_fire_percent, p("offsetFirePercent"));
    EXPECT_EQ(b.offset_fire_heading, p("offsetFireH"));
    EXPECT_EQ(b.offset_fire_pitch, p("offsetFireP"));
    EXPECT_EQ(b.sine_pattern[0], p("hSines"));
    EXPECT_EQ(b.sine_pattern[1], p("hSineDegrees"));
    EXPECT_EQ(b.sine_pattern[2], p("vSines"));
    EXPECT_EQ(b.sine_pattern[3], p("vSineDegrees"));

    const Guidance& g = weapon->guidance;
    EXPECT_EQ(g.track_t, p("trackT"));
    EXPECT_EQ(g.track_max_g_raw, p("trackMaxG"));
    EXPECT_EQ(g.target_sun_chance, p("targetSunChance"));
    EXPECT_EQ(g.max_aon, p("maxAON"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g.chances[i], p(("chances[" + std::to_string(i) + "]").c_str()));
    const char* modifiers[] = {"taaHitChange",         "climbHitChange", "gHitChange",
                               "airHitChange",         "speedHitChange", "speedHitMin",
                               "predictableHitChange", "bigPlaneChange", "gMiss"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(g.hit_modifiers[i], p(modifiers[i])) << modifiers[i];

    const Damage& d = weapon->damage;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.by_class[i], h(("damage[" + std::to_string(i) + "]").c_str()));
    EXPECT_EQ(d.fuze_arm_t, p("fuzeArmT"));
    EXPECT_EQ(d.fuze_radius, p("fuzeRadius"));
    EXPECT_EQ(d.side_hit_fuze_failure, p("sideHitFuzeFailure"));
    EXPECT_EQ(d.collateral_radius, p("collateralDamageRadius"));
    EXPECT_EQ(d.collateral_percent, p("collateralDamagePercent"));

    const Effects& e = weapon->effects;
    EXPECT_EQ(e.object_explosion, h("expType"));
    EXPECT_EQ(e.land_explosion, p("expTypeForLand"));
    EXPECT_EQ(e.water_explosion, p("expTypeForWater"));
    EXPECT_EQ(e.crater_size, h("craterSize"));
    EXPECT_EQ(e.smoke, (std::array<std::uint8_t, 5>{static_cast<std::uint8_t>(p("smokeType")),
                                                    static_cast<std::uint8_t>(p("smokeFreq")),
                                                    static_cast<std::uint8_t>(p("smokeExistTime")),
                                                    static_cast<std::uint8_t>(p("smokeStartSize")),
                                                    static_cast<std::uint8_t>(p("smokeEndSize"))}));
    EXPECT_EQ(e.max_sound_distance, p("maxSndDist"));
    EXPECT_EQ(e.frequency_adjustment, p("freqAdj"));

    const Seeker& s = weapon->seeker;
    EXPECT_EQ(s.flags[0], p("flags[1]"));
    EXPECT_EQ(s.flags[1], p("flags[2]"));
    EXPECT_EQ(s.signature, 3);
    EXPECT_EQ(s.all_aspect, p("allAspect"));
    EXPECT_EQ(s.zones[1].maximum_altitude, p("zone1.maxAlt"));
    EXPECT_EQ(s.deception_chance, p("deceptionChance"));
}

TEST(JtProjectile, NamesLayoutAndValues) {
    const BrfRecordText text = kerv_test_support::jt_record();
    for (const char* name : {"AIM9M.JTX", "JT", "AIM9M.SEE", ""})
        EXPECT_EQ(error_of(read(text, name)), "expected JT projectile") << name;
    EXPECT_TRUE(read(text, ".jt").has_value());

    BrfRecordText short_record = text;
    short_record.statements.pop_back();
    EXPECT_EQ(error_of(read(short_record)), "unsupported JT schema");

    const struct {
        const char* part;
        const char* field;
        const char* operand;
        const char* message;
    } cases[] = {
        {"header", "typeSize", "314", "unreviewed VH projectile layout"},
        {"header", "structType", "5", "unreviewed VH projectile layout"},
        {"projectile", "structType", "9", "unreviewed VH projectile layout"},
        {"header", "_minSpeed", "0", nullptr},
        {"header", "_minSpeed", "-1", "invalid projectile speed/acceleration bounds"},
        {"header", "_maxSpeed", "1041", "invalid projectile speed/acceleration bounds"},
        {"header", "_acc", "-1", "invalid projectile speed/acceleration bounds"},
        {"header", "_dacc", "$FFFFFFFF", "invalid projectile speed/acceleration bounds"},
        {"header", "_cornerSpeed", "-5", nullptr},
        {"projectile", "trackMaxG", "300", nullptr},
        {"header", "utilProc", "_projproc", "unreviewed projectile callback"},
        {"projectile", "sig", "5", "unreviewed signature selector"},
        {"projectile", "zone0.minRange", "-1", "invalid equipment acquisition/launch zone"},
        {"projectile", "flags", "4294967295", nullptr},
    };
    for (const auto& c : cases) {
        BrfRecordText changed = text;
        changed.set(c.part, c.field, c.operand);
        const auto result = read(changed);
        EXPECT_EQ(error_of(result), c.message ? c.message : "<ok>") << c.field << " " << c.operand;
    }

    BrfRecordText both = text;
    both.set("header", "_minSpeed", 0);
    both.set("header", "_maxSpeed", 0);
    both.set("projectile", "trackMaxG", 300);
    both.set("projectile", "flags", "4294967295");
    const auto accepted = read(both);
    ASSERT_TRUE(accepted.has_value()) << error_of(accepted);
    EXPECT_EQ(accepted->guidance.track_max_g_raw, 44);
    EXPECT_EQ(accepted->flags, 0xFFFFFFFFu);

    // A kind mismatch is found while binding, before any value is read.
    BrfRecordText kind = text;
    kind.set("header", "_minSpeed", -1);
    kind.set_statement("projectile", "fuzeRadius", "dword", "5");
    EXPECT_EQ(error_of(read(kind)), "BRF kind mismatch for fuzeRadius");
    // Bounds are checked before the callback.
    BrfRecordText order = text;
    order.set("header", "utilProc", "_Other");
    order.set("header", "_acc", -1);
    EXPECT_EQ(error_of(read(order)), "invalid projectile speed/acceleration bounds");
}

TEST(JtProjectile, Pointers) {
    const BrfRecordText text = kerv_test_support::jt_record();
    BrfRecordText no_shape = text;
    no_shape.set_statement("header", "shape", "dword", "0");
    no_shape.remove_block("jt_shape");
    const auto weapon = read(no_shape);
    ASSERT_TRUE(weapon.has_value()) << error_of(weapon);
    EXPECT_FALSE(weapon->shape.has_value());
    EXPECT_EQ(weapon->fire_sound, "LAUNCH.11K");

    BrfRecordText sounds = text;
    sounds.set_strings("fire_sound", {"a.11k", "b.11k"});
    EXPECT_EQ(error_of(read(sounds)), "equipment pointer must name one resource");
    // Only the dword 0 stands for an empty pointer; the binding refuses other values.
    BrfRecordText kind = text;
    kind.set_statement("projectile", "fireSound", "dword", "3");
    EXPECT_EQ(error_of(read(kind)), "BRF kind mismatch for fireSound");
    // The shape is read before the fire sound.
    sounds.block("jt_shape") = {"byte 1"};
    EXPECT_EQ(error_of(read(sounds)), "expected BRF string block");
}

// The order of reads decides the message of a record with several faults; records with
// missing fields can only be made below the layout check.
TEST(JtProjectile, ErrorOrder) {
    const BrfRecordText text = kerv_test_support::jt_record();
    const auto bytes = text.bytes();
    const auto document = kerv_formats::brf::parse_brf(bytes);
    ASSERT_TRUE(document.has_value());
    const auto bound = kerv_formats::equipment::read_equipment_record("AIM9M.JT", bytes);
    ASSERT_TRUE(bound.has_value());
    auto from = [&](const kerv_formats::equipment::EquipmentRecord& record) {
        return weapon_from_record("AIM9M.JT", record, *document);
    };
    ASSERT_TRUE(from(*bound).has_value());

    auto no_gmiss = *bound;
    no_gmiss.fields.fields.erase("gMiss");
    EXPECT_EQ(error_of(from(no_gmiss)), "missing required equipment field gMiss");

    auto bad_speed = no_gmiss;
    bad_speed.header.fields["_minSpeed"].operand = "-3";
    EXPECT_EQ(error_of(from(bad_speed)), "invalid projectile speed/acceleration bounds");

    auto bad_callback = no_gmiss;
    bad_callback.header.fields["utilProc"].operand = "_Other";
    EXPECT_EQ(error_of(from(bad_callback)), "missing required equipment field gMiss");

    auto no_callback = *bound;
    no_callback.header.fields.erase("utilProc");
    EXPECT_EQ(error_of(from(no_callback)), "missing projectile callback");
    no_callback.fields.fields.erase("fireSound");
    EXPECT_EQ(error_of(from(no_callback)), "missing projectile callback");

    auto no_pointer = *bound;
    no_pointer.fields.fields.erase("fireSound");
    EXPECT_EQ(error_of(from(no_pointer)), "missing equipment pointer");

    auto wide = *bound;
    wide.fields.fields["initialSpeed"] = {"dword", "40000", false};
    wide.fields.fields["launchRetard"] = {"word", "-1", false};
    EXPECT_EQ(error_of(from(wide)), "equipment word out of range: initialSpeed");
    wide.fields.fields["initialSpeed"] = {"dword", "-40", false};
    EXPECT_EQ(error_of(from(wide)), "equipment byte out of range: launchRetard");

    auto layout = *bound;
    layout.header.fields.erase("typeSize");
    layout.header.fields["_minSpeed"].operand = "-3";
    EXPECT_EQ(error_of(from(layout)), "missing required equipment field typeSize");
}

TEST(JtProjectile, MissileCallKind) {
    const struct {
        const char* source;
        std::uint32_t flags;
        std::uint8_t signature;
        std::uint8_t kind;
    } cases[] = {
        {"sa19.jt", 0, 0, 0}, {"SAN11.JT", 0, 4, 0}, {"X.JT", 0, 3, 4},     {"X.JT", 1, 3, 1},
        {"X.JT", 513, 3, 0},  {"X.JT", 1, 2, 2},     {"X.JT", 1, 4, 3},     {"X.JT", 1, 0, 4},
        {"X.JT", 512, 3, 4},  {"X.JT", 515, 2, 2},   {"SA19.JTX", 1, 1, 4},
    };
    for (const auto& c : cases) {
        Weapon weapon;
        weapon.source = c.source;
        weapon.flags = c.flags;
        weapon.seeker.signature = c.signature;
        EXPECT_EQ(missile_call_kind(weapon), c.kind) << c.source << " " << c.flags;
    }
}

TEST(JtProjectile, AllAspect) {
    const struct {
        const char* source;
        std::uint8_t all_aspect;
        bool result;
    } cases[] = {
        {"AIM9L.JT", 0, false},   {"AIM9L.JT", 1, true}, {"AIM9L.JT", 99, true},
        {"AIM9L.JT", 100, false}, {"AIM9M.JT", 0, true}, {"AIM9B.JT", 50, false},
        {"aim9m.jt", 0, false},
    };
    for (const auto& c : cases) {
        Weapon weapon;
        weapon.source = c.source;
        weapon.seeker.all_aspect = c.all_aspect;
        EXPECT_EQ(weapon_all_aspect(weapon), c.result) << c.source << " " << int{c.all_aspect};
    }
}

} // namespace
