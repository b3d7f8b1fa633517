#include "kerv_sim/flight/powered/cruise_power.hpp"

#include "kerv_formats/aircraft.hpp"
#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/rotor_trim.hpp"
#include "kerv_sim/math.hpp"

#include <limits>

namespace kerv_sim::flight::powered::cruise_power {

namespace {

constexpr double kCruiseShare = 0.8;

// The largest upper speed bound of the envelopes at sea level; -infinity when none gives one.
double top_speed_at_sea_level(const models::config::Configuration& c) {
    double top = -std::numeric_limits<double>::infinity();
    for (const auto& envelope : c.aerodynamics.envelopes) {
        const auto bounds = kerv_formats::aircraft::envelope_bounds(envelope.points, 0.0);
        if (bounds)
            top = math::fmax_keep(top, bounds->second);
    }
    return top;
}

} // namespace

std::optional<double> cruise_speed_fps(const models::config::Configuration& c) {
    const double top = top_speed_at_sea_level(c);
    if (!(top > 0.0 && math::isfinite(top)))
        return std::nullopt;
    return kCruiseShare * top;
}

std::optional<double> positive_finite_power(double power) {
    if (power > 0.0 && math::isfinite(power))
        return power;
    return std::nullopt;
}

std::optional<double> rotor_cruise_power(const params::PoweredLift& lift,
                                         const models::config::Configuration& c) {
    if (!lift.rotor.has_value() || lift.kind == params::PoweredLiftKind::VectorJet)
        return std::nullopt;
    const auto speed = cruise_speed_fps(c);
    if (!speed)
        return std::nullopt;

    rotor_trim::TrimPoint point;
    point.weight_lbs = c.mass.empty_lbs + c.mass.internal_fuel_lbs;
    point.heading_rad = 0.0;
    point.airspeed_fps = *speed;
    point.density_slug_ft3 = atmosphere::air_density_at(0.0);
    point.drag_factor = 1.0;
    point.level = sas::StabilityLevel::Off;
    point.flags = rotor_trim::kAllFlags;

    std::optional<rotor_trim::RotorTrim> trim;
    if (const auto single = rotor::single_rotor_inputs(lift, c)) {
        trim = rotor_trim::solve_single_rotor_trim(lift, *single, point);
    } else if (const auto tandem = rotor::tandem_rotor_inputs(lift, c)) {
        trim = rotor_trim::tandem_trim_search(lift, *tandem, point);
    } else if (const auto side = rotor::side_by_side_rotor_inputs(lift, c)) {
        rotor_trim::SideBySideTrimPoint at;
        at.point = point;
        at.nacelle_rad = 0.0;
        at.altitude_ft = 0.0;
        at.power_limit = side->available_power;
        trim = rotor_trim::trim_side_by_side(lift, *side, at);
    } else {
        return std::nullopt;
    }
    if (!trim)
        return std::nullopt;
    return positive_finite_power(trim->power_required);
}

} // namespace kerv_sim::flight::powered::cruise_power
