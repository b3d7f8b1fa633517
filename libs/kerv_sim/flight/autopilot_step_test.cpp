#include "kerv_sim/flight/autopilot_step.hpp"

#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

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
    // Hover hold has no speed floor; too fast to capture a hover point, the law only brakes.
    Autopilot hover;
    hover.mode = AutopilotMode::HoverHold;
    FlightInput fresh;
    EXPECT_EQ(autopilot_step(hover, s, kSeaLevel, fresh), AutopilotOutcome::Continue);
    EXPECT_EQ(hover.mode, AutopilotMode::HoverHold);
    EXPECT_FALSE(hover.hover_position.has_value());
    EXPECT_TRUE(fresh.collective.has_value());
}

TEST(AutopilotStep, OnlyTheOrbitSteeringIsMissing) {
    FlightInput none;
    Autopilot orbit;
    orbit.mode = AutopilotMode::Orbit;
    orbit.orbit_state = 0;
    try {
        autopilot_step(orbit, exact_state(), kSeaLevel, none);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("orbit"), std::string::npos);
    }
}

TEST(AutopilotStep, HoverHoldFliesTheHoverLaw) {
    FlightState s = helicopter_state(0.5);
    s.powered.collective_position = 0.4;
    Autopilot ap;
    ap.mode = AutopilotMode::HoverHold;
    ap.heading_target_rad = 0.2;
    FlightInput controls;
    EXPECT_EQ(autopilot_step(ap, s, GroundSample{9000.0}, controls), AutopilotOutcome::Continue);
    // The law seeded its collective from the lever and wrote every axis and the collective.
    ASSERT_TRUE(controls.collective.has_value());
    EXPECT_TRUE(ap.hold_initialised);
    ASSERT_EQ(ap.controller.size(), 7u);
    EXPECT_NEAR(ap.controller[5], 0.4, 1e-3);
    EXPECT_GT(controls.yaw, 0.0); // toward the held heading
    EXPECT_EQ(controls.collective_rate, 0.0);
    // The hold height is captured once: a climb does not move it.
    const double height = ap.hold_height_ft;
    s.position_ft[1] += 50.0;
    controls = FlightInput{}; // each tick brings a fresh input
    EXPECT_EQ(autopilot_step(ap, s, GroundSample{9000.0}, controls), AutopilotOutcome::Continue);
    EXPECT_EQ(ap.hold_height_ft, height);
    // Above the hold height the law lowers the collective below its trim.
    EXPECT_LT(*controls.collective, ap.controller[5]);

    // A controller list shorter than the law's memory (a hand-made record) starts the missing
    // values at 0.
    Autopilot short_list = ap;
    short_list.controller = {0.01};
    FlightInput more;
    EXPECT_EQ(autopilot_step(short_list, s, GroundSample{9000.0}, more),
              AutopilotOutcome::Continue);
    EXPECT_EQ(short_list.controller.size(), 7u);
}

TEST(AutopilotStep, RotaryAutopilotHoldsItsSpeedTargetInHelicopterConfiguration) {
    FlightState heli = helicopter_state(100.0);
    Autopilot ap;
    ap.mode = AutopilotMode::Autopilot;
    ap.altitude_target_ft = 10000.0;
    FlightInput controls;
    EXPECT_EQ(autopilot_step(ap, heli, kSeaLevel, controls), AutopilotOutcome::Continue);
    EXPECT_TRUE(ap.speed_target_set);
    EXPECT_EQ(ap.speed_target_fps, 100.0);
    EXPECT_TRUE(ap.hold_initialised);
    // The power mode of the law holds the climb with the collective.
    EXPECT_TRUE(controls.collective.has_value());
    EXPECT_EQ(ap.controller[6], 1.0);
    // A captured target stays while the aircraft slows.
    heli.velocity_fps = {0.0, 0.0, 80.0};
    controls = FlightInput{};
    EXPECT_EQ(autopilot_step(ap, heli, kSeaLevel, controls), AutopilotOutcome::Continue);
    EXPECT_EQ(ap.speed_target_fps, 100.0);

    // A tiltrotor flying as an aeroplane: no speed target, the collective left alone.
    FlightState tilt = variety_state(AircraftId::V22, powered_lift(PoweredLiftKind::Tiltrotor));
    tilt.powered.nacelle_command = 0.0;
    tilt.velocity_fps = {0.0, 0.0, 300.0};
    tilt.airspeed_fps = 300.0;
    Autopilot plane;
    plane.mode = AutopilotMode::Autopilot;
    plane.altitude_target_ft = 10000.0;
    FlightInput untouched;
    EXPECT_EQ(autopilot_step(plane, tilt, kSeaLevel, untouched), AutopilotOutcome::Continue);
    EXPECT_FALSE(plane.speed_target_set);
    EXPECT_FALSE(untouched.collective.has_value());
    EXPECT_EQ(plane.controller[6], 0.0);
}

// Hover hold and the rotary autopilot over a varying state, twice on fresh records.
TEST(AutopilotStep, RotorcraftLawsRunTwiceBitIdentical) {
    auto run = [] {
        std::vector<std::uint64_t> trace;
        FlightState s = helicopter_state(0.0);
        Autopilot hover;
        hover.mode = AutopilotMode::HoverHold;
        hover.heading_target_rad = 1.0;
        Autopilot rotary;
        rotary.mode = AutopilotMode::Waypoint;
        rotary.waypoint = Waypoint{5000.0, -3000.0, 2};
        rotary.altitude_target_ft = 10500.0;
        GroundSample windy{9000.0};
        windy.wind_fps = {3.0, 0.0, -4.0};
        for (int i = 0; i < 300; ++i) {
            s.heading_rad = 0.003 * i;
            s.pitch_rad = 0.04 * std::sin(0.1 * i);
            s.bank_rad = 0.08 * std::cos(0.07 * i);
            s.position_ft = {0.5 * i, 10000.0 + std::sin(0.05 * i), -0.2 * i};
            s.climb_rate_fps = std::cos(0.05 * i);
            s.readout.pitch_rate_out = 0.01 * std::sin(0.3 * i);
            FlightInput h, r;
            s.velocity_fps = {0.3 * std::sin(0.02 * i), 0.0, 0.5};
            autopilot_step(hover, s, GroundSample{9000.0}, h);
            s.velocity_fps = {10.0, 0.0, 80.0 + 0.1 * i};
            autopilot_step(rotary, s, windy, r);
            for (double x :
                 {h.pitch, h.roll, h.yaw, *h.collective, r.pitch, r.roll, r.yaw, *r.collective})
                trace.push_back(bits(x));
            for (double x : hover.controller)
                trace.push_back(bits(x));
            for (double x : rotary.controller)
                trace.push_back(bits(x));
        }
        return trace;
    };
    EXPECT_EQ(run(), run());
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
