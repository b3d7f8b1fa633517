#pragma once
// Settings of AI testing chosen for a run: how often AI aircraft observe, whether they use lean
// sensors, and which flight models they fly.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kerv_sim::ai {

struct AiTestSettings {
    // Ticks between observations: 120 divided by the rate.
    std::uint32_t observe_every = 2;
    bool lean_sensors = true;
    bool operator==(const AiTestSettings&) const = default;
};

// The observation period for a rate of 120, 60, 40, 30 or 20 Hz; nothing for another rate.
std::optional<std::uint32_t> observe_every_for_rate(std::uint32_t hz);

// "60 Hz, lean sensors".
std::string format_ai_test_settings(const AiTestSettings& settings);

enum class AiFlightModel : std::uint8_t { Standard, AllHybrid };

// "standard", or "all-hybrid" (also "all_hybrid", "allhybrid"), in any ASCII case.
std::expected<AiFlightModel, std::string> parse_ai_flight_model(std::string_view text);

} // namespace kerv_sim::ai
