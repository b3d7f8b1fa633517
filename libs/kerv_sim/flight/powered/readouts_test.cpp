#include "kerv_sim/flight/powered/readouts.hpp"

#include "kerv_sim/flight/powered/hover_setup.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/step_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;
using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::state::FlightState;
namespace readouts = powered::readouts;
using powered::sas::StabilityLevel;

constexpr double kKnot = 1.68781;

FlightState tiltrotor() {
    return variety_state(AircraftId::V22, powered_lift(PoweredLiftKind::Tiltrotor));
}

FlightState jet(double flaps = 0.0) {
    auto s = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet, 120.0));
    s.flaps_position = flaps;
    return s;
}

TEST(Readouts, RotorWarningLevel) {
    FlightState s = ah64_state(3000.0);
    ASSERT_TRUE(powered::hover_setup::trim_at_speed(s, 0.0));
    const double level = readouts::rotor_warning_level(s);
    EXPECT_GE(level, 0.0);
    EXPECT_LE(level, 1.0);
    // A fast descent into the rotor's own downwash raises the vortex-ring factor.
    FlightState sinking = s;
    sinking.velocity_fps = {0.0, -0.6 * s.powered.rotor_lag[2], 0.0};
    EXPECT_GT(readouts::rotor_warning_level(sinking), level);

    FlightState destroyed = sinking;
    destroyed.destroyed = true;
    EXPECT_EQ(readouts::rotor_warning_level(destroyed), 0.0);
    FlightState stopped = sinking;
    stopped.powered.rotor_speed_ratio = 0.0;
    EXPECT_EQ(readouts::rotor_warning_level(stopped), 0.0);
    FlightState tilt = tiltrotor();
    tilt.powered.rotor_speed_ratio = 1.0;
    EXPECT_EQ(readouts::rotor_warning_level(tilt), 0.0);
    EXPECT_EQ(readouts::rotor_warning_level(exact_state()), 0.0);
}

TEST(Readouts, HoverVelocityOfRotorcraftBelowFortyKnotsGroundSpeed) {
    FlightState s = helicopter_state();
    s.heading_rad = std::acos(-1.0) / 2.0; // east
    s.velocity_fps = {10.0 * kKnot, -3.0, 5.0 * kKnot};
    s.airspeed_fps = 500.0; // the airspeed does not matter
    const auto v = readouts::hover_velocity_readout(s);
    ASSERT_TRUE(v.has_value());
    EXPECT_NEAR(v->forward_kt, 10.0, 1e-12);
    EXPECT_NEAR(v->right_kt, -5.0, 1e-12);
    EXPECT_EQ(v->vertical_fps, -3.0);
    s.velocity_fps = {0.0, 0.0, 39.99 * kKnot};
    EXPECT_TRUE(readouts::hover_velocity_readout(s).has_value());
    s.velocity_fps = {0.0, 0.0, 40.0 * kKnot};
    EXPECT_FALSE(readouts::hover_velocity_readout(s).has_value());
    s.velocity_fps = {0.0, 0.0, 1.0};
    s.destroyed = true;
    EXPECT_FALSE(readouts::hover_velocity_readout(s).has_value());
    EXPECT_FALSE(readouts::hover_velocity_readout(exact_state()).has_value());
}

TEST(Readouts, HoverVelocityOfAJetBelowItsFlapReducedStallSpeed) {
    // The 1-G envelope's lower speed is 200 ft/s; full flaps bring it to 150.
    FlightState s = jet(1.0);
    s.airspeed_fps = 149.0;
    EXPECT_TRUE(readouts::hover_velocity_readout(s).has_value());
    s.airspeed_fps = 150.0;
    EXPECT_FALSE(readouts::hover_velocity_readout(s).has_value());
    FlightState clean = jet(0.0);
    clean.airspeed_fps = 199.0;
    EXPECT_TRUE(readouts::hover_velocity_readout(clean).has_value());
    clean.position_ft[1] = 60000.0; // no envelope range up there
    EXPECT_FALSE(readouts::hover_velocity_readout(clean).has_value());
}

