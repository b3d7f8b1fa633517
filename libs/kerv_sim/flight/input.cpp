#include "kerv_sim/flight/input.hpp"

#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::input {

namespace {

std::optional<double> position(const std::optional<double>& value, double lo, double hi) {
    if (!value.has_value() || !math::isfinite(*value))
        return std::nullopt;
    return math::clamp_checked(*value, lo, hi);
}

double axis(double value) {
    return math::isfinite(value) ? math::clamp_checked(value, -1.0, 1.0) : 0.0;
}

} // namespace

FlightInput sanitized(const FlightInput& input) {
    FlightInput out;
    out.throttle = position(input.throttle, 0.0, 1.0);
    out.vector_pitch = position(input.vector_pitch, 0.0, 1.0);
    out.vector_yaw = position(input.vector_yaw, -1.0, 1.0);
    out.conversion = position(input.conversion, 0.0, 1.0);
    out.collective = position(input.collective, 0.0, 1.0);
    out.actions = input.actions;
    out.pitch = axis(input.pitch);
    out.roll = axis(input.roll);
    out.yaw = axis(input.yaw);
    out.throttle_rate = axis(input.throttle_rate);
    out.vector_pitch_rate = axis(input.vector_pitch_rate);
    out.vector_yaw_rate = axis(input.vector_yaw_rate);
    out.conversion_rate = axis(input.conversion_rate);
    out.collective_rate = axis(input.collective_rate);
    return out;
}

} // namespace kerv_sim::flight::input
