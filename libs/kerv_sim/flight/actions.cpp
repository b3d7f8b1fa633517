#include "kerv_sim/flight/actions.hpp"

#include "kerv_sim/flight/ejection.hpp"
#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/math.hpp"

#include <type_traits>

namespace kerv_sim::flight::actions {
namespace {

using autopilot::AutopilotMode;
using input::Switch;
using input::VectorAxis;

// 40 knots.
constexpr double kFortyKnotsFps = 67.5124;
constexpr double kNoEnvelopeStallFps = 900.0;
constexpr double kHoverNacelleDegrees = 74.999999999;
using powered::controls::kHoldBankLimit;
using powered::controls::kHoldPitchLimit;
// 50 degrees of held attitude per unit of trim.
constexpr double kTrimAttitudeRate = 0.8726646259971648;
constexpr std::size_t kNavigationDamage = 33;
constexpr std::size_t kThrottleJamDamage = 29;

void post(state::FlightState& state, std::string_view text) {
    aircraft_systems::push_system_message(state.systems, text);
}

double clamp01(double v) {
    return math::clamp_checked(v, 0.0, 1.0);
}

const models::variety::VarietyFlightModel* variety_of(const state::FlightState& state) {
    return std::get_if<models::variety::VarietyFlightModel>(&state.model);
}

bool is_rotor(PoweredLiftKind kind) {
    return kind == PoweredLiftKind::Tiltrotor || kind == PoweredLiftKind::Helicopter;
}

bool fixed_gear(const state::FlightState& state) {
    const auto* variety = variety_of(state);
    return variety != nullptr && (variety->id == kerv_formats::aircraft::AircraftId::Ah64 ||
                                  variety->id == kerv_formats::aircraft::AircraftId::Ch47);
}

bool engine_failed(const state::FlightState& state) {
    const auto& engine = state.systems.engine;
    return engine.flameout_seconds > 0.0 || engine.power_fraction <= 0.0;
}

// The first failing precondition of turning a mode on, if any.
std::optional<std::string_view> refusal(const state::FlightState& state, Switch which) {
    const auto* lift = lift_handling(state);
    if (which == Switch::HoverHold) {
        if (lift == nullptr || !is_rotor(lift->kind))
            return "Hover hold is not available on this aircraft";
        if (lift->kind == PoweredLiftKind::Tiltrotor &&
            thrust_vector_angle(state) < kHoverNacelleDegrees)
            return "Hover hold needs the nacelles at 75 degrees or more";
        if (rests_on_ground(state))
            return "Hover hold is not available on the ground";
        if (horizontal_speed_fps(state) >= kFortyKnotsFps)
            return "Hover hold needs less than 40 knots";
        if (!state.engine_running || engine_failed(state) ||
            (fuel_aboard_lbs(state) <= 0.0 && !state.cheats.unlimited_fuel))
            return "Hover hold needs engine power";
        if (state.systems.fluids.hydraulic_pressure <= 0.0)
            return "Hover hold needs hydraulic power";
        return std::nullopt;
    }
    if (lift == nullptr)
        return std::nullopt;
    if (lift->kind == PoweredLiftKind::VectorJet) {
        if (!(state.airspeed_fps >= one_g_stall_speed(state)))
            return "Autopilot needs flying speed";
    } else if (!(horizontal_speed_fps(state) >= kFortyKnotsFps)) {
        return "Autopilot needs 40 knots; Ctrl+Alt+A holds a hover";
    }
    return std::nullopt;
}

AutopilotMode mode_of(Switch which) {
    switch (which) {
    case Switch::Autopilot:
        return AutopilotMode::Autopilot;
    case Switch::WaypointAutopilot:
        return AutopilotMode::Waypoint;
    default:
        return AutopilotMode::HoverHold;
    }
}

bool turns_on(const autopilot::Autopilot& autopilot, Switch which, Request request) {
    return request != Request::Off && autopilot.mode != mode_of(which);
}

void autopilot_request(state::FlightState& state, Switch which, Request request) {
    if (turns_on(state.autopilot, which, request)) {
        if (const auto text = refusal(state, which)) {
            post(state, *text);
            return;
        }
    }
    const bool damaged = !aircraft_systems::autopilot_serviceable(state.systems) ||
                         state.control_damage[0] > 0.0 || state.control_damage[1] > 0.0 ||
                         state.control_damage[2] > 0.0 ||
                         (which == Switch::WaypointAutopilot &&
                          aircraft_systems::has_system_damage(state.systems, kNavigationDamage));
    if (damaged) {
        post(state, "Autopilot unavailable due to damage");
        state.autopilot.mode = AutopilotMode::Off;
        state.autopilot.orbit_state = 2;
        return;
    }
    const bool was_hover = state.autopilot.mode == AutopilotMode::HoverHold;
    engage_autopilot_mode(state.autopilot, which, request, state.heading_rad, state.position_ft[1]);
    if (!was_hover && state.autopilot.mode == AutopilotMode::HoverHold)
        post(state, "Hover hold engaged");
}

void switch_request(state::FlightState& state, Switch which, Request request) {
    const auto value = [request](bool current) {
        return request == Request::Toggle ? !current : request == Request::On;
    };
    switch (which) {
    case Switch::Gear:
        if (fixed_gear(state)) {
            state.gear_down = true;
            state.gear_position = 1.0;
            if (request == Request::Toggle)
                post(state, "Landing gear is fixed on this aircraft");
            return;
        }
        if (request == Request::On) {
            state.gear_down = true;
        } else if (state.gear_down && rests_on_ground(state)) {
            post(state, "Ground sensor preventing gear retraction");
        } else {
            state.gear_down = value(state.gear_down);
        }
        return;
    case Switch::Flaps:
        state.flaps_down = value(state.flaps_down);
        return;
    case Switch::Airbrake:
        state.airbrake_out = value(state.airbrake_out);
        return;
    case Switch::Radar:
        state.radar_on = value(state.radar_on);
        return;
    case Switch::Jammer:
        state.jammer_on = value(state.jammer_on);
        return;
    case Switch::Hook:
        if (state::configuration_of(state).hook_available)
            state.hook_down = value(state.hook_down);
        return;
    case Switch::Bay:
        // The flight state keeps no bay door; only the F-22 model has one to open.
        return;
    case Switch::Engine: {
        const bool on = value(state.engine_running);
        if (on && engine_failed(state)) {
            post(state, "Engine restart unavailable due to damage");
            return;
        }
        state.engine_running = on;
        return;
    }
    case Switch::Burner:
        if (state::configuration_of(state).propulsion.afterburner_thrust_lbf != 0.0)
            state.afterburner_selected = value(state.afterburner_selected);
        return;
    case Switch::Autopilot:
    case Switch::WaypointAutopilot:
    case Switch::HoverHold:
        autopilot_request(state, which, request);
        return;
    }
}

double* axis_input(state::FlightState& state, VectorAxis axis) {
    auto& p = state.powered;
    switch (axis) {
    case VectorAxis::VectorPitch:
        return &p.nozzle_command;
    case VectorAxis::VectorYaw:
        return &p.nozzle_command_value;
    case VectorAxis::Conversion:
        return &p.nacelle_command;
    case VectorAxis::Collective:
        return &p.collective_command;
    }
    return nullptr;
}

void axis_request(state::FlightState& state, VectorAxis axis, double value, bool adjust) {
    if (!math::isfinite(value) || !researched_model_in_force(state))
        return;
    const auto* variety = variety_of(state);
    if (variety == nullptr || variety->lift == nullptr)
        return;
    const PoweredLiftKind kind = variety->lift->kind;
    const bool acts = (axis == VectorAxis::VectorPitch && kind == PoweredLiftKind::VectorJet) ||
                      (axis == VectorAxis::Conversion && kind == PoweredLiftKind::Tiltrotor) ||
                      (axis == VectorAxis::Collective && is_rotor(kind));
    if (!acts)
        return;
    double& input = *axis_input(state, axis);
    input = clamp01(adjust ? input + value : value);
}

void set_stability(state::FlightState& state, std::uint8_t level) {
    if (level > 2)
        return;
    if (level == 2 && state.powered.stability_level != 2)
        powered::controls::capture_attitude_hold(state);
    state.powered.stability_level = level;
}

// Moves the held pitch (axis 0) or bank (axis 1) by a trim change.
void move_held_attitude(state::FlightState& state, std::uint8_t axis, double change) {
    auto& p = state.powered;
    if (axis == 0)
        p.hold_pitch_rad = math::clamp_checked(p.hold_pitch_rad + change * kTrimAttitudeRate,
                                               -kHoldPitchLimit, kHoldPitchLimit);
    else
        p.hold_bank_rad = math::clamp_checked(p.hold_bank_rad + change * kTrimAttitudeRate,
                                              -kHoldBankLimit, kHoldBankLimit);
}

void lift_request(state::FlightState& state, const input::LiftAction& action) {
    if (!researched_model_in_force(state))
        return;
    const auto* variety = variety_of(state);
    if (variety == nullptr || variety->lift == nullptr)
        return;
    const auto& lift = *variety->lift;
    // The nozzle commands need the lift jet's data, every other request the rotor's.
    const bool nozzle = std::holds_alternative<input::lift::NozzleStep>(action) ||
                        std::holds_alternative<input::lift::NozzlePreset>(action);
    if (nozzle ? !lift.jet.has_value() : !lift.rotor.has_value())
        return;
    const bool rotor = is_rotor(lift.kind);
    auto& p = state.powered;
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, input::lift::SetStability>) {
                set_stability(state, a.level);
            } else if constexpr (std::is_same_v<A, input::lift::CycleStability>) {
                set_stability(state, static_cast<std::uint8_t>((p.stability_level + 1) % 3));
            } else if constexpr (std::is_same_v<A, input::lift::TrimSet>) {
                if (rotor)
                    p.trim_mode = 1;
            } else if constexpr (std::is_same_v<A, input::lift::TrimCentre>) {
                if (rotor) {
                    p.trim = {0.0, 0.0, 0.0};
                    p.hold_pitch_rad = 0.0;
                    p.hold_bank_rad = 0.0;
                }
            } else if constexpr (std::is_same_v<A, input::lift::TrimAdjust>) {
                if (!rotor || a.axis > 2 || !math::isfinite(a.change))
                    return;
                const double d = math::clamp_checked(a.change, -1.0, 1.0);
                if (a.axis != 2 && p.stability_level == 2) {
                    move_held_attitude(state, a.axis, d);
                    return;
                }
                p.trim[a.axis] = math::clamp_checked(p.trim[a.axis] + d, -1.0, 1.0);
                if (a.axis != 2 && (p.flag_word & kAugmentationFlag) != 0)
                    move_held_attitude(state, a.axis, d);
            } else {
                // Nozzle commands of a lift jet.
                if (!lift.jet.has_value() || !(lift.jet->nozzle_range_degrees > 0.0))
                    return;
                const double range = lift.jet->nozzle_range_degrees;
                const double nozzle_deg = p.nozzle_fraction * range;
                if constexpr (std::is_same_v<A, input::lift::NozzleStep>) {
                    const double step = 10.0 / range;
                    p.nozzle_command = clamp01(p.nozzle_command + (a.down ? step : -step));
                } else {
                    const double vertical = math::fmin_keep(90.0 / range, 1.0);
                    if (a.vertical)
                        p.nozzle_command = math::fabs(nozzle_deg - 90.0) <= 0.5 ? 1.0 : vertical;
                    else
                        p.nozzle_command = math::fabs(nozzle_deg - range) <= 0.5 ? vertical : 0.0;
                }
            }
        },
        action);
}

} // namespace

