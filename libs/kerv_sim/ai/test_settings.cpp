#include "kerv_sim/ai/test_settings.hpp"

#include "kerv_codec/debug_text.hpp"
#include "kerv_codec/text.hpp"

namespace kerv_sim::ai {

std::optional<std::uint32_t> observe_every_for_rate(std::uint32_t hz) {
    switch (hz) {
    case 120:
    case 60:
    case 40:
    case 30:
    case 20:
        return 120 / hz;
    default:
        return std::nullopt;
    }
}

std::string format_ai_test_settings(const AiTestSettings& settings) {
    const std::uint32_t period = settings.observe_every == 0 ? 1 : settings.observe_every;
    return std::to_string(120 / period) + " Hz, " + (settings.lean_sensors ? "lean" : "full") +
           " sensors";
}

std::expected<AiFlightModel, std::string> parse_ai_flight_model(std::string_view text) {
    using kerv_codec::text::ascii_equal_ignoring_case;
    if (ascii_equal_ignoring_case(text, "standard"))
        return AiFlightModel::Standard;
    if (ascii_equal_ignoring_case(text, "all-hybrid") ||
        ascii_equal_ignoring_case(text, "all_hybrid") ||
        ascii_equal_ignoring_case(text, "allhybrid"))
        return AiFlightModel::AllHybrid;
    return std::unexpected("unknown AI flight model " + kerv_codec::debug_quoted_text(text) +
                           "; expected standard, all-hybrid");
}

} // namespace kerv_sim::ai
