#include "kerv_sim/flight/powered/aero.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/powered/rigid_body.hpp"
#include "kerv_sim/math.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace kerv_sim::flight::powered::aero {

namespace {

using geometry::vec3_dot;
using kerv_formats::aircraft::Envelope;
using kerv_formats::aircraft::envelope_bounds;
using rigid_body::vec3_add;
using rigid_body::vec3_length;
using rigid_body::vec3_scale;

constexpr double kFallbackDensity = 0.0023769;
constexpr double kGravity = 32.174;
constexpr double kFallbackStallSpeed = 200.0;
constexpr double kDeg15 = 0.2617993877991494;
constexpr double kDeg45 = 0.7853981633974483;
constexpr double kDeg90 = 1.5707963267948966;

// Sign of a value as +-1 (+0 gives +1, -0 gives -1); NaN stays NaN.
double signum(double v) {
    return math::isnan(v) ? v : math::copysign(1.0, v);
}

// Walks the V-n table point by point and gives the available load factor at an airspeed: the
// square law below the first point, linear between points, the square law times the last g
// beyond the last point.
class LoadFactorLookup {
public:
    explicit LoadFactorLookup(double airspeed) : airspeed_(airspeed) {}

    // Feeds the next point; false once the answer is known.
    bool add(double speed, double g) {
        if (done_)
            return false;
        if (speed > airspeed_) {
            if (!have_last_) {
                const double r = airspeed_ / speed;
                answer_ = r * r;
            } else {
                answer_ =
                    last_g_ + (g - last_g_) * (airspeed_ - last_speed_) / (speed - last_speed_);
            }
            done_ = true;
            return false;
        }
        have_last_ = true;
        last_speed_ = speed;
        last_g_ = g;
        return true;
    }

    double result() const {
        if (done_)
            return answer_;
        const double r = airspeed_ / last_speed_;
        return r * r * last_g_;
    }

private:
    double airspeed_;
    bool done_ = false;
    bool have_last_ = false;
    double last_speed_ = 0.0;
    double last_g_ = 0.0;
    double answer_ = 0.0;
};

// The next envelope above 1 G in ascending g, list order among equal g, after the one at
// `after` (none: the first); the envelopes are not copied or sorted.
std::optional<std::size_t> next_higher_envelope(std::span<const Envelope> envelopes,
                                                std::optional<std::size_t> after) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < envelopes.size(); ++i) {
        const std::int32_t g = envelopes[i].g;
        if (g <= 1)
            continue;
        if (after.has_value()) {
            const std::int32_t ga = envelopes[*after].g;
            if (g < ga || (g == ga && i <= *after))
                continue;
        }
        if (!best.has_value() || g < envelopes[*best].g)
            best = i;
    }
    return best;
}

} // namespace

double aero_air_density(double altitude_ft) {
    // The shared density clamps the altitude; only a NaN altitude finds no atmosphere, and the
    // wing has its own sea-level figure for it.
    if (math::isnan(altitude_ft))
        return kFallbackDensity;
    return atmosphere::air_density_at(altitude_ft);
}

RelativeWind relative_wind(const Basis& basis, const Vec3& velocity_fps, double altitude_ft) {
    RelativeWind w;
    w.velocity = velocity_fps;
    w.speed_fps = vec3_length(velocity_fps);
    w.forward_fps = vec3_dot(velocity_fps, basis.forward);
    w.right_fps = vec3_dot(velocity_fps, basis.right);
    w.up_fps = vec3_dot(velocity_fps, basis.up);
    w.alpha_rad = math::atan2(-w.up_fps, w.forward_fps);
    if (w.speed_fps > 1e-9)
        w.beta_rad = math::asin(math::clamp_checked(w.right_fps / w.speed_fps, -1.0, 1.0));
    w.density_slug_ft3 = aero_air_density(altitude_ft);
    w.dynamic_pressure = 0.5 * w.density_slug_ft3 * (w.speed_fps * w.speed_fps);
    return w;
}

