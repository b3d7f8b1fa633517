#pragma once
// The live-fire combat world's records that a flown aircraft carries with it: the cheat
// switches in force for it and the blast jolt that combat hands to its flight. The world itself
// is built around them elsewhere.

#include <array>
#include <cstdint>
#include <optional>

namespace kerv_sim::combat::live {

enum class DamageMode : std::uint8_t {
    Invulnerable = 0,
    Normal = 1,
    Realistic = 2,
};

enum class EnemyAi : std::uint8_t {
    Novice = 0,
    Average = 1,
    Experienced = 2,
    Ace = 3,
};

// Fields in declared order. All off, damage Normal and no enemy skill is the start value.
struct Cheats {
    bool unlimited_ammo = false;
    bool unlimited_fuel = false;
    bool no_spins = false;
    bool no_turbulence = false;
    bool extra_g = false;
    bool ignore_weapon_weights = false;
    bool no_sun_whiteout = false;
    bool no_g_effects = false;
    bool no_screen_shake = false;
    bool no_crashes = false;
    bool easy_aiming = false;
    bool ignore_midair_collisions = false;
    bool easy_targeting = false;
    bool guns_only = false;
    bool easy_physics = false;
    DamageMode damage = DamageMode::Normal;
    std::optional<EnemyAi> enemy_ai;

    bool operator==(const Cheats&) const = default;
};

// A blast's push on a nearby aircraft: where it came from (ft), how strong, and the aircraft's
// share of it.
struct Jolt {
    std::array<double, 3> from{};
    double strength = 0.0;
    double share = 0.0;
    std::uint32_t target = 0;

    bool operator==(const Jolt&) const = default;
};

} // namespace kerv_sim::combat::live
