#include "kerv_sim/flight/powered/tandem_rotor.hpp"

#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::powered::rotor {

namespace {

using geometry::vec3_cross;
using geometry::vec3_dot;
using rigid_body::vec3_add;
using rigid_body::vec3_length;
using rigid_body::vec3_scale;

// 40 kt: the rear rotor leaves the front rotor's downwash by then.
constexpr double kInterferenceFadeFps = 67.5124;
constexpr double kMinimumRotorSpeed = 0.05;
// The tail surfaces sit this far behind the rear hub.
constexpr double kTailBeyondHubFt = 10.0;

// World angular velocity of body rates (roll, pitch, yaw).
Vec3 world_angular_velocity(const Basis& basis, const Vec3& rates) {
    return vec3_add(vec3_add(vec3_scale(basis.up, rates[2]), vec3_scale(basis.right, -rates[1])),
                    vec3_scale(basis.forward, -rates[0]));
}

DiscConditions disc_conditions(const TandemLayoutCondition& c, const std::optional<double>& height,
                               const Vec3& hub_velocity, double collective,
                               double longitudinal_cyclic, double lateral_cyclic) {
    DiscConditions d;
    d.ground_effect = height.has_value();
    d.height_ft = height.value_or(0.0);
    d.up = c.basis.up;
    d.forward = c.basis.forward;
    d.right = c.basis.right;
    d.air_velocity = hub_velocity;
    d.density = c.density_slug_ft3;
    d.rotor_speed = c.rotor_speed_ratio;
    d.collective = collective;
    d.cyclic = {longitudinal_cyclic, lateral_cyclic};
    d.time_s = c.time_seconds;
    d.vortex_ring = c.vortex_ring;
    d.blade_stall = c.blade_stall;
    d.rotor_droop = c.rotor_droop;
    return d;
}

// r x (T n) + H of one disc.
Vec3 disc_moment(const Vec3& hub, const RotorDiscResult& disc) {
    return vec3_add(vec3_cross(hub, vec3_scale(disc.axis, disc.thrust)), disc.hub_moment);
}

double disc_damping(double hub_height_ft, const RotorDiscResult& disc) {
    return disc.flap_time_s *
           (math::fabs(hub_height_ft) * math::fmax_keep(disc.thrust, 0.0) + disc.hub_gain);
}

} // namespace

HubPositions tandem_hub_positions(const TandemRotorInputs& in, const Basis& basis) {
    const Vec3 up = vec3_scale(basis.up, in.front_disc.hub_height_ft);
    const Vec3 ahead = vec3_scale(basis.forward, in.half_hub_spacing_ft);
    return {vec3_add(up, ahead), geometry::vec3_sub(up, ahead)};
}

TandemControls tandem_control_mix(const TandemRotorInputs& in, const TandemLayoutCondition& c) {
    const double sp = in.pitch_collective_share;
    const double sy = in.pedal_cyclic_share;
    TandemControls out;
    out.front_collective = math::clamp_checked(c.collective + sp * c.longitudinal_cyclic, 0.0, 1.0);
    out.rear_collective = math::clamp_checked(c.collective - sp * c.longitudinal_cyclic, 0.0, 1.0);
    out.front_lateral_cyclic = math::clamp_checked(c.lateral_cyclic + sy * c.pedal, -1.0, 1.0);
    out.rear_lateral_cyclic = math::clamp_checked(c.lateral_cyclic - sy * c.pedal, -1.0, 1.0);
    out.longitudinal_cyclic = in.trim_tilt_share * c.trim_tilt;
    return out;
}

