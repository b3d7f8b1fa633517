#include "kerv_sim/flight/powered/tiltrotor.hpp"

#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/airframe.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/helicopter.hpp"
#include "kerv_sim/flight/powered/support.hpp"
#include "kerv_sim/flight/powered/wingborne.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/math.hpp"

#include <limits>

namespace kerv_sim::flight::powered::tiltrotor {

namespace {

using params::CorridorPoint;
using rigid_body::vec3_add;
using rigid_body::vec3_scale;

constexpr double kKnotsToFps = 1.68781;
constexpr double kTickSeconds = 1.0 / 120.0;
// Within this many degrees of a corridor limit the nacelle rate slows, to a quarter at most.
constexpr double kSlowingBandDegrees = 5.0;
constexpr double kSlowestRateShare = 0.25;
// Below this nacelle angle the rotors turn at the aeroplane rotor speed.
constexpr double kAeroplaneRotorSpeedDegrees = 0.5;
constexpr double kCorridorDenominatorFloor = 1e-9;

CorridorTriple triple_of(const CorridorPoint& p) {
    return {p.nacelle_degrees, p.minimum_kcas.value_or(0.0), p.maximum_kcas};
}

CorridorTriple first_triple(std::span<const CorridorPoint> points, double degrees) {
    const auto [minimum, maximum] = conversion_corridor_at(points, degrees);
    return {degrees, minimum, maximum};
}

// The angle where `value(a)` and `value(b)` bracket `speed`, linear between a and b.
double interpolate_angle(const CorridorTriple& a, const CorridorTriple& b, double speed,
                         double value_a, double value_b) {
    const double span = math::fmax_keep(value_b - value_a, kCorridorDenominatorFloor);
    return a.nacelle_degrees + (speed - value_a) / span * (b.nacelle_degrees - a.nacelle_degrees);
}

} // namespace

std::pair<double, double> conversion_corridor_at(std::span<const CorridorPoint> points,
                                                 double nacelle_degrees) {
    if (points.empty())
        return {0.0, std::numeric_limits<double>::max()};
    const CorridorTriple first = triple_of(points.front());
    if (nacelle_degrees >= first.nacelle_degrees)
        return {first.minimum_kcas, first.maximum_kcas};
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const CorridorTriple p = triple_of(points[i]);
        const CorridorTriple q = triple_of(points[i + 1]);
        if (nacelle_degrees >= q.nacelle_degrees) {
            const double t =
                (nacelle_degrees - q.nacelle_degrees) / (p.nacelle_degrees - q.nacelle_degrees);
            return {q.minimum_kcas + t * (p.minimum_kcas - q.minimum_kcas),
                    q.maximum_kcas + t * (p.maximum_kcas - q.maximum_kcas)};
        }
    }
    const CorridorTriple last = triple_of(points.back());
    return {last.minimum_kcas, last.maximum_kcas};
}

std::vector<CorridorTriple> corridor_path(std::span<const CorridorPoint> points,
                                          double nacelle_degrees) {
    std::vector<CorridorTriple> path{first_triple(points, nacelle_degrees)};
    for (const CorridorPoint& p : points)
        if (p.nacelle_degrees < nacelle_degrees)
            path.push_back(triple_of(p));
    return path;
}

// Both searches walk the corridor path in place (the path is the first triple followed by the
// points below the starting angle), so the tick allocates nothing.
double corridor_angle_for_maximum(std::span<const CorridorPoint> points, double from_degrees,
                                  double speed_kcas) {
    CorridorTriple previous = first_triple(points, from_degrees);
    if (speed_kcas <= previous.maximum_kcas)
        return previous.nacelle_degrees;
    for (const CorridorPoint& p : points) {
        if (!(p.nacelle_degrees < from_degrees))
            continue;
        const CorridorTriple t = triple_of(p);
        if (speed_kcas <= t.maximum_kcas)
            return interpolate_angle(previous, t, speed_kcas, previous.maximum_kcas,
                                     t.maximum_kcas);
        previous = t;
    }
    return previous.nacelle_degrees;
}

