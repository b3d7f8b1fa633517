#include "kerv_sim/flight/services.hpp"

#include "kerv_sim/flight/actions.hpp"
#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/flight/ground.hpp"
#include "kerv_sim/flight/powered/airborne_start.hpp"
#include "kerv_sim/flight/setup.hpp"
#include "kerv_sim/flight/step_entry.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"

#include <numbers>
#include <stdexcept>

namespace kerv_sim::flight::services {
namespace {

constexpr std::string_view kExclusive = "native and hybrid modes are mutually exclusive";

double lerp(double a, double b, double t) {
    if (t == 0.0)
        return a;
    if (t == 1.0)
        return b;
    return (1.0 - t) * a + t * b;
}

void lerp_into(double& out, double a, double b, double t) {
    out = lerp(a, b, t);
}

} // namespace

kerv_formats::FormatResult<void> seed_flight_rng(state::FlightState& state, std::uint32_t seed) {
    if (state.native.has_value())
        return kerv_formats::resource::invalid_data(kExclusive);
    auto rng = kerv_formats::flight_model::native_rng_seed_check(seed);
    if (!rng)
        return std::unexpected(rng.error());
    state.research.emplace();
    state.research->rng = *rng;
    fuel::update_weight_envelope_scale(state);
    return {};
}

kerv_formats::FormatResult<void>
enter_hybrid_mode(state::FlightState& state,
                  std::shared_ptr<const models::config::NativeConfiguration> record,
                  std::uint32_t seed) {
    const auto resolved =
        models::config::resolve_native_configuration(state::configuration_of(state));
    if (!resolved)
        return std::unexpected(resolved.error());
    if (state.research.has_value())
        return kerv_formats::resource::invalid_data(kExclusive);
    auto rng = kerv_formats::flight_model::native_rng_seed_check(seed);
    if (!rng)
        return std::unexpected(rng.error());
    state.native_rng = *rng;
    state::NativeState native;
    native.model = std::move(record);
    state.native = std::move(native);
    return {};
}

bool is_on_ground(const state::FlightState& state, double ground_height_ft) {
    if (state.native.has_value() || state.destroyed)
        return false;
    if (state.research.has_value())
        return state.research->on_ground != 0;
    return state.position_ft[1] <=
           ground_height_ft + state::configuration_of(state).equipment.ground_clearance_ft + 1e-6;
}

void set_start_airspeed(state::FlightState& state, const std::array<double, 3>& wind_fps) {
    if (state.tick != 0 || state.native.has_value() ||
        !std::holds_alternative<models::variety::VarietyFlightModel>(state.model) ||
        !(state.airspeed_fps > 0.0))
        return;
    const auto speed = setup::envelope_start_speed(
        state::configuration_of(state).aerodynamics.envelopes, state.position_ft[1]);
    if (!speed)
        return;
    const double sh = math::sin(state.heading_rad);
    const double ch = math::cos(state.heading_rad);
    const double sp = math::sin(state.pitch_rad);
    const double cp = math::cos(state.pitch_rad);
    state.airspeed_fps = *speed;
    state.velocity_fps = {wind_fps[0] + *speed * sh * cp, wind_fps[1] + *speed * sp,
                          wind_fps[2] + *speed * ch * cp};
}

kerv_formats::FormatResult<void> prepare_ground_start(state::FlightState& state,
                                                      const std::array<double, 3>& pose,
                                                      double heading_rad) {
    if (!actions::researched_model_in_force(state))
        return kerv_formats::resource::invalid_data(
            "Ground start requires the researched flight model; choose Airborne for this "
            "adapter.");
    if (!math::isfinite(pose[0]) || !math::isfinite(pose[1]) || !math::isfinite(pose[2]) ||
        !math::isfinite(heading_rad))
        return kerv_formats::resource::invalid_data("Invalid runway start pose");
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&state.model);
    const bool rotor = variety != nullptr && variety->lift != nullptr &&
                       (variety->lift->rotor.has_value() || variety->lift->tiltrotor.has_value());