LiftCapacity aero_coefficients(std::span<const Envelope> envelopes, double altitude_ft,
                               double weight_lbs, double flap_fraction, const RelativeWind& wind) {
    const Envelope* level = kerv_formats::aircraft::find_envelope(envelopes, 1);
    double stall_speed = kFallbackStallSpeed;
    double reference_altitude = altitude_ft;
    bool first_answered = false;
    if (level != nullptr) {
        std::optional<std::pair<double, double>> bounds =
            envelope_bounds(level->points, altitude_ft);
        first_answered = bounds.has_value();
        if (!first_answered && !level->points.empty()) {
            double highest = -std::numeric_limits<double>::infinity();
            double lowest = std::numeric_limits<double>::infinity();
            for (const auto& point : level->points) {
                highest = math::fmax_keep(highest, point.altitude_ft);
                lowest = math::fmin_keep(lowest, point.altitude_ft);
            }
            reference_altitude = highest < altitude_ft ? highest - 1.0 : lowest;
            bounds = envelope_bounds(level->points, reference_altitude);
        }
        if (bounds.has_value())
            stall_speed = math::fmax_keep(bounds->first, 1.0);
    }

    LoadFactorLookup lookup(wind.speed_fps);
    double last_speed = stall_speed * (1.0 - 0.25 * math::clamp_data(flap_fraction, 0.0, 1.0));
    bool more = lookup.add(last_speed, 1.0);
    if (first_answered) {
        std::optional<std::size_t> at;
        while (more) {
            at = next_higher_envelope(envelopes, at);
            if (!at.has_value())
                break;
            const Envelope& e = envelopes[*at];
            const auto bounds = envelope_bounds(e.points, altitude_ft);
            if (bounds.has_value() && bounds->first > last_speed) {
                last_speed = bounds->first;
                more = lookup.add(last_speed, static_cast<double>(e.g));
            }
        }
    }

    const double reference_density = aero_air_density(reference_altitude);
    LiftCapacity out;
    out.max_lift_lbs = weight_lbs * lookup.result() * wind.density_slug_ft3 / reference_density;
    out.stall_dynamic_pressure = 0.5 * reference_density * (stall_speed * stall_speed);
    out.stall_speed_fps = stall_speed;
    return out;
}

double lift_fraction(double alpha_from_zero_lift_rad, double stall_from_zero_lift_rad) {
    const double x = math::fabs(alpha_from_zero_lift_rad);
    const double s = stall_from_zero_lift_rad;
    if (x <= s)
        return x / s;
    if (x <= s + kDeg15)
        return 1.0 - 0.3 * (x - s) / kDeg15;
    if (x <= kDeg45)
        return 0.7;
    if (x <= kDeg90)
        return 0.7 * (kDeg90 - x) / kDeg45;
    return 0.0;
}