double corridor_angle_for_minimum(std::span<const CorridorPoint> points, double from_degrees,
                                  double speed_kcas) {
    const CorridorTriple first = first_triple(points, from_degrees);
    // Walk from the aeroplane end back toward the first triple; `next` is the triple after the
    // one looked at.
    std::optional<CorridorTriple> next;
    for (std::size_t i = points.size(); i-- > 0;) {
        if (!(points[i].nacelle_degrees < from_degrees))
            continue;
        const CorridorTriple k = triple_of(points[i]);
        if (!next.has_value()) {
            if (speed_kcas >= k.minimum_kcas)
                return k.nacelle_degrees;
        } else if (speed_kcas >= k.minimum_kcas) {
            return interpolate_angle(k, *next, speed_kcas, k.minimum_kcas, next->minimum_kcas);
        }
        next = k;
    }
    if (!next.has_value() || speed_kcas < first.minimum_kcas)
        return first.nacelle_degrees;
    return interpolate_angle(first, *next, speed_kcas, first.minimum_kcas, next->minimum_kcas);
}

NacelleStep nacelle_limits_step(const params::TiltrotorParameters& tiltrotor,
                                double current_degrees, double commanded_degrees,
                                double speed_kcas, double dt) {
    const double range = tiltrotor.nacelle_range_degrees;
    const auto& corridor = tiltrotor.corridor;
    const double a = current_degrees;
    double hi = corridor_angle_for_maximum(corridor, range, speed_kcas);
    const double lo = corridor_angle_for_minimum(corridor, range, speed_kcas);
    const double b = math::clamp_checked(commanded_degrees, 0.0, range);

    double target = b;
    double scale = 1.0;
    if (a > hi + 1e-9) {
        // Too far up for the speed: come down at the full rate.
        target = math::fmin_keep(b, corridor_angle_for_maximum(corridor, range, speed_kcas + 5.0));
    } else if (a < b) {
        if (speed_kcas > tiltrotor.aft_lock_kcas)
            hi = a;
        target = math::fmin_keep(hi, b);
        scale = math::clamp_checked((hi - a) / kSlowingBandDegrees, kSlowestRateShare, 1.0);
    } else {
        const double floor = math::fmin_keep(a, lo);
        if (b < a) {
            target = math::fmax_keep(b, floor);
            scale = math::clamp_checked((a - floor) / kSlowingBandDegrees, kSlowestRateShare, 1.0);
        }
    }

    const double travel = dt * tiltrotor.nacelle_rate_degrees_per_second * scale;
    NacelleStep out;
    out.target_degrees = target;
    out.new_degrees =
        math::clamp_checked(a + math::clamp_checked(target - a, -travel, travel), 0.0, range);
    out.limited = target != b || scale < 1.0;
    return out;
}

double nacelle_actuator_step(PoweredState& powered, const params::TiltrotorParameters& tiltrotor,
                             double speed_kcas, bool moving) {
    const double range = tiltrotor.nacelle_range_degrees;
    const double current = math::clamp_checked(powered.nacelle_fraction, 0.0, 1.0) * range;
    const double commanded = math::clamp_checked(powered.nacelle_command, 0.0, 1.0) * range;
    const NacelleStep step = nacelle_limits_step(tiltrotor, current, commanded, speed_kcas,
                                                 moving ? kTickSeconds : 0.0);
    powered.nacelle_fraction = step.new_degrees / range;
    powered.nacelle_target = step.target_degrees / range;
    powered.nacelle_limited = step.limited ? 1 : 0;

    const double rotor_target =
        step.new_degrees < kAeroplaneRotorSpeedDegrees ? tiltrotor.airplane_rotor_speed : 1.0;
    const double rate = tiltrotor.rotor_speed_rate / 120.0;
    powered.target_rotor_speed_ratio += math::clamp_checked(
        rotor_target - powered.target_rotor_speed_ratio, -rate, rate);
    return step.new_degrees;
}

double calibrated_airspeed_kt(double true_airspeed_fps, double density) {
    return math::sqrt(density / atmosphere::sea_level_air_density()) * true_airspeed_fps /
           kKnotsToFps;
}

std::array<Vec3, 2> nacelle_hub_positions(const rotor::SideBySideRotorInputs& inputs,
                                          const Basis& basis, double nacelle_rad) {
    const Vec3 axis = vec3_add(vec3_scale(basis.up, math::sin(nacelle_rad)),
                               vec3_scale(basis.forward, math::cos(nacelle_rad)));
    const Vec3 along = vec3_scale(axis, inputs.rotor.hub_height_ft);
    const Vec3 across = vec3_scale(basis.right, inputs.half_hub_spacing_ft);
    return {vec3_add(along, vec3_scale(across, -1.0)), vec3_add(along, across)};
}

