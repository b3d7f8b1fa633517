#include "kerv_sim/flight/step.hpp"

#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/flight/step_entry.hpp"

#include "kerv_codec/checksum.hpp"
#include "kerv_sim/checkpoint/flight_state.hpp"
#include "kerv_sim/flight/ejection.hpp"
#include "kerv_sim/flight/powered/law_fixtures.hpp"
#include "kerv_sim/flight/scripted_flight.hpp"
#include "kerv_sim/flight/seats.hpp"
#include "kerv_sim/flight/service_fixtures.hpp"
#include "kerv_sim/flight/services.hpp"
#include "kerv_sim/flight/trace.hpp"
#include "kerv_sim/flight/wreck.hpp"
#include "kerv_sim/test_golden.hpp"
#include "kerv_test_support/native_tables.hpp"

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
    state::NativeState native;
    native.error = "stopped earlier";
    s.native = std::move(native);
    return s;
}

FlightInput with_actions(std::vector<input::PilotAction> actions) {
    FlightInput in;
    in.actions = std::move(actions);
    return in;
}

// One entry call over a level runway; the gear contact is not looked at by these tests.
void step_once(FlightState& s, const FlightInput& in, double ground_ft = 0.0) {
    const double height = ground_ft;
    gear_contact::GearContact contact;
    flight_step_entry(s, in, ground::FlatRunwayAtHeight(height), contact);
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
    for (const Case& c :
         {Case{AircraftId::Ah64, false, true}, Case{AircraftId::Ah64, true, true},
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
    FlightInput in =
        with_actions({input::Toggle{input::Switch::Gear}, input::Eject{}, input::Throttle{0.9}});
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
    const auto axes =
        kerv_sim::geometry::rotation_from_euler(s.heading_rad, s.pitch_rad, s.bank_rad);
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
    kerv_sim::flight::fuel::run_aircraft_systems_step(s);
    EXPECT_FALSE(s.engine_running);
    EXPECT_FALSE(s.afterburner_selected);
    EXPECT_FALSE(s.destroyed);

    FlightState dead = seated();
    dead.systems.pilot.dead = true;
    kerv_sim::flight::fuel::run_aircraft_systems_step(dead);
    EXPECT_TRUE(dead.destroyed);

    // Nothing at all for a destroyed aircraft.
    FlightState d = seated();
    d.destroyed = true;
    d.systems.engine.flameout_seconds = 3.0;
    const FlightState before = d;
    kerv_sim::flight::fuel::run_aircraft_systems_step(d);
    EXPECT_TRUE(d.systems == before.systems && d.engine_running == before.engine_running);
}

TEST(GroundAccess, MemoAsksOncePerPoint) {
    int calls = 0;
    const CountingGround g{12.0, &calls};
    input::GroundMemo memo;
    GroundAccess access(memo, QueryRef(g));
    EXPECT_EQ(access.sample(1.0, 2.0).height_ft, 12.0);
    access.sample(1.0, 2.0);
    EXPECT_EQ(calls, 1);
    access.sample(1.0, 2.5);
    EXPECT_EQ(calls, 2);
}

// ---------------------------------------------------------------------------------------------
// The paths.

// The exact F18 model at 10000 ft, flying the airframe path without research model.
FlightState f18(double altitude_ft = 10000.0) {
    auto model = model::select_flight_model(aircraft_record(AircraftId::F18, "F/A-18D", "F18.SH"));
    if (!model)
        throw std::logic_error("fixture F18 does not build: " + model.error().message);
    FlightState s = setup::flight_setup(*model, {1000.0, altitude_ft, -2000.0});
    s.systems.messages.clear();
    return s;
}

// A variety jet (the F-16C) with the research model seeded.
FlightState f16_researched() {
    auto model = model::select_flight_model(aircraft_record(AircraftId::F16C, "F-16C", "F16.SH"));
    if (!model)
        throw std::logic_error("fixture F-16C does not build: " + model.error().message);
    FlightState s = setup::flight_setup(*model, {-500.0, 8000.0, 300.0});
    if (!services::seed_flight_rng(s, 12345))
        throw std::logic_error("fixture F-16C does not seed");
    s.systems.messages.clear();
    return s;
}

// Fixed ground with a gentle surface wind.
struct WindyGround {
    GroundSample operator()(double, double) const {
        GroundSample sample = ground::level_sample(120.0, false);
        sample.wind_fps = {8.0, 0.0, -5.0};
        return sample;
    }
};

TEST(FlightStep, AirframePathOutcomesAndTheTickCopy) {
    gear_contact::GearContact contact;
    FlightState s = f18();
    const std::uint64_t tick = s.tick;
    flight_step_entry(s, FlightInput{}, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(s.report.step_outcome, 6);
    EXPECT_EQ(s.tick, tick + 1);
    EXPECT_EQ(s.report.tick, s.tick);
    EXPECT_TRUE(s.report.telemetry.has_value());
    EXPECT_TRUE(s.report.controls.has_value());

    // An exact model with the research model takes the airframe path, never the powered step.
    FlightState r = f18();
    ASSERT_TRUE(services::seed_flight_rng(r, 1).has_value());
    flight_step_entry(r, FlightInput{}, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(r.report.step_outcome, 7);
    EXPECT_TRUE(r.report.telemetry.has_value());
    EXPECT_EQ(r.report.tick, r.tick);
}

TEST(FlightStep, AirborneStepAsksTheGroundTwice) {
    // Once at the start (memo kept through commands, systems and slow systems), once after the
    // move; the closing checks reuse the second.
    for (const bool research : {false, true}) {
        FlightState s = f18();
        if (research) {
            ASSERT_TRUE(services::seed_flight_rng(s, 3));
        }
        int calls = 0;
        input::GroundMemo memo;
        gear_contact::GearContact contact;
        step::flight_step(s, FlightInput{}, memo, CountingGround{0.0, &calls}, contact);
        EXPECT_EQ(calls, 2) << research;
    }
}

TEST(FlightStep, DestroyedBySystemsDoesNotFly) {
    gear_contact::GearContact contact;
    FlightState s = f18();
    s.systems.pilot.dead = true;
    const auto position = s.position_ft;
    const std::uint64_t tick = s.tick;
    flight_step_entry(s, FlightInput{}, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(s.report.step_outcome, 1);
    EXPECT_TRUE(s.destroyed);
    EXPECT_EQ(s.tick, tick);
    EXPECT_EQ(s.position_ft, position);
    EXPECT_FALSE(s.report.telemetry.has_value());
    flight_step_entry(s, FlightInput{}, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(s.report.step_outcome, 3);
    EXPECT_EQ(s.tick, tick + 1);
}

TEST(FlightStep, NativeStoppedRunsOnlyTheOuterPhases) {
    gear_contact::GearContact contact;
    FlightState s = stopped(f18());
    const auto position = s.position_ft;
    const std::uint64_t tick = s.tick;
    FlightInput in;
    in.pitch = 1.0;
    in.throttle = 0.2;
    flight_step_entry(s, in, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(s.report.step_outcome, 0);
    EXPECT_EQ(s.tick, tick);
    EXPECT_EQ(s.position_ft, position);
    EXPECT_NE(s.throttle, 0.2);
    EXPECT_FALSE(s.report.controls.has_value());
}

TEST(FlightStep, HeldThrottleRecordsTheRateAndStays) {
    gear_contact::GearContact contact;
    FlightState s = f18();
    kerv_sim::aircraft_systems::apply_system_damage(s.systems, 29, 0.7);
    ASSERT_TRUE(s.systems.controls.throttle_jam.has_value());
    FlightInput in;
    in.throttle_rate = 1.0;
    flight_step_entry(s, in, ground::FlatGroundAtZero{}, contact);
    const double throttle = s.throttle;
    flight_step_entry(s, in, ground::FlatGroundAtZero{}, contact);
    ASSERT_TRUE(s.report.throttle_capture.has_value());
    EXPECT_EQ(s.report.throttle_capture->held, *s.systems.controls.throttle_jam);
    EXPECT_EQ(s.report.throttle_capture->rate, 1.0);
    EXPECT_FALSE(s.report.throttle_capture->given);
    EXPECT_EQ(s.throttle, throttle);

    FlightInput given;
    given.actions = {input::AdjustThrottle{0.1}};
    flight_step_entry(s, given, ground::FlatGroundAtZero{}, contact);
    ASSERT_TRUE(s.report.throttle_capture.has_value());
    EXPECT_TRUE(s.report.throttle_capture->given);
}

TEST(FlightStep, ControlDamageShapesTheStickTheSystemsSee) {
    gear_contact::GearContact contact;
    FlightState s = f18();
    s.control_damage = {0.0, 0.0, 0.5};
    FlightInput in;
    in.pitch = 0.5;
    in.yaw = 0.5;
    flight_step_entry(s, in, ground::FlatGroundAtZero{}, contact);
    ASSERT_TRUE(s.report.controls.has_value());
    EXPECT_EQ(s.report.controls->stick_before, (report::Axes{0.5, 0.0, 0.5}));
    ASSERT_TRUE(s.report.telemetry.has_value());
    const auto& stick = s.report.telemetry->stick;
    const auto& after = s.report.controls->stick_after;
    EXPECT_DOUBLE_EQ(stick[0], after[0] * 0.6);
    EXPECT_DOUBLE_EQ(stick[2], after[2] * 0.6 + 0.075);
    EXPECT_DOUBLE_EQ(s.report.telemetry->damage.handling[6], 7.5);
}

// The F18 in native mode with the synthetic tables.
FlightState f18_native() {
    FlightState s = f18();
    kerv_sim::flight::test::enter_native_mode(s);
    return s;
}

// Level ground whose wind has a vertical part, which the native model refuses.
struct RisingAir {
    GroundSample operator()(double, double) const {
        GroundSample sample = ground::level_sample(0.0, false);
        sample.wind_fps = {0.0, 0.5, 0.0};
        return sample;
    }
};

TEST(FlightStep, NativePathStopsForGoodOnItsFirstFailure) {
    gear_contact::GearContact contact;
    const FlightState start = f18_native();
    // What the native step itself says of this tick.
    FlightState probe = start;
    input::GroundMemo memo;
    const auto refused =
        kerv_sim::native::flight_step::native_step(probe, FlightInput{}, memo, RisingAir{});
    ASSERT_FALSE(refused.has_value());

    FlightState f = start;
    const auto position = f.position_ft;
    flight_step_entry(f, FlightInput{}, RisingAir{}, contact);
    EXPECT_EQ(f.report.step_outcome, 0);
    ASSERT_TRUE(f.native.has_value());
    EXPECT_EQ(f.native->error, refused.error().message);
    EXPECT_EQ(f.tick, start.tick);
    // Stopped for good: the commands still run, nothing moves again.
    for (int i = 0; i < 3; ++i) {
        FlightInput in;
        in.pitch = 1.0;
        flight_step_entry(f, in, ground::FlatGroundAtZero{}, contact);
        EXPECT_EQ(f.report.step_outcome, 0);
        EXPECT_FALSE(f.report.controls.has_value());
    }
    EXPECT_EQ(f.tick, start.tick);
    EXPECT_EQ(f.position_ft, position);
    EXPECT_EQ(f.native->error, refused.error().message);
}

TEST(FlightStep, PoweredStepForLiftAircraftWithTheResearchModelOnly) {
    gear_contact::GearContact contact;
    // A helicopter with the research model: the powered step, whose report has the rotor.
    FlightState h = ah64_state(500.0);
    h.velocity_fps = {0.0, 0.0, 100.0};
    h.airspeed_fps = 100.0;
    flight_step_entry(h, FlightInput{}, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(h.report.step_outcome, 7);
    ASSERT_TRUE(h.report.telemetry.has_value());
    EXPECT_EQ(h.tick, 1u);

    // The same aircraft without research model flies the airframe path.
    FlightState a = ah64_state(500.0);
    a.velocity_fps = {0.0, 0.0, 100.0};
    a.airspeed_fps = 100.0;
    a.research.reset();
    flight_step_entry(a, FlightInput{}, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(a.report.step_outcome, 6);
    ASSERT_TRUE(a.report.telemetry.has_value());
    // Only the powered step moves the rotor and levers.
    EXPECT_NE(h.powered, ah64_state(500.0).powered);
    EXPECT_EQ(a.powered, ah64_state(500.0).powered);
    EXPECT_EQ(h.report.telemetry->damage.handling,
              (std::array<double, 7>{1.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0}));
}

TEST(FlightStep, LiftJetWithoutRotorTakesThePoweredStepWithTheResearchModel) {
    // A lift without rotor parameters: the powered step all the same while the research model
    // is present (its jet law), the airframe path without it.
    gear_contact::GearContact contact;
    const FlightState start = lift_state(AircraftId::Av8, 3000.0, 3000.0);
    ASSERT_FALSE(test::lift_of(start).rotor.has_value());
    FlightState j = start;
    flight_step_entry(j, FlightInput{}, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(j.report.step_outcome, 7);
    EXPECT_NE(j.powered, start.powered);

    FlightState a = start;
    a.research.reset();
    flight_step_entry(a, FlightInput{}, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(a.report.step_outcome, 6);
    EXPECT_EQ(a.powered, start.powered);
}

TEST(FlightStep, RotorcraftAutopilotTooSlowIsToldOnce) {
    gear_contact::GearContact contact;
    // 29 knots.
    FlightState h = ah64_state(500.0);
    h.velocity_fps = {0.0, 0.0, 29.0 * 1.68781};
    h.airspeed_fps = 29.0 * 1.68781;
    h.autopilot.mode = AutopilotMode::Autopilot;
    flight_step_entry(h, FlightInput{}, ground::FlatGroundAtZero{}, contact);
    EXPECT_EQ(h.autopilot.mode, AutopilotMode::Off);
    EXPECT_EQ(std::count(h.systems.messages.begin(), h.systems.messages.end(),
                         std::string("Autopilot off: too slow")),
              1);
    ASSERT_TRUE(h.report.hover.has_value());
    EXPECT_EQ(h.report.hover->outcome, 8);
}

// ---------------------------------------------------------------------------------------------
// Determinism.

// Stick and throttle that change through the flight.
FlightInput scripted(std::uint64_t t) {
    FlightInput in;
    const std::uint64_t phase = t / 100;
    in.pitch = phase % 4 == 1 ? 0.4 : (phase % 4 == 3 ? -0.25 : 0.05);
    in.roll = (t / 150) % 3 == 1 ? 0.6 : ((t / 150) % 3 == 2 ? -0.3 : 0.0);
    in.yaw = t % 400 < 40 ? 0.3 : 0.0;
    if (t == 250)
        in.actions.push_back(input::Throttle{1.0});
    if (t == 400)
        in.actions.push_back(input::Set{input::Switch::Burner, true});
    if (t == 640)
        in.actions.push_back(input::Toggle{input::Switch::Airbrake});
    if (t == 700)
        in.throttle = 0.55;
    if (t >= 900 && t < 960)
        in.throttle_rate = -1.0;
    if (t == 1000)
        in.actions.push_back(input::Toggle{input::Switch::Flaps});
    return in;
}

struct FlightRun {
    // Of every saved field of the state.
    std::uint64_t hash = 0;
    gear_contact::GearContact contact;
    std::vector<std::vector<trace::TraceEntry>> traces;
    FlightState final_state;
};

template <class Ground> FlightRun fly(FlightState s, const Ground& ground, int ticks) {
    FlightRun run;
    gear_contact::GearContact contact;
    for (int t = 0; t < ticks; ++t) {
        flight_step_entry(s, scripted(static_cast<std::uint64_t>(t)), ground, contact);
        EXPECT_EQ(s.report.tick, s.tick);
        run.traces.push_back(trace::record_flight_trace(s.report));
    }
    run.hash = encoded_state_hash(s);
    run.contact = contact;
    run.final_state = std::move(s);
    return run;
}

TEST(FlightStepDeterminism, ScriptedF18FlightOnTheAirframePath) {
    const FlightRun a = fly(f18(), ground::FlatGroundAtZero{}, 1200);
    const FlightRun b = fly(f18(), ground::FlatGroundAtZero{}, 1200);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.contact, b.contact);
    EXPECT_EQ(a.traces, b.traces);
    EXPECT_FALSE(a.final_state.destroyed);
    EXPECT_EQ(a.final_state.report.step_outcome, 6);
    EXPECT_EQ(a.final_state.tick, 1200u);
    KERV_EXPECT_GOLDEN(a.hash, 0x37bffcab26d18876ull) << std::hex << a.hash;
}

TEST(FlightStepDeterminism, ScriptedVarietyJetWithResearchModel) {
    const FlightRun a = fly(f16_researched(), WindyGround{}, 1200);
    const FlightRun b = fly(f16_researched(), WindyGround{}, 1200);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.contact, b.contact);
    EXPECT_EQ(a.traces, b.traces);
    EXPECT_FALSE(a.final_state.destroyed);
    EXPECT_EQ(a.final_state.report.step_outcome, 7);
    KERV_EXPECT_GOLDEN(a.hash, 0xf0d1f9d569f4d7b1ull) << std::hex << a.hash;
}

TEST(FlightStepDeterminism, CloneSteppedAlikeIsBitIdentical) {
    gear_contact::GearContact contact;
    FlightState s = f16_researched();
    for (std::uint64_t t = 0; t < 300; ++t)
        flight_step_entry(s, scripted(t), WindyGround{}, contact);
    FlightState clone = s;
    gear_contact::GearContact clone_contact = contact;
    for (std::uint64_t t = 300; t < 600; ++t) {
        flight_step_entry(s, scripted(t), WindyGround{}, contact);
        flight_step_entry(clone, scripted(t), WindyGround{}, clone_contact);
        ASSERT_EQ(clone.report, s.report) << t;
    }
    EXPECT_EQ(encoded_state_hash(clone), encoded_state_hash(s));
    EXPECT_EQ(clone_contact, contact);
}

} // namespace
