#include "kerv_sim/flight/airframe_path.hpp"

#include "kerv_formats/flight_model.hpp"
#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/flight/airframe.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/flight/trim.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_sim/models/control.hpp"

#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace kerv_sim::flight::airframe_path {

namespace {

using geometry::Vec3;
using geometry::vec3_cross;
using geometry::vec3_dot;
using geometry::vec3_normalize;

constexpr double kTickSeconds = models::config::kTickSeconds;
constexpr double kGravityFps2 = 32.174;
// 40 degrees per second at full stick.
constexpr double kPitchCommandRate = 0.6981317007977318;
// The slowest speed the rate terms divide by.
constexpr double kRateFloorFps = 60.0;
constexpr double kSpeedCapFps = 6000.0;
constexpr double kWheelBaseFt = 18.0;
constexpr double kFpsPerMph = 5280.0 / 3600.0;
constexpr double kStandingFps = 1e-9;
constexpr double kHeldUnsupportedShare = 0.02;
constexpr std::uint8_t kNoDepartureStage = 5;

constexpr std::size_t kWingDamage = 25;

Vec3 add(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 scaled(const Vec3& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}

// `axis` made square to the unit vector `u` and normalised.
Vec3 square_to(const Vec3& axis, const Vec3& u) {
    return vec3_normalize(sub(axis, scaled(u, vec3_dot(axis, u))));
}

double unit_clamp(double v) {
    return math::clamp_checked(v, 0.0, 1.0);
}

// The research model's part of the tick.
struct ResearchTerms {
    double stall_factor = 1.0;
    double rho = 0.0;
    double alignment = 0.0;
    double spin_rate = 0.0;
};

} // namespace

research::ResearchRecord research_record_of(const models::config::Configuration& config) {
    const auto& profile = config.native;
    const auto& departure = profile.departure;
    research::ResearchRecord record;
    record.profile = profile;
    record.departure_flag = profile.extended_warning;
    record.departure_mode = departure.spin_entry == 2 ? 2 : (departure.spin_entry == 1 ? 1 : 0);
    const auto magnitude = [](std::int16_t v) { return math::fabs(static_cast<double>(v)); };
    const double top =
        math::fmax_keep(magnitude(departure.spin_yaw.low), magnitude(departure.spin_yaw.high));
    record.max_spin_rate_deg = math::sat_cast<std::int16_t>(top);
    record.recovery_rate =
        0.25 * math::fmax_keep(
                   static_cast<double>(record.max_spin_rate_deg) * math::kRadiansPerDegree, 0.01);
    return record;
}

void airframe_path(state::FlightState& state, const model::FlightModelHandle& model,
                   const slow_systems::SlowSystems& slow, const AirframePathInputs& inputs,
                   const GroundAt& ground_at, gear_contact::GearContact& contact) {
    const models::config::Configuration& config = *models::variety::model_configuration(model);
    const auto& tuning = config.tuning;
    const auto& aero = config.aerodynamics;
    const bool has_research = state.research.has_value();
    const bool assessed = slow.runway_assessed();
    const double pitch_out = inputs.shaped_stick[0];
    const double roll_out = inputs.shaped_stick[1];
    const double yaw_out = inputs.shaped_stick[2];
    const auto& handling = inputs.handling;
    const double yaw_factor = handling[2];
    const double yaw_offset = handling[4];
    const double authority = handling[5];
    const double drag_term = handling[6];
    const double yaw_lag = state.control_lag[0];
    const double pitch_lag = state.control_lag[1];

    report::Telemetry t = slow_systems::slow_systems_telemetry(state, slow, handling);

    // 1. Limits.
    const airframe::AirframeLimits limits = airframe::airframe_step(state, config);
    const double lo = limits.min_load_factor;
    const double hi = limits.max_load_factor;
    if (!(lo <= hi))
        throw std::logic_error("airframe load-factor limits crossed");
    const double k = limits.lift_ratio;
    const double vs = limits.stall_speed_fps;
    const double vref = limits.reference_stall_speed_fps;
    const double vc = airframe::native_speed_percent(state, limits.upper_speed_fps);

    // 2. Load-factor demand.
    double n = pitch_out > 0.0 ? 1.0 + pitch_out * (hi - 1.0) : 1.0 + pitch_out * (1.0 - lo);
    n = math::clamp_checked(n, lo, hi) * k;
    t.limits = {limits, pitch_out, n};
    double flap_lift = 0.0;
    double flap_factor = 1.0;
    if (has_research) {
        flap_lift = vc * aero.flaps_lift_f8 / 100.0;
        flap_lift = assessed ? flap_lift / 2.0
                             : flap_lift * state.gear_position +
                                   aero.flaps_lift_f8 * (1.0 - state.gear_position);
        flap_factor = 1.0 + state.flaps_position * flap_lift / 256.0;
        n *= flap_factor;
    }
    const bool wing_damaged = aircraft_systems::has_system_damage(state.systems, kWingDamage);
    if (wing_damaged)
        n *= 0.5;
    n *= authority;

    // 3. Research model.
    const Vec3 u = vec3_normalize(state.velocity_fps);
    const geometry::Basis before =
        geometry::rotation_from_euler(state.heading_rad, state.pitch_rad, state.bank_rad);
    const Vec3& nose = before.forward;
    const Vec3& up = before.up;
    const Vec3& wing = before.right;
    ResearchTerms rt;
    report::NativeFactors nf;
    double stalled_n = n;
    if (has_research) {
        auto& rs = *state.research;
        rt.alignment = vec3_dot(nose, u);
        research::ResearchStepInputs step_in;
        step_in.speed = state.airspeed_fps;
        step_in.stall_speed = vref;
        step_in.departure_depth = pitch_out;
        step_in.spin_control = yaw_out;
        step_in.bank = state.bank_rad;
        step_in.entry_rate = state.roll_rate;
        step_in.nose_alignment = rt.alignment;
        step_in.departure_enabled = !state.cheats.no_spins;
        // Standing on its gear the aircraft can neither stall nor spin: the research model
        // starts over while the gear contact holds it.
        rs.reset = rs.on_ground != 0 ? 1 : 0;
        const auto result = research::research_flight_step(rs, inputs.research_record, step_in);
        t.research.result = result;
        t.research.departure_outcome = rs.stage;

        rt.spin_rate = rs.spin_rate;
        rt.rho = math::fmin_keep(math::fabs(rt.spin_rate) / result.max_rate, 1.0);
        rt.stall_factor = 1.0 - 0.85 * rt.rho;
        stalled_n = n * rt.stall_factor;

        nf.research_counter = static_cast<std::uint32_t>(rs.stall_fraction);
        if (rs.stall_evaluated != 0) {
            const auto sc = kerv_formats::flight_model::native_scaled_controls(
                rs.stall_fraction, 1024, 1024, 1024, 256);
            nf.k1 = static_cast<double>(sc.roll) / 1024.0;
            nf.k2 = static_cast<double>(sc.pitch) / 1024.0;
            nf.k3 = static_cast<double>(sc.yaw) / 1024.0;
            nf.k4 = static_cast<double>(sc.lift) / 256.0;
            nf.applied = true;
        }
        const double z = math::fmax_keep(rt.alignment, 0.0);
        nf.sigma = rt.rho;
        nf.lambda = rt.rho * (0.75 * z * z + 0.25) / (2.0 * rt.rho * rt.rho + 1.0) + (1.0 - rt.rho);
        t.research.further = {rt.alignment, rt.rho};
    }
    const double k1 = nf.k1;
    const double k2 = nf.k2;
    const double k3 = nf.k3;
    const double k4 = nf.k4;
    const double sigma = nf.sigma;
    const double lambda = nf.lambda;
    nf.k1_lambda = k1 * lambda;
    nf.k2_applied = k2;
    nf.k3_lambda = k3 * lambda;

    // 4. The lagged load factor.
    state.control_authority += (stalled_n - state.control_authority) / 30.0;

    // 5. Roll rate and the reaction surfaces.
    const double speed = state.airspeed_fps;
    const double rate_speed = math::fmax_keep(speed, kRateFloorFps);
    const auto& profile = config.controls;
    t.ground_flags.profile_branch = profile.has_value() ? 1 : 0;
    const bool engine_with_fuel = state.fuel_lbs > 0.0 && state.engine_running;
    const bool airborne =
        state.position_ft[1] > slow.surface.height_ft + config.equipment.ground_clearance_ft;
    t.ground_flags.engine_with_fuel = engine_with_fuel ? 1 : 0;
    t.ground_flags.on_ground = airborne ? 0 : 1;
    if (!profile) {
        const double limit = has_research
                                 ? math::clamp_checked(aero.roll_limit_rad_per_second, 0.1, 6.0)
                                 : tuning.legacy_roll_limit_rad_per_second;
        t.roll.target = roll_out * limit * k * k1 * lambda;
        state.roll_rate +=
            (t.roll.target - state.roll_rate) * (kTickSeconds / tuning.roll_response_seconds);
    } else {
        const auto& roll_axis = has_research && profile->hybrid_roll.has_value()
                                    ? *profile->hybrid_roll
                                    : profile->roll;
        const double fraction = unit_clamp(speed / (2.0 * math::fmax_keep(vref, 1.0)));
        const double scale = fraction * k1 * lambda;
        t.roll.target = roll_out * scale;
        state.roll_rate = models::control::control_surface_deflection(
            state.roll_rate, roll_out, roll_axis, scale, kTickSeconds);

        if (engine_with_fuel && airborne) {
            const double low_speed = math::fmin_keep(2.0 * state.throttle, 1.0) *
                                     math::fmax_keep(1.0 - speed / 220.0, 0.0);
            t.roll.low_speed_deflection = low_speed;
            const std::array<double, 3> command{roll_out, pitch_out, yaw_out};
            for (std::size_t i = 0; i < 3; ++i)
                state.surface_deflection_rad[i] = models::control::control_surface_deflection(
                    state.surface_deflection_rad[i], command[i], profile->auxiliary[i], low_speed,
                    kTickSeconds);
        } else {
            state.surface_deflection_rad = {0.0, 0.0, 0.0};
        }
    }

    // 6. Pitch rate.
    const double cos_pitch = math::cos(state.pitch_rad);
    const double cos_bank = math::cos(state.bank_rad);
    t.pitch.load_term = (n - cos_pitch * cos_bank) * k2 * kGravityFps2 / rate_speed;
    t.pitch.direct_term = pitch_out * kPitchCommandRate * lambda * k;
    t.pitch.blended_target = sigma * t.pitch.direct_term + (1.0 - sigma) * t.pitch.load_term;
    state.pitch_rate += (t.pitch.blended_target - state.pitch_rate) *
                        (kTickSeconds / tuning.pitch_response_seconds);

    // 7. Trim angle and density ratio.
    const trim::TrimAndLapse trim = trim::trim_alpha_and_thrust_lapse(
        config, state.position_ft[1], speed, state.control_authority);
    double alpha = trim.alpha_rad;
    t.angles.trim_alpha_rad = alpha;
    if (has_research && speed < 2.0 * vs && vref < 2.0 * vs) {
        const double fixed = math::clamp_checked(tuning.trim_degrees + 8.0 * pitch_lag, 0.0, 10.0) *
                             math::kRadiansPerDegree;
        const double w = unit_clamp((speed - vref) / (2.0 * vs - vref));
        alpha = fixed + (alpha - fixed) * w;
        t.trim_blend = {true, fixed, w};
    }
    t.angles.alpha_rad = alpha;

    // 8. Turn.
    const Vec3 lift_axis = square_to(up, u);
    const double beta = vec3_dot(wing, u);
    const Vec3 trim_direction =
        add(scaled(u, math::cos(alpha)), scaled(lift_axis, math::sin(alpha)));
    const Vec3 align = vec3_cross(nose, trim_direction);
    const double align_rate = k * tuning.alignment_rate;
    t.turn.alignment_rate = align_rate;
    t.turn.coordinated_turn = kGravityFps2 * math::sin(state.bank_rad) * cos_pitch / rate_speed;
    const double rudder_input = yaw_lag * yaw_factor + yaw_offset;
    t.turn.rudder = tuning.rudder_rate * rudder_input * k3 * lambda * k;
    t.turn.yaw_deflection = state.surface_deflection_rad[2];
    const double yaw_sum = t.turn.coordinated_turn + t.turn.rudder + t.turn.yaw_deflection;
    const double pitch_sum = state.pitch_rate + state.surface_deflection_rad[1];
    const double sideslip_roll = assessed ? 0.0 : tuning.sideslip_roll * (-beta) * k * k1 * lambda;
    const double roll_sum = state.roll_rate + state.surface_deflection_rad[0] + sideslip_roll;
    Vec3 rotation = scaled(add(add(scaled(align, align_rate), scaled(up, yaw_sum)),
                               sub(scaled(wing, -pitch_sum), scaled(nose, roll_sum))),
                           kTickSeconds);
    if (has_research && state.research->on_ground != 0 && state.gear_position >= 0.99) {
        const double s = math::clamp_checked(yaw_lag, -1.0, 1.0);
        const double w = unit_clamp((50.0 - slow.ground_speed_fps / kFpsPerMph) / 40.0);
        const double forward = vec3_dot(add(state.velocity_fps, slow.surface.wind_fps), nose);
        t.turn.steering = forward / kWheelBaseFt * math::sin(w * s * (std::numbers::pi / 2.0));
        rotation = add(rotation, scaled(up, t.turn.steering * kTickSeconds));
    }
    if (has_research) {
        t.turn.research_rate = rt.spin_rate;
        rotation = add(rotation, scaled(up, rt.spin_rate * kTickSeconds));
    }
    if (slow.at_rest)
        rotation = {0.0, 0.0, 0.0};
    const geometry::Basis after = geometry::basis_rotate_axis_angle(before, rotation);
    const auto attitude = geometry::basis_heading_pitch_roll(after);
    state.heading_rad = attitude[0];
    state.pitch_rad = attitude[1];
    state.bank_rad = attitude[2];

    // 9. Thrust.
    const auto& propulsion = config.propulsion;
    const double top_thrust =
        math::fmax_keep(propulsion.military_thrust_lbf, propulsion.afterburner_thrust_lbf);
    double thrust = 0.0;
    if (state.engine_running)
        thrust =
            slow.afterburner_lit ? top_thrust : propulsion.military_thrust_lbf * state.throttle;
    const auto& engine = state.systems.engine;
    const double power = engine.flameout_seconds > 0.0 ? 0.0 : engine.power_fraction;
    const double effective_thrust = thrust * trim.lapse * power;

    // 10. Drag.
    const double carried = engine::carried_mass(state);
    const double mass = config.mass.empty_lbs + state.fuel_lbs + carried;
    const double beta_turned = vec3_dot(after.right, u);
    airframe::DragInputs drag_in;
    drag_in.weight_lbs = mass;
    drag_in.reference_speed_fps = limits.upper_speed_fps;
    drag_in.thrust_lbs = top_thrust;
    drag_in.thrust_lapse = trim.lapse;
    drag_in.load_share = limits.fuel_loading;
    drag_in.load_factor = state.control_authority;
    drag_in.sideslip_drag_lbs = beta_turned * beta_turned * tuning.sideslip_drag * mass * k;
    drag_in.speed_percent = vc;
    drag_in.extra_drag_percent = drag_term;
    drag_in.gear_on_ground = assessed ? 1 : 0;
    const airframe::DragBreakdown drag = airframe::drag_breakdown(state, config, drag_in);
    const double d = drag.drag_lbs;

    // 11. Acceleration.
    const Vec3 lift_turned = square_to(after.up, u);
    const double side_force = assessed ? 0.0 : tuning.sideslip_force * (-beta_turned) * k;
    const Vec3 axial =
        scaled(sub(scaled(after.forward, effective_thrust), scaled(u, d)), 1.0 / mass);
    const double lift_g = k4 * state.control_authority;
    const Vec3 specific = add(axial, scaled(lift_turned, lift_g));
    Vec3 accel = add(scaled(specific, kGravityFps2), scaled(after.right, side_force));
    accel[1] -= kGravityFps2;
    const double load_factor =
        lift_g * vec3_dot(lift_turned, after.up) - vec3_dot(u, after.up) * d / mass;
    const double unsupported = unit_clamp(1.0 - specific[1]);
    for (std::size_t i = 0; i < 3; ++i)
        state.velocity_fps[i] += accel[i] * kTickSeconds;
    state.load_factor = load_factor;

    // 12. Held on the ground.
    const bool held = assessed && slow.ground_speed_fps <= kStandingFps && state.throttle <= 0.0 &&
                      unsupported > kHeldUnsupportedShare;

    // 13. Speed cap.
    auto& v = state.velocity_fps;
    const double new_speed = math::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    state.airspeed_fps = new_speed;
    t.speed_cap.speed_before_fps = new_speed;
    if (new_speed > kSpeedCapFps) {
        v = scaled(v, kSpeedCapFps / new_speed);
        state.airspeed_fps = kSpeedCapFps;
        t.speed_cap.capped = true;
    }

    // 14. Telemetry and readout.
    const Vec3 omega = scaled(rotation, 1.0 / kTickSeconds);
    t.turn.spare = 0.0;
    t.drag = drag;
    t.masses = {mass, carried, state.payload_lbs};
    t.support = {load_factor, specific[1], unsupported};
    t.weights_ignored = state.cheats.ignore_weapon_weights;
    t.envelope = {
        vc,          flap_factor, flap_lift, n, rt.stall_factor, stalled_n, state.control_authority,
        wing_damaged};
    t.engine.throttle = state.throttle;
    t.engine.afterburner_throttle = config.equipment.afterburner_throttle;
    t.engine.fuel_flow_lbs_per_second = state.engine_running ? slow.fuel_flow_lbs_per_second : 0.0;
    t.engine.thrust_lbf = thrust;
    t.engine.density_ratio = trim.lapse;
    t.engine.power_fraction = power;
    t.engine.effective_thrust_lbf = effective_thrust;
    t.engine.status_code = slow.engine_status_code;
    t.engine.engine_running = state.engine_running ? 1 : 0;
    t.engine.fuel_exhausted = slow.fuel_exhausted ? 1 : 0;
    t.engine.afterburner_lit = slow.afterburner_lit ? 1 : 0;
    t.engine.unlimited_fuel = state.cheats.unlimited_fuel ? 1 : 0;
    t.native_factors = nf;
    t.stick = inputs.shaped_stick;
    t.holds = {static_cast<std::uint8_t>(slow.at_rest ? 1 : 0),
               static_cast<std::uint8_t>(held ? 1 : 0)};
    state.report.telemetry = std::move(t);

    auto& readout = state.readout;
    readout.tick = state.tick;
    readout.load_demand = n;
    readout.lift_load = state.control_authority * k4;
    readout.load_factor = load_factor;
    readout.roll_rate_out = -vec3_dot(omega, nose);
    readout.pitch_rate_out = -vec3_dot(omega, wing);
    readout.yaw_rate_out = vec3_dot(omega, up);
    readout.yaw_out = yaw_out;
    readout.yaw_lag = yaw_lag;
    readout.rudder = rudder_input * k3 * lambda;
    readout.research_counter = has_research ? nf.research_counter : 0;
    readout.departure_stage = has_research ? state.research->stage : kNoDepartureStage;

    // 15. Back to ground velocity.
    for (std::size_t i = 0; i < 3; ++i)
        v[i] += slow.surface.wind_fps[i];
    state.climb_rate_fps = v[1];
    if (held) {
        v[0] = 0.0;
        v[2] = 0.0;
        state.airspeed_fps = math::fabs(v[1]);
    }

    // 16, 17. Move and meet the ground.
    const std::array<double, 3> start = airframe::advance_position_120hz(state);
    const input::GroundSample below = ground_at(state.position_ft[0], state.position_ft[2]);
    std::optional<kerv_sim::research::ResearchState> adapter = std::move(state.research);
    state.research.reset();
    airframe::GroundSupport support;
    support.held = held;
    support.velocity_fps = {slow.surface.wind_fps[0], slow.surface.wind_fps[2]};
    support.handling = {unsupported, slow.crosswind};
    support.point = start;
    support.pitch_input = pitch_out;
    airframe::ground_contact_step(state, std::move(adapter), config, below, support, contact);
}

} // namespace kerv_sim::flight::airframe_path
