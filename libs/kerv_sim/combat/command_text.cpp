#include "kerv_sim/combat/command_text.hpp"

#include <array>
#include <limits>
#include <optional>

namespace kerv_sim::combat {

namespace {

constexpr std::array<std::string_view, kCombatCommandKinds> kNames{"next",
                                                                   "gun-group-next",
                                                                   "gun-group-toggle",
                                                                   "selection-next",
                                                                   "selection-previous",
                                                                   "selection-nav",
                                                                   "selection-dry",
                                                                   "seeker-mode",
                                                                   "compatibility-weapons",
                                                                   "target-heat:",
                                                                   "target-distance:",
                                                                   "empty-range",
                                                                   "target-radar",
                                                                   "designate",
                                                                   "designate-previous",
                                                                   "designate-visual",
                                                                   "designate-id:",
                                                                   "designate-visual-id:",
                                                                   "clear",
                                                                   "air-ground",
                                                                   "nearest-ground",
                                                                   "laze",
                                                                   "sight-next",
                                                                   "gun-key-down",
                                                                   "gun-key-up",
                                                                   "sight-designate",
                                                                   "sight-pin",
                                                                   "arm",
                                                                   "jettison",
                                                                   "jettison-tanks",
                                                                   "target",
                                                                   "class",
                                                                   "fail",
                                                                   "damage",
                                                                   "incoming",
                                                                   "target-jammer",
                                                                   "chaff",
                                                                   "flare"};

bool has_value(CombatKind kind) {
    return kind == CombatKind::TargetHeat || kind == CombatKind::TargetDistance ||
           kind == CombatKind::DesignateTarget || kind == CombatKind::DesignateVisualTarget;
}

// An optional "+" and decimal digits within 32 bits.
std::optional<std::uint32_t> read_number(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        if (number > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(number);
}

// The number after a valued command's name, or nothing when `text` does not start with it.
std::optional<std::uint32_t> value_after(std::string_view text, CombatKind kind) {
    const std::string_view name = kNames[static_cast<std::size_t>(kind)];
    if (!text.starts_with(name))
        return std::nullopt;
    return read_number(text.substr(name.size()));
}

constexpr CombatCommand kNone{};

} // namespace

std::string combat_command_name(CombatCommand command) {
    const auto index = static_cast<std::size_t>(command.kind);
    if (index >= kCombatCommandKinds)
        return {};
    std::string name(kNames[index]);
    if (has_value(command.kind))
        name += std::to_string(command.value);
    return name;
}

CombatCommand parse_combat_command(std::string_view text) {
    if (const auto distance = value_after(text, CombatKind::TargetDistance))
        return *distance >= 1 && *distance <= 1'000'000
                   ? CombatCommand{CombatKind::TargetDistance, *distance}
                   : kNone;
    if (const auto level = value_after(text, CombatKind::TargetHeat))
        return *level <= 4 ? CombatCommand{CombatKind::TargetHeat, *level} : kNone;
    for (const auto kind : {CombatKind::DesignateVisualTarget, CombatKind::DesignateTarget}) {
        if (const auto id = value_after(text, kind))
            return {kind, *id};
    }
    for (std::size_t i = 0; i < kCombatCommandKinds; ++i) {
        const auto kind = static_cast<CombatKind>(i);
        if (!has_value(kind) && kNames[i] == text)
            return {kind, 0};
    }
    return kNone;
}

} // namespace kerv_sim::combat
