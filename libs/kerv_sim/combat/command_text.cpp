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
    if (text.starts_with("target-distance:")) {
        const auto distance = read_number(text.substr(16));
        if (!distance || *distance < 1 || *distance > 1'000'000)
            return kNone;
        return {CombatKind::TargetDistance, *distance};
    }
    if (text.starts_with("target-heat:")) {
        const auto level = read_number(text.substr(12));
        if (!level || *level > 4)
            return kNone;
        return {CombatKind::TargetHeat, *level};
    }
    if (text.starts_with("designate-visual-id:")) {
        const auto id = read_number(text.substr(20));
        return id ? CombatCommand{CombatKind::DesignateVisualTarget, *id} : kNone;
    }
    if (text.starts_with("designate-id:")) {
        const auto id = read_number(text.substr(13));
        return id ? CombatCommand{CombatKind::DesignateTarget, *id} : kNone;
    }
    for (std::size_t i = 0; i < kCombatCommandKinds; ++i) {
        const auto kind = static_cast<CombatKind>(i);
        if (!has_value(kind) && kNames[i] == text)
            return {kind, 0};
    }
    return kNone;
}

} // namespace kerv_sim::combat
