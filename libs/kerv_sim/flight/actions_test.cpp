#include "kerv_sim/flight/actions.hpp"

#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::autopilot::AutopilotMode;
using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight::actions;
using namespace kerv_sim::flight::input;
using namespace kerv_sim::flight::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> messages(const FlightState& s) {
    return s.systems.messages;
}

TEST(PilotAction, RefusalTexts) {
    struct Case {
        const char* text;
        std::function<FlightState()> make;
        PilotAction action;
    };
    const auto hover = Toggle{Switch::HoverHold};
    const std::vector<Case> cases = {
        {"Landing gear is fixed on this aircraft", [] { return helicopter_state(); },
         Toggle{Switch::Gear}},
        {"Ground sensor preventing gear retraction",
         [] {
             auto s = variety_state(AircraftId::C130);
             s.gear_down = true;
             s.research->on_ground = 1;
             return s;
         },
         Toggle{Switch::Gear}},
        {"Engine restart unavailable due to damage",
         [] {
             auto s = exact_state();
             s.engine_running = false;
             s.systems.engine.flameout_seconds = 3.0;
             return s;
         },
         Set{Switch::Engine, true}},
        {"Autopilot unavailable due to damage",
         [] {
             auto s = exact_state();
             s.control_damage[1] = 0.2;
             return s;
         },
         Toggle{Switch::Autopilot}},
        {"Autopilot needs flying speed",
         [] {
             auto s = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet));
             s.airspeed_fps = 150.0;
             return s;
         },
         Toggle{Switch::Autopilot}},
        {"Autopilot needs 40 knots; Ctrl+Alt+A holds a hover",
         [] { return helicopter_state(60.0); }, Set{Switch::WaypointAutopilot, true}},
        {"Hover hold engaged", [] { return helicopter_state(10.0); }, hover},
        {"Hover hold needs hydraulic power",
         [] {
             auto s = helicopter_state(10.0);
             s.systems.fluids.hydraulic_pressure = 0.0;
             return s;
         },
         hover},
        {"Hover hold needs engine power",
         [] {
             auto s = helicopter_state(10.0);
             s.engine_running = false;
             return s;
         },
         hover},
        {"Hover hold needs less than 40 knots", [] { return helicopter_state(67.5124); }, hover},
        {"Hover hold is not available on the ground",
         [] {
             auto s = helicopter_state();
             s.research->on_ground = 1;
             return s;
         },
         hover},
        {"Hover hold is not available on this aircraft", [] { return exact_state(); }, hover},
        {"Hover hold needs the nacelles at 75 degrees or more",
         [] {
             auto s = variety_state(AircraftId::V22, powered_lift(PoweredLiftKind::Tiltrotor));
             s.powered.nacelle_command = 0.5;
             return s;
         },
         hover},
    };
    for (const Case& c : cases) {
        FlightState s = c.make();
        s.systems.messages.clear();
        apply_pilot_action(s, c.action);
        EXPECT_EQ(messages(s), std::vector<std::string>{c.text}) << c.text;

        // With 64 messages pending the same request shows nothing; a refusal changes nothing.
        FlightState full = c.make();
        full.systems.messages.assign(64, "x");
        const FlightState before = full;
        apply_pilot_action(full, c.action);
        EXPECT_EQ(full.systems.messages, before.systems.messages) << c.text;
        if (std::string(c.text) != "Hover hold engaged" &&
            std::string(c.text) != "Autopilot unavailable due to damage" &&
            std::string(c.text) != "Landing gear is fixed on this aircraft") {
            EXPECT_EQ(full.autopilot, before.autopilot) << c.text;
            EXPECT_EQ(full.gear_down, before.gear_down) << c.text;
            EXPECT_EQ(full.engine_running, before.engine_running) << c.text;
        }
    }
}

TEST(PilotAction, FixedGearSetIsSilent) {
    FlightState s = helicopter_state();
    s.gear_down = false;
    s.gear_position = 0.0;
    apply_pilot_action(s, Set{Switch::Gear, false});
    EXPECT_TRUE(s.gear_down);
    EXPECT_EQ(s.gear_position, 1.0);
    EXPECT_TRUE(messages(s).empty());
}