TandemRotorForces tandem_rotor_forces(const TandemRotorInputs& in, const TandemLayoutCondition& c) {
    TandemRotorForces out;
    const Basis& basis = c.basis;
    const HubPositions hubs = tandem_hub_positions(in, basis);
    const TandemControls mix = tandem_control_mix(in, c);

    const Vec3 omega = world_angular_velocity(basis, c.body_rates);
    const Vec3 front_velocity = vec3_add(c.air_velocity_fps, vec3_cross(omega, hubs.front));
    Vec3 rear_velocity = vec3_add(c.air_velocity_fps, vec3_cross(omega, hubs.rear));

    out.front_rotor = rotor_disc_forces(
        in.front_disc, c.front_state,
        disc_conditions(c, c.front_clearance_ft, front_velocity, mix.front_collective,
                        mix.longitudinal_cyclic, mix.front_lateral_cyclic));
    const RotorDiscResult& f = out.front_rotor;

    // The front rotor's downwash reaches the rear disc, fading out smoothly by 40 kt.
    const double x = math::fmin_keep(vec3_length(c.air_velocity_fps) / kInterferenceFadeFps, 1.0);
    const double fade = (3.0 - 2.0 * x) * (x * x);
    rear_velocity = vec3_add(
        rear_velocity, vec3_scale(f.axis, math::fmax_keep(c.front_state.induced_velocity, 0.0) *
                                              (1.0 - fade) * in.interference));

    out.rear_rotor = rotor_disc_forces(in.rear_disc, c.rear_state,
                                       disc_conditions(c, c.rear_clearance_ft, rear_velocity,
                                                       mix.rear_collective, mix.longitudinal_cyclic,
                                                       mix.rear_lateral_cyclic));
    const RotorDiscResult& r = out.rear_rotor;

    const double power = f.power + r.power;
    out.power_required = power;
    if (power > 1.0 && c.torque_coupled_pedal) {
        const double torque =
            c.shaft_power / (math::fmax_keep(c.rotor_speed_ratio, kMinimumRotorSpeed) *
                             in.front_disc.omega_rad_per_second);
        out.torque_reaction =
            (f.power * in.front_disc.rotation_sign + r.power * in.rear_disc.rotation_sign) *
            torque / power;
    }

    rigid_body::AirframeState airframe_state;
    airframe_state.basis = basis;
    airframe_state.air_velocity = c.air_velocity_fps;
    airframe_state.density = c.density_slug_ft3;
    airframe_state.drag_factor = c.drag_factor;
    airframe_state.damping_scale = in.half_hub_spacing_ft + kTailBeyondHubFt;
    airframe_state.rotation_sign = 0.0;
    airframe_state.hover_torque_ft_lbf = 0.0;
    airframe_state.wing_factor = c.stub_wing_factor;
    out.airframe = rigid_body::rotorcraft_airframe_loads(in.airframe, airframe_state);
    const rigid_body::AirframeLoads& a = out.airframe;

    const Vec3 m = vec3_add(disc_moment(hubs.front, f), disc_moment(hubs.rear, r));
    out.moment = {-vec3_dot(m, basis.forward) + a.moment[0],
                  -vec3_dot(m, basis.right) + a.moment[1],
                  vec3_dot(m, basis.up) + out.torque_reaction + a.moment[2]};

    const double hub_height = in.front_disc.hub_height_ft;
    const double rotor_damping = disc_damping(hub_height, f) + disc_damping(hub_height, r);
    out.damping = {rotor_damping + a.damping[0], rotor_damping + a.damping[1], a.damping[2]};

    out.force =
        vec3_add(vec3_add(vec3_scale(f.axis, f.thrust), vec3_scale(r.axis, r.thrust)), a.force);
    out.total_thrust_lbf = f.thrust + r.thrust;
    return out;
}

RotorAirData tandem_rotor_air_data(const TandemRotorInputs& in, const TandemLayoutCondition& c,
                                   const TandemRotorForces& previous) {
    RotorAirData out;
    const double airspeed = vec3_length(c.air_velocity_fps);
    out.airspeed_fps = airspeed;
    if (airspeed > 1e-9)
        out.sideslip_rad = math::asin(
            math::clamp_checked(vec3_dot(c.air_velocity_fps, c.basis.right) / airspeed, -1.0, 1.0));
    const double authority = math::sin(in.front_disc.cyclic_rad[1] * in.pedal_cyclic_share) *
                             math::fmax_keep(previous.total_thrust_lbf, 0.0) *
                             in.half_hub_spacing_ft;
    if (authority > 1.0 && c.torque_coupled_pedal)
        out.pedal_trim = math::clamp_checked(-previous.torque_reaction / authority, -1.0, 1.0);
    return out;
}

double lapsed_rotor_power(const TandemRotorInputs& inputs, double density, double engine_factor,
                          double throttle) {
    SingleRotorInputs same_power;
    same_power.available_power = inputs.available_power;
    return rotor_power_available(same_power, density, engine_factor, throttle);
}

} // namespace kerv_sim::flight::powered::rotor
