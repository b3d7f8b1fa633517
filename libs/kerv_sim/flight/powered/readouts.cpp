#include "kerv_sim/flight/powered/readouts.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/flight/powered/hover_setup.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/tandem_rotor.hpp"
#include "kerv_sim/flight/powered/tiltrotor.hpp"
#include "kerv_sim/math.hpp"

#include <variant>

namespace kerv_sim::flight::powered::readouts {

namespace {

using params::PoweredLiftKind;

constexpr double kKnotsToFps = 1.68781;
constexpr double kHoverReadoutKnots = 40.0;
constexpr double kNoNozzleRange = 100.0;
constexpr double kTickSeconds = 1.0 / 120.0;

using hover_setup::powered_lift_of;

rotor::DiscState disc_of(const std::array<double, 3>& lag) {
    return {lag[0], lag[1], lag[2]};
}

double warning_of(const rotor::RotorDiscResult& disc) {
    return math::fmax_keep(disc.vortex_ring, disc.blade_stall);
}

bool hydraulics_work(const state::FlightState& state) {
    return state.systems.fluids.hydraulic_pressure > 0.0;
}

} // namespace

double rotor_warning_level(const state::FlightState& state) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr || state.destroyed || !(state.powered.rotor_speed_ratio > 0.0))
        return 0.0;
    const auto& c = state::configuration_of(state);
    const auto& p = state.powered;
    const geometry::Basis basis =
        geometry::rotation_from_euler(state.heading_rad, state.pitch_rad, state.bank_rad);
    const double density = atmosphere::air_density_at(state.position_ft[1]);
    const double time = static_cast<double>(state.tick) * kTickSeconds;
    double level = 0.0;
    if (const auto single = rotor::single_rotor_inputs(*lift, c)) {
        rotor::SingleLayoutCondition k;
        k.basis = basis;
        k.air_velocity_fps = state.velocity_fps;
        k.density_slug_ft3 = density;
        k.rotor_speed_ratio = p.rotor_speed_ratio;
        k.rotor_state = disc_of(p.rotor_lag);
        k.shaft_power = p.engine_output;
        k.collective = p.collective_position;
        k.time_seconds = time;
        k.torque_coupled_pedal = k.vortex_ring = k.blade_stall = k.rotor_droop = true;
        level = warning_of(rotor::single_rotor_forces(*single, k).main_rotor);
    } else if (const auto tandem = rotor::tandem_rotor_inputs(*lift, c)) {
        rotor::TandemLayoutCondition k;
        k.basis = basis;
        k.air_velocity_fps = state.velocity_fps;
        k.density_slug_ft3 = density;
        k.rotor_speed_ratio = p.rotor_speed_ratio;
        k.front_state = disc_of(p.rotor_lag);
        k.rear_state = disc_of(p.second_rotor_lag);
        k.shaft_power = p.engine_output;
        k.collective = p.collective_position;
        k.time_seconds = time;
        k.torque_coupled_pedal = k.vortex_ring = k.blade_stall = k.rotor_droop = true;
        const auto forces = rotor::tandem_rotor_forces(*tandem, k);
        level = math::fmax_keep(warning_of(forces.front_rotor), warning_of(forces.rear_rotor));
    } else {
        return 0.0;
    }
    return math::clamp_data(level, 0.0, 1.0);
}

std::optional<HoverVelocity> hover_velocity_readout(const state::FlightState& state) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr || state.destroyed)
        return std::nullopt;
    const auto& v = state.velocity_fps;
    if (lift->kind == PoweredLiftKind::VectorJet) {
        const auto stall = fuel::one_g_lower_speed(state);
        if (!stall || !((1.0 - 0.25 * state.flaps_position) * *stall > state.airspeed_fps))
            return std::nullopt;
    } else if (!(math::hypot(v[0], v[2]) / kKnotsToFps < kHoverReadoutKnots)) {
        return std::nullopt;
    }
    const double s = math::sin(state.heading_rad);
    const double c = math::cos(state.heading_rad);
    return HoverVelocity{(v[0] * s + v[2] * c) / kKnotsToFps, (v[0] * c - v[2] * s) / kKnotsToFps,
                         v[1]};
}

