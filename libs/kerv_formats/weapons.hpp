#pragma once
// Weapon and projectile records (.JT): the system's description of a missile, bomb, rocket,
// gun round or pod, in retail integer widths, and two classifications of it.

#include "kerv_formats/brf.hpp"
#include "kerv_formats/equipment.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kerv_formats::weapons {

using equipment::Seeker;
using equipment::Zone;

struct Movement {
    std::int16_t minimum_speed = 0;
    std::int16_t corner_speed = 0;
    std::int16_t maximum_speed = 0;
    std::int32_t acceleration = 0;
    std::int32_t deceleration = 0;
    std::int16_t initial_speed = 0;
    std::int16_t final_speed = 0;
    std::uint8_t launch_retard = 0;
    std::uint16_t ignite_t = 0;
    std::uint16_t fuel_t = 0;
    std::uint16_t remove_t = 0;
    std::int16_t powered_turn_rate = 0;
    std::int16_t unpowered_turn_rate = 0;
    std::uint8_t performance_at_0 = 0;
    std::uint8_t performance_at_20 = 0;
    // First cruise distance and altitude, then the second.
    std::array<std::uint8_t, 4> cruise{};
    // Size, time, total time.
    std::array<std::int16_t, 3> jink{};

    bool operator==(const Movement&) const = default;
};

struct Burst {
    std::int16_t projectiles_in_pod = 0;
    std::uint8_t actual_rounds_per_game = 0;
    std::uint8_t game_rounds_in_burst = 0;
    std::uint8_t game_rounds_in_carpet_burst = 0;
    std::uint8_t game_burst_t = 0;
    std::uint8_t reload_t = 0;
    std::uint8_t startup_shots = 0;
    std::int16_t random_fire_percent = 0;
    std::int16_t offset_fire_percent = 0;
    std::int16_t offset_fire_heading = 0;
    std::int16_t offset_fire_pitch = 0;
    // Horizontal sines and degrees, vertical sines and degrees.
    std::array<std::uint8_t, 4> sine_pattern{};

    bool operator==(const Burst&) const = default;
};

struct Guidance {
    std::uint8_t track_t = 0;
    std::uint8_t track_max_g_raw = 0;
    std::uint8_t target_sun_chance = 0;
    std::uint8_t max_aon = 0;
    std::array<std::uint8_t, 4> chances{};
    // Target aspect, climb, load factor, air, speed, speed minimum, predictable, big plane,
    // load-factor miss.
    std::array<std::uint8_t, 9> hit_modifiers{};

    bool operator==(const Guidance&) const = default;
};

struct Damage {
    std::array<std::int16_t, 5> by_class{};
    std::uint16_t fuze_arm_t = 0;
    std::int16_t fuze_radius = 0;
    std::uint8_t side_hit_fuze_failure = 0;
    std::int16_t collateral_radius = 0;
    std::int16_t collateral_percent = 0;

    bool operator==(const Damage&) const = default;
};

struct Effects {
    std::uint8_t object_explosion = 0;
    std::uint8_t land_explosion = 0;
    std::uint8_t water_explosion = 0;
    std::uint8_t crater_size = 0;
    // Type, frequency, lifetime, start size, end size.
    std::array<std::uint8_t, 5> smoke{};
    std::int16_t max_sound_distance = 0;
    std::int16_t frequency_adjustment = 0;

    bool operator==(const Effects&) const = default;
};

struct Weapon {
    // The upper-cased resource name ("AIM9M.JT").
    std::string source;
    std::string name;
    std::string hud_name;
    std::optional<std::string> shape;
    std::optional<std::string> fire_sound;
    std::string native_callback;
    std::uint32_t flags = 0;
    std::uint32_t object_flags = 0;
    std::int32_t weight = 0;
    Movement movement;
    Burst burst;
    Seeker seeker;
    Guidance guidance;
    Damage damage;
    Effects effects;

    bool operator==(const Weapon&) const = default;
};

FormatResult<Weapon> read_jt_projectile(std::string_view resource_name, Resource bytes);

// The reads after the layout is bound: `record` is the weapon's equipment record and
// `document` the parsed resource its pointers resolve in. `source` is the upper-cased name.
FormatResult<Weapon> weapon_from_record(std::string source,
                                        const equipment::EquipmentRecord& record,
                                        const brf::BrfDocument& document);

// The launch call: 0 "^FOXONE", 1 "^FOXTHR", 2 "^FOXTWO", 3 and 4 no call.
std::uint8_t missile_call_kind(const Weapon& weapon);

// Whether the weapon's infrared seeker locks from any aspect.
bool weapon_all_aspect(const Weapon& weapon);

} // namespace kerv_formats::weapons
