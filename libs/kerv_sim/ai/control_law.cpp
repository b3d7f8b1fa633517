#include "kerv_sim/ai/control_law.hpp"

#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"

#include <numbers>
#include <variant>

namespace kerv_sim::ai::control_law {

namespace {

using flight::powered::params::PoweredLiftKind;
using geometry::wrap_pi;
using math::clamp_checked;
using math::kGravity;

constexpr double kPi = std::numbers::pi;
constexpr double kTick = 1.0 / 120.0;
// 40 kt.
constexpr double kSlowSpeed = 67.5124;

double degrees_to_radians(double degrees) {
    return degrees * kPi / 180.0;
}

double collective_step(double climb_error, ControlLawState& law) {
    law.collective_integral =
        clamp_checked(law.collective_integral + 0.02 * climb_error * kTick, 0.0, 1.0);
    return clamp_checked(0.08 * climb_error + law.collective_integral, 0.0, 1.0);
}

// The pitch and roll axes toward the commanded attitude.
void attitude_axes(const flight::state::FlightState& s, double pitch, double bank,
                   const std::array<double, 3>& full, const std::array<double, 3>& rates,
                   ControlLawState& law, flight::input::FlightInput& out) {
    const Feedforward ff = attitude_hold_feedforward(s, pitch, bank);
    out.pitch = attitude_to_stick(pitch - s.pitch_rad, 3.0, rates[1], full[1], law.pitch_integral,
                                  0.15, ff.pitch);
    out.roll = attitude_to_stick(wrap_pi(bank - s.bank_rad), 3.0, rates[0], full[0],
                                 law.roll_integral, 0.15, ff.roll);
}

} // namespace

const flight::powered::params::PoweredLift* powered_lift_of(const flight::state::FlightState& s) {
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&s.model);
    return variety ? variety->lift.get() : nullptr;
}

std::array<double, 3> body_rates_of(const flight::state::FlightState& s) {
    return {s.readout.roll_rate_out, s.readout.pitch_rate_out, s.readout.yaw_rate_out};
}

std::array<double, 3> axis_rates(const flight::state::FlightState& s) {
    std::array<double, 3> degrees{45.0, 45.0, 45.0};
    if (const auto* lift = powered_lift_of(s); lift && lift->rotor)
        degrees = lift->targets.hover_rates_degrees_per_second;
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = math::fmax_keep(degrees_to_radians(degrees[i]), 0.001);
    return out;
}

double attitude_to_stick(double error, double gain, double rate, double full_rate, double& integral,
                         double band, double feedforward) {
    if (math::fabs(error) < band)
        integral = clamp_checked(integral + 0.6 * error * kTick, -1.0, 1.0);
    const double wanted = clamp_checked(gain * error, -full_rate / 2.0, full_rate / 2.0);
    return clamp_checked(feedforward + (wanted - rate) * 3.0 / full_rate + integral, -1.0, 1.0);
}

PlanePoint limit_speed(PlanePoint v, double max_speed) {
    const double length = math::hypot(v.x, v.z);
    const double limit = math::fmax_keep(max_speed, 0.0);
    if (length > limit)
        return {v.x * limit / length, v.z * limit / length};
    return v;
}

PlanePoint along_heading(double heading, PlanePoint error) {
    const double sh = math::sin(heading);
    const double ch = math::cos(heading);
    return {sh * error.x + ch * error.z, ch * error.x - sh * error.z};
}

void ai_hover_control_law(const flight::state::FlightState& s, double ground_height,
                          const HoverTarget& target, ControlLawState& law,
                          flight::input::FlightInput& out) {
    if (!law.initialised) {
        law.initialised = true;
        law.collective_integral = s.powered.collective_position;
    }
    const double tilt = target.max_tilt;

    // Wanted ground velocity, no longer than the speed limit.
    PlanePoint wanted{};
    if (target.position) {
        wanted.x += 0.15 * (target.position->x - s.position_ft[0]);
        wanted.z += 0.15 * (target.position->z - s.position_ft[2]);
    }
    if (target.velocity) {
        wanted.x += target.velocity->x;
        wanted.z += target.velocity->z;
    }
    wanted = limit_speed(wanted, target.max_speed);
    const PlanePoint error =
        along_heading(s.heading_rad, {wanted.x - s.velocity_fps[0], wanted.z - s.velocity_fps[2]});
    const double forward_error = error.x;
    const double side_error = error.z;

    // Tilt toward an acceleration of 0.8 x the error; the integral freezes at the tilt limit.
    const double f = 0.8 * forward_error / kGravity;
    if (tilt > math::fabs(law.longitudinal + f))
        law.longitudinal =
            clamp_checked(law.longitudinal + 0.002 * forward_error * kTick, -tilt, tilt);
    const double pitch = -clamp_checked(f + law.longitudinal, -tilt, tilt);

    const double side = 0.8 * side_error / kGravity;
    if (tilt > math::fabs(law.lateral + side))
        law.lateral = clamp_checked(law.lateral + 0.002 * side_error * kTick, -tilt, tilt);
    const double bank = clamp_checked(side + law.lateral, -tilt, tilt);

    const auto full = axis_rates(s);
    const auto rates = body_rates_of(s);
    attitude_axes(s, pitch, bank, full, rates, law, out);
    out.yaw = attitude_to_stick(wrap_pi(target.heading - s.heading_rad), 2.0, rates[2], full[2],
                                law.yaw_integral, 0.3, 0.0);

    const double wheel_height = s.position_ft[1] - ground_height -
                                flight::state::configuration_of(s).equipment.ground_clearance_ft;
    const double wanted_climb = clamp_checked(0.25 * (target.height - wheel_height),
                                              -target.descent_limit, target.climb_limit);
    out.collective = collective_step(wanted_climb - s.climb_rate_fps, law);
    out.collective_rate = 0.0;
}