namespace {

constexpr double kMinimumRotorSpeed = 0.05;
constexpr double kInducedPowerFactor = 1.15;
constexpr double kAdvanceProfileFactor = 4.65;
constexpr double kLiftSlope = 5.7;
// Axial inflow speed below which the aeroplane blade pitch counts 60 ft/s.
constexpr double kMinimumAxialSpeedFps = 60.0;
// The blade pitch per unit of rotor-speed error that the governors add.
constexpr double kGovernorGain = 5.0;
constexpr double kGravity = 32.174;
// The aeroplane weight of the conversion: 1 at or below 30 degrees, 0 from 75 degrees.
constexpr double kConversionStartDegrees = 30.0;
constexpr double kConversionSpanDegrees = 45.0;

using geometry::vec3_dot;
using rigid_body::vec3_cross;
using rigid_body::vec3_length;

double clamp(double v, double lo, double hi) {
    return math::clamp_checked(v, lo, hi);
}
double smooth_step(double t) {
    return (3.0 - 2.0 * t) * (t * t);
}

// One rotor's inputs to the disc model.
struct RotorSide {
    const rotor::RotorDisc* disc = nullptr;
    const rotor::DiscState* state = nullptr;
    std::optional<double> clearance_ft;
    Vec3 hub{};
    double longitudinal_cyclic = 0.0;
    // +dc on the left, -dc on the right.
    double differential_pitch = 0.0;
};

} // namespace

