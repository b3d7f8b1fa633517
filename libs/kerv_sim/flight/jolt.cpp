#include "kerv_sim/flight/jolt.hpp"

#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::jolt {
namespace {

constexpr double kPiOver3 = 1.0471975511965976;
constexpr double kPiOver6 = 0.5235987755982988;
constexpr double kPiOver12 = 0.2617993877991494;
constexpr double kPushFps = 15.0;
// exp(-1/18): a time constant of 18 ticks.
constexpr double kDecay = 0.9459594689067654;
constexpr double kRateFloor = 0.001;
// A blast straight ahead or behind still rolls the aircraft at least this much.
constexpr double kMinimumRoll = 0.3;

} // namespace

void apply_jolt(state::FlightState& state, const std::array<double, 3>& from, double strength,
                double share) {
    if (state.destroyed || state.native.has_value())
        return;
    const double m = math::fmax_keep(share, 0.0) * math::clamp_data(strength, 0.5, 2.0);
    if (!math::isfinite(m) || !(m > 0.0))
        return;
    const geometry::Vec3 u = geometry::vec3_normalize(geometry::vec3_sub(state.position_ft, from));
    for (const double c : u)
        if (!math::isfinite(c))
            return;

    const geometry::Basis axes =
        geometry::rotation_from_euler(state.heading_rad, state.pitch_rad, state.bank_rad);
    const double a = geometry::vec3_dot(u, axes.right);
    const double b = geometry::vec3_dot(u, axes.up);
    const double a_roll = math::fabs(a) < kMinimumRoll ? math::copysign(kMinimumRoll, a + 1e-9) : a;

    const std::array<double, 3> increments{m * a_roll * kPiOver3, m * b * kPiOver6,
                                           m * a * kPiOver12};
    for (int i = 0; i < 3; ++i)
        state.jolt_rates[i] += increments[i];
    for (int i = 0; i < 3; ++i)
        state.velocity_fps[i] += u[i] * kPushFps * m;
    state.report.jolt_event = report::JoltEvent{increments, kPushFps * m, m};
}

void jolt_step(state::FlightState& state) {
    auto& r = state.jolt_rates;
    if (r[0] == 0.0 && r[1] == 0.0 && r[2] == 0.0)
        return;
    if (state.destroyed) {
        r = {0.0, 0.0, 0.0};
        return;
    }
    state.report.jolt_applied = r;

    // r0 rolls about the nose, r1 pitches, r2 yaws.
    const auto attitude =
        geometry::attitude_after_body_rates(state.heading_rad, state.pitch_rad, state.bank_rad, r);
    state.heading_rad = attitude[0];
    state.pitch_rad = attitude[1];
    state.bank_rad = attitude[2];

    for (double& rate : r) {
        rate *= kDecay;
        if (math::fabs(rate) < kRateFloor)
            rate = 0.0;
    }
}

} // namespace kerv_sim::flight::jolt
