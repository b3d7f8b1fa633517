#include "kerv_sim/flight/slow_systems.hpp"

#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/flight/codes.hpp"
#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/math.hpp"

#include <stdexcept>
#include <utility>
#include <variant>

namespace kerv_sim::flight::slow_systems {

namespace {

constexpr double kTickSeconds = models::config::kTickSeconds;
// 5 knots.
constexpr double kTaxiSpeedFps = 8.43905;
constexpr double kStandingFps = 1e-9;
constexpr double kCentredStick = 1e-9;

constexpr std::size_t kGearDamage = 16;
constexpr std::size_t kFlapsDamage = 17;
constexpr std::size_t kAirbrakeDamage = 18;

// `position` moved toward `target` by at most `step`. A position that would end within a
// rounding error of the target lands on it, so that a travel of n steps takes n ticks.
double move_toward(double position, double target, double step) {
    const double gap = target - position;
    if (math::fabs(gap) <= step * (1.0 + 1e-9))
        return target;
    return position + math::copysign(step, gap);
}

double unit_clamp(double v) {
    return math::clamp_checked(v, 0.0, 1.0);
}

bool standing_with_controls_idle(const state::FlightState& state, const input::FlightInput& in,
                                 double ground_speed) {
    return ground_speed <= kStandingFps && state.throttle <= 0.0 &&
           math::fabs(in.pitch) <= kCentredStick && math::fabs(in.roll) <= kCentredStick &&
           math::fabs(in.yaw) <= kCentredStick;
}

// One deployable: moves toward its command while its actuator works; returns its status byte.
std::uint8_t deploy(double& position, bool command, bool pressure, bool available, double step) {
    if (!pressure)
        return kDeploymentNoPressure;
    if (!available)
        return kDeploymentDamaged;
    position = unit_clamp(move_toward(position, command ? 1.0 : 0.0, step));
    return kDeploymentFree;
}

} // namespace

SlowSystems update_slow_systems(state::FlightState& state, const model::FlightModelHandle& model,
                                const input::GroundSample& surface,
                                const input::FlightInput& working) {
    const models::config::Configuration& config = *models::variety::model_configuration(model);
    const auto& equipment = config.equipment;
    const bool research = state.research.has_value();

    SlowSystems out;
    out.surface = surface;

    // Runway wind, assessed only while a research model has the aircraft on the ground.
    const double h = math::hypot(state.velocity_fps[0], state.velocity_fps[2]);
    out.ground_speed_fps = h;
    if (research && state.research->on_ground != 0) {
        out.at_rest = standing_with_controls_idle(state, working, h);
        const auto assessment = aircraft_systems::handling::runway_wind_assessment(
            config.mass.max_takeoff_lbs, surface.wind_fps, state.heading_rad);
        if (!assessment.unsafe.has_value())
            throw std::logic_error("validated aircraft mass and surface wind");
        out.assessment = assessment;
        if (math::isfinite(h)) {
            const double g = unit_clamp(h / kTaxiSpeedFps);
            out.taxi_factor = (3.0 - 2.0 * g) * g * g;
        }
        out.crosswind =
            math::fmax_keep(assessment.crosswind_severity, assessment.tailwind_severity) *
            out.taxi_factor;
    }

    // The air-relative velocity.
    for (std::size_t i = 0; i < 3; ++i)
        state.velocity_fps[i] -= surface.wind_fps[i];
    out.air_velocity_fps = state.velocity_fps;
    if (research) {
        const auto& v = state.velocity_fps;
        state.airspeed_fps = math::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }

    ++state.tick;
    state.powered.rotor_accumulator += state.powered.rotor_accumulator_rate * kTickSeconds;

    state.throttle = unit_clamp(state.throttle + working.throttle_rate * kTickSeconds *
                                                     equipment.throttle_rate_per_second);

    // Deployables.
    auto& systems = state.systems;
    const bool pressure = systems.fluids.hydraulic_pressure > 0.0;
    const double travel = kTickSeconds / equipment.deployment_seconds;
    const auto available = [&](std::size_t kind) {
        return pressure && aircraft_systems::system_available(systems, kind);
    };
    out.deployment_status[0] =
        deploy(state.gear_position, state.gear_down, pressure, available(kGearDamage), travel);
    out.deployment_status[1] =
        deploy(state.flaps_position, state.flaps_down, pressure, available(kFlapsDamage), travel);
    out.deployment_status[2] = deploy(state.airbrake_position, state.airbrake_out, pressure,
                                      available(kAirbrakeDamage), travel);
    out.deployment_status[3] = deploy(state.hook_position, state.hook_down, pressure, true, travel);

    // Thrust vectoring is the one aircraft's with vectoring nozzles.
    double vector_target = 0.0;
    if (std::holds_alternative<models::variety::F22FlightModel>(model))
        vector_target = state.vector_lock ? 1.0 : static_cast<double>(state.vector_command);
    state.vector_position = move_toward(state.vector_position, vector_target, kTickSeconds);

    if (!(state.fuel_lbs + aircraft_systems::total_fuel(systems) > 0.0)) {
        out.fuel_exhausted = true;
        state.engine_running = false;
        state.afterburner_selected = false;
    }

    // The afterburner test also puts out the burner of a lift jet with its nozzles down.
    out.afterburner_lit =
        fuel::afterburner_lit(state) && config.propulsion.afterburner_thrust_lbf > 0.0;
    out.engine_status_code = out.afterburner_lit ? 7 : codes::afterburner_state_code(state);

    if (equipment.exhaust_seconds < 0.0)
        throw std::logic_error("negative afterburner spool time");
    const double spool_rate = kTickSeconds / equipment.exhaust_seconds;
    const double lit = out.afterburner_lit ? 1.0 : 0.0;
    state.afterburner_spool =
        unit_clamp(state.afterburner_spool +
                   math::clamp_checked(lit - state.afterburner_spool, -spool_rate, spool_rate));

    if (pressure) {
        const double follow = kTickSeconds / equipment.control_seconds;
        const std::array<double, 3> stick{working.yaw, working.pitch, working.roll};
        for (std::size_t i = 0; i < 3; ++i)
            state.control_lag[i] += follow * (stick[i] - state.control_lag[i]);
    }

    // Fuel flow: the rotor engine law for rotorcraft flown with a research model, else the jet's.
    const auto rotor = research ? powered::rotor::rotor_power_required(model) : std::nullopt;
    if (rotor.has_value()) {
        out.rotorcraft = true;
        out.fuel_flow_lbs_per_second =
            state.engine_running ? powered::rotor::rotor_engine_fuel_flow(
                                       state.powered.engine_output, rotor->available_power)
                                 : 0.0;
    } else {
        const auto& propulsion = config.propulsion;
        out.fuel_flow_lbs_per_second =
            out.afterburner_lit ? propulsion.afterburner_fuel_lbs_per_second
                                : propulsion.military_fuel_lbs_per_second * state.throttle;
    }

    // The tank burn lowers the payload by the tank fuel it takes.
    if (state.engine_running)
        fuel::burn_fuel(state, out.fuel_flow_lbs_per_second * kTickSeconds);
    return out;
}

report::Telemetry slow_systems_telemetry(const state::FlightState& state, const SlowSystems& slow,
                                         const std::array<double, 7>& handling) {
    report::Telemetry t;
    t.surface.altitude_ft = state.position_ft[1];
    t.surface.airspeed_fps = state.airspeed_fps;
    t.surface.wind_fps = slow.surface.wind_fps;
    t.surface.ground_speed_fps = slow.ground_speed_fps;
    t.surface.runway_assessed = slow.runway_assessed();
    const std::array<std::pair<double, bool>, 4> deployables{
        std::pair{state.gear_position, state.gear_down},
        std::pair{state.flaps_position, state.flaps_down},
        std::pair{state.airbrake_position, state.airbrake_out},
        std::pair{state.hook_position, state.hook_down}};
    for (std::size_t i = 0; i < deployables.size(); ++i)
        t.deployments[i] = {deployables[i].first, slow.deployment_status[i],
                            static_cast<std::uint8_t>(deployables[i].second ? 1 : 0)};
    t.crosswind = {slow.taxi_factor, slow.crosswind, slow.assessment};
    t.damage = {state.control_damage, handling};
    return t;
}

} // namespace kerv_sim::flight::slow_systems