void ai_attitude_control_law(const flight::state::FlightState& s, const AttitudeTarget& target,
                             const Wind& wind, ControlLawState& law,
                             flight::input::FlightInput& out) {
    const double limit = target.max_pitch;
    if (!law.initialised) {
        law.initialised = true;
        law.longitudinal = clamp_checked(s.pitch_rad, -limit, limit);
    }
    const double sh = math::sin(s.heading_rad);
    const double ch = math::cos(s.heading_rad);

    double pitch = 0.0;
    if (target.hover_mode) {
        if (!law.power_mode) {
            law.collective_integral = s.powered.collective_position;
            law.power_mode = true;
        }
        const double speed_error = target.speed - (s.velocity_fps[0] * sh + s.velocity_fps[2] * ch);
        const double f = -0.8 * speed_error / kGravity;
        if (limit > math::fabs(law.longitudinal + f))
            law.longitudinal =
                clamp_checked(law.longitudinal - 0.002 * speed_error * kTick, -limit, limit);
        out.collective = collective_step(target.climb_rate - s.climb_rate_fps, law);
        out.collective_rate = 0.0;
        pitch = clamp_checked(f + law.longitudinal, -limit, limit);
    } else {
        law.power_mode = false;
        // Flight-path angle error, against at least 40 kt.
        const double path_error =
            (target.climb_rate - s.climb_rate_fps) / math::fmax_keep(s.airspeed_fps, kSlowSpeed);
        law.longitudinal =
            clamp_checked(law.longitudinal + 0.3 * path_error * kTick, -limit, limit);
        pitch = clamp_checked(law.longitudinal + path_error, -limit, limit);
    }

    const auto full = axis_rates(s);
    const auto rates = body_rates_of(s);
    attitude_axes(s, pitch, target.bank, full, rates, law, out);

    // Turn coordination and sideslip, in the air mass.
    const double ax = s.velocity_fps[0] - wind[0];
    const double az = s.velocity_fps[2] - wind[2];
    const double u = ax * sh + az * ch;
    const double v = ax * ch - az * sh;
    const double sideslip = math::atan2(v, math::fmax_keep(u, 1.0));
    if (math::fabs(sideslip) < 0.3)
        law.yaw_integral = clamp_checked(law.yaw_integral + 0.6 * sideslip * kTick, -1.0, 1.0);
    const double turn_rate =
        kGravity * math::tan(clamp_checked(s.bank_rad, -1.2, 1.2)) / math::fmax_keep(u, kSlowSpeed);
    const double wanted = clamp_checked(sideslip, -full[2] / 2.0, full[2] / 2.0) + turn_rate;
    out.yaw = clamp_checked((wanted - rates[2]) * 3.0 / full[2] + law.yaw_integral, -1.0, 1.0);
}

Feedforward attitude_hold_feedforward(const flight::state::FlightState& s, double pitch,
                                      double bank) {
    const auto* lift = powered_lift_of(s);
    if (!lift)
        return {};
    const auto& p = s.powered;
    const double dp = (pitch - p.hold_pitch_rad) / (kPi / 6.0);
    const double db = wrap_pi(bank - p.hold_bank_rad) / (kPi / 4.0);
    const bool hydraulics = s.systems.fluids.hydraulic_pressure > 0.0;
    if (hydraulics && p.stability_level == 2)
        return {clamp_checked(dp, -0.35, 0.35), clamp_checked(db, -0.35, 0.35)};
    if (hydraulics && lift->kind != PoweredLiftKind::VectorJet && p.trim_mode != 0) {
        double gain = 0.6;
        if (lift->kind == PoweredLiftKind::Tiltrotor) {
            const double x = clamp_checked((p.nacelle_fraction * 97.5 - 30.0) / 45.0, 0.0, 1.0);
            gain = 0.6 * x * x * (3.0 - 2.0 * x);
        }
        return {clamp_checked(gain * dp, -0.1, 0.1), clamp_checked(gain * db, -0.1, 0.1)};
    }
    return {};
}

} // namespace kerv_sim::ai::control_law