TiltrotorForces tiltrotor_forces(const params::PoweredLift& lift,
                                 const rotor::SideBySideRotorInputs& in,
                                 const SideBySideCondition& c) {
    const params::TiltrotorParameters& tilt = *lift.tiltrotor;
    const Basis& e = c.basis;
    const double n = c.nacelle_rad;
    const double degrees = n * math::kDegreesPerRadian;
    const double sin_n = math::sin(n);
    const double cos_n = math::cos(n);
    const double s = math::fmax_keep(sin_n, 0.0);
    const Vec3 axis = vec3_add(vec3_scale(e.up, sin_n), vec3_scale(e.forward, cos_n));
    const Vec3 disc_forward = vec3_add(vec3_scale(e.forward, sin_n), vec3_scale(e.up, -cos_n));

    // Controls: cyclic authority fades out as the nacelles come forward.
    const double collective = clamp(c.collective, 0.0, 1.0);
    const double longitudinal = clamp(c.longitudinal_cyclic, -1.0, 1.0);
    const double lateral = clamp(c.lateral_cyclic, -1.0, 1.0);
    const double pedal = clamp(c.pedal, -1.0, 1.0);
    const double dc = tilt.differential_collective_degrees * math::kRadiansPerDegree * lateral * s;
    const double k = tilt.differential_cyclic_degrees /
                     (in.left_disc.cyclic_rad[0] * math::kDegreesPerRadian) * pedal;

    const double x =
        clamp((degrees - kConversionStartDegrees) / kConversionSpanDegrees, 0.0, 1.0);
    const double aeroplane = 1.0 - (3.0 - 2.0 * x) * (x * x);
    const double helicopter = 1.0 - aeroplane;

    const auto hubs = nacelle_hub_positions(in, e, n);
    const Vec3 omega = vec3_add(vec3_add(vec3_scale(e.up, c.body_rates[2]),
                                         vec3_scale(e.right, -c.body_rates[1])),
                                vec3_scale(e.forward, -c.body_rates[0]));
    const std::array<RotorSide, 2> sides{
        RotorSide{&in.left_disc, &c.left_state, c.left_clearance_ft, hubs[0],
                  clamp((-longitudinal + k) * s, -1.0, 1.0), dc},
        RotorSide{&in.right_disc, &c.right_state, c.right_clearance_ft, hubs[1],
                  clamp((-longitudinal - k) * s, -1.0, 1.0), -dc}};

    const double rho = c.density_slug_ft3;
    const double ratio = c.rotor_speed_ratio;
    const double forward_speed = math::fmax_keep(vec3_dot(e.forward, c.air_velocity_fps), 0.0);
    const double climb_share =
        vec3_dot(e.up, c.air_velocity_fps) *
            smooth_step(clamp(forward_speed / kMinimumAxialSpeedFps, 0.0, 1.0)) * s +
        math::fmax_keep(cos_n, 0.0) * forward_speed;
    // Compared in radians, so that a nacelle angle converted from 60 degrees counts.
    const bool stall_counts = n >= kBladeStallNacelleDegrees * math::kRadiansPerDegree;

    TiltrotorForces out;
    std::array<rotor::RotorDiscResult*, 2> results{&out.left_rotor, &out.right_rotor};
    for (std::size_t i = 0; i < 2; ++i) {
        const RotorSide& side = sides[i];
        const rotor::RotorDisc& d = *side.disc;
        const rotor::DiscState& st = *side.state;
        const Vec3 v = vec3_add(c.air_velocity_fps, vec3_cross(omega, side.hub));
        const Vec3 normal = geometry::vec3_normalize(
            vec3_add(vec3_add(axis, vec3_scale(disc_forward, math::tan(st.tilt_forward))),
                     vec3_scale(e.right, math::tan(st.tilt_right))));

        // Blade pitch: the aeroplane governor's pitch for the power demand, the helicopter's
        // collective pitch, blended over the conversion.
        const double tip = d.tip_speed_fps * math::fmax_keep(ratio, kMinimumRotorSpeed);
        const double w = vec3_dot(v, normal);
        const double u = vec3_length(geometry::vec3_sub(v, vec3_scale(normal, w)));
        const double mu = u / tip;
        const double b = 0.5 * (mu * mu) + 1.0 / 3.0;
        const double area = d.disc_area_ft2;
        const double sigma = d.solidity;
        const double demand = (collective * c.lever_power +
                               (ratio - c.target_rotor_speed_ratio) * kGovernorGain *
                                   in.available_power) /
                              2.0;
        const double profile = rho * area * (tip * tip * tip) * sigma * d.profile_drag / 8.0;
        const double inflow = kInducedPowerFactor * math::fmax_keep(st.induced_velocity, 0.0) +
                              math::fmax_keep(w, kMinimumAxialSpeedFps);
        const double thrust =
            (demand - (1.0 + kAdvanceProfileFactor * (mu * mu)) * profile) / inflow;
        const double pitch_aeroplane =
            ((st.induced_velocity + w) / (2.0 * tip) +
             thrust / (sigma * kLiftSlope * rho * area * (tip * tip) / 2.0)) /
            b;
        const double range = d.collective_rad[1] - d.collective_rad[0];
        const double pitch_helicopter =
            d.collective_rad[0] + collective * range +
            0.5 * ((w - vec3_dot(v, axis)) + climb_share) / (tip * b);
        const double pitch =
            aeroplane * pitch_aeroplane + helicopter * pitch_helicopter -
            4.0 * aeroplane * helicopter * kGovernorGain *
                math::fmax_keep(c.target_rotor_speed_ratio - 0.01 - ratio, 0.0) +
            side.differential_pitch;

        rotor::DiscConditions dc_in;
        dc_in.ground_effect = side.clearance_ft.has_value();
        dc_in.height_ft = side.clearance_ft.value_or(0.0);
        dc_in.up = axis;
        dc_in.forward = disc_forward;
        dc_in.right = e.right;
        dc_in.air_velocity = v;
        dc_in.density = rho;
        dc_in.rotor_speed = ratio;
        dc_in.collective = (pitch - d.collective_rad[0]) / range;
        dc_in.cyclic = {side.longitudinal_cyclic, 0.0};
        dc_in.time_s = c.time_seconds;
        dc_in.vortex_ring = c.vortex_ring;
        dc_in.blade_stall = c.blade_stall && stall_counts;
        dc_in.rotor_droop = c.rotor_droop;
        *results[i] = rotor::rotor_disc_forces(d, st, dc_in);
        if (!stall_counts)
            results[i]->blade_stall = 0.0;
    }
    const rotor::RotorDiscResult& left = out.left_rotor;
    const rotor::RotorDiscResult& right = out.right_rotor;
    const Vec3 left_thrust = vec3_scale(left.axis, left.thrust);
    const Vec3 right_thrust = vec3_scale(right.axis, right.thrust);

    // The wing under the rotors carries a download that fades with airspeed.
    const double airspeed = vec3_length(c.air_velocity_fps);
    const double hover_inflow = (left.hover_inflow + right.hover_inflow) / 2.0;
    out.download_lbf =
        s * math::fmax_keep(left.thrust + right.thrust, 0.0) * tilt.wing_download *
        (1.0 - smooth_step(math::fmin_keep(airspeed / math::fmax_keep(2.0 * hover_inflow, 1.0),
                                           1.0)));
    const Vec3 rotor_force =
        vec3_add(vec3_add(left_thrust, right_thrust), vec3_scale(axis, -out.download_lbf));

    // The wing.
    const aero::RelativeWind wind = aero::relative_wind(e, c.air_velocity_fps, c.altitude_ft);
    const double density = wind.density_slug_ft3;
    const double stall_speed =
        tilt.wing_stall_kt * kKnotsToFps *
        math::sqrt(atmosphere::sea_level_air_density() / math::fmax_keep(density, 1e-9)) *
        math::sqrt(math::fmax_keep(c.gross_weight_lbs / in.design_weight_lbs, 0.0));
    const double flap_stall =
        math::fmax_keep((1.0 - 0.25 * clamp(c.flaps, 0.0, 1.0)) * stall_speed, 1.0);
    aero::AeroInputs wing;
    wing.load_factor_min = c.load_factor_min;
    wing.load_factor_max = c.load_factor_max;
    wing.wing = aero::kTiltrotorWing;
    wing.roll_rate_max_rad_per_second =
        tilt.wingborne_roll_degrees_per_second * math::kRadiansPerDegree;
    wing.roll_acceleration_rad_per_second2 =
        tilt.wingborne_roll_acceleration_degrees * math::kRadiansPerDegree;
    wing.roll_deceleration_rad_per_second2 = wing.roll_acceleration_rad_per_second2;
    wing.basis = e;
    wing.body_rates = c.body_rates;
    wing.inertia = rigid_body::mass_times_squares(c.gross_weight_lbs, lift.body.radii_of_gyration_ft);
    wing.weight_lbs = c.gross_weight_lbs;
    const double speed_ratio = airspeed / flap_stall;
    wing.lift.max_lift_lbs = c.gross_weight_lbs * (speed_ratio * speed_ratio);
    wing.lift.stall_dynamic_pressure = 0.5 * density * (stall_speed * stall_speed);
    wing.lift.stall_speed_fps = math::fmax_keep(stall_speed, 1.0);
    wing.lift_factor = c.lift_factor;
    wing.pitch_input = c.wing_inputs[0];
    wing.roll_input = c.wing_inputs[1];
    wing.yaw_input = c.wing_inputs[2];
    wing.rudder = c.rudder;
    wing.other_force = rotor_force;
    wing.rudder_gain = c.rudder_gain;
    wing.side_force_rate = c.side_force_rate;
    out.wing = aero::aero_forces(wind, wing);

    // The airframe: no tail surfaces' damping arm and no torque share on the fin.
    rigid_body::AirframeState frame;
    frame.basis = e;
    frame.air_velocity = c.air_velocity_fps;
    frame.density = rho;
    frame.drag_factor = c.drag_factor;
    frame.damping_scale = 0.0;
    frame.rotation_sign = 0.0;
    frame.hover_torque_ft_lbf = 0.0;
    frame.wing_factor = c.stub_wing_factor;
    out.airframe = rigid_body::rotorcraft_airframe_loads(in.rotor.airframe, frame);

    // Sums: thrust at the hubs, hub moments and the rotor torques along the nacelle axis.
    Vec3 m{};
    double rotor_damping = 0.0;
    for (std::size_t i = 0; i < 2; ++i) {
        const rotor::RotorDiscResult& r = *results[i];
        const rotor::RotorDisc& d = *sides[i].disc;
        const double torque = d.rotation_sign * r.power /
                              (d.omega_rad_per_second * math::fmax_keep(ratio, kMinimumRotorSpeed));
        m = vec3_add(m, vec3_add(vec3_add(vec3_cross(sides[i].hub, vec3_scale(r.axis, r.thrust)),
                                          r.hub_moment),
                                 vec3_scale(axis, torque)));
        rotor_damping += r.flap_time_s * (r.hub_gain + math::fabs(in.rotor.hub_height_ft) *
                                                           math::fmax_keep(r.thrust, 0.0));
    }
    const aero::AeroForces& w = out.wing;
    const rigid_body::AirframeLoads& a = out.airframe;
    out.force = vec3_add(vec3_add(rotor_force, w.force), a.force);
    out.moment = {-vec3_dot(m, e.forward) + w.moment[0] + a.moment[0],
                  -vec3_dot(m, e.right) + w.moment[1] + a.moment[1],
                  vec3_dot(m, e.up) + w.moment[2] + a.moment[2]};
    out.damping = {(sin_n * sin_n) * rotor_damping + w.damping[0] + a.damping[0],
                   rotor_damping + w.damping[1] + a.damping[1],
                   (cos_n * cos_n) * rotor_damping + w.damping[2] + a.damping[2]};
    out.power_required = left.power + right.power;
    out.total_thrust_lbf = left.thrust + right.thrust;
    return out;
}

