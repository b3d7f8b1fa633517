#include "kerv_sim/flight/powered/support.hpp"

#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_sim/models/variety.hpp"

#include <variant>

namespace kerv_sim::flight::powered::support {

namespace {

constexpr double kGearDown = 0.99;
constexpr double kSteeringFadeMph = 50.0;
constexpr double kSteeringFadeSpanMph = 40.0;
constexpr double kFpsToMph = 3600.0 / 5280.0;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kSteeringSpeedDivisor = 18.0;
constexpr double kPitchStopRad = 0.3490658503988659; // 20 degrees
constexpr double kRollRateAtRest = 1e-6;
constexpr double kRolloverBankRad = 0.2617993877991494; // 15 degrees
constexpr double kNoNozzleRange = 100.0;

const params::PoweredLift* powered_lift_of(const state::FlightState& state) {
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&state.model);
    return variety != nullptr ? variety->lift.get() : nullptr;
}

} // namespace

std::array<std::uint8_t, 4> level_word(const PoweredState& powered) {
    return {powered.stability_level, powered.trim_mode, 0, 0};
}

void ground_rollover_check(state::FlightState& state, bool roll_free, double roll_rate,
                           double bank_before, double blend) {
    const double h = state.heading_rad;
    const double p = state.pitch_rad;
    const geometry::Vec3 forward{math::sin(h) * math::cos(p), math::sin(p),
                                 math::cos(h) * math::cos(p)};
    const double forward_speed = geometry::vec3_dot(state.velocity_fps, forward);
    const bool gear_down = state.gear_position >= kGearDown;
    double fade = 0.0;
    if (gear_down) {
        const double mph = math::hypot(state.velocity_fps[0], state.velocity_fps[2]) * kFpsToMph;
        fade = math::clamp_data((kSteeringFadeMph - mph) / kSteeringFadeSpanMph, 0.0, 1.0);
    }
    const double steering = math::clamp_data(state.control_lag[0], -1.0, 1.0) * kHalfPi * fade;
    const double yaw_target = math::sin(steering) * forward_speed / kSteeringSpeedDivisor;

    auto rates = controls::body_rates(state);
    if (p <= 0.0 && rates[1] < 0.0)
        rates[1] = 0.0;
    if (p >= kPitchStopRad && rates[1] > 0.0)
        rates[1] = 0.0;
    if (gear_down)
        rates[2] += (yaw_target - rates[2]) * blend;

    if (!roll_free) {
        rates[0] = 0.0;
    } else {
        if (math::fabs(roll_rate) > kRollRateAtRest && roll_rate * bank_before <= 0.0)
            rates[0] = 0.0;
        else
            state.bank_rad = bank_before;
        if (math::fabs(state.bank_rad) > kRolloverBankRad) {
            state.destroyed = true;
            state.engine_running = false;
            state.afterburner_selected = false;
            state.airspeed_fps = 0.0;
            state.velocity_fps = {0.0, 0.0, 0.0};
            aircraft_systems::push_system_message(state.systems, "Rolled over on the ground");
        }
    }
    controls::set_body_rates(state, rates);
    controls::set_last_body_rates(state, rates[0], rates[1]);
}

std::pair<double, double> fuel_weight_factor(const state::FlightState& state,
                                             const models::config::Configuration& configuration,
                                             double percent) {
    const double factor = 1.0 + engine::carried_mass(state) / configuration.mass.empty_lbs *
                                    configuration.aerodynamics.loaded_drag_percent / 100.0;
    return {factor * (1.0 + percent / 100.0), factor};
}

std::array<std::uint8_t, 4> request_gate_word(const state::FlightState& state, std::uint32_t word) {
    const bool request = (word & kGateRequest) != 0;
    const bool powered = state.systems.fluids.hydraulic_pressure > 0.0;
    if (powered_lift_of(state) == nullptr)
        return {static_cast<std::uint8_t>(!request && powered ? 1 : 0), 0, 0, 0};
    const std::array<std::uint8_t, 4> held =
        powered ? level_word(state.powered) : std::array<std::uint8_t, 4>{};
    if (request || held[0] != 0)
        return held;
    if (!powered)
        return {0, 0, 0, 0};
    return {1, 0, 0, 0};
}

std::pair<double, double> lift_control_setting(const state::FlightState& state) {
    const auto* lift = powered_lift_of(state);
    const double maximum =
        lift != nullptr && lift->jet.has_value() ? lift->jet->nozzle_range_degrees : kNoNozzleRange;
    const double fraction = math::clamp_data(state.powered.nozzle_fraction, 0.0, 1.0);
    return {fraction * maximum, maximum};
}

} // namespace kerv_sim::flight::powered::support