std::optional<double> torque_percent_readout(const state::FlightState& state) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr || !lift->rotor.has_value() || lift->kind == PoweredLiftKind::VectorJet)
        return std::nullopt;
    const auto& c = state::configuration_of(state);
    double available = 0.0;
    if (const auto single = rotor::single_rotor_inputs(*lift, c))
        available = single->available_power;
    else if (const auto tandem = rotor::tandem_rotor_inputs(*lift, c))
        available = tandem->available_power;
    else if (const auto side = rotor::side_by_side_rotor_inputs(*lift, c))
        available = side->available_power;
    else
        return std::nullopt;
    const auto& p = state.powered;
    const double torque =
        p.engine_output / (math::fmax_keep(p.rotor_speed_ratio, 0.5) * available);
    return math::fmax_keep(torque, 0.0) * 100.0;
}

std::optional<StabilityReadout> stability_level_readout(const state::FlightState& state) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr)
        return std::nullopt;
    const bool hydraulics = hydraulics_work(state);
    const auto selected = hydraulics ? static_cast<sas::StabilityLevel>(state.powered.stability_level)
                                     : sas::StabilityLevel::Off;
    const bool easy = state.cheats.easy_physics && hydraulics;
    if (!lift->jet.has_value()) {
        if (easy && lift->kind != PoweredLiftKind::VectorJet &&
            selected != sas::StabilityLevel::Attitude)
            return StabilityReadout{true, sas::StabilityLevel::Attitude};
        return StabilityReadout{false, selected};
    }
    if (easy && selected == sas::StabilityLevel::Off)
        return StabilityReadout{true, sas::StabilityLevel::Damper};
    return StabilityReadout{false, selected};
}

std::pair<double, double> nozzle_readout(const state::FlightState& state) {
    const auto* lift = powered_lift_of(state);
    const double range =
        lift != nullptr && lift->jet.has_value() ? lift->jet->nozzle_range_degrees : kNoNozzleRange;
    return {math::clamp_data(state.powered.nozzle_command, 0.0, 1.0) * range, range};
}

double nacelle_angle_degrees(const state::FlightState& state) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr || !lift->tiltrotor.has_value())
        return 0.0;
    return math::clamp_data(state.powered.nacelle_fraction, 0.0, 1.0) *
           lift->tiltrotor->nacelle_range_degrees;
}

std::optional<ConversionReadout> conversion_readout(const state::FlightState& state) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr || !lift->tiltrotor.has_value())
        return std::nullopt;
    const params::TiltrotorParameters& tilt = *lift->tiltrotor;
    const double range = tilt.nacelle_range_degrees;
    const auto& v = state.velocity_fps;
    ConversionReadout out;
    out.calibrated_airspeed_kt = tiltrotor::calibrated_airspeed_kt(
        rigid_body::vec3_length(v),
        atmosphere::air_density_at(state.position_ft[1]));
    out.nacelle_degrees = math::clamp_data(state.powered.nacelle_fraction, 0.0, 1.0) * range;
    out.commanded_nacelle_degrees =
        math::clamp_data(state.powered.nacelle_command, 0.0, 1.0) * range;
    const auto corridor = tiltrotor::conversion_corridor_at(tilt.corridor, out.nacelle_degrees);
    out.corridor_minimum_kcas = corridor.first;
    out.corridor_maximum_kcas = corridor.second;
    out.lowest_nacelle_degrees =
        tiltrotor::corridor_angle_for_minimum(tilt.corridor, range, out.calibrated_airspeed_kt);
    out.highest_nacelle_degrees =
        tiltrotor::corridor_angle_for_maximum(tilt.corridor, range, out.calibrated_airspeed_kt);
    out.limited = state.powered.nacelle_limited != 0;
    return out;
}

} // namespace kerv_sim::flight::powered::readouts
