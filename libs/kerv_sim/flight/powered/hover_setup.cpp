#include "kerv_sim/flight/powered/hover_setup.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/airframe.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/rotor_trim.hpp"
#include "kerv_sim/flight/powered/support.hpp"
#include "kerv_sim/math.hpp"

#include <variant>

namespace kerv_sim::flight::powered::hover_setup {

namespace {

using rotor_trim::RotorTrim;
using rotor_trim::TrimPoint;

double gross_weight(const state::FlightState& state, const models::config::Configuration& c) {
    return c.mass.empty_lbs + state.fuel_lbs + engine::carried_mass(state);
}

// Weight, heading, drag factor, density at the altitude, switches and level of the state.
TrimPoint trim_point_of(const state::FlightState& state, double airspeed_fps) {
    const auto& c = state::configuration_of(state);
    TrimPoint p;
    p.weight_lbs = gross_weight(state, c);
    p.heading_rad = state.heading_rad;
    p.airspeed_fps = airspeed_fps;
    p.density_slug_ft3 = atmosphere::air_density_at(state.position_ft[1]);
    p.drag_factor = support::fuel_weight_factor(state, c, 0.0).second;
    p.level = state.systems.fluids.hydraulic_pressure > 0.0
                  ? static_cast<sas::StabilityLevel>(state.powered.stability_level)
                  : sas::StabilityLevel::Off;
    const bool on = !state.cheats.easy_physics;
    p.flags = {on, on, on, on, on};
    return p;
}

std::array<double, 3> lag_of(const rotor::DiscState& d) {
    return {d.tilt_forward, d.tilt_right, d.induced_velocity};
}

// The fields every layout's trim writes; `second_disc` only for two rotors.
void write_trim(state::FlightState& state, const RotorTrim& trim, double airspeed_fps,
                double weight_lbs, bool second_disc) {
    auto& p = state.powered;
    const auto& x = trim.x;
    p.collective_command = x[0];
    p.collective_position = x[0];
    p.trim = {x[1], x[2], x[3]};
    state.pitch_rad = x[4];
    state.bank_rad = x[5];
    p.hold_pitch_rad = x[4];
    p.hold_bank_rad = x[5];
    p.hold_heading_rad = state.heading_rad;
    p.rotor_lag = lag_of(trim.discs[0]);
    if (second_disc)
        p.second_rotor_lag = lag_of(trim.discs[1]);
    p.engine_output = trim.power_required;
    controls::set_body_rates(state, {0.0, 0.0, 0.0});
    controls::set_last_body_rates(state, 0.0, 0.0);
    p.total_thrust_lbf = weight_lbs;
    state.throttle = 1.0;
    if (airspeed_fps > 0.0) {
        state.airspeed_fps = airspeed_fps;
        state.velocity_fps = {airspeed_fps * math::sin(state.heading_rad), 0.0,
                              airspeed_fps * math::cos(state.heading_rad)};
    }
}

// A single-rotor or tandem trim: the layout's inputs, its search, the trim written with the
// rotor on its governed speed.
template <class Inputs, class Search>
bool trim_rotorcraft(state::FlightState& state, double airspeed_fps, const Inputs& inputs_of,
                     const Search& search, bool second_disc) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr)
        return false;
    const params::PoweredLift copy = *lift;
    const auto inputs = inputs_of(copy, state::configuration_of(state));
    if (!inputs)
        return false;
    const TrimPoint point = trim_point_of(state, airspeed_fps);
    const auto trim = search(copy, *inputs, point);
    if (!trim)
        return false;
    write_trim(state, *trim, airspeed_fps, point.weight_lbs, second_disc);
    state.powered.rotor_speed_ratio = 1.0;
    state.powered.target_rotor_speed_ratio = 1.0;
    return true;
}

} // namespace

const params::PoweredLift* powered_lift_of(const state::FlightState& state) {
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&state.model);
    return variety != nullptr ? variety->lift.get() : nullptr;
}

bool trim_at_speed(state::FlightState& state, double airspeed_fps) {
    return trim_rotorcraft(
        state, airspeed_fps,
        [](const params::PoweredLift& l, const models::config::Configuration& c) {
            return rotor::single_rotor_inputs(l, c);
        },
        &rotor_trim::solve_single_rotor_trim, false);
}

bool trim_tandem_at_speed(state::FlightState& state, double airspeed_fps) {
    return trim_rotorcraft(
        state, airspeed_fps,
        [](const params::PoweredLift& l, const models::config::Configuration& c) {
            return rotor::tandem_rotor_inputs(l, c);
        },
        &rotor_trim::tandem_trim_search, true);
}

