#pragma once
// The AI mission policy of a quick mission, and its reader for the command line.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kerv_app::mission {

enum class MissionIntent : std::uint8_t { Free, Cap, Intercept, Escort, SelfDefense, Hold };

// Trimmed, in any ASCII case: "free", "cap", "intercept", "escort", "self-defense" (also
// "self_defense", "selfdefense") or "hold".
std::expected<MissionIntent, std::string> parse_mission_intent(std::string_view text);

} // namespace kerv_app::mission
