#include "kerv_sim/flight/powered/airborne_start.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/helicopter.hpp"
#include "kerv_sim/flight/powered/hover_setup.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/setup.hpp"
#include "kerv_sim/math.hpp"

#include <variant>

namespace kerv_sim::flight::powered::airborne_start {

namespace {

using geometry::Vec3;

constexpr double kAttitudeStep = 0.002;
constexpr double kPitchLimit = 0.05;
constexpr double kTrimLimit = 0.1;
constexpr double kDeterminantFloor = 1e-14;
constexpr double kRotorFirstStep = 0.002;
constexpr double kRotorFirstLimit = 0.05;
constexpr double kJetFirstStep = 0.01;
constexpr double kJetFirstLimit = 0.3;
constexpr double kStartPitch = 0.06;

using hover_setup::powered_lift_of;

Vec3 level_velocity(double heading_rad, double speed) {
    return {speed * math::sin(heading_rad), 0.0, speed * math::cos(heading_rad)};
}

void add_offset(state::FlightState& state, const Vec3& offset) {
    for (std::size_t i = 0; i < 3; ++i)
        state.velocity_fps[i] += offset[i];
    state.climb_rate_fps = state.velocity_fps[1];
}

// Zero airspeed after the trims failed at the start airspeed: a hover trim, else full throttle
// and collective.
void start_in_hover(state::FlightState& state, bool hover_trimmed) {
    if (!hover_trimmed) {
        state.throttle = 1.0;
        state.powered.collective_command = 1.0;
        state.powered.collective_position = 1.0;
    }
    state.airspeed_fps = 0.0;
    state.velocity_fps = {0.0, 0.0, 0.0};
}

// Single-rotor and tandem start with the layout's trim.
bool trimmed_start(state::FlightState& state, const Vec3& offset,
                   bool (*trim)(state::FlightState&, double)) {
    const double a = start_airspeed(state).value_or(0.0);
    bool moving = false;
    if (trim(state, a)) {
        moving = state.airspeed_fps > 0.0;
    } else {
        start_in_hover(state, trim(state, 0.0));
    }
    add_offset(state, offset);
    return moving;
}

TrialResidual run_trial(state::FlightState& copy, const TrialTick& tick) {
    const Vec3 before = copy.velocity_fps;
    tick(copy, copy.position_ft[1] - kTrialGroundDepthFt);
    const Vec3 after = copy.velocity_fps;
    const Vec3 dv{after[0] - before[0], after[1] - before[1], after[2] - before[2]};
    const double length = math::fmax_keep(rigid_body::vec3_length(before), 1e-12);
    const Vec3 u{before[0] / length, before[1] / length, before[2] / length};
    return {geometry::vec3_dot(u, dv) / kGravityPerTick, dv[1] / kGravityPerTick,
            10.0 * controls::body_rates(copy)[1]};
}

double det3(const std::array<TrialValues, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

} // namespace

double jet_start_thrust(const state::FlightState& state, double throttle) {
    if (!state.engine_running)
        return 0.0;
    const auto& c = state::configuration_of(state);
    return helicopter::engine_power_level(state) * throttle * c.propulsion.military_thrust_lbf *
           math::exp(-math::fmax_keep(state.position_ft[1], 0.0) / c.tuning.thrust_lapse_feet);
}

TrialResidual rotor_start_trial(const state::FlightState& state, const TrialValues& x,
                                const TrialTick& tick) {
    state::FlightState copy = state;
    copy.powered.collective_command = x[0];
    copy.powered.collective_position = x[0];
    copy.pitch_rad = x[1];
    copy.powered.trim[0] = x[2];
    return run_trial(copy, tick);
}

TrialResidual jet_start_trial(const state::FlightState& state, const TrialValues& x,
                              const TrialTick& tick) {
    state::FlightState copy = state;
    copy.throttle = x[0];
    copy.pitch_rad = x[1];
    copy.powered.trim = {x[2], 0.0, 0.0};
    const double thrust = jet_start_thrust(copy, x[0]);
    copy.powered.engine_output = thrust;
    copy.powered.total_thrust_lbf = thrust;
    return run_trial(copy, tick);
}

Refinement refine_by_trials(const std::function<TrialResidual(const TrialValues&)>& trial,
                            const TrialValues& start, double first_step, double first_limit) {
    Refinement out;
    out.x = start;
    out.residual = trial(out.x);
    out.trials = 1;
    const TrialValues steps{first_step, kAttitudeStep, kAttitudeStep};
    const TrialValues limits{first_limit, kPitchLimit, kTrimLimit};
    for (int iteration = 0; iteration < kTrialIterations; ++iteration) {
        const auto& r = out.residual;
        if (math::fabs(r[0]) < kTrialTolerance && math::fabs(r[1]) < kTrialTolerance &&
            math::fabs(r[2]) < kTrialTolerance)
            break;
        // j[i][k]: d residual i / d value k.
        std::array<TrialValues, 3> j{};
        for (std::size_t k = 0; k < 3; ++k) {
            TrialValues raised = out.x;
            raised[k] += steps[k];
            const TrialResidual rk = trial(raised);
            ++out.trials;
            for (std::size_t i = 0; i < 3; ++i)
                j[i][k] = (rk[i] - r[i]) / steps[k];
        }
        const double det = det3(j);
        if (!(math::fabs(det) >= kDeterminantFloor))
            break;
        TrialValues d{};
        for (std::size_t k = 0; k < 3; ++k) {
            auto m = j;
            for (std::size_t i = 0; i < 3; ++i)
                m[i][k] = -r[i];
            d[k] = math::clamp_data(det3(m) / det, -limits[k], limits[k]);
        }
        for (std::size_t k = 0; k < 3; ++k)
            out.x[k] += d[k];
        out.residual = trial(out.x);
        ++out.trials;
    }
    return out;
}

std::optional<double> start_airspeed(const state::FlightState& state) {
    if (state.airspeed_fps > 0.0)
        return state.airspeed_fps;
    return setup::envelope_start_speed(state::configuration_of(state).aerodynamics.envelopes,
                                       state.position_ft[1]);
}

bool tandem_airborne_start(state::FlightState& state, const Vec3& offset) {
    return trimmed_start(state, offset, &hover_setup::trim_tandem_at_speed);
}

bool tiltrotor_airborne_start(state::FlightState& state, const Vec3& offset,
                              double helicopter_nacelle_degrees, const TrialTick& tick) {
    const double a = start_airspeed(state).value_or(0.0);
    bool moving = false;
    if (hover_setup::trim_side_by_side_at_speed(state, a, 0.0)) {
        moving = state.airspeed_fps > 0.0;
        if (moving) {
            const state::FlightState& trimmed = state;
            const auto refined = refine_by_trials(
                [&](const TrialValues& x) { return rotor_start_trial(trimmed, x, tick); },
                {state.powered.collective_position, state.pitch_rad, state.powered.trim[0]},
                kRotorFirstStep, kRotorFirstLimit);
            const double collective = math::clamp_data(refined.x[0], 0.0, 1.0);
            state.powered.collective_command = collective;
            state.powered.collective_position = collective;
            state.pitch_rad = math::clamp_data(refined.x[1], -0.3, 0.6);
            state.powered.trim[0] = math::clamp_data(refined.x[2], -1.0, 1.0);
        }
    } else {
        start_in_hover(state, hover_setup::trim_side_by_side_at_speed(
                                  state, 0.0, helicopter_nacelle_degrees));
    }
    add_offset(state, offset);
    return moving;
}

bool jet_airborne_start(state::FlightState& state, const Vec3& offset, const TrialTick& tick) {
    const auto a = start_airspeed(state);
    if (!a)
        return false;
    auto& p = state.powered;
    controls::set_body_rates(state, {0.0, 0.0, 0.0});
    controls::set_last_body_rates(state, 0.0, 0.0);
    p.lift_engine_spool = 0.0;
    p.lift_engine_output = 0.0;
    p.nozzle_command = 0.0;
    p.nozzle_command_value = 0.0;
    p.nozzle_fraction = 0.0;
    p.nozzle_settle = 0.0;
    const Vec3 level = level_velocity(state.heading_rad, *a);
    state.velocity_fps = level;
    state.airspeed_fps = *a;
    state.climb_rate_fps = 0.0;
    state.pitch_rad = kStartPitch;
    state.bank_rad = 0.0;
    state.throttle = math::clamp_data(state.throttle, 0.05, 1.0);

    const state::FlightState& level_state = state;
    const auto refined = refine_by_trials(
        [&](const TrialValues& x) { return jet_start_trial(level_state, x, tick); },
        {state.throttle, kStartPitch, 0.0}, kJetFirstStep, kJetFirstLimit);
    state.throttle = math::clamp_data(refined.x[0], 0.0, 1.0);
    state.pitch_rad = math::clamp_data(refined.x[1], -0.3, 0.6);
    p.trim = {math::clamp_data(refined.x[2], -1.0, 1.0), 0.0, 0.0};
    const double thrust = jet_start_thrust(state, state.throttle);
    p.engine_output = thrust;
    p.total_thrust_lbf = thrust;
    state.velocity_fps = level;
    add_offset(state, offset);
    return true;
}

bool trim_rotorcraft_start(state::FlightState& state, const Vec3& offset, const TrialTick& tick) {
    if (state.tick != 0 || state.native.has_value() || !state.research.has_value() ||
        state.research->on_ground != 0 || state.destroyed)
        return false;
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr)
        return false;
    const params::PoweredLift copy = *lift;
    const auto& c = state::configuration_of(state);
    if (rotor::single_rotor_inputs(copy, c))
        return trimmed_start(state, offset, &hover_setup::trim_at_speed);
    if (rotor::tandem_rotor_inputs(copy, c))
        return tandem_airborne_start(state, offset);
    if (copy.jet.has_value())
        return jet_airborne_start(state, offset, tick);
    if (copy.tiltrotor.has_value() && rotor::side_by_side_rotor_inputs(copy, c))
        return tiltrotor_airborne_start(state, offset, copy.tiltrotor->helicopter_nacelle_degrees,
                                        tick);
    return false;
}

void spin_up_rotor(state::FlightState& state, const HandsOffTick& tick, int ticks) {
    const auto* lift = powered_lift_of(state);
    auto& p = state.powered;
    if (lift == nullptr || !lift->rotor.has_value()) {
        p.rotor_speed_ratio = 0.0;
        p.target_rotor_speed_ratio = 0.0;
        p.engine_output = 0.0;
        p.rotor_lag = {};
        p.second_rotor_lag = {};
        p.rotor_accumulator = 0.0;
        return;
    }
    // The hover inflow of the air at the altitude, per disc.
    const auto& c = state::configuration_of(state);
    const double density = atmosphere::air_density_at(state.position_ft[1]);
    const double weight = c.mass.empty_lbs + state.fuel_lbs + engine::carried_mass(state);
    double load = weight;
    double area = 0.0;
    if (const auto single = rotor::single_rotor_inputs(*lift, c)) {
        area = single->main_disc.disc_area_ft2;
    } else if (const auto tandem = rotor::tandem_rotor_inputs(*lift, c)) {
        area = tandem->front_disc.disc_area_ft2;
        load = weight / 2.0;
    } else if (const auto side = rotor::side_by_side_rotor_inputs(*lift, c)) {
        area = side->left_disc.disc_area_ft2;
        load = weight / 2.0;
    }
    const double inflow = area > 0.0 ? math::sqrt(load / (2.0 * density * area)) : 0.0;
    p.rotor_speed_ratio = 1.0;
    p.target_rotor_speed_ratio = 1.0;
    p.rotor_lag = {0.0, 0.0, inflow};
    p.second_rotor_lag = {0.0, 0.0, inflow};
    if (lift->tiltrotor.has_value()) {
        const double range = lift->tiltrotor->nacelle_range_degrees;
        const double fraction =
            range > 0.0 ? lift->tiltrotor->helicopter_nacelle_degrees / range : 1.0;
        const double set = fraction >= 0.5 ? 1.0 : math::clamp_data(fraction, 0.0, 1.0);
        p.nacelle_command = set;
        p.nacelle_fraction = set;
    }
    state::FlightState copy = state;
    for (int i = 0; i < ticks; ++i)
        tick(copy);
    p.rotor_speed_ratio = copy.powered.rotor_speed_ratio;
    p.target_rotor_speed_ratio = copy.powered.target_rotor_speed_ratio;
    p.rotor_lag = copy.powered.rotor_lag;
    p.second_rotor_lag = copy.powered.second_rotor_lag;
    p.engine_output = copy.powered.engine_output;
    p.rotor_accumulator = copy.powered.rotor_accumulator;
}

} // namespace kerv_sim::flight::powered::airborne_start
