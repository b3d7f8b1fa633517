#include "kerv_sim/combat/command_text.hpp"

#include <gtest/gtest.h>

namespace kerv_sim::combat {
namespace {

TEST(CombatCommandText, EveryNameParsesBackToItsCommand) {
    for (std::size_t i = 0; i < kCombatCommandKinds; ++i) {
        const CombatCommand command{static_cast<CombatKind>(i),
                                    i == 9 ? 4u
                                           : (i == 10 ? 250u : (i == 16 || i == 17 ? 7u : 0u))};
        EXPECT_EQ(parse_combat_command(combat_command_name(command)), command)
            << combat_command_name(command);
    }
}

TEST(CombatCommandText, ValuesOutsideTheirRangesAreNoCommand) {
    const struct {
        std::string_view text;
        CombatCommand expected;
    } cases[] = {
        {"target-distance:0", {}},
        {"target-distance:1000001", {}},
        {"target-distance:+250", {CombatKind::TargetDistance, 250}},
        {"target-heat:5", {}},
        {"target-heat:300", {}},
        {"target-heat:4", {CombatKind::TargetHeat, 4}},
        {"designate-id:", {}},
        {"designate-id:-1", {}},
        {"designate-visual-id:4294967295", {CombatKind::DesignateVisualTarget, 4294967295u}},
        {"designate-id:4294967296", {}},
        {"designate-id: 7", {}},
        {"target-distance:12x", {}},
        {"target-heat:+", {}},
        {"target-heat", {}},
        {"Next", {}},
        {"chaff", {CombatKind::ReleaseChaff, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_combat_command(c.text), c.expected) << c.text;
}

} // namespace
} // namespace kerv_sim::combat
