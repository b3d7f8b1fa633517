#include "kerv_sim/flight/step.hpp"

#include "kerv_sim/aircraft_systems/handling.hpp"
#include "kerv_sim/flight/actions.hpp"
#include "kerv_sim/flight/airframe_path.hpp"
#include "kerv_sim/flight/autopilot_step.hpp"
#include "kerv_sim/flight/ejection.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/flight/jolt.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/step.hpp"
#include "kerv_sim/flight/slow_systems.hpp"
#include "kerv_sim/flight/wreck.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kerv_sim::flight::step {
namespace {

using autopilot::Autopilot;
using autopilot::AutopilotMode;
using autopilot::AutopilotOutcome;
using input::FlightInput;
using input::GroundSample;
using input::PilotAction;
using input::Switch;
using state::FlightState;

// Step outcomes.
constexpr std::uint8_t kNativeStopped = 0;
constexpr std::uint8_t kDestroyedBySystems = 1;
constexpr std::uint8_t kWreckMoved = 3;
constexpr std::uint8_t kNativeStepped = 5;
constexpr std::uint8_t kResearchedPlain = 6;
constexpr std::uint8_t kResearchedWithModel = 7;

// Hover report outcomes besides the controller's own codes.
constexpr std::uint8_t kCancelNotServiceable = 0;
constexpr std::uint8_t kCancelControlDamage = 1;
constexpr std::uint8_t kCancelNavigationDamage = 2;
constexpr std::uint8_t kEndedInFlight = 3;
constexpr std::uint8_t kEndedOnGround = 4;
constexpr std::uint8_t kEngaged = 9;

constexpr std::size_t kNavigationDamage = 33;

void post(FlightState& state, std::string_view text) {
    aircraft_systems::push_system_message(state.systems, text);
}

// Hover hold and every other autopilot mode off, the orbit with it.
void switch_autopilot_off(Autopilot& autopilot) {
    autopilot.mode = AutopilotMode::Off;
    autopilot.orbit_state = 2;
}

double clearance_ft(const FlightState& state) {
    return state::configuration_of(state).equipment.ground_clearance_ft;
}

// The autopilot record moved out of the state for a call of the controller, the state holding a
// fresh record meanwhile, and moved back afterwards.
template <class Call> auto with_controller(FlightState& state, Call&& call) {
    Autopilot controller = std::exchange(state.autopilot, Autopilot{});
    struct Restore {
        FlightState& state;
        Autopilot& controller;
        ~Restore() { state.autopilot = std::move(controller); }
    } restore{state, controller};
    return std::forward<Call>(call)(controller);
}

bool is_mode_switch(const PilotAction& action) {
    const auto mode_switch = [](Switch which) {
        return which == Switch::Autopilot || which == Switch::WaypointAutopilot ||
               which == Switch::HoverHold;
    };
    if (const auto* toggle = std::get_if<input::Toggle>(&action))
        return mode_switch(toggle->which);
    if (const auto* set = std::get_if<input::Set>(&action))
        return mode_switch(set->which);
    return false;
}

// Offers one action to the autopilot's trim and nozzle handling; true when it took it.
bool hover_hold_command(FlightState& state, const PilotAction& action) {
    const auto* lift = std::get_if<input::Lift>(&action);
    if (lift == nullptr)
        return false;
    return with_controller(state, [&](Autopilot& controller) {
        return autopilot::autopilot_trim_action(controller, lift->action, state);
    });
}

// Drops the eject requests, hands the mode switches to the action handler and keeps every other
// request the autopilot does not take, in order.
void route_actions(FlightState& state, FlightInput& first) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < first.actions.size(); ++i) {
        const PilotAction& action = first.actions[i];
        if (std::holds_alternative<input::Eject>(action))
            continue;
        if (is_mode_switch(action)) {
            actions::apply_pilot_action(state, action);
            continue;
        }
        if (hover_hold_command(state, action))
            continue;
        if (kept != i)
            first.actions[kept] = std::move(first.actions[i]);
        ++kept;
    }
    first.actions.resize(kept);
}