TEST(PilotAction, AutopilotModes) {
    // Between the two fixed-wing modes the targets stay; from hover hold they are reset.
    FlightState s = exact_state();
    s.heading_rad = 1.0;
    apply_pilot_action(s, Toggle{Switch::Autopilot});
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::Autopilot);
    EXPECT_EQ(s.autopilot.heading_target_rad, 1.0);
    s.heading_rad = 2.0;
    apply_pilot_action(s, Toggle{Switch::WaypointAutopilot});
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::Waypoint);
    EXPECT_EQ(s.autopilot.heading_target_rad, 1.0);
    apply_pilot_action(s, Set{Switch::Autopilot, false});
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::Waypoint);
    apply_pilot_action(s, Toggle{Switch::WaypointAutopilot});
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::Off);

    FlightState h = helicopter_state(10.0);
    h.heading_rad = 0.5;
    apply_pilot_action(h, Toggle{Switch::HoverHold});
    ASSERT_EQ(h.autopilot.mode, AutopilotMode::HoverHold);
    h.heading_rad = 0.7;
    h.velocity_fps = {0.0, 0.0, 80.0};
    apply_pilot_action(h, Toggle{Switch::Autopilot});
    EXPECT_EQ(h.autopilot.mode, AutopilotMode::Autopilot);
    EXPECT_EQ(h.autopilot.heading_target_rad, 0.7);

    // Toggling hover hold off skips the checks but not the damage gate.
    FlightState off = helicopter_state(100.0);
    off.autopilot.mode = AutopilotMode::HoverHold;
    off.control_damage[0] = 0.5;
    apply_pilot_action(off, Toggle{Switch::HoverHold});
    EXPECT_EQ(off.autopilot.mode, AutopilotMode::Off);
    EXPECT_EQ(messages(off), std::vector<std::string>{"Autopilot unavailable due to damage"});

    // Navigation damage blocks only the waypoint mode.
    FlightState nav = exact_state();
    kerv_sim::aircraft_systems::apply_system_damage(nav.systems, 33, 0.0);
    nav.systems.messages.clear();
    apply_pilot_action(nav, Toggle{Switch::WaypointAutopilot});
    EXPECT_EQ(nav.autopilot.mode, AutopilotMode::Off);
    apply_pilot_action(nav, Toggle{Switch::Autopilot});
    EXPECT_EQ(nav.autopilot.mode, AutopilotMode::Autopilot);
}

TEST(PilotAction, LiftJetWithoutLiftHandlingEngagesAtAnySpeed) {
    FlightState s = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet));
    s.research.reset();
    s.airspeed_fps = 10.0;
    apply_pilot_action(s, Toggle{Switch::Autopilot});
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::Autopilot);
    // With lift handling it needs the 1-G lower speed (900 ft/s without a 1-G envelope).
    auto c = plain_configuration();
    c.aerodynamics.envelopes = {};
    FlightState none = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet), c);
    EXPECT_EQ(one_g_stall_speed(none), 900.0);
    none.airspeed_fps = 899.0;
    apply_pilot_action(none, Toggle{Switch::Autopilot});
    EXPECT_EQ(none.autopilot.mode, AutopilotMode::Off);
    none.airspeed_fps = 900.0;
    apply_pilot_action(none, Toggle{Switch::Autopilot});
    EXPECT_EQ(none.autopilot.mode, AutopilotMode::Autopilot);
}

TEST(PilotAction, HoverHoldWithoutFuelNeedsTheFreeze) {
    FlightState s = helicopter_state(10.0);
    s.fuel_lbs = 0.0;
    apply_pilot_action(s, Toggle{Switch::HoverHold});
    EXPECT_EQ(messages(s), std::vector<std::string>{"Hover hold needs engine power"});
    s.cheats.unlimited_fuel = true;
    apply_pilot_action(s, Toggle{Switch::HoverHold});
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::HoverHold);
}

