#include "kerv_sim/flight/powered/rotor_trim.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_sim/flight/powered/step_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using namespace kerv_sim::flight::powered;
using kerv_formats::aircraft::AircraftId;
using kerv_sim::models::config::Configuration;
using rotor_trim::RotorTrim;
using rotor_trim::TrimPoint;
using rotor_trim::TrimVector;

const double kRho0 = kerv_sim::atmosphere::sea_level_air_density();

struct Aircraft {
    params::PoweredLift lift;
    Configuration config;
};

Aircraft aircraft(AircraftId id, double empty, double fuel, double max_takeoff,
                  double thrust = 1.0) {
    Aircraft a;
    a.config.mass = {empty, fuel, max_takeoff};
    a.config.propulsion.military_thrust_lbf = thrust;
    a.config.tuning = kerv_sim::models::config::standard_tuning();
    a.lift = kerv_sim::flight::test::powered_lift_of_identity(id, a.config);
    return a;
}

Aircraft ah64() { return aircraft(AircraftId::Ah64, 11400.0, 2500.0, 21000.0, 21000.0); }
Aircraft ch47() { return aircraft(AircraftId::Ch47, 23400.0, 6800.0, 50000.0); }
Aircraft v22() { return aircraft(AircraftId::V22, 33000.0, 13000.0, 52600.0, 60000.0); }

TrimPoint point(double weight, double airspeed) {
    TrimPoint p;
    p.weight_lbs = weight;
    p.heading_rad = 0.3;
    p.airspeed_fps = airspeed;
    p.density_slug_ft3 = kRho0;
    p.flags = rotor_trim::kAllFlags;
    return p;
}

TEST(RotorTrim, SingleRotorHoverAndCruise) {
    const Aircraft a = ah64();
    const auto inputs = *rotor::single_rotor_inputs(a.lift, a.config);
    for (const double v : {0.0, 100.0}) {
        const auto trim = rotor_trim::solve_single_rotor_trim(a.lift, inputs, point(13900.0, v));
        ASSERT_TRUE(trim.has_value()) << v;
        std::printf("single v=%g x=%.17g %.17g %.17g %.17g %.17g %.17g P=%.17g\n", v, trim->x[0],
                    trim->x[1], trim->x[2], trim->x[3], trim->x[4], trim->x[5],
                    trim->power_required);
    }
}

TEST(RotorTrim, TandemHoverAndCruise) {
    const Aircraft a = ch47();
    const auto inputs = *rotor::tandem_rotor_inputs(a.lift, a.config);
    for (const double v : {0.0, 41.0 * 1.68781}) {
        const auto trim = rotor_trim::tandem_trim_search(a.lift, inputs, point(30200.0, v));
        ASSERT_TRUE(trim.has_value()) << v;
        std::printf("tandem v=%g x=%.17g %.17g %.17g %.17g %.17g %.17g P=%.17g\n", v, trim->x[0],
                    trim->x[1], trim->x[2], trim->x[3], trim->x[4], trim->x[5],
                    trim->power_required);
    }
}

TEST(RotorTrim, SideBySideHoverAndAeroplane) {
    const Aircraft a = v22();
    const auto inputs = *rotor::side_by_side_rotor_inputs(a.lift, a.config);
    for (const auto& [v, n] : {std::pair{0.0, 90.0}, std::pair{250.0, 0.0}}) {
        rotor_trim::SideBySideTrimPoint p;
        p.point = point(46000.0, v);
        p.nacelle_rad = n * kerv_sim::math::kRadiansPerDegree;
        p.power_limit = inputs.available_power;
        const auto trim = rotor_trim::trim_side_by_side(a.lift, inputs, p);
        ASSERT_TRUE(trim.has_value()) << v;
        std::printf("side v=%g x=%.17g %.17g %.17g %.17g %.17g %.17g P=%.17g lim=%.17g\n", v,
                    trim->x[0], trim->x[1], trim->x[2], trim->x[3], trim->x[4], trim->x[5],
                    trim->power_required, inputs.available_power);
    }
}

} // namespace
