#include "kerv_sim/flight/powered/rotor.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/math.hpp"

#include <numbers>
#include <variant>

namespace kerv_sim::flight::powered::rotor {

namespace {

using params::PoweredLift;
using params::RotorParameters;
using rigid_body::vec3_add;
using rigid_body::vec3_cross;
using rigid_body::vec3_length;
using rigid_body::vec3_scale;

constexpr double kPi = std::numbers::pi;
constexpr double kDegreesToRadians = kPi / 180.0;
constexpr double kKnotsToFps = 1.68781;
constexpr double kFootPoundsPerHorsepower = 550.0;
// Blade lift-curve slope per radian.
constexpr double kLiftSlope = 5.7;
constexpr double kInducedPowerFactor = 1.15;
constexpr double kTiltLimit = 0.45;
// 4 degrees of disc tilt at full retreating-blade stall.
constexpr double kStallTilt = 0.06981317007977318;
// 0.72 - 0.68 as the doubles give it.
constexpr double kDroopSpan = 0.039999999999999925;
// 3 Hz.
constexpr double kBuffetRadiansPerSecond = 18.84955592153876;
constexpr int kInflowIterations = 24;
constexpr double kTiltLagSeconds = 0.08;
constexpr double kInflowLagSeconds = 0.1;
constexpr double kMinimumRotorSpeed = 0.05;

double dot(const Vec3& a, const Vec3& b) {
    return geometry::vec3_dot(a, b);
}
double clamp(double v, double lo, double hi) {
    return math::clamp_checked(v, lo, hi);
}
// s^2 (3 - 2 s).
double smooth_step(double s) {
    return (3.0 - 2.0 * s) * (s * s);
}

double disc_area(double radius_ft) {
    return kPi * (radius_ft * radius_ft);
}

double design_weight(const models::config::Configuration& config) {
    return config.mass.empty_lbs + config.mass.internal_fuel_lbs;
}

RotorDisc make_disc(const RotorParameters& r, double design_load, double rotation_sign) {
    const double rho0 = atmosphere::sea_level_air_density();
    RotorDisc d;
    d.collective_rad = {r.collective_degrees[0] * kDegreesToRadians,
                        r.collective_degrees[1] * kDegreesToRadians};
    d.cyclic_rad = {r.cyclic_degrees[0] * kDegreesToRadians,
                    r.cyclic_degrees[1] * kDegreesToRadians};
    d.radius_ft = r.radius_ft;
    d.disc_area_ft2 = disc_area(r.radius_ft);
    d.omega_rad_per_second = r.rotor_speed_rpm * 2.0 * kPi / 60.0;
    d.tip_speed_fps = d.omega_rad_per_second * r.radius_ft;
    d.solidity = r.solidity;
    d.rotation_sign = rotation_sign;
    d.hub_height_ft = r.hub_height_ft;
    d.hub_moment_per_rad =
        math::fmax_keep(math::fabs(r.hub_height_ft), 1.0) * r.hub_stiffness * design_load;
    d.blowback = r.blowback;
    d.lock_number = r.lock_number;
    d.profile_drag = r.profile_drag;
    d.ground_effect_constant = r.ground_effect_constant;
    d.vortex_ring_rise = r.vortex_ring_rise;
    d.never_exceed_advance_ratio = r.never_exceed_kt * kKnotsToFps / d.tip_speed_fps;
    d.design_blade_loading =
        design_load / (rho0 * d.disc_area_ft2 * d.solidity * (d.tip_speed_fps * d.tip_speed_fps));
    return d;
}

// Induced power of a thrust at sea level.
double induced_power(const RotorDisc& d, double thrust) {
    const double rho0 = atmosphere::sea_level_air_density();
    return kInducedPowerFactor * thrust *
           math::sqrt(math::fmax_keep(thrust, 0.0) / (2.0 * rho0 * d.disc_area_ft2));
}

// Profile power at sea level and nominal rotor speed.
double profile_power(const RotorDisc& d) {
    const double rho0 = atmosphere::sea_level_air_density();
    const double vt = d.tip_speed_fps;
    return rho0 * d.disc_area_ft2 * (vt * vt * vt) * d.solidity * d.profile_drag / 8.0;
}

double rated_power(const RotorParameters& r) {
    return *r.rated_power_hp * kFootPoundsPerHorsepower;
}

} // namespace

std::optional<SingleRotorInputs> single_rotor_inputs(const PoweredLift& lift,
                                                     const models::config::Configuration& config) {
    if (!lift.rotor.has_value())
        return std::nullopt;
    const RotorParameters& r = *lift.rotor;
    const auto* layout = std::get_if<params::Single>(&r.layout);
    if (layout == nullptr || !r.tail_rotor.has_value())
        return std::nullopt;
    const params::TailRotorParameters& tail = *r.tail_rotor;
    const double rho0 = atmosphere::sea_level_air_density();
    const double w = design_weight(config);

    SingleRotorInputs in;
    in.airframe = r.airframe;
    in.main_disc =
        make_disc(r, w, layout->rotation == params::RotorRotation::Clockwise ? -1.0 : 1.0);
    in.tail_radius_ft = tail.radius_ft;
    in.tail_tip_speed_fps = tail.tip_speed_fps;
    in.tail_solidity = tail.solidity;
    in.pedal_authority = tail.pedal_authority;
    in.tail_rotor_arm_ft = layout->tail_rotor_arm_ft;
    in.design_weight_lbs = w;
    in.max_thrust_lbf = r.max_thrust_lbf;

    const RotorDisc& d = in.main_disc;
    const double p0 = profile_power(d);
    const double tail_area = disc_area(tail.radius_ft);
    const double vt_tail = tail.tip_speed_fps;
    const auto tail_power = [&](double thrust) {
        const double u = math::fabs(thrust) / (2.0 * rho0 * tail_area);
        return kInducedPowerFactor * math::fabs(thrust) * u / math::fmax_keep(math::sqrt(u), 1e-9) +
               rho0 * tail_area * (vt_tail * vt_tail * vt_tail) * tail.solidity * r.profile_drag /
                   8.0;
    };

    const double main_hover = induced_power(d, w) + p0;
    in.hover_torque_ft_lbf = main_hover / d.omega_rad_per_second;
    in.hover_tail_thrust_lbf = in.hover_torque_ft_lbf / in.tail_rotor_arm_ft;
    in.hover_power = main_hover + tail_power(in.hover_tail_thrust_lbf);
    if (r.rated_power_hp.has_value()) {
        in.available_power = rated_power(r);
    } else {
        const double p_max = induced_power(d, r.max_thrust_lbf) + p0;
        in.available_power =
            p_max + tail_power(math::fabs(p_max / d.omega_rad_per_second / in.tail_rotor_arm_ft));
    }
    in.rotor_energy = 4.0 * r.energy_seconds * in.hover_power;
    return in;
}

std::optional<TandemRotorInputs> tandem_rotor_inputs(const PoweredLift& lift,
                                                     const models::config::Configuration& config) {
    if (!lift.rotor.has_value())
        return std::nullopt;
    const RotorParameters& r = *lift.rotor;
    const auto* layout = std::get_if<params::Tandem>(&r.layout);
    if (layout == nullptr)
        return std::nullopt;
    const double w = design_weight(config);

    TandemRotorInputs in;
    in.airframe = r.airframe;
    in.front_disc = make_disc(r, w / 2.0, 1.0);
    in.rear_disc = make_disc(r, w / 2.0, -1.0);
    const RotorDisc& d = in.front_disc;
    const double p0 = profile_power(d);
    in.hover_power = 2.0 * (induced_power(d, w / 2.0) + p0);
    in.available_power = r.rated_power_hp.has_value()
                             ? rated_power(r)
                             : 2.0 * (induced_power(d, r.max_thrust_lbf / 2.0) + p0);
    in.half_hub_spacing_ft = layout->hub_spacing_ft / 2.0;
    in.interference = layout->interference;
    in.pitch_collective_share = layout->pitch_collective_degrees * kDegreesToRadians /
                                (d.collective_rad[1] - d.collective_rad[0]);
    in.pedal_cyclic_share = layout->pedal_cyclic_share;
    in.trim_tilt_share = layout->trim_tilt_degrees * kDegreesToRadians / d.cyclic_rad[0];
    in.design_weight_lbs = w;
    in.max_thrust_lbf = r.max_thrust_lbf;
    in.rotor_energy = 4.0 * r.energy_seconds * in.hover_power;
    return in;
}

std::optional<SideBySideRotorInputs>
side_by_side_rotor_inputs(const PoweredLift& lift, const models::config::Configuration& config) {
    if (!lift.rotor.has_value() || !lift.tiltrotor.has_value())
        return std::nullopt;
    const RotorParameters& r = *lift.rotor;
    const auto* layout = std::get_if<params::SideBySide>(&r.layout);
    if (layout == nullptr)
        return std::nullopt;
    const double w = design_weight(config);

    SideBySideRotorInputs in;
    in.rotor = r;
    in.left_disc = make_disc(r, w / 2.0, -1.0);
    in.right_disc = make_disc(r, w / 2.0, 1.0);
    const RotorDisc& d = in.right_disc;
    const double p0 = profile_power(d);
    const double hover_thrust = (w / 2.0) / (1.0 - lift.tiltrotor->wing_download);
    in.hover_power = 2.0 * (induced_power(d, hover_thrust) + p0);
    in.available_power = r.rated_power_hp.has_value()
                             ? rated_power(r)
                             : 2.0 * (induced_power(d, r.max_thrust_lbf / 2.0) + p0);
    in.rotor_energy = 4.0 * r.energy_seconds * in.hover_power;
    in.half_hub_spacing_ft = layout->hub_spacing_ft / 2.0;
    in.design_weight_lbs = w;
    in.max_thrust_lbf = r.max_thrust_lbf;
    in.yaw_rate_ratio = config.tuning.rudder_rate / config.tuning.alignment_rate;
    in.sideslip_force = config.tuning.sideslip_force;
    return in;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The momentum inflow x >= 0 with x sqrt((a + x)^2 + e^2) = |c|, by a bracketed Newton search of
// a fixed number of steps; negative for a negative c.
double momentum_inflow(double c, double axial_speed, double edge_speed, double carried_inflow) {
    if (!math::isfinite(c) || c == 0.0)
        return 0.0;
    const bool negative = c < 0.0;
    const double a = negative ? -axial_speed : axial_speed;
    const double start = negative ? -carried_inflow : carried_inflow;
    const double target = math::fabs(c);
    const double edge_squared = edge_speed * edge_speed;

    double hi = math::sqrt(target) + math::fmax_keep(-a, 0.0);
    if (edge_squared > 0.0)
        hi = math::fmin_keep(hi, target / edge_speed);
    double lo = 0.0;
    double x = math::fmin_keep(math::fmax_keep(start, 0.0), hi);
    for (int i = 0; i < kInflowIterations; ++i) {
        const double ax = a + x;
        const double m_squared = ax * ax + edge_squared;
        const double m = math::sqrt(m_squared);
        const double f = x * m - target;
        if (f < 0.0)
            lo = x;
        else
            hi = x;
        const double g = m_squared > 0.0 ? ax * x / m + m : 0.0;
        const double newton = x - f / g;
        if (g > 0.0 && lo <= newton && newton <= hi)
            x = newton;
        else
            x = (lo + hi) / 2.0;
    }
    return negative ? -x : x;
}

} // namespace

RotorDiscResult rotor_disc_forces(const RotorDisc& d, const DiscState& state,
                                  const DiscConditions& c) {
    RotorDiscResult out;
    const double rho = c.density;
    const double area = d.disc_area_ft2;
    const double sigma = d.solidity;

    const double r = math::fmax_keep(c.rotor_speed, 0.0);
    const double u_r = d.tip_speed_fps * r;
    const double u_f = math::fmax_keep(u_r, 1.0);

    const Vec3 axis = geometry::vec3_normalize(
        vec3_add(vec3_add(c.up, vec3_scale(c.forward, math::tan(state.tilt_forward))),
                 vec3_scale(c.right, math::tan(state.tilt_right))));
    const Vec3& v = c.air_velocity;
    const double v_a = dot(v, axis);
    const double v_e = vec3_length(geometry::vec3_sub(v, vec3_scale(axis, v_a)));
    const double mu = v_e / u_f;

    const double theta =
        d.collective_rad[0] + (d.collective_rad[1] - d.collective_rad[0]) * c.collective;
    const double v_i = state.induced_velocity;
    const double rho_a_sigma_u2 = rho * area * sigma * (u_f * u_f);
    const double t0 = ((mu * mu / 2.0 + 1.0 / 3.0) * theta - ((v_i + v_a) / u_f) / 2.0) * 0.5 *
                      kLiftSlope * rho * area * sigma * (u_f * u_f);

    double stall = 0.0;
    if (t0 > 0.0) {
        const double q =
            clamp(1.0 - ((t0 / rho_a_sigma_u2) / d.design_blade_loading - 1.0) * 0.5, 0.5, 1.0);
        const double x =
            clamp((vec3_length(v) / u_f - q * d.never_exceed_advance_ratio) / 0.06, 0.0, 1.0);
        stall = smooth_step(x);
    }
    const double stall_effective = c.blade_stall ? stall : 0.0;

    double droop = 0.0;
    if (c.rotor_droop)
        droop = smooth_step(clamp((0.72 - r) / kDroopSpan, 0.0, 1.0));

    const double t1 = t0 * (1.0 - 0.6 * droop) * (1.0 - 0.1 * stall_effective);
    const double w = math::sqrt(math::fabs(t1) / (2.0 * rho * area));

    double ring = 0.0;
    double bell = 0.0;
    if (c.vortex_ring && t1 > 0.0 && w > 1.0) {
        const double descent = clamp(-0.5 * v_a / w, 0.0, 1.0);
        bell = 4.0 * descent * (1.0 - descent);
        const double e = math::fmax_keep(1.0 - v_e / w, 0.0);
        ring = e * e * bell;
    }

    const double thrust = t1 * (1.0 + 0.04 * ring * math::sin(kBuffetRadiansPerSecond * c.time_s));
    const double u = momentum_inflow(thrust / (2.0 * rho * area), v_a, v_e, v_i);

    double ground = 1.0;
    if (c.ground_effect && math::fabs(t1) > 0.0) {
        double f = 0.5;
        if (c.height_ft > 0.0) {
            const double ratio = d.radius_ft / (c.height_ft * d.ground_effect_constant);
            f = clamp(1.0 - ratio * ratio, 0.5, 1.0);
        }
        ground = f + (1.0 - f) * math::fmin_keep(v_e / (1.5 * w), 1.0);
    }

    double induced = thrust * (kInducedPowerFactor * v_i + v_a);
    if (induced < 0.0)
        induced *= 1.0 - droop;
    const double profile = (1.0 + 8.0 * droop) * (1.0 + 4.65 * (mu * mu)) * rho * area * sigma *
                           (u_r * u_r * u_r) * d.profile_drag / 8.0;

    const double k_x = clamp(c.cyclic[0], -1.0, 1.0);
    const double k_y = clamp(c.cyclic[1], -1.0, 1.0);
    const double mu_f = dot(c.forward, v) / u_f;
    const double mu_r = dot(c.right, v) / u_f;
    const double s = d.rotation_sign;
    const double b = d.blowback;
    const double authority = 1.0 - 0.3 * ring;
    out.tilt_target[0] =
        clamp(authority * k_x * d.cyclic_rad[0] - b * mu_f - kStallTilt * stall_effective,
              -kTiltLimit, kTiltLimit);
    out.tilt_target[1] = clamp(authority * k_y * d.cyclic_rad[1] - b * mu_r + 0.3 * s * b * mu_f -
                                   s * kStallTilt * stall_effective,
                               -kTiltLimit, kTiltLimit);

    out.hub_gain = d.hub_moment_per_rad * (r * r);
    for (std::size_t i = 0; i < 3; ++i)
        out.hub_moment[i] =
            out.hub_gain * (state.tilt_forward * c.right[i] - state.tilt_right * c.forward[i]);

    out.thrust = thrust;
    out.axis = axis;
    out.power = induced + profile;
    out.axial_speed = v_a;
    out.edge_speed = v_e;
    out.advance_ratio = mu;
    out.hover_inflow = w;
    out.inflow_target = (u + ring * ((1.0 + d.vortex_ring_rise * bell) * w - u)) * ground;
    out.vortex_ring = ring;
    out.blade_stall = stall;
    out.droop = droop;
    out.flap_time_s = 16.0 / (math::fmax_keep(c.rotor_speed, kMinimumRotorSpeed) * d.lock_number *
                              d.omega_rad_per_second);
    return out;
}

void smooth_toward_target(DiscState& state, const RotorDiscResult& result, double dt) {
    const auto follow = [](double& value, double target, double fraction) {
        value = fraction >= 1.0 ? target : value + fraction * (target - value);
    };
    follow(state.induced_velocity, result.inflow_target,
           math::fmin_keep(dt / kInflowLagSeconds, 1.0));
    const double tilt = math::fmin_keep(dt / kTiltLagSeconds, 1.0);
    follow(state.tilt_forward, result.tilt_target[0], tilt);
    follow(state.tilt_right, result.tilt_target[1], tilt);
}

double rotor_power_available(const SingleRotorInputs& inputs, double density, double engine_factor,
                             double throttle) {
    const double ratio = density / atmosphere::sea_level_air_density();
    return math::pow(ratio, 0.8) * inputs.available_power * engine_factor *
           clamp(throttle, 0.0, 1.0);
}

// ---------------------------------------------------------------------------------------------

TailRotorResult tail_rotor_forces(const SingleRotorInputs& in, const SingleLayoutCondition& c,
                                  double torque, double airspeed) {
    const double rho = c.density_slug_ft3;
    const double r = math::fmax_keep(c.rotor_speed_ratio, 0.0);
    const double rho_p = rho * (r * r) / atmosphere::sea_level_air_density();
    const double s = in.main_disc.rotation_sign;
    const double g = in.hover_tail_thrust_lbf;

    const double demand = s * (c.torque_coupled_pedal ? g * rho_p : torque / in.tail_rotor_arm_ft) -
                          rho_p * g * in.pedal_authority * clamp(c.pedal, -1.0, 1.0);

    const double area = disc_area(in.tail_radius_ft);
    const double tip = in.tail_tip_speed_fps * r;
    const double v2 = airspeed * airspeed;
    const auto inflow = [&](double thrust) {
        const double w2 = math::fabs(thrust) / (2.0 * rho * area);
        return w2 / math::fmax_keep(math::sqrt(v2 + w2), 1e-9);
    };

    double k = in.tail_solidity * rho * area * tip * kLiftSlope * 0.25;
    k = k / (k / (4.0 * rho * area * math::fmax_keep(inflow(demand), 1.0)) + 1.0);

    TailRotorResult out;
    out.thrust = demand - dot(c.basis.right, c.air_velocity_fps) * k;
    out.power =
        rho * area * (tip * tip * tip) * in.tail_solidity * in.main_disc.profile_drag / 8.0 +
        math::fabs(out.thrust) * kInducedPowerFactor * inflow(out.thrust);
    out.yaw_damping = k * (in.tail_rotor_arm_ft * in.tail_rotor_arm_ft);
    return out;
}

namespace {

DiscConditions main_disc_conditions(const SingleLayoutCondition& c) {
    DiscConditions d;
    d.ground_effect = c.hub_clearance_ft.has_value();
    d.height_ft = c.hub_clearance_ft.value_or(0.0);
    d.up = c.basis.up;
    d.forward = c.basis.forward;
    d.right = c.basis.right;
    d.air_velocity = c.air_velocity_fps;
    d.density = c.density_slug_ft3;
    d.rotor_speed = c.rotor_speed_ratio;
    d.collective = c.collective;
    d.cyclic = {-c.longitudinal_cyclic, c.lateral_cyclic};
    d.time_s = c.time_seconds;
    d.vortex_ring = c.vortex_ring;
    d.blade_stall = c.blade_stall;
    d.rotor_droop = c.rotor_droop;
    return d;
}

// The main rotor's torque: the shaft power less the tail rotor's at zero commanded torque.
struct TorqueBalance {
    TailRotorResult first_tail;
    double torque = 0.0;
};

TorqueBalance main_rotor_torque(const SingleRotorInputs& in, const SingleLayoutCondition& c,
                                double airspeed) {
    TorqueBalance out;
    out.first_tail = tail_rotor_forces(in, c, 0.0, airspeed);
    out.torque = (c.shaft_power - out.first_tail.power) /
                 (math::fmax_keep(c.rotor_speed_ratio, kMinimumRotorSpeed) *
                  in.main_disc.omega_rad_per_second);
    return out;
}

} // namespace

SingleRotorForces single_rotor_forces(const SingleRotorInputs& in, const SingleLayoutCondition& c) {
    SingleRotorForces out;
    const RotorDisc& d = in.main_disc;
    const Basis& basis = c.basis;
    out.main_rotor = rotor_disc_forces(d, c.rotor_state, main_disc_conditions(c));
    const RotorDiscResult& m = out.main_rotor;

    const double airspeed = vec3_length(c.air_velocity_fps);
    const TorqueBalance balance = main_rotor_torque(in, c, airspeed);
    const double torque = balance.torque;
    out.tail_rotor =
        c.torque_coupled_pedal ? balance.first_tail : tail_rotor_forces(in, c, torque, airspeed);
    const double tail_thrust = out.tail_rotor.thrust;

    rigid_body::AirframeState airframe_state;
    airframe_state.basis = basis;
    airframe_state.air_velocity = c.air_velocity_fps;
    airframe_state.density = c.density_slug_ft3;
    airframe_state.damping_scale = in.tail_rotor_arm_ft;
    airframe_state.drag_factor = c.drag_factor;
    airframe_state.rotation_sign = d.rotation_sign;
    airframe_state.hover_torque_ft_lbf = in.hover_torque_ft_lbf;
    airframe_state.wing_factor = c.stub_wing_factor;
    out.airframe = rigid_body::rotorcraft_airframe_loads(in.airframe, airframe_state);
    const rigid_body::AirframeLoads& a = out.airframe;

    const Vec3 thrust_vector = vec3_scale(m.axis, m.thrust);
    const Vec3 rotor_moment =
        vec3_add(vec3_cross(vec3_scale(basis.up, d.hub_height_ft), thrust_vector), m.hub_moment);

    out.moment[0] =
        -dot(rotor_moment, basis.forward) + 0.35 * d.hub_height_ft * tail_thrust + a.moment[0];
    out.moment[1] = -dot(rotor_moment, basis.right) + a.moment[1];
    out.moment[2] = dot(rotor_moment, basis.up) - in.tail_rotor_arm_ft * tail_thrust +
                    d.rotation_sign * torque + a.moment[2];

    const double rotor_damping =
        m.flap_time_s * (math::fabs(d.hub_height_ft) * math::fmax_keep(m.thrust, 0.0) + m.hub_gain);
    out.damping = {rotor_damping + a.damping[0], rotor_damping + a.damping[1],
                   out.tail_rotor.yaw_damping + a.damping[2]};

    out.force = vec3_add(vec3_add(thrust_vector, vec3_scale(basis.right, tail_thrust)), a.force);
    out.power_required = m.power + out.tail_rotor.power;
    out.torque_reaction = d.rotation_sign * torque;
    return out;
}

RotorAirData single_rotor_air_data(const SingleRotorInputs& in, const SingleLayoutCondition& c) {
    RotorAirData out;
    const double airspeed = vec3_length(c.air_velocity_fps);
    out.airspeed_fps = airspeed;
    if (airspeed > 1e-9)
        out.sideslip_rad =
            math::asin(clamp(dot(c.air_velocity_fps, c.basis.right) / airspeed, -1.0, 1.0));
    if (c.torque_coupled_pedal) {
        const double k = c.rotor_speed_ratio * c.rotor_speed_ratio * c.density_slug_ft3 /
                         atmosphere::sea_level_air_density();
        const double torque = main_rotor_torque(in, c, airspeed).torque;
        const double g = in.hover_tail_thrust_lbf;
        out.pedal_trim = (k * g - torque / in.tail_rotor_arm_ft) * in.main_disc.rotation_sign /
                         math::fmax_keep(in.pedal_authority * k * g, 1e-9);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr double kMaximumLoad = 1.2;
constexpr double kMinimumBurn = 0.01;
constexpr double kFixedWingMinimumThrottle = 0.1;

} // namespace

std::optional<RotorPowerFigures> rotor_power_required(const models::variety::FlightModel& model) {
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&model);
    if (variety == nullptr || variety->lift == nullptr || variety->configuration == nullptr)
        return std::nullopt;
    const PoweredLift& lift = *variety->lift;
    if (!lift.rotor.has_value() || lift.kind == params::PoweredLiftKind::VectorJet)
        return std::nullopt;
    const models::config::Configuration& config = *variety->configuration;

    RotorPowerFigures out;
    out.cruise_power = variety->cruise_power;
    if (const auto single = single_rotor_inputs(lift, config)) {
        out.available_power = single->available_power;
        out.hover_power = single->hover_power;
        out.design_weight_lbs = single->design_weight_lbs;
    } else if (const auto tandem = tandem_rotor_inputs(lift, config)) {
        out.available_power = tandem->available_power;
        out.hover_power = tandem->hover_power;
        out.design_weight_lbs = tandem->design_weight_lbs;
    } else if (const auto side = side_by_side_rotor_inputs(lift, config)) {
        out.available_power = side->available_power;
        out.hover_power = side->hover_power;
        out.design_weight_lbs = side->design_weight_lbs;
    } else {
        return std::nullopt;
    }
    return out;
}

double rotor_engine_fuel_flow(double power, double available_power) {
    const double load = clamp(power / math::fmax_keep(available_power, 1.0), 0.0, kMaximumLoad);
    return (0.22 + 0.78 * load) * available_power / kFootPoundsPerHorsepower * 0.6 / 3600.0;
}

std::optional<RotorPowerFigures> rotor_power_required(const state::FlightState& state) {
    return rotor_power_required(state.model);
}

std::pair<bool, double> rotor_fuel_flow(const state::FlightState& state) {
    const auto figures = rotor_power_required(state);
    if (!figures.has_value())
        return {false, 0.0};
    if (!state.engine_running)
        return {true, 0.0};
    return {true, rotor_engine_fuel_flow(state.powered.engine_output, figures->available_power)};
}

namespace {

double burn_rate_at_weight(const state::FlightState& state, double weight_lbs) {
    const auto figures = rotor_power_required(state);
    double rate = 0.0;
    if (!figures.has_value()) {
        rate = math::fmax_keep(state.throttle, kFixedWingMinimumThrottle) *
               state::configuration_of(state).propulsion.military_fuel_lbs_per_second;
    } else {
        const double w =
            math::fmax_keep(weight_lbs / math::fmax_keep(figures->design_weight_lbs, 1.0), 0.0);
        const double demand = figures->cruise_power.has_value()
                                  ? w * *figures->cruise_power
                                  : math::pow(w, 1.5) * figures->hover_power;
        rate = rotor_engine_fuel_flow(demand, figures->available_power);
    }
    return math::fmax_keep(rate, kMinimumBurn);
}

} // namespace

double fuel_burn_rate(const state::FlightState& state) {
    const auto& mass = state::configuration_of(state).mass;
    return burn_rate_at_weight(state,
                               mass.empty_lbs + state.fuel_lbs + engine::carried_mass(state));
}

double nominal_fuel_burn_rate(const state::FlightState& state) {
    const auto& mass = state::configuration_of(state).mass;
    return burn_rate_at_weight(state, mass.empty_lbs + mass.internal_fuel_lbs);
}

} // namespace kerv_sim::flight::powered::rotor