TEST(PilotAction, ThrottleAndAxes) {
    FlightState s = helicopter_state();
    s.throttle = 0.5;
    apply_pilot_action(s, Throttle{kNaN});
    apply_pilot_action(s, AdjustThrottle{kNaN});
    EXPECT_EQ(s.throttle, 0.5);
    apply_pilot_action(s, AdjustThrottle{0.7});
    EXPECT_EQ(s.throttle, 1.0);
    apply_pilot_action(s, Throttle{-3.0});
    EXPECT_EQ(s.throttle, 0.0);
    kerv_sim::aircraft_systems::apply_system_damage(s.systems, 29, 0.3);
    apply_pilot_action(s, Throttle{0.8});
    EXPECT_EQ(s.throttle, 0.0);

    apply_pilot_action(s, SetAxis{VectorAxis::Collective, 0.4});
    apply_pilot_action(s, AdjustAxis{VectorAxis::Collective, kNaN});
    EXPECT_EQ(s.powered.collective_command, 0.4);
    apply_pilot_action(s, AdjustAxis{VectorAxis::Collective, 0.9});
    EXPECT_EQ(s.powered.collective_command, 1.0);
    // A helicopter has no nozzle or nacelles; vector yaw is never set this way.
    apply_pilot_action(s, SetAxis{VectorAxis::VectorPitch, 0.4});
    apply_pilot_action(s, SetAxis{VectorAxis::Conversion, 0.4});
    apply_pilot_action(s, SetAxis{VectorAxis::VectorYaw, 0.4});
    EXPECT_EQ(s.powered.nozzle_command, 0.0);
    EXPECT_EQ(s.powered.nacelle_command, 0.0);
    EXPECT_EQ(s.powered.nozzle_command_value, 0.0);

    // Destroyed: every action but eject is ignored.
    s.destroyed = true;
    apply_pilot_action(s, SetAxis{VectorAxis::Collective, 0.1});
    EXPECT_EQ(s.powered.collective_command, 1.0);
}

TEST(PilotAction, StabilityLevels) {
    FlightState s = helicopter_state();
    s.pitch_rad = 0.9;
    s.bank_rad = -1.2;
    s.heading_rad = 2.5;
    const Lift cycle{lift::CycleStability{}};
    apply_pilot_action(s, cycle);
    EXPECT_EQ(s.powered.stability_level, 1);
    apply_pilot_action(s, cycle);
    EXPECT_EQ(s.powered.stability_level, 2);
    EXPECT_EQ(s.powered.hold_pitch_rad, 0.5235987755982988);
    EXPECT_EQ(s.powered.hold_bank_rad, -0.7853981633974483);
    EXPECT_EQ(s.powered.hold_heading_rad, 2.5);
    // At level 2 a pitch trim moves the held pitch, 50 degrees per unit.
    apply_pilot_action(s, Lift{lift::TrimAdjust{0, -0.1}});
    EXPECT_EQ(s.powered.trim[0], 0.0);
    EXPECT_EQ(s.powered.hold_pitch_rad, 0.5235987755982988 + -0.1 * 0.8726646259971648);
    apply_pilot_action(s, Lift{lift::TrimAdjust{2, 5.0}});
    EXPECT_EQ(s.powered.trim[2], 1.0);
    apply_pilot_action(s, cycle);
    EXPECT_EQ(s.powered.stability_level, 0);
    apply_pilot_action(s, Lift{lift::TrimCentre{}});
    EXPECT_EQ(s.powered.trim, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(s.powered.hold_pitch_rad, 0.0);
    EXPECT_EQ(s.powered.hold_heading_rad, 2.5);
}

TEST(PilotAction, NozzleCommands) {
    FlightState s = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet, 120.0));
    apply_pilot_action(s, Lift{lift::NozzleStep{true}});
    EXPECT_EQ(s.powered.nozzle_command, 10.0 / 120.0);
    apply_pilot_action(s, Lift{lift::NozzleStep{false}});
    apply_pilot_action(s, Lift{lift::NozzleStep{false}});
    EXPECT_EQ(s.powered.nozzle_command, 0.0);
    apply_pilot_action(s, Lift{lift::NozzlePreset{true}});
    EXPECT_EQ(s.powered.nozzle_command, 90.0 / 120.0);
    // Standing at 90 degrees already: all the way.
    s.powered.nozzle_fraction = 90.2 / 120.0;
    apply_pilot_action(s, Lift{lift::NozzlePreset{true}});
    EXPECT_EQ(s.powered.nozzle_command, 1.0);
    apply_pilot_action(s, Lift{lift::NozzlePreset{false}});
    EXPECT_EQ(s.powered.nozzle_command, 0.0);
    s.powered.nozzle_fraction = 1.0;
    apply_pilot_action(s, Lift{lift::NozzlePreset{false}});
    EXPECT_EQ(s.powered.nozzle_command, 90.0 / 120.0);
    EXPECT_EQ(thrust_vector_angle(s), 90.0);
    // Without the researched model nothing is taken.
    s.research.reset();
    apply_pilot_action(s, Lift{lift::NozzlePreset{true}});
    EXPECT_EQ(s.powered.nozzle_command, 90.0 / 120.0);
}

