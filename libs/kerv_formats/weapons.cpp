#include "kerv_formats/weapons.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/weapon_corrections.hpp"

namespace kerv_formats::weapons {

namespace {

using equipment::read_equipment_byte;
using equipment::read_equipment_number;
using equipment::read_equipment_word;
using resource::invalid_data;

// A 16-bit field kept as its bits.
FormatResult<std::uint16_t> read_bits16(const brf::BrfRecord& record, std::string_view name) {
    KERV_TRY(const std::int16_t value, read_equipment_word(record, name));
    return static_cast<std::uint16_t>(value);
}

} // namespace

FormatResult<Weapon> read_jt_projectile(std::string_view resource_name, Resource bytes) {
    std::string source = kerv_codec::text::ascii_upper(resource_name);
    if (source.size() < 3 || !source.ends_with(".JT"))
        return invalid_data("expected JT projectile");
    KERV_TRY(const equipment::EquipmentRecord record,
             equipment::read_equipment_record(source, bytes));
    KERV_TRY(const brf::BrfDocument document, brf::parse_brf(bytes));
    return weapon_from_record(std::move(source), record, document);
}

FormatResult<Weapon> weapon_from_record(std::string source,
                                        const equipment::EquipmentRecord& record,
                                        const brf::BrfDocument& document) {
    const brf::BrfRecord& h = record.header;
    const brf::BrfRecord& p = record.fields;

    KERV_TRY(const std::int32_t header_type, read_equipment_number(h, "structType"));
    if (header_type != 7)
        return invalid_data("unreviewed VH projectile layout");
    KERV_TRY(const std::int32_t type_size, read_equipment_number(h, "typeSize"));
    if (type_size != 315)
        return invalid_data("unreviewed VH projectile layout");
    KERV_TRY(const std::int32_t projectile_type, read_equipment_number(p, "structType"));
    if (projectile_type != 10)
        return invalid_data("unreviewed VH projectile layout");

    // The order of the reads decides which fault of a record is reported.
    Weapon weapon;
    Movement& m = weapon.movement;
    KERV_TRY(m.minimum_speed, read_equipment_word(h, "_minSpeed"));
    KERV_TRY(m.corner_speed, read_equipment_word(h, "_cornerSpeed"));
    KERV_TRY(m.maximum_speed, read_equipment_word(h, "_maxSpeed"));
    KERV_TRY(m.acceleration, read_equipment_number(h, "_acc"));
    KERV_TRY(m.deceleration, read_equipment_number(h, "_dacc"));
    KERV_TRY(m.initial_speed, read_equipment_word(p, "initialSpeed"));
    KERV_TRY(m.final_speed, read_equipment_word(p, "finalSpeed"));
    KERV_TRY(m.launch_retard, read_equipment_byte(p, "launchRetard"));
    KERV_TRY(m.ignite_t, read_bits16(p, "igniteT"));
    KERV_TRY(m.fuel_t, read_bits16(p, "fuelT"));
    KERV_TRY(m.remove_t, read_bits16(p, "removeT"));
    KERV_TRY(m.powered_turn_rate, read_equipment_word(p, "poweredTurnRate"));
    KERV_TRY(m.unpowered_turn_rate, read_equipment_word(p, "unpoweredTurnRate"));
    KERV_TRY(m.performance_at_0, read_equipment_byte(p, "performanceAt0"));
    KERV_TRY(m.performance_at_20, read_equipment_byte(p, "performanceAt20"));
    KERV_TRY(m.cruise[0], read_equipment_byte(p, "cruise1Dist"));
    KERV_TRY(m.cruise[1], read_equipment_byte(p, "cruise1Alt"));
    KERV_TRY(m.cruise[2], read_equipment_byte(p, "cruise2Dist"));
    KERV_TRY(m.cruise[3], read_equipment_byte(p, "cruise2Alt"));
    KERV_TRY(m.jink[0], read_equipment_word(p, "jinkSize"));
    KERV_TRY(m.jink[1], read_equipment_word(p, "jinkT"));
    KERV_TRY(m.jink[2], read_equipment_word(p, "totalJinkT"));

    if (m.minimum_speed < 0 || m.maximum_speed < m.minimum_speed || m.acceleration < 0 ||
        m.deceleration < 0)
        return invalid_data("invalid projectile speed/acceleration bounds");

    Burst& b = weapon.burst;
    KERV_TRY(b.projectiles_in_pod, read_equipment_word(p, "projsInPod"));
    KERV_TRY(b.actual_rounds_per_game, read_equipment_byte(p, "actualRoundsPerGame"));
    KERV_TRY(b.game_rounds_in_burst, read_equipment_byte(p, "gameRoundsInBurst"));
    KERV_TRY(b.game_rounds_in_carpet_burst, read_equipment_byte(p, "gameRoundsInCarpetBurst"));
    KERV_TRY(b.game_burst_t, read_equipment_byte(p, "gameBurstT"));
    KERV_TRY(b.reload_t, read_equipment_byte(p, "reloadT"));
    KERV_TRY(b.startup_shots, read_equipment_byte(p, "startupShots"));
    KERV_TRY(b.random_fire_percent, read_equipment_word(p, "randomFirePercent"));
    KERV_TRY(b.offset_fire_percent, read_equipment_word(p, "offsetFirePercent"));
    KERV_TRY(b.offset_fire_heading, read_equipment_word(p, "offsetFireH"));
    KERV_TRY(b.offset_fire_pitch, read_equipment_word(p, "offsetFireP"));
    KERV_TRY(b.sine_pattern[0], read_equipment_byte(p, "hSines"));
    KERV_TRY(b.sine_pattern[1], read_equipment_byte(p, "hSineDegrees"));
    KERV_TRY(b.sine_pattern[2], read_equipment_byte(p, "vSines"));
    KERV_TRY(b.sine_pattern[3], read_equipment_byte(p, "vSineDegrees"));

    Guidance& g = weapon.guidance;
    KERV_TRY(g.track_t, read_equipment_byte(p, "trackT"));
    KERV_TRY(g.track_max_g_raw, read_equipment_byte(p, "trackMaxG"));
    KERV_TRY(g.target_sun_chance, read_equipment_byte(p, "targetSunChance"));
    KERV_TRY(g.max_aon, read_equipment_byte(p, "maxAON"));
    KERV_TRY(g.chances[0], read_equipment_byte(p, "chances[0]"));
    KERV_TRY(g.chances[1], read_equipment_byte(p, "chances[1]"));
    KERV_TRY(g.chances[2], read_equipment_byte(p, "chances[2]"));
    KERV_TRY(g.chances[3], read_equipment_byte(p, "chances[3]"));
    static constexpr std::array<std::string_view, 9> kHitModifiers{
        "taaHitChange", "climbHitChange",       "gHitChange",     "airHitChange", "speedHitChange",
        "speedHitMin",  "predictableHitChange", "bigPlaneChange", "gMiss"};
    for (std::size_t i = 0; i < kHitModifiers.size(); ++i) {
        KERV_TRY(g.hit_modifiers[i], read_equipment_byte(p, kHitModifiers[i]));
    }

    Damage& d = weapon.damage;
    static constexpr std::array<std::string_view, 5> kDamage{"damage[0]", "damage[1]", "damage[2]",
                                                             "damage[3]", "damage[4]"};
    for (std::size_t i = 0; i < kDamage.size(); ++i) {
        KERV_TRY(d.by_class[i], read_equipment_word(h, kDamage[i]));
    }
    KERV_TRY(d.fuze_arm_t, read_bits16(p, "fuzeArmT"));
    KERV_TRY(d.fuze_radius, read_equipment_word(p, "fuzeRadius"));
    KERV_TRY(d.side_hit_fuze_failure, read_equipment_byte(p, "sideHitFuzeFailure"));
    KERV_TRY(d.collateral_radius, read_equipment_word(p, "collateralDamageRadius"));
    KERV_TRY(d.collateral_percent, read_equipment_word(p, "collateralDamagePercent"));

    Effects& e = weapon.effects;
    KERV_TRY(e.object_explosion, read_equipment_byte(h, "expType"));
    KERV_TRY(e.land_explosion, read_equipment_byte(p, "expTypeForLand"));
    KERV_TRY(e.water_explosion, read_equipment_byte(p, "expTypeForWater"));
    KERV_TRY(e.crater_size, read_equipment_byte(h, "craterSize"));
    KERV_TRY(e.smoke[0], read_equipment_byte(p, "smokeType"));
    KERV_TRY(e.smoke[1], read_equipment_byte(p, "smokeFreq"));
    KERV_TRY(e.smoke[2], read_equipment_byte(p, "smokeExistTime"));
    KERV_TRY(e.smoke[3], read_equipment_byte(p, "smokeStartSize"));
    KERV_TRY(e.smoke[4], read_equipment_byte(p, "smokeEndSize"));
    KERV_TRY(e.max_sound_distance, read_equipment_word(p, "maxSndDist"));
    KERV_TRY(e.frequency_adjustment, read_equipment_word(p, "freqAdj"));

    const brf::BrfStatement* callback = h.find("utilProc");
    if (callback == nullptr)
        return invalid_data("missing projectile callback");
    if (callback->operand != "_PROJProc")
        return invalid_data("unreviewed projectile callback");
    weapon.native_callback = callback->operand;

    weapon.name = record.name;
    weapon.hud_name = record.name;

    KERV_TRY(weapon.shape, equipment::read_equipment_pointer(h, document, "shape"));
    KERV_TRY(weapon.fire_sound, equipment::read_equipment_pointer(p, document, "fireSound"));

    KERV_TRY(const std::int32_t flags, read_equipment_number(p, "flags"));
    KERV_TRY(const std::int32_t object_flags, read_equipment_number(h, "flags"));
    KERV_TRY(weapon.weight, read_equipment_number(h, "weight"));
    weapon.flags = static_cast<std::uint32_t>(flags);
    weapon.object_flags = static_cast<std::uint32_t>(object_flags);

    KERV_TRY(weapon.seeker, equipment::read_seeker(p, equipment::SeekerVariant::Weapon));

    weapon.source = std::move(source);
    weapon_corrections::apply_weapon_corrections(weapon);
    return weapon;
}

std::uint8_t missile_call_kind(const Weapon& weapon) {
    if (kerv_codec::text::ascii_equal_ignoring_case(weapon.source, "SAN11.JT") ||
        kerv_codec::text::ascii_equal_ignoring_case(weapon.source, "SA19.JT"))
        return 0;
    if ((weapon.flags & 1u) == 0)
        return 4;
    switch (weapon.seeker.signature) {
    case 2:
        return 2;
    case 3:
        return (weapon.flags & 512u) == 0 ? 1 : 0;
    case 4:
        return 3;
    default:
        return 4;
    }
}

bool weapon_all_aspect(const Weapon& weapon) {
    switch (weapon_corrections::infrared_aspect_class(weapon.source)) {
    case weapon_corrections::InfraredAspectClass::AllAspect:
        return true;
    case weapon_corrections::InfraredAspectClass::RearAspect:
        return false;
    case weapon_corrections::InfraredAspectClass::Unlisted:
        break;
    }
    return weapon.seeker.all_aspect >= 1 && weapon.seeker.all_aspect <= 99;
}

} // namespace kerv_formats::weapons
