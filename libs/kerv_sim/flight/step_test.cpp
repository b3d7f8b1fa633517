#include "kerv_sim/flight/step.hpp"
#include "kerv_sim/flight/step_entry.hpp"

#include "kerv_sim/flight/ejection.hpp"
#include "kerv_sim/flight/seats.hpp"
#include "kerv_sim/flight/service_fixtures.hpp"
#include "kerv_sim/flight/wreck.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::ejection::PilotPhase;
using kerv_sim::flight::autopilot::AutopilotMode;
using kerv_sim::flight::input::FlightInput;
using kerv_sim::flight::input::GroundSample;
using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight;
using namespace kerv_sim::flight::step;
using namespace kerv_sim::flight::test;

const std::string kConfirm = "Press eject again within 2 seconds to confirm";

// Level ground at a height, counting the samples it gives.
struct CountingGround {
    double height_ft = 0.0;
    mutable int calls = 0;
    GroundSample operator()(double, double) const {
        ++calls;
        return ground::level_sample(height_ft, false);
    }
};

// An F18-shaped state with an ejection seat, flying level north at 500 ft/s.
FlightState seated(bool two_seats = false, double altitude_ft = 5000.0) {
    auto c = plain_configuration();
    c.ejection_seat = true;
    c.multi_crew = two_seats;
    FlightState s = exact_state(c, {100.0, altitude_ft, 200.0});
    s.heading_rad = 0.0;
    s.pitch_rad = 0.0;
    s.bank_rad = 0.0;
    s.velocity_fps = {0.0, 0.0, 500.0};
    s.airspeed_fps = 500.0;
    s.engine_running = true;
    s.systems.messages.clear();
    return s;
}

// Native stepping stopped: the step runs only the eject, seat, command and closing phases.
FlightState stopped(FlightState s) {
    s.native = state::NativeState{std::string("stopped earlier"), nullptr, std::nullopt};
    return s;
}

FlightInput with_actions(std::vector<input::PilotAction> actions) {
    FlightInput in;
    in.actions = std::move(actions);
    return in;
}

void step_once(FlightState& s, const FlightInput& in, double ground_ft = 0.0) {
    const double height = ground_ft;
    flight_step_entry(s, in, ground::FlatRunwayAtHeight(height));
}

TEST(FlightStepEntry, ResetIsCompleteAndTickIsStamped) {
    FlightState s = seated();
    s.destroyed = true;
    s.wreck = wreck::seeded_noise(0, 0, {0.0, 0.0, 0.0});
    s.wreck->phase = static_cast<std::uint8_t>(wreck::WreckPhase::Grounded);
    s.tick = 77;
    auto& r = s.report;
    r.jolt_applied = std::array<double, 3>{1.0, 2.0, 3.0};
    r.jolt_event = report::JoltEvent{};
    r.hover = report::HoverReport{};
    r.telemetry = report::Telemetry{};
    r.ground_contact.code = 1;
    r.throttle_capture = report::ThrottleCapture{};
    r.ai_command = report::AiCommand{};
    r.controls = report::ControlReport{};
    r.tick = 5;
    r.rebound = 1;
    r.step_outcome = 7;
    step_once(s, FlightInput{});

    report::StepReport expected;
    expected.step_outcome = 3;
    expected.tick = 77;
    EXPECT_EQ(s.report, expected);
}

TEST(FlightStepEntry, FixedGearOfTheTwoHelicoptersIsForcedDown) {
    struct Case {
        AircraftId id;
        bool destroyed;
        bool forced;
    };
    for (const Case& c : {Case{AircraftId::Ah64, false, true}, Case{AircraftId::Ah64, true, true},
                          Case{AircraftId::Ch47, true, true}, Case{AircraftId::C130, true, false}}) {
        FlightState s = stopped(variety_state(c.id));
        s.gear_down = false;
        s.gear_position = 0.25;
        s.destroyed = c.destroyed;
        if (c.destroyed) {
            s.wreck = wreck::seeded_noise(0, 0, {0.0, 0.0, 0.0});
            s.wreck->phase = static_cast<std::uint8_t>(wreck::WreckPhase::Grounded);
        }
        step_once(s, FlightInput{});
        EXPECT_EQ(s.gear_down, c.forced) << static_cast<int>(c.id);
        EXPECT_EQ(s.gear_position, c.forced ? 1.0 : 0.25) << static_cast<int>(c.id);
    }
}

