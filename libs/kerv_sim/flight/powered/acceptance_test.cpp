// Whole flights of the powered-lift aircraft through the flight step's entry, flown as a player
// flies them: hover hold engaged by its switch, held for a minute in calm air and in a 15-knot
// wind; the hold dropped by each of the pilot's ways and by a failed precondition; and scripted
// flights of the tiltrotor and the two lift jets, every one bit-identical run to run.

#include "kerv_sim/flight/powered/acceptance_fixtures.hpp"
#include "kerv_sim/test_golden.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::autopilot::AutopilotMode;
using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;

const input::PilotAction kToggleHover = input::Toggle{input::Switch::HoverHold};
const std::string kEngaged = "Hover hold engaged";
const std::string kOff = step::kHoverHoldOffMessage;

constexpr int kMinute = 1200;

const std::array<double, 3>& wind_of(std::string_view name) {
    for (const auto& w : ground::kProbeWinds)
        if (w.name == name)
            return w.wind_fps;
    throw std::logic_error("no such wind");
}

// A hovering `id` with hover hold switched on in the first tick, flown hands off for a minute
// over a level runway in `wind`.
EntryFlight hover_hold_minute(AircraftId id, std::string_view wind) {
    EntryFlight f(hovering_rotorcraft(id));
    const ground::FlatRunwayInWind runway(wind_of(wind));
    for (int t = 0; t < kMinute; ++t)
        f.tick(t == 0 ? with_actions({kToggleHover}) : input::FlightInput{}, runway);
    return f;
}

struct HoverCase {
    AircraftId id;
    std::string_view wind;
    std::array<double, 3> end_ft;
};

// Where each aircraft ends after a minute of hover hold from (0, 200, 0). Every one ends within
// 10 ft of its start and 0.5 ft of its height: the hold slows a first drift of a few feet and
// starts to pull it back.
constexpr std::array<HoverCase, 6> kHoverCases{{
    {AircraftId::Ah64, "calm", {7.8009824749226242, 200.00549181095491, -0.0095255746584595232}},
    {AircraftId::Ah64, "wind15", {9.6066906943639907, 200.2393440351847, 0.42487070098306962}},
    {AircraftId::Ch47,
     "calm",
     {-2.2445572900139125e-06, 200.00888976263366, 0.00091241241303043768}},
    {AircraftId::Ch47, "wind15", {1.1321000458387456, 200.41728483009632, 0.36775903715899699}},
    {AircraftId::V22, "calm", {0.0, 200.00501564442959, 7.5998075046280249}},
    {AircraftId::V22, "wind15", {2.6647908300916709, 200.2066949041309, 9.170967299620699}},
}};

TEST(HoverHoldAcceptance, HoldsAMinuteAtARecordedPlaceTwiceAlike) {
    for (const HoverCase& c : kHoverCases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.id) << " " << c.wind);
        const EntryFlight a = hover_hold_minute(c.id, c.wind);
        const EntryFlight b = hover_hold_minute(c.id, c.wind);
        EXPECT_EQ(a.messages, std::vector<std::string>{kEngaged});
        EXPECT_EQ(a.state.autopilot.mode, AutopilotMode::HoverHold);
        EXPECT_FALSE(a.state.destroyed);
        EXPECT_EQ(a.state.tick, static_cast<std::uint64_t>(kMinute));
        const auto& p = a.state.position_ft;
        KERV_EXPECT_GOLDEN(p, c.end_ft) << std::setprecision(17) << p[0] << ", " << p[1] << ", " << p[2];
        EXPECT_EQ(encoded_state_hash(a.state), encoded_state_hash(b.state));
        EXPECT_EQ(a.state.report, b.state.report);
        EXPECT_EQ(a.contact, b.contact);
    }
}

// The ways a hold ends; `drop(t)` is the input of tick t from the drop on, and the hold ends in
// that tick or (for a change the step makes after its controller ran) in the next.
struct DropCase {
    std::string_view name;
    std::function<input::FlightInput(int)> drop;
    int ends_after;
};

TEST(HoverHoldAcceptance, HoverHoldOffIsPostedOnceWhenTheHoldDrops) {
    constexpr int kDropTick = 300;
    const std::array<DropCase, 5> cases{{
        {"switch toggled off",
         [](int t) { return t == kDropTick ? with_actions({kToggleHover}) : input::FlightInput{}; },
         0},
        {"stick pushed for a second",
         [](int t) {
             input::FlightInput in;
             in.pitch = t < kDropTick + 20 ? 0.6 : 0.0;
             return in;
         },
         0},
        {"collective raised",
         [](int t) {
             input::FlightInput in;
             in.collective_rate = t < kDropTick + 10 ? 0.5 : 0.0;
             return in;
         },
         0},
        // The engine switch is taken after the controller's tick: the power check fails next.
        {"engine switched off",
         [](int t) {
             return t == kDropTick ? with_actions({input::Toggle{input::Switch::Engine}})
                                   : input::FlightInput{};
         },
         1},
        {"switch set off in two ticks",
         [](int t) {
             return t <= kDropTick + 1 ? with_actions({input::Set{input::Switch::HoverHold, false}})
                                       : input::FlightInput{};
         },
         0},
    }};
    const ground::FlatRunwayInWind runway(wind_of("calm"));
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        EntryFlight f(hovering_rotorcraft(AircraftId::Ah64));
        for (int t = 0; t < kDropTick; ++t)
            f.tick(t == 0 ? with_actions({kToggleHover}) : input::FlightInput{}, runway);
        ASSERT_EQ(f.state.autopilot.mode, AutopilotMode::HoverHold);
        for (int t = kDropTick; t < kDropTick + 300; ++t) {
            f.tick(c.drop(t), runway);
            const bool on = f.state.autopilot.mode == AutopilotMode::HoverHold;
            EXPECT_EQ(on, t < kDropTick + c.ends_after) << t;
            // The message comes in the tick the hold drops, last of the tick's messages.
            const auto& posted = f.state.systems.messages;
            const bool told = !posted.empty() && posted.back() == kOff;
            EXPECT_EQ(told, t == kDropTick + c.ends_after) << t;
        }
        EXPECT_EQ(f.count(kOff), 1);
        EXPECT_EQ(f.count(kEngaged), 1);
    }
}