    state.position_ft = {
        pose[0], pose[1] + state::configuration_of(state).equipment.ground_clearance_ft, pose[2]};
    state.heading_rad = heading_rad;
    state.throttle = 0.0;
    state.pitch_rad = 0.0;
    state.bank_rad = 0.0;
    state.airspeed_fps = 0.0;
    state.velocity_fps = {0.0, 0.0, 0.0};
    state.engine_running = true;
    state.afterburner_selected = false;
    state.gear_down = true;
    state.flaps_down = true;
    // On the ground the airbrake switch selects the braking deceleration.
    state.airbrake_out = true;
    state.hook_down = false;
    state.gear_position = 1.0;
    state.flaps_position = 1.0;
    state.research->on_ground = 1;
    state.destroyed = false;
    state.autopilot = autopilot::Autopilot{};
    if (rotor) {
        // Two seconds of hands-off ticks on a copy standing on the runway spin the rotor up.
        const double runway_ft = pose[1];
        powered::airborne_start::spin_up_rotor(state, [runway_ft](state::FlightState& copy) {
            gear_contact::GearContact contact;
            step::flight_step_entry(copy, input::FlightInput{},
                                    ground::FlatRunwayAtHeight(runway_ft), contact);
        });
        return {};
    }
    // No rotor to spin up.
    state.powered.rotor_speed_ratio = 0.0;
    state.powered.target_rotor_speed_ratio = 0.0;
    state.powered.rotor_accumulator = 0.0;
    state.powered.rotor_accumulator_rate = 0.0;
    return {};
}

void apply_ai_attitude(state::FlightState& state, const AiAttitudeCommand& command) {
    if (state.destroyed || state.native.has_value())
        return;
    const auto& r = command.body_rates;
    if (!math::isfinite(command.climb_fps) || !math::isfinite(r[0]) || !math::isfinite(r[1]) ||
        !math::isfinite(r[2]))
        return;
    const auto attitude =
        geometry::attitude_after_body_rates(state.heading_rad, state.pitch_rad, state.bank_rad, r);
    state.heading_rad = attitude[0];
    state.pitch_rad = attitude[1];
    state.bank_rad = attitude[2];
    state.position_ft[1] += command.climb_fps / 120.0;
}

void rebound_from(state::FlightState& state, const std::array<double, 3>& point) {
    state.position_ft = point;
    state.heading_rad = geometry::wrap_2pi(state.heading_rad + std::numbers::pi);
    auto& v = state.velocity_fps;
    v = {-0.5 * v[0], math::fabs(v[1]) / 2.0, -0.5 * v[2]};
    state.airspeed_fps = math::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    state.climb_rate_fps = v[1];
    state.report.rebound = 1;
}

state::FlightState interpolate_flight_state(const state::FlightState& newer,
                                            const state::FlightState& older, double t) {
    if (newer.destroyed && newer.wreck.has_value())
        return newer;
    t = math::isnan(t) ? 0.0 : math::clamp_checked(t, 0.0, 1.0);
    state::FlightState out = newer;
    if (t == 1.0)
        return out;
    for (int i = 0; i < 3; ++i) {
        lerp_into(out.position_ft[i], older.position_ft[i], newer.position_ft[i], t);
        lerp_into(out.velocity_fps[i], older.velocity_fps[i], newer.velocity_fps[i], t);
    }
    if (t == 0.0) {
        out.heading_rad = older.heading_rad;
        out.pitch_rad = older.pitch_rad;
        out.bank_rad = older.bank_rad;
    } else {
        const auto attitude = geometry::basis_heading_pitch_roll(geometry::basis_interpolate(
            geometry::rotation_from_euler(older.heading_rad, older.pitch_rad, older.bank_rad),
            geometry::rotation_from_euler(newer.heading_rad, newer.pitch_rad, newer.bank_rad), t));
        out.heading_rad = attitude[0];
        out.pitch_rad = attitude[1];
        out.bank_rad = attitude[2];
    }
    lerp_into(out.airspeed_fps, older.airspeed_fps, newer.airspeed_fps, t);
    auto& p = out.powered;
    const auto& a = older.powered;
    const auto& b = newer.powered;
    lerp_into(p.nozzle_command, a.nozzle_command, b.nozzle_command, t);
    lerp_into(p.nozzle_fraction, a.nozzle_fraction, b.nozzle_fraction, t);
    lerp_into(p.nacelle_command, a.nacelle_command, b.nacelle_command, t);
    lerp_into(p.nacelle_fraction, a.nacelle_fraction, b.nacelle_fraction, t);
    lerp_into(p.collective_command, a.collective_command, b.collective_command, t);
    lerp_into(p.rotor_speed_ratio, a.rotor_speed_ratio, b.rotor_speed_ratio, t);
    lerp_into(p.rotor_accumulator, a.rotor_accumulator, b.rotor_accumulator, t);
    lerp_into(out.throttle, older.throttle, newer.throttle, t);
    lerp_into(out.gear_position, older.gear_position, newer.gear_position, t);
    lerp_into(out.flaps_position, older.flaps_position, newer.flaps_position, t);
    lerp_into(out.airbrake_position, older.airbrake_position, newer.airbrake_position, t);
    lerp_into(out.hook_position, older.hook_position, newer.hook_position, t);
    lerp_into(out.vector_position, older.vector_position, newer.vector_position, t);
    return out;
}

} // namespace kerv_sim::flight::services