TEST(FlightStepEntry, HoverHoldOffAfterTheStepsOwnMessages) {
    FlightState s = stopped(seated());
    s.autopilot.mode = AutopilotMode::HoverHold;
    s.control_damage = {0.1, 0.0, 0.0};
    step_once(s, with_actions({input::Eject{}}));
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::Off);
    EXPECT_EQ(s.systems.messages, (std::vector<std::string>{kConfirm, kHoverHoldOffMessage}));
    ASSERT_TRUE(s.report.hover.has_value());
    EXPECT_EQ(s.report.hover->mode_before, 3);
    EXPECT_EQ(s.report.hover->outcome, 1);
    EXPECT_FALSE(s.report.hover->collective.has_value());
    EXPECT_EQ(s.report.step_outcome, 0);

    // Autopilot (mode 1) ended the same way posts nothing of the entry's.
    FlightState a = stopped(seated());
    a.autopilot.mode = AutopilotMode::Autopilot;
    a.control_damage = {0.0, 0.0, 0.2};
    step_once(a, FlightInput{});
    EXPECT_TRUE(a.systems.messages.empty());
    ASSERT_TRUE(a.report.hover.has_value());
    EXPECT_EQ(a.report.hover->outcome, 1);
}

TEST(FlightStep, NoPhaseAddsAMessageWithSixtyFourPending) {
    FlightState s = stopped(seated());
    s.autopilot.mode = AutopilotMode::HoverHold;
    s.control_damage = {0.1, 0.0, 0.0};
    for (int i = 0; i < 64; ++i)
        s.systems.messages.push_back("m" + std::to_string(i));
    const auto before = s.systems.messages;
    step_once(s, with_actions({input::Eject{}, input::Toggle{input::Switch::HoverHold}}));
    EXPECT_EQ(s.systems.messages, before);
    // The press still armed the latch and the hold still ended.
    EXPECT_EQ(s.eject_armed_tick, s.tick);
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::Off);
}

TEST(FlightStep, DestroyedAtEntryReadsOnlyEjectActions) {
    FlightState s = seated();
    s.destroyed = true;
    s.autopilot.mode = AutopilotMode::HoverHold;
    s.control_lag = {0.1, 0.2, 0.3};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FlightInput in = with_actions({input::Toggle{input::Switch::Gear}, input::Eject{},
                                   input::Throttle{0.9}});
    in.pitch = nan;
    in.roll = nan;
    in.throttle = nan;
    in.throttle_rate = nan;
    const double throttle = s.throttle;
    const bool gear = s.gear_down;
    step_once(s, in);
    EXPECT_EQ(s.report.step_outcome, 3);
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::Off);
    EXPECT_EQ(s.throttle, throttle);
    EXPECT_EQ(s.gear_down, gear);
    EXPECT_EQ(s.control_lag, (std::array<double, 3>{0.1, 0.2, 0.3}));
    EXPECT_FALSE(s.report.controls.has_value());
    EXPECT_FALSE(s.report.hover.has_value());
    // The falling wreck still allows the eject press, and it moved the wreck one tick.
    EXPECT_EQ(s.systems.messages, (std::vector<std::string>{kConfirm, kHoverHoldOffMessage}));
    ASSERT_TRUE(s.wreck.has_value());
    EXPECT_EQ(s.wreck->phase, 0);
    EXPECT_EQ(s.tick, 1u);
    EXPECT_TRUE(std::isfinite(s.position_ft[1]));
}

TEST(FlightStep, WreckBelowClearanceSettlesAtOnceAndThenNothingChanges) {
    FlightState s = seated(false, 3.0);
    s.destroyed = true;
    s.tick = 40;
    const auto position = s.position_ft;
    step_once(s, FlightInput{});
    ASSERT_TRUE(s.wreck.has_value());
    EXPECT_EQ(s.wreck->phase, 1);
    EXPECT_EQ(s.systems.messages, (std::vector<std::string>{"Pilot killed in ground impact"}));
    EXPECT_TRUE(s.systems.pilot.dead);
    EXPECT_EQ(s.position_ft, position);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(s.tick, 40u);
    EXPECT_EQ(s.report.step_outcome, 3);

    FlightState settled = s;
    step_once(s, with_actions({input::Throttle{1.0}}));
    settled.report = s.report;
    EXPECT_EQ(s.report.tick, 40u);
    EXPECT_TRUE(s.position_ft == settled.position_ft && s.tick == settled.tick &&
                s.wreck == settled.wreck && s.systems == settled.systems &&
                s.throttle == settled.throttle);
}