AeroForces aero_forces(const RelativeWind& wind, const AeroInputs& in) {
    const WingConstants& k = in.wing;
    const Basis& basis = in.basis;
    const double speed = wind.speed_fps;
    const double alpha = wind.alpha_rad;
    AeroForces out;

    // Lift acts across the velocity in the plane of symmetry.
    const Vec3 w = vec3_add(wind.velocity, vec3_scale(basis.right, -wind.right_fps));
    const Vec3 n = vec3_length(w) > 1e-6
                       ? geometry::vec3_normalize(geometry::vec3_cross(w, basis.right))
                       : basis.up;

    const double s = k.stall_alpha_rad - k.zero_lift_alpha_rad;
    const double f = lift_fraction(alpha - k.zero_lift_alpha_rad, s);

    const double p = in.pitch_input;
    const double commanded = math::clamp_checked(p > 0.0 ? 1.0 + p * (in.load_factor_max - 1.0)
                                                         : 1.0 + p * (1.0 - in.load_factor_min),
                                                 in.load_factor_min, in.load_factor_max);
    out.commanded_load_factor = commanded;

    // Other forces along the lift direction carry part of the load.
    const double capacity = in.lift.max_lift_lbs * in.lift_factor;
    const double wanted = commanded * in.weight_lbs;
    const double demand =
        wanted - math::fmin_keep(math::fmax_keep(wanted, 0.0),
                                 math::fmax_keep(vec3_dot(in.other_force, n), 0.0));
    const double h = capacity > 1e-9 ? demand / capacity : signum(demand);

    const double q_ratio =
        wind.dynamic_pressure / math::fmax_keep(in.lift.stall_dynamic_pressure, 1e-9);
    const double root_q = math::sqrt(q_ratio);

    double roll = 0.0;
    if (wind.dynamic_pressure > 1e-9) {
        const double command =
            in.roll_input * in.roll_rate_max_rad_per_second *
            math::clamp_checked(speed / (2.0 * in.lift.stall_speed_fps), 0.0, 1.0);
        const double rate = in.body_rates[0];
        const double a = math::fabs(command) < math::fabs(rate) && command * rate >= 0.0
                             ? in.roll_deceleration_rad_per_second2
                             : in.roll_acceleration_rad_per_second2;
        const double time_constant =
            math::fmax_keep(k.min_roll_response_seconds, k.roll_response_seconds / root_q);
        roll = math::clamp_checked((command - rate) / time_constant, -a, a) * in.inertia[0];
    }

    // Fast enough to carry the weight, the pitch law steers to the demanded lift; slower, the
    // stick sweeps the angle of attack between the stall angles.
    const double usable = math::clamp_checked(
        capacity / math::fmax_keep(in.lift_factor * in.weight_lbs, 1.0), 0.0, 1.0);
    const double h_clamped = math::clamp_checked(h, -1.0, 1.0);
    const double sweep = p < 0.0 ? k.neutral_alpha_rad : -k.neutral_alpha_rad;
    const double low_speed_target = k.neutral_alpha_rad + (k.stall_alpha_rad + sweep) * p;
    const double target =
        usable * (k.zero_lift_alpha_rad + h_clamped * s) + (1.0 - usable) * low_speed_target;
    out.target_alpha_rad = target;

    const double sin_beta = math::sin(wind.beta_rad);
    roll = roll - in.inertia[0] * k.dihedral * sin_beta * q_ratio;

    const double lift = capacity * f * signum(alpha - k.zero_lift_alpha_rad);
    const double side = -(in.weight_lbs / kGravity) * in.side_force_rate * wind.right_fps *
                        math::fmin_keep(q_ratio, 1.0);
    out.force = vec3_add(vec3_scale(n, lift), vec3_scale(basis.right, side));
    out.load_factor = lift / math::fmax_keep(in.weight_lbs, 1.0);

    const double omega = k.pitch_frequency * root_q;
    const double zeta = k.pitch_damping_ratio;
    const double pitch_rate =
        math::clamp_checked(omega * math::sin(target - alpha) / (2.0 * zeta),
                            -k.max_pitch_rate_rad_per_second, k.max_pitch_rate_rad_per_second);
    const double path_rate = kGravity * (commanded - basis.up[1]) / math::fmax_keep(speed, 60.0);
    const double pitch_gain = 2.0 * zeta * omega * in.inertia[1];
    const double pitch = pitch_gain * (pitch_rate + path_rate);

    const double omega_y = k.yaw_frequency * root_q;
    const double yaw_gain = 2.0 * k.yaw_damping_ratio * omega_y * in.inertia[2];
    const double yaw =
        in.inertia[2] * (omega_y * omega_y) * (sin_beta + in.rudder * in.rudder_gain) -
        yaw_gain * kGravity * basis.right[1] / math::fmax_keep(speed, 60.0);

    out.moment = {roll, pitch, yaw};
    out.damping = {0.0, pitch_gain, yaw_gain};
    out.pressure_ratio = math::fmin_keep(q_ratio, 1.0);
    return out;
}

} // namespace kerv_sim::flight::powered::aero
