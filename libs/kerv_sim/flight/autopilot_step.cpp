#include "kerv_sim/flight/autopilot_step.hpp"

#include "kerv_sim/ai/control_law.hpp"
#include "kerv_sim/flight/actions.hpp"
#include "kerv_sim/flight/envelope.hpp"
#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"

#include <stdexcept>
#include <type_traits>

namespace kerv_sim::flight::autopilot {
namespace {

using powered::params::PoweredLiftKind;

constexpr double kStickOverride = 0.15;
constexpr double kThirtyKnotsFps = 50.6343;
constexpr double kFortyKnotsFps = 67.5124;
constexpr double kOneKnotFps = 1.68781;
constexpr double kJetSpeedShare = 0.85;
// 0.85 of the 900 ft/s used without a 1-G envelope.
constexpr double kJetSpeedWithoutEnvelope = 765.0;
constexpr double kHelicopterNacelleDegrees = 74.999999999;
constexpr double kBankLimit = 0.5235987755982988;      // 30 degrees
constexpr double kAttitudeLimit = 0.2617993877991494;  // 15 degrees
constexpr double kHoverClimbLimit = 8.333333333333334; // ft/s
constexpr double kHoverSpeedLimit = 10.0;              // ft/s
constexpr double kRotaryClimbLimit = 16.666666666666668;
constexpr double kFixedWingClimbLimit = 65.61679790026247; // 20 m/s
constexpr double kWaypointMinimumFt = 3.280839895013123;   // 1 m
constexpr double kThrottleTolerance = 0.02;
constexpr double kThreeG = 96.52199999999999;

AutopilotOutcome disengage(Autopilot& autopilot, AutopilotOutcome outcome) {
    autopilot.mode = AutopilotMode::Off;
    autopilot.orbit_state = 2;
    return outcome;
}

bool helicopter_configuration(const state::FlightState& state,
                              const powered::params::PoweredLift& lift) {
    return lift.kind == PoweredLiftKind::Helicopter ||
           (lift.kind == PoweredLiftKind::Tiltrotor &&
            actions::thrust_vector_angle(state) >= kHelicopterNacelleDegrees);
}

bool rotor_class(const powered::params::PoweredLift* lift) {
    return lift != nullptr &&
           (lift->kind == PoweredLiftKind::Tiltrotor || lift->kind == PoweredLiftKind::Helicopter);
}

double course_of(const Autopilot& autopilot, const state::FlightState& state) {
    if (autopilot.mode == AutopilotMode::Waypoint && autopilot.waypoint.has_value()) {
        const double dx = autopilot.waypoint->x_ft - state.position_ft[0];
        const double dz = autopilot.waypoint->z_ft - state.position_ft[2];
        if (math::hypot(dx, dz) > kWaypointMinimumFt)
            return math::atan2(dx, dz);
    }
    return autopilot.heading_target_rad;
}

bool power_input(const input::FlightInput& controls) {
    for (const auto& action : controls.actions) {
        if (std::holds_alternative<input::Throttle>(action) ||
            std::holds_alternative<input::AdjustThrottle>(action))
            return true;
        if (const auto* set = std::get_if<input::SetAxis>(&action);
            set != nullptr && set->axis == input::VectorAxis::Collective)
            return true;
        if (const auto* adjust = std::get_if<input::AdjustAxis>(&action);
            adjust != nullptr && adjust->axis == input::VectorAxis::Collective)
            return true;
    }
    return false;
}

[[noreturn]] void missing(const char* law) {
    throw std::logic_error(std::string(law) + " is not available yet");
}

// The control laws' memory as the record keeps it: the six integrators and the power-mode flag
// in `controller` (in this order), the initialised flag as `hold_initialised`. Values a shorter
// list lacks start at 0.
ai::control_law::ControlLawState law_state_of(const Autopilot& autopilot) {
    const auto& c = autopilot.controller;
    const auto at = [&c](std::size_t i) { return i < c.size() ? c[i] : 0.0; };
    ai::control_law::ControlLawState law;
    law.longitudinal = at(0);
    law.lateral = at(1);
    law.pitch_integral = at(2);
    law.roll_integral = at(3);
    law.yaw_integral = at(4);
    law.collective_integral = at(5);
    law.power_mode = at(6) != 0.0;
    law.initialised = autopilot.hold_initialised;
    return law;
}

void store_law_state(Autopilot& autopilot, const ai::control_law::ControlLawState& law) {
    autopilot.controller = {law.longitudinal,          law.lateral,      law.pitch_integral,
                            law.roll_integral,         law.yaw_integral, law.collective_integral,
                            law.power_mode ? 1.0 : 0.0};
    autopilot.hold_initialised = law.initialised;
}

void hover_law(Autopilot& autopilot, const state::FlightState& state, const HoverTarget& target,
               input::FlightInput& controls) {
    ai::control_law::HoverTarget law_target;
    if (target.position)
        law_target.position =
            ai::control_law::PlanePoint{target.position->x_ft, target.position->z_ft};
    law_target.height = target.hold_height_ft;
    law_target.heading = target.heading_rad;
    law_target.climb_limit = target.climb_limit_fps;
    law_target.descent_limit = target.descent_limit_fps;
    law_target.max_speed = target.speed_limit_fps;
    law_target.max_tilt = target.attitude_limit_rad;
    auto law = law_state_of(autopilot);
    ai::control_law::ai_hover_control_law(state, target.ground_height_ft, law_target, law,
                                          controls);
    store_law_state(autopilot, law);
}

// In helicopter configuration the captured speed target stays in force; otherwise (a tiltrotor
// flying as an aeroplane) it is captured again on the next conversion.
void hold_law(Autopilot& autopilot, const state::FlightState& state, const HoldCommand& command,
              const std::array<double, 3>& wind_fps, input::FlightInput& controls) {
    const ai::control_law::AttitudeTarget target{
        command.bank_rad, command.climb_fps, command.speed_target_fps, command.attitude_limit_rad,
        command.helicopter_configuration};
    auto law = law_state_of(autopilot);
    ai::control_law::ai_attitude_control_law(state, target, wind_fps, law, controls);
    store_law_state(autopilot, law);
    autopilot.speed_target_set = command.helicopter_configuration;
}

} // namespace

AutopilotLaws default_autopilot_laws() {
    AutopilotLaws laws;
    laws.hover = hover_law;
    laws.hold = hold_law;
    laws.orbit = [](Autopilot&, const state::FlightState&, input::FlightInput&) {
        missing("the gunship orbit steering");
    };
    return laws;
}

AutopilotOutcome autopilot_power_check(Autopilot& autopilot, const state::FlightState& state,
                                       const input::FlightInput& controls) {
    const bool moved = power_input(controls);
    const std::optional<double> lever =
        controls.collective.has_value() ? controls.collective : controls.throttle;
    if (lever.has_value()) {
        if (autopilot.throttle_reference.has_value()) {
            if (math::fabs(*lever - *autopilot.throttle_reference) > kThrottleTolerance || moved)
                return AutopilotOutcome::ThrottleMoved;
        } else {
            autopilot.throttle_reference = lever;
        }
    }
    if (moved)
        return AutopilotOutcome::ThrottleMoved;
    if (controls.throttle_rate != 0.0 || controls.collective_rate != 0.0)
        return AutopilotOutcome::ThrottleMoved;
    const auto& engine = state.systems.engine;
    const bool no_power =
        !state.engine_running || engine.flameout_seconds > 0.0 || engine.power_fraction <= 0.0;
    if (no_power || (!(actions::fuel_aboard_lbs(state) > 0.0) && !state.cheats.unlimited_fuel))
        return AutopilotOutcome::NoEnginePower;
    if (state.systems.fluids.hydraulic_pressure <= 0.0)
        return AutopilotOutcome::NoHydraulics;
    return AutopilotOutcome::Continue;
}

double roll_command_toward(const state::FlightState& state, double bank_rad) {
    const double e = geometry::wrap_pi(bank_rad - state.bank_rad);
    const double vs = math::fmax_keep(actions::one_g_stall_speed(state), 1.0);
    const double v = state.airspeed_fps;
    // The configuration keeps one roll rate for both directions.
    const double rate = state::configuration_of(state).aerodynamics.roll_limit_rad_per_second;
    const double r = math::clamp_checked(v / (2.0 * vs), 0.0, 1.0) * rate;
    return math::clamp_checked(e / math::fmax_keep(r, 0.01), -1.0, 1.0);
}

double pitch_command_toward(const state::FlightState& state, double climb_fps) {
    const auto& c = state::configuration_of(state);
    const double altitude = state.position_ft[1];
    const double vs = math::fmax_keep(actions::one_g_stall_speed(state), 1.0);
    const double v = state.airspeed_fps;
    double g_high = 1.0;
    double g_low = -1.0;
    for (const auto& envelope : c.aerodynamics.envelopes) {
        const auto bounds = kerv_formats::aircraft::envelope_bounds(envelope.points, altitude);
        if (!bounds || v < bounds->first || v > bounds->second)
            continue;
        const double g = static_cast<double>(envelope.g);
        g_high = math::fmax_keep(g_high, g);
        g_low = math::fmin_keep(g_low, g);
    }
    if (actions::in_research_mode(state))
        if (const auto limit = envelope::envelope_limits_at(c.aerodynamics.envelopes, altitude, v))
            g_high = math::fmax_keep(g_high, limit->g);
    const double w =
        1.0 + fuel::fuel_loading(state) * c.aerodynamics.loaded_elevator_percent / 100.0;
    const double speed_share = math::fmax_keep(math::fmin_keep(1.0, (v / vs) * (v / vs)), 0.01);
    const double n = (1.0 + (climb_fps - state.climb_rate_fps) / kThreeG) /
                         math::fmax_keep(math::cos(state.bank_rad), 0.5) / speed_share -
                     1.0;
    const double margin = n > 0.0 ? g_high / w - 1.0 : 1.0 - g_low / w;
    return math::clamp_checked(n / math::fmax_keep(margin, 0.01), -1.0, 1.0);
}

AutopilotOutcome autopilot_step(Autopilot& autopilot, const state::FlightState& state,
                                const input::GroundSample& ground, input::FlightInput& controls,
                                const AutopilotLaws& laws) {
    const double h = ground.height_ft;
    const double gear = state::configuration_of(state).equipment.ground_clearance_ft;
    const double altitude = state.position_ft[1];
    if (state.destroyed || altitude <= h + gear)
        return disengage(autopilot, AutopilotOutcome::Grounded);
    if (autopilot.mode != AutopilotMode::Orbit) {
        if (autopilot.mode == AutopilotMode::HoverHold && actions::rests_on_ground(state))
            return disengage(autopilot, AutopilotOutcome::Grounded);
        const double stick =
            math::fmax_keep(math::fabs(controls.pitch),
                            math::fmax_keep(math::fabs(controls.roll), math::fabs(controls.yaw)));
        if (stick > kStickOverride)
            return disengage(autopilot, AutopilotOutcome::Override);
    }
    if (autopilot.mode == AutopilotMode::Off)
        return AutopilotOutcome::Continue;

    const auto* lift = actions::lift_handling(state);
    if (autopilot.mode == AutopilotMode::HoverHold) {
        const auto outcome = autopilot_power_check(autopilot, state, controls);
        if (outcome != AutopilotOutcome::Continue)
            return disengage(autopilot, outcome);
    } else if (lift != nullptr) {
        if (rotor_class(lift)) {
            if (actions::horizontal_speed_fps(state) < kThirtyKnotsFps)
                return disengage(autopilot, AutopilotOutcome::TooSlow);
        } else {
            const auto lower = fuel::one_g_lower_speed(state);
            const double floor = lower ? kJetSpeedShare * *lower : kJetSpeedWithoutEnvelope;
            if (state.airspeed_fps < floor)
                return disengage(autopilot, AutopilotOutcome::TooSlow);
        }
        if (helicopter_configuration(state, *lift)) {
            const auto outcome = autopilot_power_check(autopilot, state, controls);
            if (outcome != AutopilotOutcome::Continue)
                return disengage(autopilot, outcome);
        }
    }

    switch (autopilot.mode) {
    case AutopilotMode::HoverHold: {
        if (!autopilot.hold_initialised)
            autopilot.hold_height_ft = math::fmax_keep(altitude - h - gear, 10.0);
        if (!autopilot.hover_position.has_value() &&
            actions::horizontal_speed_fps(state) < kOneKnotFps)
            autopilot.hover_position = HoverPoint{state.position_ft[0], state.position_ft[2]};
        const HoverTarget target{h,
                                 autopilot.hover_position,
                                 autopilot.hold_height_ft,
                                 autopilot.heading_target_rad,
                                 kHoverClimbLimit,
                                 kHoverClimbLimit,
                                 kHoverSpeedLimit,
                                 kAttitudeLimit};
        laws.hover(autopilot, state, target, controls);
        break;
    }
    case AutopilotMode::Autopilot:
    case AutopilotMode::Waypoint: {
        const double course = course_of(autopilot, state);
        const double error = geometry::wrap_pi(course - state.heading_rad);
        if (rotor_class(lift)) {
            const bool heli = helicopter_configuration(state, *lift);
            if (heli && !autopilot.speed_target_set) {
                const double forward = state.velocity_fps[0] * math::sin(state.heading_rad) +
                                       state.velocity_fps[2] * math::cos(state.heading_rad);
                autopilot.speed_target_fps = math::fmax_keep(forward, kFortyKnotsFps);
            }
            const HoldCommand command{
                math::clamp_checked(1.5 * error, -kBankLimit, kBankLimit),
                math::clamp_checked((autopilot.altitude_target_ft - altitude) / 10.0,
                                    -kRotaryClimbLimit, kRotaryClimbLimit),
                autopilot.speed_target_fps, kAttitudeLimit, heli};
            laws.hold(autopilot, state, command, ground.wind_fps, controls);
        } else {
            controls.roll = roll_command_toward(
                state, math::clamp_checked(1.5 * error, -kBankLimit, kBankLimit));
            controls.pitch = pitch_command_toward(
                state, math::clamp_checked((autopilot.altitude_target_ft - altitude) / 10.0,
                                           -kFixedWingClimbLimit, kFixedWingClimbLimit));
            controls.yaw = 0.0;
        }
        break;
    }
    case AutopilotMode::Orbit:
        if (autopilot.orbit_state == 2) {
            autopilot.mode = AutopilotMode::Off;
            break;
        }
        laws.orbit(autopilot, state, controls);
        break;
    case AutopilotMode::Off:
        break;
    }
    return AutopilotOutcome::Continue;
}

std::string autopilot_mode_label(const Autopilot& autopilot) {
    switch (autopilot.mode) {
    case AutopilotMode::Autopilot:
        return "HDG ALT";
    case AutopilotMode::Waypoint:
        return autopilot.waypoint ? "WP " + std::to_string(autopilot.waypoint->number) : "WP --";
    case AutopilotMode::HoverHold:
        return "HOVER";
    case AutopilotMode::Orbit:
        return autopilot.orbit_state == 0 ? "SEARCH" : "ORBIT";
    case AutopilotMode::Off:
        break;
    }
    return "";
}

bool autopilot_trim_action(Autopilot& autopilot, const input::LiftAction& action,
                           const state::FlightState& state) {
    const auto* lift = actions::lift_handling(state);
    if (lift == nullptr)
        return false;
    if (const auto* trim = std::get_if<input::lift::TrimAdjust>(&action)) {
        const bool flying =
            autopilot.mode == AutopilotMode::Autopilot || autopilot.mode == AutopilotMode::Waypoint;
        if (trim->axis == 0 && math::isfinite(trim->change) && flying &&
            autopilot.speed_target_set) {
            if (lift->kind == PoweredLiftKind::Tiltrotor &&
                actions::thrust_vector_angle(state) < kHelicopterNacelleDegrees)
                return false;
            if (helicopter_configuration(state, *lift))
                autopilot.speed_target_fps = math::fmax_keep(
                    autopilot.speed_target_fps - trim->change / 0.02 * 2.0 * kOneKnotFps,
                    kFortyKnotsFps);
            return true;
        }
        if (autopilot.mode == AutopilotMode::HoverHold && trim->axis != 2) {
            if (math::isfinite(trim->change) && autopilot.hover_position.has_value()) {
                const double r = trim->change / 0.02 * 10.0;
                const double sh = math::sin(state.heading_rad);
                const double ch = math::cos(state.heading_rad);
                auto& p = *autopilot.hover_position;
                if (trim->axis == 0) {
                    p.x_ft += -r * sh;
                    p.z_ft += -r * ch;
                } else {
                    p.x_ft += r * ch;
                    p.z_ft += -r * sh;
                }
            }
            return true;
        }
        return false;
    }
    if (std::holds_alternative<input::lift::TrimSet>(action))
        return rotor_class(lift) && autopilot.mode != AutopilotMode::Off;
    return false;
}

std::optional<HoverPoint> finite_point_or_none(const std::optional<HoverPoint>& point) {
    if (point && math::isfinite(point->x_ft) && math::isfinite(point->z_ft))
        return point;
    return std::nullopt;
}

} // namespace kerv_sim::flight::autopilot
