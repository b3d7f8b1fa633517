#include "kerv_sim/flight/console.hpp"

#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"

#include <stdexcept>

namespace kerv_sim::flight::console {
namespace {

constexpr double kCos35 = 0.8191520442889918;
constexpr double kTan30 = 0.5773502691896257;
constexpr double kTan35 = 0.7002075382097097;
// The radius of a 30-degree bank is v^2 over this: 32.174 tan 30.
constexpr double kTurnRadiusDivisor = 18.575667560907018;
constexpr double kDefaultAltitudeFt = 13000.0;
constexpr double kSettleSeconds = 5.0;

void engage(state::FlightState& state, const autopilot::OrbitBlock& plan) {
    state.autopilot.mode = autopilot::AutopilotMode::Orbit;
    state.autopilot.controller.clear();
    state.autopilot.orbit = plan;
    state.autopilot.orbit_state = 0;
}

// The plan's speed, heading and altitude targets from the current pose.
void follow_pose(state::FlightState& state, autopilot::OrbitBlock& plan) {
    state.autopilot.heading_target_rad = geometry::wrap_2pi(state.heading_rad);
    state.autopilot.altitude_target_ft =
        math::clamp_checked(state.position_ft[1], 1000.0, 25000.0);
    if (math::isfinite(state.airspeed_fps) && state.airspeed_fps > 0.0)
        plan.speed_fps = state.airspeed_fps;
}

} // namespace

OrbitPlanner default_orbit_planner() {
    return {[](const state::FlightState&, double) -> autopilot::OrbitBlock {
        throw std::logic_error("the gunship orbit planner is not available yet");
    }};
}

std::optional<std::string_view> sensor_console_refusal(const state::FlightState& state,
                                                       bool on_ground) {
    if (state.destroyed)
        return "The aircraft is down";
    if (on_ground)
        return "Sensor console: not on the ground";
    if (!aircraft_systems::autopilot_serviceable(state.systems) || state.control_damage[0] > 0.0 ||
        state.control_damage[1] > 0.0 || state.control_damage[2] > 0.0)
        return "Sensor console: the autopilot is damaged";
    return std::nullopt;
}

void orbit_point(state::FlightState& state, const std::array<double, 3>& point,
                 double altitude_ft, const OrbitPlanner& planner) {
    autopilot::OrbitBlock plan = planner.build(state, altitude_ft);
    if (math::isfinite(point[0]) && math::isfinite(point[1]) && math::isfinite(point[2])) {
        const double a = altitude_ft > 0.0 ? altitude_ft : kDefaultAltitudeFt;
        plan.previous_target = point;
        plan.settle_seconds = kSettleSeconds;
        plan.speed_fps =
            math::fmin_keep(plan.speed_fps, math::sqrt(0.9 * a * kCos35 * 32.174 * kTan30));
        plan.radius_ft = math::fmax_keep(
            plan.radius_ft,
            math::fmax_keep(math::fmin_keep(0.9 * a, 7500.0) * kCos35,
                            plan.speed_fps * plan.speed_fps / kTurnRadiusDivisor));
        plan.height_ft = math::fmax_keep(plan.height_ft, plan.radius_ft * kTan35);
        plan.centre = point;
    }
    engage(state, plan);
}

void orbit_here(state::FlightState& state, double altitude_ft, const OrbitPlanner& planner) {
    autopilot::OrbitBlock plan = planner.build(state, altitude_ft);
    follow_pose(state, plan);
    engage(state, plan);
}

void recentre_orbit(state::FlightState& state) {
    if (state.autopilot.mode != autopilot::AutopilotMode::Orbit || state.autopilot.orbit_state != 1)
        return;
    follow_pose(state, state.autopilot.orbit);
    state.autopilot.orbit_state = 0;
}

} // namespace kerv_sim::flight::console
