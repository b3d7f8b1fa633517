#include "kerv_sim/flight/ejection.hpp"

#include "kerv_sim/flight/actions.hpp"
#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

using kerv_sim::ejection::PilotPhase;
using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight::ejection;
using namespace kerv_sim::flight::test;

const std::string kConfirm = "Press eject again within 2 seconds to confirm";

FlightState seated(bool two_seats = false) {
    auto c = plain_configuration();
    c.ejection_seat = true;
    c.multi_crew = two_seats;
    FlightState s = exact_state(c, {100.0, 5000.0, 200.0});
    s.heading_rad = 0.0;
    s.pitch_rad = 0.0;
    s.bank_rad = 0.0;
    s.velocity_fps = {0.0, 0.0, 500.0};
    s.systems.messages.clear();
    s.radar_on = true;
    s.jammer_on = true;
    s.autopilot.mode = kerv_sim::flight::autopilot::AutopilotMode::Autopilot;
    return s;
}

void press(FlightState& s) {
    kerv_sim::flight::actions::apply_pilot_action(s, kerv_sim::flight::input::Eject{});
}

TEST(EjectCommand, TwoPressesWithinTwoSeconds) {
    for (const std::uint64_t gap : {240u, 241u}) {
        FlightState s = seated();
        s.tick = 1000;
        press(s);
        s.tick = 1000 + gap;
        press(s);
        if (gap == 240) {
            EXPECT_EQ(s.systems.messages, (std::vector<std::string>{kConfirm, "Pilot ejected"}));
            ASSERT_TRUE(s.pilot_seat.has_value());
        } else {
            EXPECT_EQ(s.systems.messages, (std::vector<std::string>{kConfirm, kConfirm}));
            EXPECT_EQ(s.eject_armed_tick, 1241u);
            EXPECT_FALSE(s.pilot_seat.has_value());
        }
    }
    // A clock earlier than the press counts as no time passed.
    FlightState s = seated();
    s.tick = 500;
    press(s);
    s.tick = 10;
    press(s);
    EXPECT_TRUE(s.pilot_seat.has_value());
}

TEST(EjectCommand, UnavailableCases) {
    // After a ground impact, a pending press is cleared.
    FlightState crashed = seated();
    crashed.tick = 5;
    press(crashed);
    crashed.wreck = kerv_sim::flight::wreck::Wreck{};
    crashed.wreck->phase = 1;
    crashed.destroyed = true;
    press(crashed);
    EXPECT_EQ(crashed.systems.messages, (std::vector<std::string>{kConfirm, "Ejection unavailable"}));
    EXPECT_FALSE(crashed.eject_armed_tick.has_value());

    // A second press after ejecting.
    FlightState out = seated();
    EXPECT_TRUE(eject_pilot(out));
    press(out);
    EXPECT_EQ(out.systems.messages.back(), "Ejection unavailable");

    // No seat: eject_pilot says no and posts nothing.
    FlightState none = exact_state();
    none.systems.messages.clear();
    EXPECT_FALSE(eject_pilot(none));
    EXPECT_TRUE(none.systems.messages.empty());
}

TEST(EjectPilot, SeatAlongTheUpAxisAndTheAircraftGivenUp) {
    FlightState level = seated();
    level.eject_armed_tick = 3;
    ASSERT_TRUE(eject_pilot(level));
    EXPECT_EQ(level.pilot_seat->position_ft, (std::array<double, 3>{100.0, 5006.0, 200.0}));
    EXPECT_EQ(level.pilot_seat->velocity_fps, (std::array<double, 3>{0.0, 80.0, 500.0}));
    EXPECT_EQ(level.pilot_seat->state, PilotPhase::Seat);
    EXPECT_FALSE(level.crew_seat.has_value());
    EXPECT_TRUE(level.destroyed);
    EXPECT_TRUE(level.systems.pilot.ejected);
    EXPECT_FALSE(level.radar_on);
    EXPECT_FALSE(level.jammer_on);
    EXPECT_FALSE(level.eject_armed_tick.has_value());
    EXPECT_EQ(level.autopilot.mode, kerv_sim::flight::autopilot::AutopilotMode::Off);
    EXPECT_EQ(level.autopilot.orbit_state, 2);
    EXPECT_EQ(pilot_position(level), level.pilot_seat->position_ft);

    FlightState inverted = seated();
    inverted.bank_rad = std::numbers::pi;
    ASSERT_TRUE(eject_pilot(inverted));
    EXPECT_NEAR(inverted.pilot_seat->position_ft[1], 4994.0, 1e-9);
    EXPECT_NEAR(inverted.pilot_seat->velocity_fps[1], -80.0, 1e-9);

    // A two-seat aircraft gets the second seat, 48 ticks ahead.
    FlightState pair = seated(true);
    EXPECT_EQ(pilot_position(pair), pair.position_ft);
    ASSERT_TRUE(eject_pilot(pair));
    ASSERT_TRUE(pair.crew_seat.has_value());
    EXPECT_EQ(pair.crew_seat->ticks, 48u);
}

TEST(EjectionStep, LandingMessagesInOrder) {
    FlightState s = seated();
    ASSERT_TRUE(eject_pilot(s));
    s.systems.messages.clear();
    s.systems.pilot.wound_seconds = 800.0;
    s.pilot_seat->state = PilotPhase::Parachute;
    s.pilot_seat->position_ft = {0.0, 10.05, 0.0};
    s.pilot_seat->velocity_fps = {0.0, -18.0, 0.0};
    ejection_step(s, [](double, double) { return 10.0; });
    EXPECT_EQ(s.systems.messages, (std::vector<std::string>{"Pilot wounds treated after landing",
                                                            "Pilot landed safely"}));
    // Killed: once.
    FlightState k = seated(true);
    ASSERT_TRUE(eject_pilot(k));
    k.systems.messages.clear();
    k.pilot_seat->position_ft[1] = 0.01;
    k.pilot_seat->velocity_fps[1] = -50.0;
    k.crew_seat->position_ft[1] = 0.01;
    k.crew_seat->velocity_fps[1] = -50.0;
    ejection_step(k, [](double, double) { return 0.0; });
    ejection_step(k, [](double, double) { return 0.0; });
    EXPECT_EQ(k.systems.messages, (std::vector<std::string>{"Pilot killed during ejection",
                                                            "Crew member killed during ejection"}));
    EXPECT_TRUE(k.systems.pilot.dead);
}

} // namespace