TEST(FlightStep, FallingWreckBurnsItsFuelWithItsPushTime) {
    FlightState s = seated(false, 8000.0);
    s.destroyed = true;
    s.throttle = 0.8;
    s.fuel_lbs = 3000.0;
    step_once(s, FlightInput{});
    ASSERT_TRUE(s.wreck.has_value());
    const double f0 = s.wreck->power.fuel_seconds;
    ASSERT_GT(f0, 0.0);
    const double fuel0 = s.fuel_lbs;
    const std::uint64_t tick0 = s.tick;
    step_once(s, FlightInput{});
    const double f1 = s.wreck->power.fuel_seconds;
    ASSERT_LT(f1, f0);
    EXPECT_DOUBLE_EQ(s.fuel_lbs, fuel0 - (f0 - f1) * fuel0 / f0);
    EXPECT_EQ(s.tick, tick0 + 1);
    EXPECT_EQ(s.airspeed_fps, std::sqrt(s.velocity_fps[0] * s.velocity_fps[0] +
                                        s.velocity_fps[1] * s.velocity_fps[1] +
                                        s.velocity_fps[2] * s.velocity_fps[2]));
    EXPECT_EQ(s.climb_rate_fps, s.velocity_fps[1]);
    EXPECT_GE(s.heading_rad, 0.0);
    EXPECT_LT(s.heading_rad, 6.283185307179586);
}

TEST(FlightStep, EjectPressesAndConfirmation) {
    // Two presses in one tick eject at once; the seat moves in the same step and the aircraft
    // becomes a falling wreck.
    FlightState s = stopped(seated());
    step_once(s, with_actions({input::Eject{}, input::Eject{}}));
    ASSERT_TRUE(s.pilot_seat.has_value());
    EXPECT_EQ(s.systems.messages, (std::vector<std::string>{kConfirm, "Pilot ejected"}));
    EXPECT_EQ(s.pilot_seat->ticks, 1u);
    EXPECT_EQ(s.report.step_outcome, 3);
    ASSERT_TRUE(s.wreck.has_value());

    for (const std::uint64_t gap : {240u, 241u}) {
        FlightState t = stopped(seated());
        t.tick = 1000;
        step_once(t, with_actions({input::Eject{}}));
        t.tick = 1000 + gap;
        step_once(t, with_actions({input::Eject{}}));
        if (gap == 240) {
            EXPECT_TRUE(t.pilot_seat.has_value());
        } else {
            EXPECT_FALSE(t.pilot_seat.has_value());
            EXPECT_EQ(t.eject_armed_tick, 1241u);
            EXPECT_EQ(t.systems.messages, (std::vector<std::string>{kConfirm, kConfirm}));
        }
    }

    auto no_seat = plain_configuration();
    FlightState u = stopped(exact_state(no_seat));
    u.systems.messages.clear();
    u.eject_armed_tick = 0;
    step_once(u, with_actions({input::Eject{}}));
    EXPECT_EQ(u.systems.messages, (std::vector<std::string>{"Ejection unavailable"}));
    EXPECT_FALSE(u.eject_armed_tick.has_value());
}

TEST(FlightStep, SecondSeatFollowsThePredictedPath) {
    FlightState s = stopped(seated(true));
    const auto position = s.position_ft;
    const auto velocity = s.velocity_fps;
    const auto axes = kerv_sim::geometry::rotation_from_euler(s.heading_rad, s.pitch_rad,
                                                              s.bank_rad);
    step_once(s, with_actions({input::Eject{}, input::Eject{}}));
    ASSERT_TRUE(s.crew_seat.has_value());
    auto expected = seats::predict_second_seat(position, velocity, axes);
    seats::seat_step(expected, [](double, double) { return 0.0; });
    EXPECT_EQ(*s.crew_seat, expected);
}

TEST(FlightStep, PilotLandsOnceAfterWoundsAreTreated) {
    FlightState s = stopped(seated());
    ASSERT_TRUE(ejection::eject_pilot(s));
    s.systems.messages.clear();
    s.systems.pilot.wound_seconds = 800.0;
    s.pilot_seat->state = PilotPhase::Parachute;
    s.pilot_seat->position_ft = {0.0, 0.05, 0.0};
    s.pilot_seat->velocity_fps = {0.0, -18.0, 0.0};
    s.wreck = wreck::seeded_noise(0, 0, {0.0, 0.0, 0.0});
    s.wreck->phase = static_cast<std::uint8_t>(wreck::WreckPhase::Grounded);
    const std::uint64_t tick = s.tick;
    for (int i = 0; i < 3; ++i)
        step_once(s, FlightInput{});
    EXPECT_EQ(s.systems.messages, (std::vector<std::string>{"Pilot wounds treated after landing",
                                                            "Pilot landed safely"}));
    // A pilot who left the aircraft keeps the clock running over the settled wreck.
    EXPECT_EQ(s.tick, tick + 3);
}

