#include "kerv_sim/flight/airframe.hpp"

#include "kerv_formats/flight_model.hpp"
#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/flight/envelope.hpp"
#include "kerv_sim/flight/gear_contact.hpp"
#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/powered/helicopter.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_sim/models/config.hpp"

#include <cstdint>
#include <stdexcept>

namespace kerv_sim::flight::airframe {

namespace {

using kerv_formats::aircraft::Envelope;
using kerv_formats::aircraft::envelope_bounds;

constexpr double kNoEnvelopeStallFps = 900.0;
constexpr double kNoEnvelopeUpperFps = 1000.0;
constexpr double kExtraG = 9.0;
constexpr double kGravityFps2 = math::kGravity;
constexpr double kTickSeconds = 1.0 / 120.0;

const Envelope& one_g_envelope(const std::vector<Envelope>& envelopes) {
    if (const Envelope* level = kerv_formats::aircraft::find_envelope(envelopes, 1))
        return *level;
    throw std::logic_error("flight configuration has no 1-G envelope");
}

double highest_altitude(const Envelope& envelope) {
    double top = envelope.points.empty() ? 0.0 : envelope.points.front().altitude_ft;
    for (const auto& p : envelope.points)
        top = math::fmax_keep(top, p.altitude_ft);
    return top;
}

double with_extra_g(double g, bool extra_g) {
    return extra_g ? math::fmax_keep(g, kExtraG) : g;
}

// The contact code of a ground strike; its detail byte tells whether the aircraft bounced.
constexpr std::uint32_t kGroundStrikeCode = 8;

} // namespace

void stop_dead(state::FlightState& state) {
    state.destroyed = true;
    state.engine_running = false;
    state.afterburner_selected = false;
    state.climb_rate_fps = 0.0;
    state.airspeed_fps = 0.0;
    state.velocity_fps = {0.0, 0.0, 0.0};
}

AirframeLimits airframe_step(const state::FlightState& state,
                             const models::config::Configuration& config) {
    const auto& envelopes = config.aerodynamics.envelopes;
    const double altitude = state.position_ft[1];
    const double speed = state.airspeed_fps;
    const bool research = state.research.has_value();
    const bool extra_g = state.cheats.extra_g;

    AirframeLimits limits;
    limits.envelope_weight_scale = state.envelope_weight_scale;
    limits.flap_position = state.flaps_position;
    limits.extra_g = extra_g;

    const Envelope& level = one_g_envelope(envelopes);
    const auto level_bounds = envelope_bounds(level.points, altitude);
    limits.outside_envelope = !level_bounds.has_value();
    limits.stall_speed_fps = level_bounds ? level_bounds->first : kNoEnvelopeStallFps;
    limits.upper_speed_fps = level_bounds ? level_bounds->second : kNoEnvelopeUpperFps;
    limits.flap_stall_speed_fps = (1.0 - 0.25 * state.flaps_position) * limits.stall_speed_fps;

    double raw_max = 1.0;
    double raw_min = -1.0;
    for (const auto& e : envelopes) {
        const auto bounds = envelope_bounds(e.points, altitude);
        if (!bounds || !(bounds->first <= speed && speed <= bounds->second))
            continue;
        const double g = static_cast<double>(e.g);
        raw_max = math::fmax_keep(raw_max, g);
        raw_min = math::fmin_keep(raw_min, g);
        ++limits.envelopes_at_point;
    }

    if (research) {
        limits.overspeed = envelope::envelope_limits_at(envelopes, altitude, speed);
        if (limits.overspeed)
            raw_max = math::fmax_keep(limits.overspeed->g, raw_max);
        if (limits.outside_envelope) {
            const double top = highest_altitude(level);
            // density_ratio is already within 0..1 and 1 when the quotient is not finite.
            if (altitude > top)
                raw_max *= envelope::density_ratio(altitude, top);
        }
    }
    limits.raw_max_g = raw_max;
    limits.raw_min_g = raw_min;

    limits.fuel_loading = (state.fuel_lbs + engine::carried_mass(state)) / config.mass.empty_lbs;
    limits.loading_factor =
        1.0 + config.aerodynamics.loaded_elevator_percent * limits.fuel_loading / 100.0;
    limits.scaled_max_g = raw_max / limits.loading_factor;
    limits.min_load_factor = raw_min / limits.loading_factor;

    limits.reference_stall_speed_fps =
        research ? limits.flap_stall_speed_fps : limits.stall_speed_fps;
    const double ratio = speed / math::fmax_keep(limits.reference_stall_speed_fps, 1.0);
    limits.lift_ratio = math::fmin_keep(1.0, ratio * ratio);

    if (!research) {
        limits.max_load_factor = with_extra_g(limits.scaled_max_g, extra_g);
        return limits;
    }

    if ((limits.envelopes_at_point > 0 || limits.overspeed) && raw_max >= 1.0)
        limits.scaled_max_g = math::fmax_keep(limits.scaled_max_g, 1.0);
    limits.max_load_factor = with_extra_g(limits.scaled_max_g, extra_g);

    const auto corner =
        envelope::higher_g_envelope_above(envelopes, altitude, limits.flap_stall_speed_fps);
    if (corner) {
        limits.corner_speed_fps = corner->min_speed_fps;
        limits.corner_g = static_cast<double>(corner->g);
        if (speed < limits.corner_speed_fps) {
            limits.corner_fraction =
                math::clamp_data((speed - limits.flap_stall_speed_fps) /
                                     (limits.corner_speed_fps - limits.flap_stall_speed_fps),
                                 0.0, 1.0);
            const double top = with_extra_g(limits.corner_g, extra_g);
            double pull = 1.0 + (top - 1.0) * limits.corner_fraction;
            if (!extra_g)
                pull /= limits.loading_factor;
            limits.pull_limit_g = pull;
            limits.pull_limited = true;
            limits.max_load_factor = pull;
        }
    }
    return limits;
}

DragBreakdown drag_breakdown(const state::FlightState& state,
                             const models::config::Configuration& config,
                             const DragInputs& inputs) {
    const auto& aero = config.aerodynamics;
    const auto& profile = config.native.drag;
    const double speed = state.airspeed_fps;
    const double weight = inputs.weight_lbs;
    const bool research = state.research.has_value();

    DragBreakdown d;
    const double level =
        math::fmax_keep(inputs.reference_speed_fps * aero.level_speed_fraction, 100.0);
    const double q = speed / level;
    d.clean_drag_lbs = q * q * inputs.thrust_lbs * inputs.thrust_lapse;
    d.load_drag_lbs = d.clean_drag_lbs * inputs.load_share * aero.loaded_drag_percent / 100.0;
    d.g_pull_drag_lbs = math::fmax_keep(math::fabs(inputs.load_factor) - 1.0, 0.0) *
                        aero.g_pull_drag_f8 * weight / 256.0;
    d.gear_on_ground = inputs.gear_on_ground;
    d.gear_drag_lbs =
        inputs.gear_on_ground != 0
            ? 0.0
            : state.gear_position * static_cast<double>(profile.gear) * weight / 256.0;
    d.deployable_factor = research ? inputs.speed_percent / 100.0 : 1.0;
    d.flaps_drag_lbs = state.flaps_position * static_cast<double>(profile.flaps) * weight / 256.0 *
                       d.deployable_factor;
    d.airbrake_drag_lbs = state.airbrake_position * static_cast<double>(profile.airbrake) * weight /
                          256.0 * d.deployable_factor;
    d.sideslip_drag_lbs = inputs.sideslip_drag_lbs;
    d.extra_drag_percent = inputs.extra_drag_percent;

    d.base_drag_lbs = d.clean_drag_lbs + d.load_drag_lbs + d.sideslip_drag_lbs + d.g_pull_drag_lbs +
                      d.gear_drag_lbs + d.flaps_drag_lbs + d.airbrake_drag_lbs;
    d.total_drag_lbs = d.base_drag_lbs * (1.0 + inputs.extra_drag_percent / 100.0);

    if (research) {
        const double cap = speed * weight / kGravityFps2 / kTickSeconds;
        d.speed_cap_lbs = cap;
        // A NaN total yields the cap.
        d.drag_lbs = math::fmin_keep(d.total_drag_lbs, cap);
    } else {
        d.drag_lbs = d.total_drag_lbs;
    }
    d.capped_drag_lbs = d.drag_lbs;
    return d;
}

double native_speed_percent(const state::FlightState& state, double reference_fps) {
    const auto speed_f8 = math::sat_cast<std::int32_t>(state.airspeed_fps * 256.0);
    const auto altitude_f8 = math::sat_cast<std::int32_t>(state.position_ft[1] * 256.0);
    // A NaN reference reaches the retail rule as 0, which it refuses; finite ones are at least 1.
    const auto reference =
        math::isnan(reference_fps)
            ? std::int16_t{0}
            : math::sat_cast<std::int16_t>(math::fmax_keep(math::round(reference_fps), 1.0));
    double percent = 0.0;
    if (const auto retail = kerv_formats::flight_model::native_upper_speed_bound(
            speed_f8, altitude_f8, reference)) {
        percent = static_cast<double>(*retail);
    } else {
        const double divisor =
            math::isnan(reference_fps) ? 1.0 : math::fmax_keep(reference_fps, 1.0);
        percent = static_cast<double>(
            math::sat_cast<std::int64_t>(math::round(state.airspeed_fps / divisor * 100.0)));
    }
    return math::clamp_checked(percent, 0.0, 100.0);
}

void ground_contact_step(state::FlightState& state, std::optional<research::ResearchState> adapter,
                         const models::config::Configuration& config,
                         const input::GroundSample& ground, const GroundSupport& support,
                         gear_contact::GearContact& contact) {
    if (!adapter) {
        const double contact_height = ground.height_ft + config.equipment.ground_clearance_ft;
        double& altitude = state.position_ft[1];
        if (!(altitude <= contact_height))
            return;
        auto& strike = state.report.ground_contact;
        strike.code = kGroundStrikeCode;
        if (state.cheats.no_crashes) {
            strike.strike = 1;
            gear_contact::bounce(state, contact_height, state.velocity_fps[1]);
        } else {
            strike.strike = 0;
            altitude = contact_height;
            stop_dead(state);
        }
        return;
    }

    state.research = std::move(adapter);
    gear_contact::ContactInputs inputs;
    inputs.start_ft = support.point;
    inputs.wheel_load = support.handling[0];
    inputs.damping = support.handling[1];
    inputs.pitch_input = support.pitch_input;
    inputs.bounces = state.cheats.no_crashes;
    gear_contact::gear_contact_step(contact, state, ground, inputs);
    if (support.held && state.research->on_ground != 0) {
        state.position_ft[0] = support.point[0];
        state.position_ft[2] = support.point[2];
        state.velocity_fps[0] = 0.0;
        state.velocity_fps[2] = 0.0;
        state.airspeed_fps = math::hypot(support.velocity_fps[0], support.velocity_fps[1]);
    }
}

void destroy_with_message(state::FlightState& state, std::string_view text) {
    stop_dead(state);
    aircraft_systems::push_system_message(state.systems, text);
}

std::array<double, 3> advance_position_120hz(state::FlightState& state) {
    const std::array<double, 3> before = state.position_ft;
    for (std::size_t i = 0; i < 3; ++i)
        state.position_ft[i] += state.velocity_fps[i] * 0.008333333333333333;
    return before;
}

double engine_power_available(const state::FlightState& state, double available_power) {
    if (!state.engine_running)
        return 0.0;
    const double level = powered::helicopter::engine_power_level(state);
    const double ratio =
        atmosphere::air_density_at(state.position_ft[1]) / atmosphere::sea_level_air_density();
    return math::pow(ratio, 0.8) * available_power * level *
           math::clamp_checked(state.throttle, 0.0, 1.0);
}

} // namespace kerv_sim::flight::airframe
