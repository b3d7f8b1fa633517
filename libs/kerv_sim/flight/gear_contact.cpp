#include "kerv_sim/flight/gear_contact.hpp"

#include "kerv_sim/flight/touchdown.hpp"
#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::gear_contact {
namespace {

using powered::params::PoweredLiftKind;

constexpr std::uint32_t kGradeAfterTicks = 600;
constexpr std::size_t kGearDamage = 16;
constexpr double kMaximumRollPitch = 0.3490658503988659; // 20 degrees
constexpr double kNoseSettle = 0.9833333333333333;

enum class Touch { Normal, Hard, Crash };

double unit(double v) { return math::isnan(v) ? 0.0 : math::clamp_checked(v, 0.0, 1.0); }

void record(state::FlightState& state, LandingReason reason) {
    state.report.ground_contact.code = static_cast<std::uint32_t>(reason);
}

Touch judge(const state::FlightState& state, const input::GroundSample& ground, double height) {
    const touchdown::Contact flags{height, ground.surface_flag, ground.on_runway};
    if (touchdown::hover_lift_class(state) == 0) {
        switch (native_departure_stage(state::configuration_of(state).native.landing, state,
                                       flags.first, flags.second)) {
        case 0:
            return Touch::Normal;
        case 5:
            return Touch::Hard;
        default:
            return Touch::Crash;
        }
    }
    const std::uint8_t code = touchdown::rounded_extent_check(state, flags).code;
    if (code == 7)
        return Touch::Hard;
    return code == 8 || code < 6 ? Touch::Crash : Touch::Normal;
}

} // namespace

std::uint8_t native_departure_stage(const kerv_formats::flight_model::LandingLimits& limits,
                                    const state::FlightState& state, bool first_flag,
                                    bool second_flag) {
    const double sh = math::sin(state.heading_rad);
    const double ch = math::cos(state.heading_rad);
    const double sp = math::sin(state.pitch_rad);
    const double cp = math::cos(state.pitch_rad);
    const double sb = math::sin(state.bank_rad);
    const double cb = math::cos(state.bank_rad);
    const auto& v = state.velocity_fps;
    double side = (sh * sp * sb + ch * cb) * v[0] - cp * sb * v[1] + (ch * sp * sb - sh * cb) * v[2];
    double forward = cp * sh * v[0] + sp * v[1] + ch * cp * v[2];
    double vertical = v[1];

    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&state.model);
    if (!first_flag && !second_flag && variety != nullptr && variety->lift != nullptr) {
        const auto& lift = *variety->lift;
        bool counts = false;
        if (lift.kind == PoweredLiftKind::VectorJet)
            counts = unit(state.powered.nozzle_command) *
                         (lift.jet ? lift.jet->nozzle_range_degrees : 100.0) <
                     60.0;
        else if (lift.kind == PoweredLiftKind::Tiltrotor)
            counts = unit(state.powered.nacelle_command) *
                         (lift.tiltrotor ? lift.tiltrotor->nacelle_range_degrees : 97.5) <
                     75.0;
        if (!counts) {
            side = 0.0;
            forward = 0.0;
            vertical = 0.0;
        }
    }
    const auto fixed8 = [](double x) { return math::sat_cast<std::int32_t>(x * 256.0); };
    return kerv_formats::flight_model::native_departure_thresholds(
        limits, fixed8(state.bank_rad * math::kDegreesPerRadian),
        fixed8(state.pitch_rad * math::kDegreesPerRadian), fixed8(forward), fixed8(side),
        static_cast<std::int16_t>(math::sat_cast<std::int32_t>(
            math::clamp_checked(vertical, -32768.0, 32767.0))));
}

double bounce(state::FlightState& state, double contact_height_ft, double vertical_fps) {
    state.position_ft[1] = contact_height_ft + 1.0;
    auto& v = state.velocity_fps;
    v[1] = math::fmax_keep(-0.5 * vertical_fps, 20.0);
    state.climb_rate_fps = v[1];
    if (state.pitch_rad < 0.0)
        state.pitch_rad = -0.5 * state.pitch_rad;
    state.airspeed_fps = math::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return v[1];
}