rotor::RotorAirData side_by_side_rotor_air_data(const SideBySideCondition& c) {
    rotor::RotorAirData out;
    const double airspeed = vec3_length(c.air_velocity_fps);
    out.airspeed_fps = airspeed;
    if (airspeed > 1e-9)
        out.sideslip_rad =
            math::asin(clamp(vec3_dot(c.air_velocity_fps, c.basis.right) / airspeed, -1.0, 1.0));
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr double kRotorStrikeNacelleDegrees = 60.0;
// 10 kt.
constexpr double kRotorStrikeGroundSpeedFps = 16.8781;
constexpr double kRolloverThrustShare = 0.1;
constexpr double kRotorFloor = 0.85;
constexpr double kStallCountFactor = 0.05;
// Damage kind of a destroyed wing.
constexpr std::size_t kWingDestroyed = 25;

rotor::DiscState disc_state(const std::array<double, 3>& lag) {
    return {lag[0], lag[1], lag[2]};
}
std::array<double, 3> lag_of(const rotor::DiscState& d) {
    return {d.tilt_forward, d.tilt_right, d.induced_velocity};
}

class TiltrotorLaw final : public step::ForceLaw {
public:
    TiltrotorLaw(const rotor::SideBySideRotorInputs& inputs, const params::TiltrotorParameters& tilt)
        : in_(inputs), tilt_(tilt) {}

    void follow_levers(step::PoweredTick& tick) override { step::follow_collective(tick.state); }

    step::LawForces forces(step::PoweredTick& tick) override {
        state::FlightState& s = tick.state;
        airspeed_ = vec3_length(tick.air_velocity);
        kcas_ = calibrated_airspeed_kt(airspeed_, tick.density);
        nacelle_degrees_ = nacelle_actuator_step(s.powered, tilt_, kcas_,
                                                 s.systems.fluids.hydraulic_pressure > 0.0);
        const double nacelle_rad = nacelle_degrees_ * math::kRadiansPerDegree;
        limits_ = airframe::airframe_step(s, tick.configuration);

        SideBySideCondition& c = condition_;
        const auto hubs = nacelle_hub_positions(in_, tick.basis, nacelle_rad);
        const double ground = tick.tick_sample.height_ft;
        c.left_clearance_ft = s.position_ft[1] + hubs[0][1] - ground;
        c.right_clearance_ft = s.position_ft[1] + hubs[1][1] - ground;
        c.basis = tick.basis;
        c.body_rates = controls::body_rates(s);
        c.air_velocity_fps = tick.air_velocity;
        c.altitude_ft = s.position_ft[1];
        c.density_slug_ft3 = tick.density;
        c.rotor_speed_ratio = s.powered.rotor_speed_ratio;
        c.target_rotor_speed_ratio = s.powered.target_rotor_speed_ratio;
        c.left_state = disc_state(s.powered.rotor_lag);
        c.right_state = disc_state(s.powered.second_rotor_lag);
        c.nacelle_rad = nacelle_rad;
        c.collective = s.powered.collective_position;
        power_available_ = airframe::engine_power_available(s, in_.available_power);
        c.lever_power = power_available_;
        c.longitudinal_cyclic = tick.controls[0];
        c.lateral_cyclic = tick.controls[1];
        c.pedal = tick.controls[2];
        c.wing_inputs = tick.controls;
        c.rudder = step::report_rudder_base(tick.report) +
                   step::report_rudder_gain(tick.report) * s.control_lag[0];
        c.flaps = s.flaps_position;
        c.gross_weight_lbs = tick.weight_lbs;
        c.time_seconds = static_cast<double>(s.tick) * step::kTickSeconds;
        c.drag_factor =
            support::fuel_weight_factor(s, tick.configuration,
                                        step::report_store_drag_percent(tick.report))
                .first;
        c.stub_wing_factor = step::report_lift_multiplier(tick.report);
        if (aircraft_systems::has_system_damage(s.systems, kWingDestroyed))
            c.stub_wing_factor *= 0.5;
        c.lift_factor = c.stub_wing_factor;
        c.load_factor_min = limits_.min_load_factor;
        c.load_factor_max = limits_.max_load_factor;
        c.rudder_gain = in_.yaw_rate_ratio;
        c.side_force_rate = in_.sideslip_force;
        c.vortex_ring = c.blade_stall = c.rotor_droop = tick.switches;

        const rotor::RotorAirData air = side_by_side_rotor_air_data(c);
        sas_ = controls::control_inputs_with_sas(s, tick.lift, tick.controls, air);
        c.longitudinal_cyclic = sas_.augmented[0];
        c.lateral_cyclic = sas_.augmented[1];
        c.pedal = sas_.augmented[2];
        c.wing_inputs = sas_.inputs;

        forces_ = tiltrotor_forces(tick.lift, in_, c);
        rotor::DiscState left = c.left_state;
        rotor::DiscState right = c.right_state;
        rotor::smooth_toward_target(left, forces_.left_rotor, step::kTickSeconds);
        rotor::smooth_toward_target(right, forces_.right_rotor, step::kTickSeconds);
        s.powered.rotor_lag = lag_of(left);
        s.powered.second_rotor_lag = lag_of(right);
        return {forces_.force, forces_.moment, forces_.damping};
    }

    std::optional<step::RotorTick> rotor_speed(step::PoweredTick& tick) override {
        state::FlightState& s = tick.state;
        const bool on_gear = wingborne::standing_on_gear(s);
        sas::RotorDrive drive;
        drive.power_required = forces_.power_required;
        drive.power_limit = power_available_;
        drive.dt_seconds = step::kTickSeconds;
        drive.no_speed_floor = {true, on_gear};
        double ratio =
            sas::rotor_speed_update(in_.available_power, in_.rotor_energy, s.powered, drive);
        if (s.cheats.easy_physics && !on_gear) {
            ratio = math::fmax_keep(
                ratio, math::fmin_keep(s.powered.target_rotor_speed_ratio, kRotorFloor));
            s.powered.rotor_speed_ratio = ratio;
        }
        s.powered.total_thrust_lbf = forces_.total_thrust_lbf;
        s.powered.gear_overspeed_ticks = step::count_ticks(
            s.powered.gear_overspeed_ticks, s.gear_position > 0.0 && kcas_ > tilt_.gear_limit_kcas);
        return step::RotorTick{ratio, forces_.left_rotor.blade_stall > kStallCountFactor ||
                                          forces_.right_rotor.blade_stall > kStallCountFactor};
    }

    void before_translation(step::PoweredTick& tick, step::LawForces& f) override {
        state::FlightState& s = tick.state;
        bank_after_rotation_ = s.bank_rad;
        const double pressure_ratio = forces_.wing.pressure_ratio;
        airframe::DragInputs d;
        d.weight_lbs = tick.weight_lbs;
        d.reference_speed_fps = limits_.upper_speed_fps;
        d.thrust_lbs = 0.0;
        d.thrust_lapse = 1.0;
        d.load_share = limits_.fuel_loading;
        d.load_factor = forces_.wing.load_factor;
        if (airspeed_ > 1e-9) {
            const double side = vec3_dot(tick.air_velocity, tick.basis.right) / airspeed_;
            d.sideslip_drag_lbs = (side * side) * tick.configuration.tuning.sideslip_drag *
                                  tick.weight_lbs * pressure_ratio;
        }
        d.speed_percent = airframe::native_speed_percent(s, limits_.upper_speed_fps);
        d.extra_drag_percent = 0.0;
        d.gear_on_ground = wingborne::standing_on_gear(s) ? 1 : 0;
        drag_ = airframe::drag_breakdown(s, tick.configuration, d);
        const Vec3 against = geometry::vec3_normalize(tick.air_velocity);
        f.force = vec3_add(f.force, vec3_scale(against, -drag_.drag_lbs * pressure_ratio));
    }

    bool records_uncapped_speed() const override { return true; }

    step::LawSummary summary(step::PoweredTick&) override {
        return {forces_.wing.commanded_load_factor, forces_.wing.load_factor, sas_.augmented[2]};
    }

    void write_report(step::PoweredTick& tick) override {
        report::Telemetry& r = tick.report;
        step::write_common_report(tick);
        r.limits.airframe = limits_;
        r.engine.thrust_lbf = in_.max_thrust_lbf;
        r.engine.density_ratio = power_available_ / math::fmax_keep(in_.available_power, 1.0);
        r.engine.power_fraction = helicopter::engine_power_level(tick.state);
        r.engine.effective_thrust_lbf = forces_.total_thrust_lbf;
        r.drag = drag_;
        r.drag.capped_drag_lbs = drag_.capped_drag_lbs + forces_.airframe.drag;
        r.drag.clean_drag_lbs = r.drag.capped_drag_lbs;
    }

    bool rollover_precheck(step::PoweredTick& tick) override {
        const state::FlightState& s = tick.state;
        return !s.cheats.easy_physics && wingborne::standing_on_gear(s) &&
               math::fabs(s.bank_rad) > step::kRolloverBankRad &&
               s.powered.total_thrust_lbf > kRolloverThrustShare * tick.weight_lbs;
    }

    void use_research_adapter(step::PoweredTick& tick, research::ResearchState& adapter) override {
        if (!(nacelle_degrees_ < kWingborneNacelleDegrees)) {
            step::clear_research_outputs(adapter);
            return;
        }
        const double minimum_kcas = conversion_corridor_at(tilt_.corridor, nacelle_degrees_).first;
        wingborne::research_step(
            tick, adapter, airspeed_,
            minimum_kcas * kKnotsToFps /
                math::sqrt(tick.density / atmosphere::sea_level_air_density()));
    }

    void outcomes(step::PoweredTick& tick, bool rolling_over) override {
        state::FlightState& s = tick.state;
        if (s.destroyed)
            return;
        if (rolling_over) {
            airframe::destroy_with_message(s, "Rolled over on the ground");
            return;
        }
        if (!wingborne::standing_on_gear(s))
            return;
        if (nacelle_degrees_ < kRotorStrikeNacelleDegrees &&
            math::hypot(s.velocity_fps[0], s.velocity_fps[2]) < kRotorStrikeGroundSpeedFps) {
            airframe::destroy_with_message(s, "Rotor strike");
            return;
        }
        helicopter::GroundSettling settling;
        settling.weight_lbs = tick.weight_lbs;
        settling.vertical_force_lbf = tick.force[1];
        settling.roll_moment = forces_.moment[0];
        settling.half_track_ft = in_.rotor.airframe.half_track_ft;
        settling.rotated_bank_rad = bank_after_rotation_;
        settling.switches = tick.switches;
        helicopter::settle_after_contact(s, false, settling);
    }

private:
    const rotor::SideBySideRotorInputs& in_;
    const params::TiltrotorParameters& tilt_;
    SideBySideCondition condition_;
    sas::SasOutput sas_;
    TiltrotorForces forces_;
    airframe::AirframeLimits limits_;
    airframe::DragBreakdown drag_;
    double airspeed_ = 0.0;
    double kcas_ = 0.0;
    double nacelle_degrees_ = 0.0;
    double power_available_ = 0.0;
    double bank_after_rotation_ = 0.0;
};

} // namespace

void tiltrotor_law(step::PoweredTick& tick, const rotor::SideBySideRotorInputs& inputs) {
    if (!tick.lift.tiltrotor.has_value())
        step::throw_no_force_law(tick.lift.kind);
    TiltrotorLaw law(inputs, *tick.lift.tiltrotor);
    step::run_frame(tick, law);
}

} // namespace kerv_sim::flight::powered::tiltrotor