TEST(ThrustVectorAngle, TheLiftLeverTimesTheRecordRange) {
    FlightState tilt = variety_state(AircraftId::V22, powered_lift(PoweredLiftKind::Tiltrotor));
    // The lever, not where the nacelles stand.
    tilt.powered.nacelle_fraction = 1.0;
    tilt.powered.nacelle_command = 0.8;
    EXPECT_DOUBLE_EQ(thrust_vector_angle(tilt), 78.0);
    struct Case {
        double lever;
        double degrees;
    };
    for (const Case c : {Case{1.5, 97.5}, Case{-0.2, 0.0}, Case{kNaN, 0.0}}) {
        tilt.powered.nacelle_command = c.lever;
        EXPECT_EQ(thrust_vector_angle(tilt), c.degrees) << c.lever;
    }
    FlightState jet =
        variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet, 100.0));
    jet.powered.nozzle_command = 0.25;
    EXPECT_EQ(thrust_vector_angle(jet), 25.0);
    EXPECT_EQ(thrust_vector_angle(helicopter_state()), 0.0);
    EXPECT_EQ(thrust_vector_angle(exact_state()), 0.0);
}

TEST(PilotAction, HoverHoldOnATiltrotorFromSeventyFiveDegrees) {
    for (const double degrees : {74.99, 75.0, 90.0}) {
        FlightState s = variety_state(AircraftId::V22, powered_lift(PoweredLiftKind::Tiltrotor));
        s.powered.nacelle_command = degrees / 97.5;
        s.velocity_fps = {0.0, 0.0, 20.0};
        apply_pilot_action(s, Toggle{Switch::HoverHold});
        if (degrees < 75.0) {
            EXPECT_EQ(s.autopilot.mode, AutopilotMode::Off);
            EXPECT_EQ(messages(s), std::vector<std::string>{
                                       "Hover hold needs the nacelles at 75 degrees or more"});
        } else {
            EXPECT_EQ(s.autopilot.mode, AutopilotMode::HoverHold) << degrees;
            EXPECT_EQ(messages(s), std::vector<std::string>{"Hover hold engaged"});
        }
    }
}

TEST(PilotAction, PlainSwitches) {
    FlightState s = exact_state();
    apply_pilot_action(s, Toggle{Switch::Flaps});
    apply_pilot_action(s, Set{Switch::Airbrake, true});
    apply_pilot_action(s, Toggle{Switch::Radar});
    apply_pilot_action(s, Toggle{Switch::Jammer});
    apply_pilot_action(s, Toggle{Switch::Hook});
    EXPECT_TRUE(s.flaps_down);
    EXPECT_TRUE(s.airbrake_out);
    EXPECT_FALSE(s.radar_on);
    EXPECT_TRUE(s.jammer_on);
    // No tail hook on the fixture's record.
    EXPECT_FALSE(s.hook_down);
    apply_pilot_action(s, Set{Switch::Burner, true});
    EXPECT_TRUE(s.afterburner_selected);
    EXPECT_TRUE(messages(s).empty());
}

} // namespace
