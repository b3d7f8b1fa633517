#include "kerv_sim/combat/hover_hold.hpp"

#include "kerv_sim/ai/control_law.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"

#include <numbers>
#include <stdexcept>

namespace kerv_sim::combat::hover_hold {

namespace {

using flight::powered::params::PoweredLift;
using flight::powered::params::PoweredLiftKind;
using math::clamp_checked;
using math::kGravity;

constexpr double kPi = std::numbers::pi;
constexpr double kTick = 1.0 / 120.0;
// Half a g: the largest horizontal acceleration the hold asks for.
constexpr double kMaxAcceleration = 16.087;
constexpr double kDegrees = 180.0 / kPi;

// The hold's nozzle range: the jet's only with both rotor and jet data.
double nozzle_range(const PoweredLift* lift) {
    const double e = lift && lift->rotor && lift->jet ? lift->jet->nozzle_range_degrees : 100.0;
    if (!(e > 0.0))
        throw std::logic_error("hover hold needs a positive nozzle range");
    return e;
}

// a = 0.6 x error + integral; the integral moves (within the limit) only while |a| is below it.
double acceleration(double error, double& integral) {
    double a = 0.6 * error + integral;
    if (math::fabs(a) < kMaxAcceleration) {
        integral =
            clamp_checked(integral + 0.05 * error * kTick, -kMaxAcceleration, kMaxAcceleration);
        a = 0.6 * error + integral;
    }
    return a;
}

} // namespace

std::optional<double> hover_thrust_ratio(const flight::state::FlightState& s, double altitude_ft) {
    const PoweredLift* lift = ai::control_law::powered_lift_of(s);
    if (!lift || lift->kind != PoweredLiftKind::VectorJet || !lift->rotor || !lift->jet ||
        s.destroyed || s.native)
        return std::nullopt;
    const auto& config = flight::state::configuration_of(s);
    const double weight = config.mass.empty_lbs + flight::engine::carried_mass(s) + s.fuel_lbs;
    const double lapse =
        math::exp(-math::fmax_keep(altitude_ft + 50.0, 0.0) / config.tuning.thrust_lapse_feet);
    const auto& jet = *lift->jet;
    const double lift_engines = jet.lift_engines ? jet.lift_engines->thrust_lbf : 0.0;
    const double span_loss = 1.0 - 0.06 * clamp_checked(1.0 - 50.0 / jet.span_ft, 0.0, 1.0);
    const double thrust =
        lapse * (config.propulsion.military_thrust_lbf * jet.vertical_efficiency + lift_engines) *
        span_loss;
    if (!(thrust > 0.0))
        return std::nullopt;
    return weight / thrust;
}

HoverCommand hover_hold_step(HoverHoldState& hold, const flight::state::FlightState& s,
                             const HoverTarget& target, double ground_height_ft) {
    const PoweredLift* lift = ai::control_law::powered_lift_of(s);
    const double e = nozzle_range(lift);
    if (!hold.initialised) {
        hold.collective = s.powered.collective_position;
        hold.initialised = true;
    }
    HoverCommand out;

    // Vertical.
    const double height = s.position_ft[1] - ground_height_ft -
                          flight::state::configuration_of(s).equipment.ground_clearance_ft;
    const double v = clamp_checked(0.25 * (target.height_ft - height),
                                   -math::fmax_keep(target.max_descent_fps, 0.0),
                                   math::fmax_keep(target.max_climb_fps, 0.0));
    const double climb_error = v - s.climb_rate_fps;
    hold.collective = clamp_checked(hold.collective + 0.01 * climb_error * kTick, 0.0, 1.0);
    out.input.collective = clamp_checked(hold.collective + 0.03 * climb_error, 0.0, 1.0);
    out.vertical_speed_fps = v;

    // Horizontal: close on the point, no faster than the speed limit.
    const auto wanted = ai::control_law::limit_speed(
        {0.15 * (target.x_ft - s.position_ft[0]) + target.velocity_x_fps,
         0.15 * (target.z_ft - s.position_ft[2]) + target.velocity_z_fps},
        target.max_speed_fps);
    const auto error = ai::control_law::along_heading(
        s.heading_rad, {wanted.x - s.velocity_fps[0], wanted.z - s.velocity_fps[2]});
    const double a_forward = acceleration(error.x, hold.forward_acceleration);
    const double a_lateral = acceleration(error.z, hold.lateral_acceleration);

    const double theta =
        math::atan(clamp_checked(a_forward, -kMaxAcceleration, kMaxAcceleration) / kGravity);
    out.nozzle_degrees = math::fmin_keep(e, math::fmax_keep(60.0, 90.0 - theta * kDegrees));
    out.input.vector_pitch = out.nozzle_degrees / e;

    const double ten_degrees = 10.0 / kDegrees;
    const double roll_command = clamp_checked(
        math::atan(clamp_checked(a_lateral, -kMaxAcceleration, kMaxAcceleration) / kGravity),
        -ten_degrees, ten_degrees);
    out.roll_command_degrees = roll_command * kDegrees;

    const auto base = ai::control_law::attitude_hold_feedforward(s, 0.0, roll_command);
    const auto limits = ai::control_law::axis_rates(s);
    const auto rates = ai::control_law::body_rates_of(s);
    out.input.pitch = ai::control_law::attitude_to_stick(-s.pitch_rad, 3.0, rates[1], limits[1],
                                                         hold.pitch, 0.15, base.pitch);
    out.input.roll =
        ai::control_law::attitude_to_stick(geometry::wrap_pi(roll_command - s.bank_rad), 3.0,
                                           rates[0], limits[0], hold.roll, 0.15, base.roll);
    out.input.yaw = ai::control_law::attitude_to_stick(
        geometry::wrap_pi(target.heading_degrees / kDegrees - s.heading_rad), 2.0, rates[2],
        limits[2], hold.yaw, 0.3, 0.0);
    return out;
}

} // namespace kerv_sim::combat::hover_hold