TEST(HoverHoldAcceptance, EachHoldThatDropsIsToldOnce) {
    // Engaged, dropped, engaged again and dropped by the stick: two messages.
    const ground::FlatRunwayInWind runway(wind_of("calm"));
    EntryFlight f(hovering_rotorcraft(AircraftId::Ch47));
    for (int t = 0; t < 400; ++t) {
        input::FlightInput in;
        if (t == 0 || t == 100 || t == 200)
            in = with_actions({kToggleHover});
        if (t >= 300 && t < 310)
            in.roll = 0.8;
        f.tick(in, runway);
    }
    EXPECT_EQ(f.count(kEngaged), 2);
    EXPECT_EQ(f.count(kOff), 2);
    EXPECT_EQ(f.state.autopilot.mode, AutopilotMode::Off);

    // Standing on the runway with the collective down the hold is refused, so nothing drops.
    FlightState parked = ah64_state(0.0);
    parked.powered.collective_position = parked.powered.collective_command = 0.0;
    EntryFlight standing(std::move(parked));
    for (int t = 0; t < 20; ++t)
        standing.tick(t == 10 ? with_actions({kToggleHover}) : input::FlightInput{}, runway);
    EXPECT_EQ(standing.messages,
              std::vector<std::string>{"Hover hold is not available on the ground"});
}

// Fails with the entry as built: it compares the mode before and after the step only, so a hold
// that the pilot's switch engages and the landing ends in the same tick leaves "Hover hold
// engaged" as the last word while the hold is off. Disabled until the entry also posts the
// message when the step's hover report shows hover hold in force before its controller ran.
TEST(HoverHoldAcceptance, HoldEngagedAndEndedInOneTickIsToldOff) {
    const ground::FlatRunwayInWind runway(wind_of("calm"));
    FlightState s = hovering_rotorcraft(AircraftId::Ah64, 6.2);
    // Sinking 1 ft a tick: the tick that engages the hold ends on the gear.
    s.velocity_fps[1] = -60.0;
    EntryFlight f(std::move(s));
    f.tick(with_actions({kToggleHover}), runway);
    ASSERT_EQ(f.state.autopilot.mode, AutopilotMode::Off);
    ASSERT_TRUE(f.state.report.hover.has_value());
    EXPECT_EQ(f.state.report.hover->mode_before, 3);
    EXPECT_EQ(f.messages, (std::vector<std::string>{kEngaged, kOff}));
}

// ---------------------------------------------------------------------------------------------
// Scripted flights of the tiltrotor and the lift jets.

// Hover first, then the nozzles or nacelles turned toward forward flight, stick on every axis
// in turn, a throttle setting and the collective raised.
input::FlightInput lift_script(int t) {
    input::FlightInput in;
    if (t >= 200 && t < 500) {
        in.vector_pitch_rate = -0.5;
        in.conversion_rate = -0.5;
    }
    if (t >= 400 && t < 500)
        in.pitch = 0.2;
    if (t >= 550 && t < 650)
        in.roll = 0.3;
    if (t >= 700 && t < 740)
        in.yaw = 0.2;
    if (t == 800)
        in.actions.push_back(input::Throttle{0.85});
    if (t >= 900 && t < 1000)
        in.collective_rate = 0.3;
    return in;
}

struct LiftRun {
    std::uint64_t hash = 0;
    FlightState state;
};

LiftRun scripted_lift_flight(AircraftId id, double fuel_lbs) {
    FlightState s = lift_state(id, 1000.0, fuel_lbs);
    if (!powered::hover_setup::set_up_hover(s))
        throw std::logic_error("fixture does not hover");
    s.systems.messages.clear();
    EntryFlight f(std::move(s));
    const ground::FlatRunwayInWind runway(wind_of("wind15"));
    for (int t = 0; t < kMinute; ++t)
        f.tick(lift_script(t), runway);
    return {encoded_state_hash(f.state), std::move(f.state)};
}

TEST(PoweredLiftAcceptance, ScriptedMinuteTwiceBitIdentical) {
    struct Case {
        AircraftId id;
        double fuel_lbs;
        std::uint64_t hash;
    };
    for (const Case& c : {Case{AircraftId::V22, 10000.0, 0x950fb952d519f471},
                          Case{AircraftId::Av8, 2500.0, 0xe5463864e80a3128},
                          Case{AircraftId::Yak141, 8000.0, 0xa8c42e1d4bc9f5d7}}) {
        SCOPED_TRACE(static_cast<int>(c.id));
        const LiftRun a = scripted_lift_flight(c.id, c.fuel_lbs);
        const LiftRun b = scripted_lift_flight(c.id, c.fuel_lbs);
        EXPECT_EQ(a.hash, b.hash);
        EXPECT_EQ(a.state.report, b.state.report);
        EXPECT_EQ(a.state.report.step_outcome, 7);
        EXPECT_FALSE(a.state.destroyed);
        EXPECT_EQ(a.state.tick, static_cast<std::uint64_t>(kMinute));
        KERV_EXPECT_GOLDEN(a.hash, c.hash) << std::hex << a.hash;
    }
}

} // namespace
