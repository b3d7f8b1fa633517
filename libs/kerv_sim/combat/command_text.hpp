#pragma once
// Cockpit weapon commands and their text names, as combat tapes store them and the command
// line takes them.

#include <cstdint>
#include <string>
#include <string_view>

namespace kerv_sim::combat {

enum class CombatKind : std::uint8_t {
    NextWeapon,
    NextGunGroup,
    ToggleGunGroup,
    NextSelection,
    PreviousSelection,
    SelectNav,
    AdvanceFromEmpty,
    ToggleSeekerMode,
    CompatibilityWeapons,
    TargetHeat,
    TargetDistance,
    ClearRange,
    ToggleTargetRadar,
    Designate,
    DesignatePrevious,
    DesignateVisual,
    DesignateTarget,
    DesignateVisualTarget,
    ClearDesignation,
    ToggleAirGround,
    NearestGround,
    ToggleLaser,
    SightNext,
    GunKeyDown,
    GunKeyUp,
    SightDesignate,
    SightPinGround,
    ToggleArm,
    Jettison,
    JettisonTanks,
    ReplaceTarget,
    CycleClass,
    FailStation,
    DamagePlayer,
    Incoming,
    ToggleTargetJammer,
    ReleaseChaff,
    ReleaseFlare,
    // Not a command.
    None,
};

inline constexpr std::size_t kCombatCommandKinds = 38;

// A command; `value` is the level of TargetHeat, the distance of TargetDistance and the target
// id of the two designate-by-id commands, 0 otherwise.
struct CombatCommand {
    CombatKind kind = CombatKind::None;
    std::uint32_t value = 0;
    bool operator==(const CombatCommand&) const = default;
};

// The text name of a command ("next", "target-heat:3", ...); empty for None.
std::string combat_command_name(CombatCommand command);

// The command a text names (kind None when it names none); exact and case-sensitive.
CombatCommand parse_combat_command(std::string_view text);

} // namespace kerv_sim::combat