double side_by_side_power_limit(const state::FlightState& state, double available_power) {
    if (!state.engine_running)
        return 0.0;
    state::FlightState full = state;
    full.throttle = 1.0;
    return airframe::engine_power_available(full, available_power);
}

bool trim_side_by_side_at_speed(state::FlightState& state, double airspeed_fps,
                                double nacelle_degrees) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr)
        return false;
    const params::PoweredLift copy = *lift;
    const auto inputs = rotor::side_by_side_rotor_inputs(copy, state::configuration_of(state));
    if (!inputs || !copy.tiltrotor.has_value())
        return false;
    const double range = math::fmax_keep(copy.tiltrotor->nacelle_range_degrees, 0.0);
    const double nacelle = math::clamp_data(nacelle_degrees, 0.0, range);

    rotor_trim::SideBySideTrimPoint point;
    point.point = trim_point_of(state, airspeed_fps);
    point.nacelle_rad = nacelle * math::kRadiansPerDegree;
    point.altitude_ft = state.position_ft[1];
    point.power_limit = side_by_side_power_limit(state, inputs->available_power);
    const auto trim = rotor_trim::trim_side_by_side(copy, *inputs, point);
    if (!trim)
        return false;
    write_trim(state, *trim, airspeed_fps, point.point.weight_lbs, true);
    auto& p = state.powered;
    p.rotor_speed_ratio = trim->rotor_speed_ratio;
    p.target_rotor_speed_ratio = rotor_trim::trim_rotor_speed_ratio(*copy.tiltrotor,
                                                                    point.nacelle_rad);
    const double fraction = range > 0.0 ? nacelle / range : 0.0;
    p.nacelle_command = fraction;
    p.nacelle_fraction = fraction;
    p.nacelle_limited = 0;
    state.control_lag[0] = trim->x[3];
    return true;
}

bool set_up_hover(state::FlightState& state) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr)
        return false;
    const params::PoweredLift copy = *lift;
    const auto& c = state::configuration_of(state);
    const double altitude = state.position_ft[1];

    if (copy.jet.has_value()) {
        const params::JetParameters& jet = *copy.jet;
        const double lapse = math::exp(-math::fmax_keep(altitude, 0.0) / c.tuning.thrust_lapse_feet);
        const double ground = math::clamp_data(
            1.0 - (altitude - c.equipment.ground_clearance_ft) / jet.span_ft, 0.0, 1.0);
        const double lift_thrust = jet.lift_engines ? jet.lift_engines->thrust_lbf : 0.0;
        const double vertical = (jet.vertical_efficiency * c.propulsion.military_thrust_lbf +
                                 lift_thrust) *
                                lapse * (1.0 - 0.06 * ground);
        const double throttle = gross_weight(state, c) / vertical;
        // More than full throttle: the aircraft cannot hover here.
        if (!(throttle <= 1.0))
            return false;
        auto& p = state.powered;
        state.throttle = throttle;
        p.nozzle_command = 90.0 / jet.nozzle_range_degrees;
        p.nozzle_fraction = p.nozzle_command;
        p.engine_output = lapse * throttle * c.propulsion.military_thrust_lbf;
        p.lift_engine_output = lapse * throttle * lift_thrust;
        p.lift_engine_spool = jet.lift_engines ? 1.0 : 0.0;
        state.pitch_rad = 0.0;
        state.bank_rad = 0.0;
        state.airspeed_fps = 0.0;
        state.velocity_fps = {0.0, 0.0, 0.0};
        return true;
    }

    const bool single = rotor::single_rotor_inputs(copy, c).has_value();
    const bool tandem = rotor::tandem_rotor_inputs(copy, c).has_value();
    const bool side = copy.tiltrotor.has_value() &&
                      rotor::side_by_side_rotor_inputs(copy, c).has_value();
    if (!side && !single && !tandem)
        return false;
    const double kept_speed = state.airspeed_fps;
    const auto kept_velocity = state.velocity_fps;
    state.airspeed_fps = 0.0;
    state.velocity_fps = {0.0, 0.0, 0.0};
    bool trimmed = false;
    if (side)
        trimmed = trim_side_by_side_at_speed(state, 0.0, copy.tiltrotor->helicopter_nacelle_degrees);
    else if (tandem)
        trimmed = trim_tandem_at_speed(state, 0.0);
    else
        trimmed = trim_at_speed(state, 0.0);
    if (!trimmed) {
        state.airspeed_fps = kept_speed;
        state.velocity_fps = kept_velocity;
    }
    return trimmed;
}

setup::RotorStart rotor_start_with_trim() {
    setup::RotorStart start = setup::default_rotor_start();
    start.trim = [](state::FlightState& state) { return set_up_hover(state); };
    return start;
}

} // namespace kerv_sim::flight::powered::hover_setup