double gear_contact_step(GearContact& contact, state::FlightState& state,
                         const input::GroundSample& ground, const ContactInputs& inputs) {
    const auto& c = state::configuration_of(state);
    const double g = ground.height_ft + c.equipment.ground_clearance_ft;
    const double p = unit(inputs.wheel_load);
    double& altitude = state.position_ft[1];
    auto& v = state.velocity_fps;
    const auto set_ground_flag = [&](bool on) {
        contact.on_ground = on;
        if (state.research)
            state.research->on_ground = on ? 1 : 0;
    };

    std::optional<LandingReason> touchdown_reason;
    if (contact.on_ground) {
        if (altitude > g + 0.05) {
            set_ground_flag(false);
            record(state, LandingReason::LiftedOff);
            state.climb_rate_fps = v[1];
            return v[1];
        }
        if (p <= 0.02 && altitude >= g && state.climb_rate_fps > 0.1) {
            set_ground_flag(false);
            record(state, LandingReason::TookOff);
            state.report.ground_contact.lift_off = p;
            state.climb_rate_fps = v[1];
            return v[1];
        }
    } else if (altitude > g) {
        if (contact.ticks_since_contact != UINT32_MAX)
            ++contact.ticks_since_contact;
        record(state, LandingReason::Airborne);
        state.climb_rate_fps = v[1];
        return v[1];
    } else {
        const Touch touch = judge(state, ground, altitude - ground.height_ft);
        if (touch == Touch::Crash || state.gear_position < 0.99) {
            record(state, LandingReason::Crash);
            if (inputs.bounces) {
                const double climb = bounce(state, g, state.climb_rate_fps);
                state.report.ground_contact.detail.flags[0] = 1;
                return climb;
            }
            state.destroyed = true;
            state.engine_running = false;
            state.afterburner_selected = false;
            state.airspeed_fps = 0.0;
            v = {0.0, 0.0, 0.0};
            altitude = math::fmax_keep(altitude, g);
            state.climb_rate_fps = 0.0;
            return 0.0;
        }
        if (touch == Touch::Hard) {
            if (!aircraft_systems::has_system_damage(state.systems, kGearDamage)) {
                aircraft_systems::apply_system_damage(state.systems, kGearDamage, 0.0);
            }
            aircraft_systems::push_system_message(state.systems, "Hard landing: gear damaged");
        }
        auto& detail = state.report.ground_contact.detail.touchdown;
        detail.pitch_deg = state.pitch_rad * math::kDegreesPerRadian;
        detail.bank_deg = state.bank_rad * math::kDegreesPerRadian;
        detail.vertical_speed_fps = v[1];
        touchdown_reason = LandingReason::Touchdown;
        if (contact.ticks_since_contact >= kGradeAfterTicks) {
            const auto& limits = c.native.landing;
            const bool gentle = -v[1] <= limits.descent_fps / 2.0 &&
                                math::fabs(detail.bank_deg) <= limits.roll_degrees / 2.0;
            const std::uint32_t grade = gentle ? 100 : 50;
            ++contact.landings_graded;
            contact.grade_sum += grade;
            detail.grade = grade;
            touchdown_reason = LandingReason::GradedTouchdown;
        }
        contact.ticks_since_contact = 0;
    }

    // The ground roll.
    set_ground_flag(true);
    altitude = g;
    state.climb_rate_fps = math::fmax_keep(state.climb_rate_fps, 0.0);
    v[1] = state.climb_rate_fps;
    const double s = math::fmin_keep(
        1.0, c.tuning.tire_scrub_rate * p * (1.0 - 0.5 * unit(inputs.damping)) / 120.0);
    double speed = math::hypot(v[0], v[2]);
    const double hx = speed * math::sin(state.heading_rad);
    const double hz = speed * math::cos(state.heading_rad);
    v[0] += (hx - v[0]) * s;
    v[2] += (hz - v[2]) * s;
    speed = math::hypot(v[0], v[2]);
    const double a =
        p * (state.airbrake_out ? c.tuning.brake_deceleration : c.tuning.rolling_deceleration);
    const double slow = math::fmax_keep(1.0 - (a / 120.0) / math::fmax_keep(speed, 0.01), 0.0);
    v[0] *= slow;
    v[2] *= slow;
    if (a / 120.0 >= speed && state.airbrake_out) {
        v[0] = 0.0;
        v[2] = 0.0;
    }
    state.position_ft[0] = inputs.start_ft[0] + v[0] / 120.0;
    state.position_ft[2] = inputs.start_ft[2] + v[2] / 120.0;
    state.bank_rad = 0.0;
    state.pitch_rad = math::clamp_checked(state.pitch_rad, 0.0, kMaximumRollPitch);
    if (inputs.pitch_input <= 0.0)
        state.pitch_rad *= kNoseSettle;
    const double ax = v[0] - ground.wind_fps[0];
    const double ay = v[1] - ground.wind_fps[1];
    const double az = v[2] - ground.wind_fps[2];
    state.airspeed_fps = math::sqrt(ax * ax + ay * ay + az * az);
    record(state, touchdown_reason.value_or(LandingReason::Rolling));
    return v[1];
}

} // namespace kerv_sim::flight::gear_contact
