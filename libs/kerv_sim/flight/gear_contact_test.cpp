#include "kerv_sim/flight/gear_contact.hpp"

#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

namespace {

using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight::gear_contact;
using namespace kerv_sim::flight::test;

constexpr double kClearance = 8.0;

// An F/A-18 on the way down, just reaching the gear height over flat ground at 0 ft.
FlightState landing(double vy) {
    auto c = plain_configuration();
    c.native.landing = {300, 60, 20, 20, 20};
    FlightState s = exact_state(c, {0.0, kClearance, 0.0});
    s.research.emplace();
    s.gear_position = 1.0;
    s.gear_down = true;
    s.velocity_fps = {0.0, vy, 220.0};
    s.climb_rate_fps = vy;
    s.pitch_rad = 0.05;
    s.heading_rad = 0.0;
    s.bank_rad = 0.0;
    s.systems.messages.clear();
    return s;
}

ContactInputs inputs(bool bounces = false) {
    ContactInputs in;
    in.wheel_load = 1.0;
    in.bounces = bounces;
    return in;
}

TEST(GearContact, GradedOnlyAfterSixHundredAirborneTicks) {
    for (const std::uint32_t airborne : {599u, 600u}) {
        FlightState s = landing(-3.0);
        GearContact contact;
        contact.ticks_since_contact = airborne;
        gear_contact_step(contact, s, {}, inputs());
        EXPECT_EQ(s.report.ground_contact.code, airborne == 600 ? 1u : 0u);
        EXPECT_EQ(contact.landings_graded, airborne == 600 ? 1u : 0u);
        if (airborne == 600) {
            EXPECT_EQ(contact.grade_sum, 100u);
        }
        EXPECT_EQ(contact.ticks_since_contact, 0u);
        EXPECT_TRUE(contact.on_ground);
        EXPECT_EQ(s.research->on_ground, 1);
    }
}

TEST(GearContact, NormalHardAndCrashBySinkRate) {
    std::vector<int> classes; // 0 normal, 1 hard, 2 crash
    for (double sink = 0.0; sink <= 200.0; sink += 1.0) {
        FlightState s = landing(-sink);
        GearContact contact;
        gear_contact_step(contact, s, {}, inputs());
        const bool hard = !s.systems.messages.empty() &&
                          s.systems.messages.back() == "Hard landing: gear damaged";
        classes.push_back(s.destroyed ? 2 : hard ? 1 : 0);
    }
    EXPECT_EQ(classes.front(), 0);
    EXPECT_EQ(classes.back(), 2);
    EXPECT_TRUE(std::is_sorted(classes.begin(), classes.end()));
    EXPECT_NE(std::find(classes.begin(), classes.end(), 1), classes.end());
}

TEST(GearContact, GearJammedOnceHardLandingEveryTime) {
    // Find a hard sink rate first.
    double hard_sink = -1.0;
    for (double sink = 0.0; sink <= 200.0 && hard_sink < 0.0; sink += 1.0) {
        FlightState s = landing(-sink);
        GearContact contact;
        gear_contact_step(contact, s, {}, inputs());
        if (!s.destroyed && !s.systems.messages.empty())
            hard_sink = sink;
    }
    ASSERT_GE(hard_sink, 0.0);
    FlightState s = landing(-hard_sink);
    GearContact contact;
    gear_contact_step(contact, s, {}, inputs());
    contact.on_ground = false;
    s.position_ft[1] = kClearance;
    s.velocity_fps[1] = -hard_sink;
    gear_contact_step(contact, s, {}, inputs());
    EXPECT_EQ(s.systems.messages,
              (std::vector<std::string>{"Landing gear jammed", "Hard landing: gear damaged",
                                        "Hard landing: gear damaged"}));
}

TEST(GearContact, GearUpBounce) {
    FlightState s = landing(-5.0);
    s.gear_position = 0.0;
    GearContact contact;
    const double climb = gear_contact_step(contact, s, {}, inputs(true));
    EXPECT_EQ(s.position_ft[1], kClearance + 1.0);
    EXPECT_GE(climb, 20.0);
    EXPECT_FALSE(s.destroyed);
    EXPECT_EQ(s.report.ground_contact.code, 6u);
    // Without bounces it is a crash.
    FlightState crash = landing(-5.0);
    crash.gear_position = 0.0;
    GearContact c2;
    gear_contact_step(c2, crash, {}, inputs(false));
    EXPECT_TRUE(crash.destroyed);
    EXPECT_EQ(crash.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
}

TEST(GearContact, NoWheelLoadNeitherSlowsNorSteers) {
    FlightState s = landing(0.0);
    s.heading_rad = 0.5;
    s.velocity_fps = {0.0, 0.0, 200.0};
    GearContact contact;
    contact.on_ground = true;
    ContactInputs in;
    in.wheel_load = 0.0;
    gear_contact_step(contact, s, {}, in);
    EXPECT_EQ(s.velocity_fps[0], 0.0);
    EXPECT_EQ(s.velocity_fps[2], 200.0);
    EXPECT_EQ(s.report.ground_contact.code, 2u);
    // Loaded wheels do both.
    in.wheel_load = 1.0;
    gear_contact_step(contact, s, {}, in);
    EXPECT_GT(s.velocity_fps[0], 0.0);
    EXPECT_LT(std::hypot(s.velocity_fps[0], s.velocity_fps[2]), 200.0);
}

TEST(GearContact, LiftOffAndAirborne) {
    FlightState s = landing(0.0);
    GearContact contact;
    contact.on_ground = true;
    s.position_ft[1] = kClearance + 0.06;
    gear_contact_step(contact, s, {}, inputs());
    EXPECT_EQ(s.report.ground_contact.code, 4u);
    EXPECT_FALSE(contact.on_ground);
    s.position_ft[1] = 100.0;
    gear_contact_step(contact, s, {}, inputs());
    EXPECT_EQ(s.report.ground_contact.code, 3u);
    EXPECT_EQ(contact.ticks_since_contact, 1u);
}

} // namespace