TEST(Readouts, TorquePercent) {
    FlightState s = ah64_state();
    const auto inputs = *powered::rotor::single_rotor_inputs(lift_of(s), state::configuration_of(s));
    s.powered.engine_output = 0.5 * inputs.available_power;
    s.powered.rotor_speed_ratio = 1.0;
    EXPECT_DOUBLE_EQ(*readouts::torque_percent_readout(s), 50.0);
    // Below half rotor speed the torque is taken at half speed.
    s.powered.rotor_speed_ratio = 0.2;
    EXPECT_DOUBLE_EQ(*readouts::torque_percent_readout(s), 100.0);
    s.powered.engine_output = -5.0;
    EXPECT_EQ(*readouts::torque_percent_readout(s), 0.0);
    EXPECT_FALSE(readouts::torque_percent_readout(jet()).has_value());
    EXPECT_FALSE(readouts::torque_percent_readout(exact_state()).has_value());
}

TEST(Readouts, StabilityLevelShown) {
    struct Case {
        bool jet;
        bool easy;
        double hydraulics;
        std::uint8_t selected;
        readouts::StabilityReadout shown;
    };
    const Case cases[] = {
        {false, false, 1.0, 1, {false, StabilityLevel::Damper}},
        {false, true, 1.0, 1, {true, StabilityLevel::Attitude}},
        {false, true, 1.0, 2, {false, StabilityLevel::Attitude}},
        {false, true, 0.0, 2, {false, StabilityLevel::Off}},
        {true, false, 1.0, 0, {false, StabilityLevel::Off}},
        {true, true, 1.0, 0, {true, StabilityLevel::Damper}},
        {true, true, 1.0, 2, {false, StabilityLevel::Attitude}},
        {true, true, 0.0, 2, {false, StabilityLevel::Off}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        FlightState s = c.jet ? jet() : helicopter_state();
        s.cheats.easy_physics = c.easy;
        s.systems.fluids.hydraulic_pressure = c.hydraulics;
        s.powered.stability_level = c.selected;
        EXPECT_EQ(readouts::stability_level_readout(s), c.shown) << i;
    }
    EXPECT_FALSE(readouts::stability_level_readout(exact_state()).has_value());
}

TEST(Readouts, NozzleAndNacelleAngles) {
    FlightState heli = helicopter_state();
    heli.powered.nozzle_command = 0.25;
    EXPECT_EQ(readouts::nozzle_readout(heli), (std::pair{25.0, 100.0}));
    FlightState j = jet();
    j.powered.nozzle_command = 1.5;
    EXPECT_EQ(readouts::nozzle_readout(j), (std::pair{120.0, 120.0}));
    FlightState t = tiltrotor();
    t.powered.nacelle_fraction = 0.5;
    EXPECT_EQ(readouts::nacelle_angle_degrees(t), 48.75);
    t.powered.nacelle_fraction = -1.0;
    EXPECT_EQ(readouts::nacelle_angle_degrees(t), 0.0);
    EXPECT_EQ(readouts::nacelle_angle_degrees(heli), 0.0);
}

TEST(Readouts, ConversionWithAnEmptyCorridor) {
    FlightState t = tiltrotor();
    t.position_ft[1] = 0.0;
    t.velocity_fps = {0.0, 0.0, 100.0 * kKnot};
    t.powered.nacelle_fraction = 1.0;
    t.powered.nacelle_command = 0.2;
    t.powered.nacelle_limited = 1;
    const auto r = readouts::conversion_readout(t);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->calibrated_airspeed_kt, 100.0, 1e-9);
    EXPECT_EQ(r->nacelle_degrees, 97.5);
    EXPECT_EQ(r->commanded_nacelle_degrees, 0.2 * 97.5);
    EXPECT_EQ(r->corridor_minimum_kcas, 0.0);
    EXPECT_EQ(r->corridor_maximum_kcas, std::numeric_limits<double>::max());
    EXPECT_TRUE(r->limited);
    EXPECT_FALSE(readouts::conversion_readout(helicopter_state()).has_value());
}

} // namespace