bool in_research_mode(const state::FlightState& state) {
    return state.research.has_value();
}

bool researched_model_in_force(const state::FlightState& state) {
    return state.research.has_value() && !state.native.has_value();
}

bool rests_on_ground(const state::FlightState& state) {
    return state.research.has_value() && state.research->on_ground != 0;
}

const powered::params::PoweredLift* lift_handling(const state::FlightState& state) {
    if (!researched_model_in_force(state))
        return nullptr;
    const auto* variety = variety_of(state);
    return variety != nullptr ? variety->lift.get() : nullptr;
}

double horizontal_speed_fps(const state::FlightState& state) {
    return math::hypot(state.velocity_fps[0], state.velocity_fps[2]);
}

double fuel_aboard_lbs(const state::FlightState& state) {
    return state.fuel_lbs + aircraft_systems::total_fuel(state.systems);
}

double one_g_stall_speed(const state::FlightState& state) {
    return fuel::one_g_lower_speed(state).value_or(kNoEnvelopeStallFps);
}

double thrust_vector_angle(const state::FlightState& state) {
    const auto* variety = variety_of(state);
    if (variety == nullptr || variety->lift == nullptr)
        return 0.0;
    const auto& lift = *variety->lift;
    const auto lever = [](double v) { return math::isfinite(v) ? clamp01(v) : 0.0; };
    if (lift.kind == PoweredLiftKind::Tiltrotor && lift.tiltrotor.has_value())
        return lever(state.powered.nacelle_command) * lift.tiltrotor->nacelle_range_degrees;
    if (lift.kind == PoweredLiftKind::VectorJet && lift.jet.has_value())
        return lever(state.powered.nozzle_command) * lift.jet->nozzle_range_degrees;
    return 0.0;
}

