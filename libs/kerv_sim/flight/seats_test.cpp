#include "kerv_sim/flight/seats.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using kerv_sim::ejection::EjectionSeat;
using kerv_sim::ejection::PilotPhase;
using kerv_sim::flight::test::bits;
using namespace kerv_sim::flight::seats;

struct Flat {
    double height = 0.0;
    double operator()(double, double) const { return height; }
};

EjectionSeat seat_at(double y, double vy, PilotPhase state = PilotPhase::Seat) {
    EjectionSeat s;
    s.position_ft = {0.0, y, 0.0};
    s.velocity_fps = {0.0, vy, 0.0};
    s.state = state;
    return s;
}

// Steps until the state changes; returns the step on which it did (0 when it never did).
int step_until_change(EjectionSeat& s, const Flat& ground, int limit) {
    const PilotPhase before = s.state;
    for (int k = 1; k <= limit; ++k) {
        seat_step(s, ground);
        if (s.state != before)
            return k;
    }
    return 0;
}

TEST(SeatStep, SeparatesOnTheNinetiethStep) {
    EjectionSeat s = launch_seat({0.0, 20000.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 0.0);
    EXPECT_EQ(s.position_ft[1], 20006.0);
    EXPECT_EQ(s.velocity_fps[1], 80.0);
    EXPECT_EQ(step_until_change(s, Flat{}, 200), 90);
    EXPECT_EQ(s.state, PilotPhase::Freefall);
    EXPECT_EQ(s.ticks, 90u);
}

TEST(SeatStep, LowEjectionOpensOnTheFirstDescendingStep) {
    const Flat ground{1000.0};
    EjectionSeat s = launch_seat({0.0, 4000.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, 0.0);
    int opened = 0;
    double vy_before = 0.0;
    for (int k = 1; k <= 2000 && opened == 0; ++k) {
        vy_before = s.velocity_fps[1];
        seat_step(s, ground);
        if (s.state == PilotPhase::Inflating)
            opened = k;
    }
    ASSERT_GT(opened, 90);
    // The step before it began descending: the opening test saw the first negative speed.
    EXPECT_LT(vy_before, 0.0);
    EXPECT_EQ(s.chute_tick, static_cast<std::uint64_t>(opened));

    // A seat far above opens only once it is within 4000 ft of the ground.
    EjectionSeat high = seat_at(9000.0, -100.0, PilotPhase::Freefall);
    while (high.state == PilotPhase::Freefall) {
        seat_step(high, ground);
    }
    EXPECT_EQ(high.state, PilotPhase::Inflating);
    EXPECT_LE(high.position_ft[1] - 1000.0, 4000.0);
    // Opened on the step that found it within 4000 ft, then moved once more.
    EXPECT_GT(high.position_ft[1] - 1000.0, 4000.0 - 2 * 200.0 / 120.0);
}

TEST(SeatStep, CanopyFullyOpenOnTheHundredTwentiethStepAfterOpening) {
    EjectionSeat s = seat_at(300.0, -50.0, PilotPhase::Inflating);
    s.ticks = 500;
    s.chute_tick = 500;
    EXPECT_EQ(step_until_change(s, Flat{}, 400), 120);
    EXPECT_EQ(s.state, PilotPhase::Parachute);
    // The open canopy settles at 18 ft/s and no drift.
    for (int k = 0; k < 5000 && s.state == PilotPhase::Parachute; ++k)
        seat_step(s, Flat{});
    EXPECT_EQ(s.state, PilotPhase::Landed);
}

TEST(SeatStep, LandingOutcomes) {
    struct Case {
        PilotPhase state;
        double vy;
        PilotPhase outcome;
    };
    // Just above the ground: the next move reaches it.
    const Case cases[] = {
        {PilotPhase::Parachute, -18.0, PilotPhase::Landed},
        {PilotPhase::Parachute, -30.0 + 0.1, PilotPhase::Landed},
        {PilotPhase::Parachute, -31.0, PilotPhase::Impact},
        {PilotPhase::Seat, -18.0, PilotPhase::Impact},
        {PilotPhase::Freefall, -18.0, PilotPhase::Impact},
        {PilotPhase::Inflating, -18.0, PilotPhase::Impact},
    };
    for (const Case& c : cases) {
        EjectionSeat s = seat_at(0.05, c.vy, c.state);
        s.ticks = 100;
        s.chute_tick = 100;
        seat_step(s, Flat{});
        EXPECT_EQ(s.state, c.outcome) << static_cast<int>(c.state) << " at " << c.vy;
        EXPECT_EQ(s.position_ft[1], 0.0);
        EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
        // Final: nothing moves, not even the counter.
        const EjectionSeat done = s;
        seat_step(s, Flat{100.0});
        EXPECT_EQ(s, done);
    }
}

TEST(SeatStep, RoofHigherThanTheSeatCarriesIt) {
    EjectionSeat s = seat_at(500.0, -18.0, PilotPhase::Parachute);
    seat_step(s, Flat{520.0});
    EXPECT_EQ(s.position_ft[1], 520.0);
    EXPECT_EQ(s.state, PilotPhase::Landed);
}

TEST(SeatLaunch, HeadingWrapsIntoOneTurn) {
    const std::array<double, 3> zero{};
    EXPECT_EQ(launch_seat(zero, zero, {0, 1, 0}, -1e-17).heading_rad, 0.0);
    EXPECT_DOUBLE_EQ(launch_seat(zero, zero, {0, 1, 0}, -std::numbers::pi / 2).heading_rad,
              3 * std::numbers::pi / 2);
    // Inverted: the seat leaves downward.
    const EjectionSeat down = launch_seat({0, 1000, 0}, zero, {0, -1, 0}, 0.0);
    EXPECT_EQ(down.position_ft[1], 994.0);
    EXPECT_EQ(down.velocity_fps[1], -80.0);
}

TEST(SecondSeat, PathOfTheFirstFortyEightTicks) {
    kerv_sim::geometry::Basis level;
    const EjectionSeat rest = predict_second_seat({0, 0, 0}, {0, 0, 0}, level);
    EXPECT_EQ(bits(rest.position_ft[0]), bits(0.0));
    EXPECT_EQ(bits(rest.position_ft[1]), bits(34.69249599996611));
    EXPECT_EQ(bits(rest.velocity_fps[1]), bits(64.02483791776783));
    EXPECT_EQ(rest.heading_rad, 0.0);
    EXPECT_EQ(rest.ticks, 48u);
    EXPECT_EQ(rest.chute_tick, 0u);
    EXPECT_EQ(rest.state, PilotPhase::Seat);

    kerv_sim::geometry::Basis west;
    west.forward = {-1.0, 0.0, 0.0};
    west.right = {0.0, 0.0, 1.0};
    const EjectionSeat moving = predict_second_seat({0, 1000, 0}, {0, 0, 800}, west);
    EXPECT_EQ(bits(moving.position_ft[0]), bits(0.0));
    EXPECT_EQ(bits(moving.position_ft[1]), bits(1034.692495999966));
    EXPECT_EQ(bits(moving.position_ft[2]), bits(-60.12298451743298));
    EXPECT_EQ(bits(moving.velocity_fps[1]), bits(64.02483791776783));
    EXPECT_EQ(bits(moving.velocity_fps[2]), bits(539.0967601872065));
    EXPECT_EQ(bits(moving.heading_rad), bits(4.71238898038469));

    kerv_sim::geometry::Basis east;
    east.forward = {1.0, 0.0, 0.0};
    EXPECT_EQ(predict_second_seat({0, 0, 0}, {0, 0, 0}, east).heading_rad, std::numbers::pi / 2);
}

TEST(SeatStep, SameInputsSameBits) {
    const auto run = [] {
        EjectionSeat s = launch_seat({10.0, 6000.0, -20.0}, {300.0, 20.0, -150.0},
                                     {0.1, 0.99, 0.0}, 1.0);
        std::vector<std::uint64_t> trail;
        const auto hill = [](double x, double z) { return 50.0 + 0.01 * x - 0.02 * z; };
        for (int k = 0; k < 6000 && s.state != PilotPhase::Landed && s.state != PilotPhase::Impact;
             ++k) {
            seat_step(s, hill);
            for (double c : s.position_ft)
                trail.push_back(bits(c));
            for (double c : s.velocity_fps)
                trail.push_back(bits(c));
        }
        trail.push_back(static_cast<std::uint64_t>(s.state));
        return trail;
    };
    EXPECT_EQ(run(), run());
}

} // namespace