// The reason the engaged mode must end before the controller runs, or none.
std::optional<std::uint8_t> cancel_reason(const FlightState& state, AutopilotMode mode) {
    if (!aircraft_systems::autopilot_serviceable(state.systems))
        return kCancelNotServiceable;
    for (const double damage : state.control_damage)
        if (damage > 0.0)
            return kCancelControlDamage;
    if (mode == AutopilotMode::Waypoint &&
        aircraft_systems::has_system_damage(state.systems, kNavigationDamage))
        return kCancelNavigationDamage;
    return std::nullopt;
}

report::Axes stick_of(const FlightInput& input) {
    return {input.pitch, input.roll, input.yaw};
}

// Routing, cancel, the controller's tick and the hover report. Returns the first sanitised copy
// of the input with the actions the routing left and the controller's stick.
FlightInput commands_and_hover_hold(FlightState& state, const FlightInput& input,
                                    GroundAccess& ground) {
    FlightInput first = input::sanitized(input);
    route_actions(state, first);

    const AutopilotMode mode = state.autopilot.mode;
    std::optional<std::uint8_t> cancelled;
    if (mode != AutopilotMode::Off) {
        cancelled = cancel_reason(state, mode);
        if (cancelled)
            switch_autopilot_off(state.autopilot);
    }

    const GroundSample sample = ground.under(state);
    const report::Axes before = stick_of(first);
    static const autopilot::AutopilotLaws laws = autopilot::default_autopilot_laws();
    const AutopilotOutcome result = with_controller(state, [&](Autopilot& controller) {
        return autopilot::autopilot_step(controller, state, sample, first, laws);
    });
    if (result == AutopilotOutcome::TooSlow)
        post(state, autopilot::kTooSlowMessage);

    if (mode != AutopilotMode::Off) {
        report::HoverReport hover;
        const bool now_off = state.autopilot.mode == AutopilotMode::Off;
        std::uint8_t outcome = cancelled ? *cancelled : static_cast<std::uint8_t>(result);
        if (outcome == kEngaged && now_off)
            outcome =
                !state.destroyed && state.position_ft[1] > sample.height_ft + clearance_ft(state)
                    ? kEndedInFlight
                    : kEndedOnGround;
        hover.outcome = outcome;
        hover.collective = now_off ? std::nullopt : first.collective;
        hover.stick_before = before;
        hover.stick_after = stick_of(first);
        hover.mode_before = static_cast<std::uint8_t>(mode);
        state.report.hover = hover;
    }
    return first;
}

// The researched path of an intact aircraft in researched mode: the slow systems, then the
// powered step for a variety aircraft with powered lift and a research model, else the airframe
// path.
void researched_path(FlightState& state, const model::FlightModelHandle& handle,
                     const FlightInput& controls, const ShapedControls& shaped,
                     const GroundSample& before_systems, GroundAccess& ground,
                     gear_contact::GearContact& contact) {
    state.report.step_outcome =
        state.research.has_value() ? kResearchedWithModel : kResearchedPlain;
    const slow_systems::SlowSystems slow =
        slow_systems::update_slow_systems(state, handle, ground.under(state), controls);
    const auto& configuration = *models::variety::model_configuration(handle);

    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&handle);
    if (state.research.has_value() && variety != nullptr && variety->lift != nullptr) {
        const powered::controls::Stick trimmed = powered::controls::apply_control_trim(
            state, {shaped.pitch_out, shaped.roll_out, shaped.yaw_out});
        report::Telemetry telemetry =
            slow_systems::slow_systems_telemetry(state, slow, shaped.handling);
        const powered::params::PoweredLift lift = *variety->lift;
        powered::step::powered_step(state, lift, configuration, trimmed, before_systems,
                                    slow.crosswind, telemetry, ground.memo(), ground.query(),
                                    contact, slow.afterburner_lit, slow.fuel_flow_lbs_per_second);
        return;
    }

    airframe_path::AirframePathInputs inputs;
    inputs.shaped_stick = {shaped.pitch_out, shaped.roll_out, shaped.yaw_out};
    inputs.handling = shaped.handling;
    inputs.research_record = airframe_path::research_record_of(configuration);
    const airframe_path::GroundAt ground_at = [&ground](double x_ft, double z_ft) {
        return ground.sample(x_ft, z_ft);
    };
    airframe_path::airframe_path(state, handle, slow, inputs, ground_at, contact);
}