void engage_autopilot_mode(autopilot::Autopilot& autopilot, Switch which, Request request,
                           double heading_rad, double altitude_ft) {
    if (which != Switch::Autopilot && which != Switch::WaypointAutopilot &&
        which != Switch::HoverHold)
        return;
    const AutopilotMode m = mode_of(which);
    const AutopilotMode c = autopilot.mode;
    if (turns_on(autopilot, which, request)) {
        if (c == AutopilotMode::Off || c == AutopilotMode::HoverHold || c == AutopilotMode::Orbit ||
            m == AutopilotMode::HoverHold) {
            autopilot.heading_target_rad = heading_rad;
            autopilot.altitude_target_ft = altitude_ft;
            autopilot.hover_position.reset();
            autopilot.throttle_reference.reset();
            autopilot.controller.clear();
            autopilot.hold_initialised = false;
            autopilot.speed_target_set = false;
        }
        autopilot.mode = m;
        autopilot.orbit_state = 2;
    } else if (request != Request::On && c == m) {
        autopilot.mode = AutopilotMode::Off;
        autopilot.orbit_state = 2;
    }
}

void apply_pilot_action(state::FlightState& state, const input::PilotAction& action) {
    if (std::holds_alternative<input::Eject>(action)) {
        ejection::eject_command(state);
        return;
    }
    if (state.destroyed)
        return;
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, input::Toggle>) {
                switch_request(state, a.which, Request::Toggle);
            } else if constexpr (std::is_same_v<A, input::Set>) {
                switch_request(state, a.which, a.on ? Request::On : Request::Off);
            } else if constexpr (std::is_same_v<A, input::Throttle> ||
                                 std::is_same_v<A, input::AdjustThrottle>) {
                if (state.systems.controls.throttle_jam.has_value() ||
                    aircraft_systems::has_system_damage(state.systems, kThrottleJamDamage))
                    return;
                if constexpr (std::is_same_v<A, input::Throttle>) {
                    if (math::isfinite(a.value))
                        state.throttle = clamp01(a.value);
                } else {
                    if (math::isfinite(a.change))
                        state.throttle = clamp01(state.throttle + a.change);
                }
            } else if constexpr (std::is_same_v<A, input::SetAxis>) {
                axis_request(state, a.axis, a.value, false);
            } else if constexpr (std::is_same_v<A, input::AdjustAxis>) {
                axis_request(state, a.axis, a.change, true);
            } else if constexpr (std::is_same_v<A, input::NeutralVector>) {
                if (!researched_model_in_force(state))
                    return;
                state.powered.nozzle_command = 0.0;
                state.powered.nozzle_command_value = 0.0;
                const auto* variety = variety_of(state);
                if (variety != nullptr && variety->lift != nullptr &&
                    variety->lift->kind == PoweredLiftKind::Tiltrotor)
                    state.powered.nacelle_command = 0.0;
            } else if constexpr (std::is_same_v<A, input::Lift>) {
                lift_request(state, a.action);
            }
        },
        action);
}

} // namespace kerv_sim::flight::actions
