#include "kerv_sim/flight/autopilot_step.hpp"

#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight::autopilot;
using namespace kerv_sim::flight::input;
using namespace kerv_sim::flight::test;

const GroundSample kSeaLevel{};

// A law that only counts its calls.
AutopilotLaws counting_laws(int& calls) {
    AutopilotLaws laws;
    laws.hover = [&calls](Autopilot&, const FlightState&, const HoverTarget&, FlightInput&) {
        ++calls;
    };
    laws.hold = [&calls](Autopilot&, const FlightState&, const HoldCommand&,
                         const std::array<double, 3>&, FlightInput&) { ++calls; };
    laws.orbit = [&calls](Autopilot&, const FlightState&, FlightInput&) { ++calls; };
    return laws;
}

TEST(AutopilotStep, StickOverridesEveryModeButTheOrbit) {
    int calls = 0;
    FlightState s = exact_state();
    FlightInput stick;
    stick.roll = 0.5;
    Autopilot orbit;
    orbit.mode = AutopilotMode::Orbit;
    orbit.orbit_state = 1;
    EXPECT_EQ(autopilot_step(orbit, s, kSeaLevel, stick, counting_laws(calls)),
              AutopilotOutcome::Continue);
    EXPECT_EQ(orbit.mode, AutopilotMode::Orbit);
    EXPECT_EQ(calls, 1);

    Autopilot plain;
    plain.mode = AutopilotMode::Autopilot;
    plain.orbit_state = 1;
    EXPECT_EQ(autopilot_step(plain, s, kSeaLevel, stick), AutopilotOutcome::Override);
    EXPECT_EQ(plain.mode, AutopilotMode::Off);
    EXPECT_EQ(plain.orbit_state, 2);
    // At or below the gear height above the ground: grounded.
    Autopilot low;
    low.mode = AutopilotMode::Autopilot;
    FlightInput none;
    EXPECT_EQ(autopilot_step(low, s, GroundSample{9992.0}, none), AutopilotOutcome::Grounded);
}

TEST(AutopilotStep, RotorcraftTooSlow) {
    FlightState s = helicopter_state(29.0 * 1.68781);
    Autopilot ap;
    ap.mode = AutopilotMode::Autopilot;
    FlightInput none;
    EXPECT_EQ(autopilot_step(ap, s, kSeaLevel, none), AutopilotOutcome::TooSlow);
    EXPECT_EQ(ap.mode, AutopilotMode::Off);
    EXPECT_STREQ(kTooSlowMessage, "Autopilot off: too slow");
    // Hover hold has no speed floor.
    Autopilot hover;
    hover.mode = AutopilotMode::HoverHold;
    int calls = 0;
    EXPECT_EQ(autopilot_step(hover, s, kSeaLevel, none, counting_laws(calls)),
              AutopilotOutcome::Continue);
    EXPECT_EQ(calls, 1);
}

TEST(AutopilotStep, LawsNotYetBuiltRefuseLoudly) {
    FlightInput none;
    FlightState heli = helicopter_state(0.0);
    Autopilot hover;
    hover.mode = AutopilotMode::HoverHold;
    EXPECT_THROW(autopilot_step(hover, heli, kSeaLevel, none), std::logic_error);

    FlightState fast = helicopter_state(100.0);
    Autopilot rotary;
    rotary.mode = AutopilotMode::Autopilot;
    try {
        autopilot_step(rotary, fast, kSeaLevel, none);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("rotorcraft attitude control law"),
                  std::string::npos);
    }

    Autopilot orbit;
    orbit.mode = AutopilotMode::Orbit;
    orbit.orbit_state = 0;
    EXPECT_THROW(autopilot_step(orbit, exact_state(), kSeaLevel, none), std::logic_error);
}

TEST(AutopilotStep, HoverHoldCapturesHeightAndPoint) {
    FlightState s = helicopter_state(1.0);
    Autopilot ap;
    ap.mode = AutopilotMode::HoverHold;
    HoverTarget seen;
    int unused = 0;
    AutopilotLaws laws = counting_laws(unused);
    laws.hover = [&seen](Autopilot&, const FlightState&, const HoverTarget& t, FlightInput&) {
        seen = t;
    };
    FlightInput none;
    EXPECT_EQ(autopilot_step(ap, s, GroundSample{9000.0}, none, laws), AutopilotOutcome::Continue);
    EXPECT_EQ(ap.hold_height_ft, 10000.0 - 9000.0 - 8.0);
    ASSERT_TRUE(ap.hover_position.has_value());
    EXPECT_EQ(seen.position, ap.hover_position);
    EXPECT_EQ(seen.climb_limit_fps, 8.333333333333334);
    EXPECT_EQ(seen.speed_limit_fps, 10.0);
    EXPECT_EQ(seen.attitude_limit_rad, 0.2617993877991494);
}