// The native path of an intact aircraft in native mode: the native step is all or nothing; its
// failure stops native stepping for good.
void native_path(FlightState& state, const FlightInput& working, GroundAccess& ground) {
    const auto moved =
        native::flight_step::native_step(state, working, ground.memo(), ground.query());
    if (moved.has_value()) {
        state.report.step_outcome = kNativeStepped;
        return;
    }
    state.native->error = moved.error().message;
    state.report.step_outcome = kNativeStopped;
}

// The main block: the systems, control damage, the throttle capture and a flight model.
// `first` is the routed, sanitised input of the commands phase. The working copy and the copy
// the researched path reads are taken over from it as they are: sanitising a sanitised input
// changes nothing.
void main_block(FlightState& state, FlightInput first, GroundAccess& ground,
                gear_contact::GearContact& contact) {
    FlightInput working = std::move(first);
    fuel::update_weight_envelope_scale(state);

    const GroundSample before_systems = ground.under(state);
    fuel::run_aircraft_systems_step(state);

    const report::Axes stick_before = stick_of(working);
    // The lags are kept yaw, pitch, roll; the damage model takes pitch, roll, yaw.
    const report::Axes lagged{state.control_lag[1], state.control_lag[2], state.control_lag[0]};
    const report::Axes stick_after =
        aircraft_systems::apply_control_damage(state.systems, stick_before, lagged, state.tick);
    working.pitch = stick_after[0];
    working.roll = stick_after[1];
    working.yaw = stick_after[2];
    const auto& damage = state.systems.controls;
    state.report.controls = report::ControlReport{
        stick_before,
        stick_after,
        state.systems.fluids.hydraulic_pressure,
        {damage.effectiveness[0], damage.effectiveness[1], damage.effectiveness[2], damage.bias[0],
         damage.bias[1], damage.bias[2]},
        {static_cast<std::uint8_t>(damage.linkage_damaged ? 1 : 0),
         static_cast<std::uint8_t>(damage.controls_unstable ? 1 : 0)}};
    const ShapedControls shaped =
        shape_controls(state.control_damage, working.pitch, working.roll, working.yaw);

    if (const auto held = state.systems.controls.throttle_jam) {
        bool given = working.throttle.has_value();
        for (const auto& action : working.actions)
            given = given || std::holds_alternative<input::Throttle>(action) ||
                    std::holds_alternative<input::AdjustThrottle>(action);
        state.report.throttle_capture =
            report::ThrottleCapture{*held, working.throttle_rate, given};
        working.throttle_rate = 0.0;
    }

    if (!state.native.has_value()) {
        const FlightInput third = std::move(working);
        if (third.throttle)
            actions::apply_pilot_action(state, input::Throttle{*third.throttle});
        for (const auto& action : third.actions)
            actions::apply_pilot_action(state, action);
        if (actions::lift_handling(state) != nullptr)
            powered::controls::apply_lever_commands(state,
                                                    powered::controls::lever_commands_of(third));
        // Read through a copy of the handle, so a rebuilt configuration cannot pull the model
        // away under the path.
        const model::FlightModelHandle handle = state.model;
        if (state.destroyed) {
            state.report.step_outcome = kDestroyedBySystems;
            return;
        }
        researched_path(state, handle, third, shaped, before_systems, ground, contact);
        return;
    }
    if (state.destroyed) {
        state.report.step_outcome = kDestroyedBySystems;
        return;
    }
    native_path(state, working, ground);
}

