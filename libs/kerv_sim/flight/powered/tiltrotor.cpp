#include "kerv_sim/flight/powered/tiltrotor.hpp"

#include "kerv_sim/atmosphere.hpp"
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

} // namespace kerv_sim::flight::powered::tiltrotor
