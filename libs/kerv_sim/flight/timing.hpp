#pragma once
// Fixed-step timing for frame-driven callers, and the process-wide retail stall-speed switch:
// whether flight models keep their envelopes exactly as imported instead of scaling them with
// the aircraft's weight.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace kerv_sim::flight::timing {

// Seconds of one tick.
inline constexpr double kTickSeconds = 0.008333333333333333;

// Adds the frame time (NaN and negative times count as 0, more than 0.25 s as 0.25 s) to the
// caller's accumulator and returns the whole ticks due, keeping the remainder. A remainder a
// hair (1e-10 s) short of a tick counts that tick, so the remainder may be slightly negative.
std::uint64_t fixed_steps_due(double& accumulator_seconds, double frame_seconds);

// Name of the environment variable that turns retail stall speeds on (any value, empty too).
inline constexpr const char* kRetailStallSpeedsVariable = "KERV_RETAIL_STALL_SPEEDS";

// The switch: an override flag, else the environment reading, taken once on first use (safe
// from several threads) and cached.
class RetailStallSwitch {
public:
    // Returns the variable's value, or none when it is absent.
    using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

    explicit RetailStallSwitch(EnvironmentReader reader);

    bool enabled();
    void set_override(bool on);

private:
    EnvironmentReader reader_;
    std::atomic<bool> override_{false};
    std::once_flag read_once_;
    bool from_environment_ = false;
};

// The process environment.
std::optional<std::string> process_environment(const char* name);

// The process-wide switch, reading the process environment.
bool retail_stall_speeds_enabled();
// Sets the process-wide override ("--retail-stall-speeds" sets it before anything flies).
void set_retail_stall_speeds(bool on);

// The combat world's name for the same switch.
inline bool retail_stall_speeds_from_environment() {
    return retail_stall_speeds_enabled();
}

} // namespace kerv_sim::flight::timing