// The wreck of an aircraft destroyed at entry.
void wreck_path(FlightState& state, GroundAccess& ground) {
    state.report.step_outcome = kWreckMoved;
    switch_autopilot_off(state.autopilot);

    fuel::ground_impact_casualty(state, ground.under(state).height_ft);
    if (state.wreck.has_value() &&
        state.wreck->phase != static_cast<std::uint8_t>(wreck::WreckPhase::Falling)) {
        if (state.pilot_seat.has_value())
            ++state.tick;
        return;
    }
    if (!state.wreck.has_value()) {
        state.wreck =
            wreck::seeded_noise(0, state.tick, {-state.pitch_rate, 0.0, -state.roll_rate});
        state.wreck->power = engine::engine_power(state, state.systems.engine.engine_count);
    }
    ++state.tick;

    wreck::Wreck& w = *state.wreck;
    geometry::Basis axes =
        geometry::rotation_from_euler(state.heading_rad, state.pitch_rad, state.bank_rad);
    const double f0 = w.power.fuel_seconds;
    const auto reached = wreck::step_wreck(
        w, state.position_ft, state.velocity_fps, axes,
        [&ground](double x_ft, double z_ft) { return ground.height(x_ft, z_ft); });
    const double f1 = w.power.fuel_seconds;
    const bool falling = w.phase == static_cast<std::uint8_t>(wreck::WreckPhase::Falling);

    if (reached == wreck::WreckPhase::Grounded)
        aircraft_systems::kill_pilot(state.systems, "Pilot killed in ground impact");
    else if (reached == wreck::WreckPhase::Exploded)
        aircraft_systems::kill_pilot(state.systems, "Pilot killed in aircraft explosion");

    if (f0 > 0.0 && f1 < f0)
        fuel::burn_fuel(
            state, (f0 - f1) * (state.fuel_lbs + aircraft_systems::total_fuel(state.systems)) / f0);
    if (!(f1 > 0.0) || !falling) {
        state.engine_running = false;
        state.afterburner_selected = false;
        state.afterburner_spool = 0.0;
    }

    const auto [heading, pitch, bank] = geometry::basis_heading_pitch_roll(axes);
    state.heading_rad = heading;
    state.pitch_rad = pitch;
    state.bank_rad = bank;
    state.airspeed_fps = math::sqrt(geometry::vec3_dot(state.velocity_fps, state.velocity_fps));
    state.climb_rate_fps = state.velocity_fps[1];
}

void closing_checks(FlightState& state, GroundAccess& ground) {
    fuel::overspeed_check(state);
    jolt::jolt_step(state);
    const double surface_ft = ground.under(state).height_ft;
    fuel::ground_impact_casualty(state, surface_ft);

    const bool hover_was_on = state.autopilot.mode == AutopilotMode::HoverHold;
    if (state.destroyed || !(state.position_ft[1] > surface_ft + clearance_ft(state)))
        switch_autopilot_off(state.autopilot);
    if (hover_was_on && state.autopilot.mode != AutopilotMode::HoverHold &&
        state.report.hover.has_value() && state.report.hover->outcome == kEngaged)
        state.report.hover->outcome = kEndedOnGround;
}

} // namespace

ShapedControls shape_controls(const std::array<double, 3>& control_damage, double pitch,
                              double roll, double yaw) {
    ShapedControls shaped;
    shaped.handling = aircraft_systems::handling::damage_handling_factors(
        control_damage[0], control_damage[1], control_damage[2]);
    const auto& f = shaped.handling;
    shaped.pitch_out = pitch * f[0];
    shaped.roll_out = math::clamp_checked(roll * f[1] + f[3], -1.0, 1.0);
    shaped.yaw_out = math::clamp_checked(yaw * f[2] + f[4], -1.0, 1.0);
    return shaped;
}

void flight_step(FlightState& state, const FlightInput& input, GroundAccess& ground,
                 gear_contact::GearContact& contact) {
    for (const auto& action : input.actions)
        if (std::holds_alternative<input::Eject>(action))
            ejection::eject_command(state);

    if (state.pilot_seat.has_value())
        ejection::ejection_step(
            state, [&ground](double x_ft, double z_ft) { return ground.height(x_ft, z_ft); });

    if (state.destroyed) {
        wreck_path(state, ground);
        return;
    }

    FlightInput first = commands_and_hover_hold(state, input, ground);

    if (!state.destroyed && !(state.native.has_value() && state.native->error.has_value()))
        main_block(state, std::move(first), ground, contact);
    else
        state.report.step_outcome = kNativeStopped;

    closing_checks(state, ground);
}

} // namespace kerv_sim::flight::step