TEST(AutopilotPowerCheck, ThrottleReadings) {
    FlightState s = helicopter_state();
    Autopilot ap;
    FlightInput controls;
    controls.throttle = 0.5;
    EXPECT_EQ(autopilot_power_check(ap, s, controls), AutopilotOutcome::Continue);
    EXPECT_EQ(ap.throttle_reference, 0.5);
    controls.throttle = 0.515;
    EXPECT_EQ(autopilot_power_check(ap, s, controls), AutopilotOutcome::Continue);
    controls.throttle = 0.53;
    EXPECT_EQ(autopilot_power_check(ap, s, controls), AutopilotOutcome::ThrottleMoved);
    // The collective is the lever when given; an action or a rate counts as moving it.
    controls.collective = 0.5;
    EXPECT_EQ(autopilot_power_check(ap, s, controls), AutopilotOutcome::Continue);
    controls.actions = {AdjustThrottle{0.0}};
    EXPECT_EQ(autopilot_power_check(ap, s, controls), AutopilotOutcome::ThrottleMoved);
    controls.actions.clear();
    controls.throttle_rate = 0.1;
    EXPECT_EQ(autopilot_power_check(ap, s, controls), AutopilotOutcome::ThrottleMoved);
    controls.throttle_rate = 0.0;
    s.systems.fluids.hydraulic_pressure = 0.0;
    EXPECT_EQ(autopilot_power_check(ap, s, controls), AutopilotOutcome::NoHydraulics);
    s.engine_running = false;
    EXPECT_EQ(autopilot_power_check(ap, s, controls), AutopilotOutcome::NoEnginePower);
}

TEST(AutopilotStep, WaypointCourseBeyondOneMetre) {
    FlightState s = exact_state();
    s.heading_rad = 0.0;
    s.airspeed_fps = 700.0;
    s.velocity_fps = {0.0, 0.0, 700.0};
    FlightInput controls;
    Autopilot ap;
    ap.mode = AutopilotMode::Waypoint;
    ap.heading_target_rad = 0.0;
    ap.altitude_target_ft = 10000.0;
    // A waypoint due east 3 ft away is ignored: the heading target (north) is flown.
    ap.waypoint = Waypoint{3.0, 0.0, 7};
    autopilot_step(ap, s, kSeaLevel, controls);
    EXPECT_EQ(controls.roll, 0.0);
    ap.waypoint = Waypoint{3.3, 0.0, 7};
    autopilot_step(ap, s, kSeaLevel, controls);
    EXPECT_GT(controls.roll, 0.0);
    EXPECT_EQ(controls.yaw, 0.0);
}

TEST(AutopilotStep, LiftJetSpeedFloor) {
    auto c = plain_configuration();
    c.aerodynamics.envelopes = {};
    FlightState s = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet), c);
    FlightInput none;
    for (const double speed : {764.0, 765.0}) {
        s.airspeed_fps = speed;
        Autopilot ap;
        ap.mode = AutopilotMode::Autopilot;
        ap.altitude_target_ft = 10000.0;
        EXPECT_EQ(autopilot_step(ap, s, kSeaLevel, none),
                  speed < 765.0 ? AutopilotOutcome::TooSlow : AutopilotOutcome::Continue);
    }
}

TEST(AutopilotLabel, Texts) {
    Autopilot ap;
    EXPECT_EQ(autopilot_mode_label(ap), "");
    ap.mode = AutopilotMode::Autopilot;
    EXPECT_EQ(autopilot_mode_label(ap), "HDG ALT");
    ap.mode = AutopilotMode::Waypoint;
    EXPECT_EQ(autopilot_mode_label(ap), "WP --");
    ap.waypoint = Waypoint{0, 0, 7};
    EXPECT_EQ(autopilot_mode_label(ap), "WP 7");
    ap.mode = AutopilotMode::HoverHold;
    EXPECT_EQ(autopilot_mode_label(ap), "HOVER");
    ap.mode = AutopilotMode::Orbit;
    ap.orbit_state = 1;
    EXPECT_EQ(autopilot_mode_label(ap), "ORBIT");
    ap.orbit_state = 0;
    EXPECT_EQ(autopilot_mode_label(ap), "SEARCH");
}

TEST(AutopilotTrim, HoverPointAndSpeedTarget) {
    FlightState s = helicopter_state();
    Autopilot ap;
    ap.mode = AutopilotMode::HoverHold;
    ap.hover_position = HoverPoint{100.0, 200.0};
    EXPECT_TRUE(autopilot_trim_action(ap, lift::TrimAdjust{0, 0.02}, s));
    EXPECT_EQ(ap.hover_position->z_ft, 190.0);
    EXPECT_TRUE(autopilot_trim_action(ap, lift::TrimAdjust{1, 0.02}, s));
    EXPECT_EQ(ap.hover_position->x_ft, 110.0);
    EXPECT_FALSE(autopilot_trim_action(ap, lift::TrimAdjust{2, 0.02}, s));
    EXPECT_TRUE(autopilot_trim_action(ap, lift::TrimSet{}, s));

    ap.mode = AutopilotMode::Autopilot;
    ap.speed_target_set = true;
    ap.speed_target_fps = 100.0;
    EXPECT_TRUE(autopilot_trim_action(ap, lift::TrimAdjust{0, 0.02}, s));
    EXPECT_EQ(ap.speed_target_fps, 100.0 - 2.0 * 1.68781);
    EXPECT_TRUE(autopilot_trim_action(ap, lift::TrimAdjust{0, 1.0}, s));
    EXPECT_EQ(ap.speed_target_fps, 67.5124);
    EXPECT_FALSE(autopilot_trim_action(ap, lift::TrimCentre{}, s));
}

TEST(FinitePoint, DropsNonFinite) {
    EXPECT_EQ(finite_point_or_none(HoverPoint{1, 2}), (HoverPoint{1, 2}));
    EXPECT_EQ(finite_point_or_none(HoverPoint{1, std::numeric_limits<double>::infinity()}),
              std::nullopt);
    EXPECT_EQ(finite_point_or_none(std::nullopt), std::nullopt);
}

} // namespace
