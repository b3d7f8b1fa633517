#include "kerv_sim/flight/timing.hpp"

#include "kerv_sim/math.hpp"

#include <cstdlib>
#include <utility>

namespace kerv_sim::flight::timing {

std::uint64_t fixed_steps_due(double& accumulator_seconds, double frame_seconds) {
    const double frame = math::isnan(frame_seconds)
                             ? 0.0
                             : math::fmin_keep(math::fmax_keep(frame_seconds, 0.0), 0.25);
    accumulator_seconds = accumulator_seconds + frame;
    const auto due =
        math::sat_cast<std::uint64_t>(math::floor((accumulator_seconds + 1e-10) / kTickSeconds));
    accumulator_seconds = accumulator_seconds - static_cast<double>(due) * kTickSeconds;
    return due;
}

RetailStallSwitch::RetailStallSwitch(EnvironmentReader reader) : reader_(std::move(reader)) {}

bool RetailStallSwitch::enabled() {
    if (override_.load(std::memory_order_acquire))
        return true;
    std::call_once(read_once_,
                   [this] { from_environment_ = reader_(kRetailStallSpeedsVariable).has_value(); });
    return from_environment_;
}

void RetailStallSwitch::set_override(bool on) {
    override_.store(on, std::memory_order_release);
}

std::optional<std::string> process_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

namespace {

RetailStallSwitch& process_switch() {
    static RetailStallSwitch instance(process_environment);
    return instance;
}

} // namespace

bool retail_stall_speeds_enabled() {
    return process_switch().enabled();
}

void set_retail_stall_speeds(bool on) {
    process_switch().set_override(on);
}

} // namespace kerv_sim::flight::timing