TEST(FlightStep, ModeSwitchesReachTheActionHandlerBeforeTheController) {
    // Hover hold on a jet: refused once, by the action handler.
    FlightState s = stopped(seated());
    step_once(s, with_actions({input::Toggle{input::Switch::HoverHold}}));
    EXPECT_EQ(s.systems.messages,
              (std::vector<std::string>{"Hover hold is not available on this aircraft"}));
    EXPECT_FALSE(s.report.hover.has_value());

    // The autopilot switched on in this tick flies this tick: the controller saw mode 1 and
    // wrote its stick.
    FlightState a = stopped(seated());
    a.bank_rad = 0.3;
    step_once(a, with_actions({input::Toggle{input::Switch::Autopilot}}));
    EXPECT_EQ(a.autopilot.mode, AutopilotMode::Autopilot);
    ASSERT_TRUE(a.report.hover.has_value());
    EXPECT_EQ(a.report.hover->mode_before, 1);
    EXPECT_EQ(a.report.hover->outcome, 9);
    EXPECT_EQ(a.report.hover->stick_before, (report::Axes{0.0, 0.0, 0.0}));
    EXPECT_NE(a.report.hover->stick_after[1], 0.0);
}

TEST(FlightStep, HoverReportOfAModeEndedByTheStick) {
    FlightState s = stopped(seated());
    s.autopilot.mode = AutopilotMode::Autopilot;
    FlightInput in;
    in.pitch = 0.5;
    step_once(s, in);
    ASSERT_TRUE(s.report.hover.has_value());
    // Override (3) by the controller itself.
    EXPECT_EQ(s.report.hover->outcome, 3);
    EXPECT_EQ(s.report.hover->stick_before, (report::Axes{0.5, 0.0, 0.0}));
    EXPECT_EQ(s.autopilot.mode, AutopilotMode::Off);

    // Navigation damage ends the waypoint mode with reason 2.
    FlightState w = stopped(seated());
    w.autopilot.mode = AutopilotMode::Waypoint;
    kerv_sim::aircraft_systems::apply_system_damage(w.systems, 33, 0.0);
    step_once(w, FlightInput{});
    ASSERT_TRUE(w.report.hover.has_value());
    EXPECT_EQ(w.report.hover->outcome, 2);
}

TEST(ShapeControls, HandlingFactorsOfControlDamage) {
    struct Case {
        std::array<double, 3> damage;
        double pitch, roll, yaw;
        double pitch_out, roll_out, yaw_out, authority, drag;
    };
    const Case cases[] = {
        {{0.0, 0.0, 0.5}, 0.5, 0.5, 0.5, 0.5 * 0.6, 0.5, 0.5 * 0.6 + 0.075, 0.9, 7.5},
        {{1.0, 0.0, 0.0}, 0.5, 0.5, 0.5, 0.5, 0.5 * 0.4 - 0.35, 0.5, 0.65, 25.0},
        {{1.0, 1.0, 1.0}, 1.0, 1.0, 1.0, 0.2, 0.4, 0.35, 0.15, 65.0},
        {{0.0, 1.0, 0.0}, 0.0, 1.0, -1.0, 0.0, 0.75, -1.0, 0.65, 25.0},
    };
    for (const Case& c : cases) {
        const ShapedControls out = shape_controls(c.damage, c.pitch, c.roll, c.yaw);
        EXPECT_DOUBLE_EQ(out.pitch_out, c.pitch_out);
        EXPECT_DOUBLE_EQ(out.roll_out, c.roll_out);
        EXPECT_DOUBLE_EQ(out.yaw_out, c.yaw_out);
        EXPECT_DOUBLE_EQ(out.authority(), c.authority);
        EXPECT_DOUBLE_EQ(out.drag_term(), c.drag);
    }
}

TEST(RunAircraftSystemsStep, EngineSwitchesAndLoss) {
    // A flamed-out engine turns the switches off; the lost airframe destroys the aircraft.
    FlightState s = seated();
    s.afterburner_selected = true;
    s.systems.engine.flameout_seconds = 3.0;
    run_aircraft_systems_step(s);
    EXPECT_FALSE(s.engine_running);
    EXPECT_FALSE(s.afterburner_selected);
    EXPECT_FALSE(s.destroyed);

    FlightState dead = seated();
    dead.systems.pilot.dead = true;
    run_aircraft_systems_step(dead);
    EXPECT_TRUE(dead.destroyed);

    // Nothing at all for a destroyed aircraft.
    FlightState d = seated();
    d.destroyed = true;
    d.systems.engine.flameout_seconds = 3.0;
    const FlightState before = d;
    run_aircraft_systems_step(d);
    EXPECT_TRUE(d.systems == before.systems && d.engine_running == before.engine_running);
}

TEST(GroundAccess, MemoAsksOncePerPoint) {
    CountingGround g{12.0};
    input::GroundMemo memo;
    GroundAccess access(memo, QueryRef(g));
    EXPECT_EQ(access.sample(1.0, 2.0).height_ft, 12.0);
    access.sample(1.0, 2.0);
    EXPECT_EQ(g.calls, 1);
    access.sample(1.0, 2.5);
    EXPECT_EQ(g.calls, 2);
}

} // namespace
