#include "kerv_sim/flight/console.hpp"

#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

using kerv_sim::flight::autopilot::AutopilotMode;
using kerv_sim::flight::autopilot::OrbitBlock;
using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight::console;
using namespace kerv_sim::flight::test;

OrbitPlanner fixed_planner() {
    return {[](const FlightState&, double) {
        OrbitBlock plan;
        plan.speed_fps = 1000.0;
        plan.radius_ft = 100.0;
        return plan;
    }};
}

TEST(SensorConsole, Refusals) {
    FlightState s = exact_state();
    EXPECT_EQ(sensor_console_refusal(s, false), std::nullopt);
    EXPECT_EQ(sensor_console_refusal(s, true), "Sensor console: not on the ground");
    s.control_damage[2] = 0.1;
    EXPECT_EQ(sensor_console_refusal(s, false), "Sensor console: the autopilot is damaged");
    s.destroyed = true;
    EXPECT_EQ(sensor_console_refusal(s, true), "The aircraft is down");
}

TEST(Orbit, HereTakesThePose) {
    for (const auto& [altitude, target] : {std::pair{500.0, 1000.0}, std::pair{30000.0, 25000.0}}) {
        FlightState s = exact_state(plain_configuration(), {0.0, altitude, 0.0});
        s.heading_rad = -std::numbers::pi / 2;
        s.airspeed_fps = 350.0;
        orbit_here(s, 8000.0, fixed_planner());
        EXPECT_EQ(s.autopilot.mode, AutopilotMode::Orbit);
        EXPECT_EQ(s.autopilot.altitude_target_ft, target);
        EXPECT_DOUBLE_EQ(s.autopilot.heading_target_rad, 3 * std::numbers::pi / 2);
        EXPECT_EQ(s.autopilot.orbit.speed_fps, 350.0);
        EXPECT_EQ(s.autopilot.orbit_state, 0);
    }
    FlightState s = exact_state();
    EXPECT_THROW(orbit_here(s, 8000.0), std::logic_error);
}

TEST(Orbit, OverAPointKeepsBankAndLookAngle) {
    FlightState s = exact_state();
    orbit_point(s, {100.0, 0.0, 200.0}, 0.0, fixed_planner());
    const OrbitBlock& plan = s.autopilot.orbit;
    // 13000 ft reference: speed limited to sqrt(0.9 a cos35 g tan30).
    EXPECT_DOUBLE_EQ(plan.speed_fps,
                     std::sqrt(0.9 * 13000.0 * 0.8191520442889918 * 32.174 * 0.5773502691896257));
    // The 30-degree turn radius at that speed exceeds the look-angle radius.
    EXPECT_DOUBLE_EQ(plan.radius_ft, plan.speed_fps * plan.speed_fps / 18.575667560907018);
    EXPECT_GT(plan.radius_ft, 7500.0 * 0.8191520442889918);
    EXPECT_DOUBLE_EQ(plan.height_ft, plan.radius_ft * 0.7002075382097097);
    EXPECT_EQ(plan.centre, (std::array<double, 3>{100.0, 0.0, 200.0}));
    EXPECT_EQ(plan.settle_seconds, 5.0);
    // A point that is not finite engages the plan as built.
    FlightState t = exact_state();
    orbit_point(t, {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0}, 0.0, fixed_planner());
    EXPECT_EQ(t.autopilot.orbit.radius_ft, 100.0);
    EXPECT_EQ(t.autopilot.mode, AutopilotMode::Orbit);
}

} // namespace
