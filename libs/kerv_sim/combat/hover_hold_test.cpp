#include "kerv_sim/combat/hover_hold.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using namespace kerv_sim::combat::hover_hold;
using kerv_sim::flight::powered::params::JetParameters;
using kerv_sim::flight::powered::params::PoweredLift;
using kerv_sim::flight::powered::params::PoweredLiftKind;
using kerv_sim::flight::state::FlightState;
using kerv_sim::flight::test::bits;

constexpr double kDeg = std::numbers::pi / 180.0;

// Clearance 8 ft (the fixture's standard equipment): the wheels are at y - 8 over ground 0.
FlightState with_lift(PoweredLiftKind kind, bool rotor, std::optional<double> nozzle_range) {
    PoweredLift lift;
    lift.kind = kind;
    if (rotor)
        lift.rotor.emplace();
    if (nozzle_range) {
        lift.jet.emplace();
        lift.jet->nozzle_range_degrees = *nozzle_range;
        lift.jet->vertical_efficiency = 0.9;
        lift.jet->span_ft = 25.0;
    }
    lift.targets.hover_rates_degrees_per_second = {30.0, 20.0, 40.0};
    kerv_sim::models::variety::VarietyFlightModel model;
    model.configuration =
        kerv_sim::flight::test::shared(kerv_sim::flight::test::plain_configuration());
    model.lift = std::make_shared<const PoweredLift>(lift);
    FlightState s;
    s.model = model;
    s.position_ft = {0.0, 58.0, 0.0};
    s.fuel_lbs = 4000.0;
    return s;
}

FlightState helicopter() {
    return with_lift(PoweredLiftKind::Helicopter, true, std::nullopt);
}

HoverTarget hold_here() {
    HoverTarget t;
    t.height_ft = 50.0;
    t.max_climb_fps = 5.0;
    t.max_descent_fps = 5.0;
    t.max_speed_fps = 10.0;
    return t;
}

TEST(HoverHold, VerticalSpeedCommandFollowsHeightWithinLimits) {
    struct Case {
        double wheel_height, climb, descent, expected;
    };
    const Case cases[] = {
        {40.0, 5.0, 5.0, 2.5}, {10.0, 5.0, 5.0, 5.0},  {90.0, 5.0, 3.0, -3.0},
        {50.0, 5.0, 5.0, 0.0}, {10.0, -2.0, 5.0, 0.0}, {90.0, 5.0, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        FlightState s = helicopter();
        s.position_ft[1] = c.wheel_height + 8.0;
        HoverTarget t = hold_here();
        t.max_climb_fps = c.climb;
        t.max_descent_fps = c.descent;
        HoverHoldState hold;
        const HoverCommand cmd = hover_hold_step(hold, s, t, 0.0);
        EXPECT_EQ(cmd.vertical_speed_fps, c.expected) << c.wheel_height;
    }
}

TEST(HoverHold, CollectiveTakesOverTheLeverOnTheFirstTick) {
    FlightState s = helicopter();
    s.powered.collective_position = 0.6;
    s.climb_rate_fps = 1.0; // held height, so v = 0 and the error is -1
    HoverHoldState hold;
    const HoverCommand cmd = hover_hold_step(hold, s, hold_here(), 0.0);
    EXPECT_TRUE(hold.initialised);
    EXPECT_NEAR(hold.collective, 0.6 - 0.01 / 120.0, 1e-15);
    EXPECT_NEAR(*cmd.input.collective, hold.collective - 0.03, 1e-15);
}

TEST(HoverHold, HelicopterWithoutJetDataUsesRange100) {
    HoverHoldState hold;
    const HoverCommand cmd = hover_hold_step(hold, helicopter(), hold_here(), 0.0);
    EXPECT_EQ(cmd.nozzle_degrees, 90.0);
    EXPECT_EQ(*cmd.input.vector_pitch, 0.9);
}

TEST(HoverHold, TargetAheadIsFlownAtTheSpeedLimit) {
    // 100 ft ahead asks 15 ft/s, cut to 10; the same as flying 10 ft/s ahead from the spot.
    FlightState s = helicopter();
    s.heading_rad = 0.5;
    HoverTarget ahead = hold_here();
    ahead.x_ft = 100.0 * std::sin(0.5);
    ahead.z_ft = 100.0 * std::cos(0.5);
    HoverTarget flown = hold_here();
    flown.velocity_x_fps = 10.0 * std::sin(0.5);
    flown.velocity_z_fps = 10.0 * std::cos(0.5);
    HoverHoldState a, b;
    const HoverCommand by_point = hover_hold_step(a, s, ahead, 0.0);
    const HoverCommand by_velocity = hover_hold_step(b, s, flown, 0.0);
    EXPECT_NEAR(a.forward_acceleration, 0.05 * 10.0 / 120.0, 1e-14);
    EXPECT_NEAR(a.lateral_acceleration, 0.0, 1e-14);
    EXPECT_NEAR(by_point.nozzle_degrees, by_velocity.nozzle_degrees, 1e-12);
    const double accel = 0.6 * 10.0 + a.forward_acceleration;
    EXPECT_NEAR(by_point.nozzle_degrees, 90.0 - std::atan(accel / 32.174) / kDeg, 1e-9);
}

TEST(HoverHold, AccelerationIntegratorFreezesAtHalfAG) {
    struct Case {
        double speed_error; // forward, ft/s
        bool moves;
    };
    // 0.6 x error reaches 16.087 at 26.81 ft/s.
    const Case cases[] = {{26.0, true}, {26.82, false}, {-26.82, false}, {40.0, false}};
    for (const Case& c : cases) {
        FlightState s = helicopter();
        HoverTarget t = hold_here();
        t.max_speed_fps = 100.0;
        t.velocity_z_fps = c.speed_error;
        HoverHoldState hold;
        const HoverCommand cmd = hover_hold_step(hold, s, t, 0.0);
        EXPECT_EQ(hold.forward_acceleration != 0.0, c.moves) << c.speed_error;
        EXPECT_GE(cmd.nozzle_degrees, 60.0);
    }
    // An integrator already at the limit stays there.
    HoverHoldState full;
    full.forward_acceleration = 16.087;
    FlightState s = helicopter();
    HoverTarget t = hold_here();
    t.velocity_z_fps = 5.0;
    hover_hold_step(full, s, t, 0.0);
    EXPECT_EQ(full.forward_acceleration, 16.087);
}

TEST(HoverHold, RollCommandStaysWithinTenDegrees) {
    for (double side : {-100.0, -10.0, -1.0, 0.0, 1.0, 10.0, 100.0}) {
        FlightState s = helicopter();
        HoverTarget t = hold_here();
        t.max_speed_fps = 1000.0;
        t.velocity_x_fps = side; // heading north: x is to the right
        HoverHoldState hold;
        const HoverCommand cmd = hover_hold_step(hold, s, t, 0.0);
        EXPECT_LE(std::fabs(cmd.roll_command_degrees), 10.0 + 1e-12) << side;
        if (std::fabs(side) >= 10.0) {
            EXPECT_NEAR(cmd.roll_command_degrees, side > 0 ? 10.0 : -10.0, 1e-12);
        }
    }
}

TEST(HoverHold, NozzleRangeCannotDivideByZero) {
    // A jet-only aircraft (all jets in the table) holds against 100 whatever its range.
    HoverHoldState hold;
    EXPECT_EQ(hover_hold_step(hold, with_lift(PoweredLiftKind::VectorJet, false, 0.0), hold_here(),
                              0.0)
                  .nozzle_degrees,
              90.0);
    // With both rotor and jet data the jet's range is used; none at all is a programming error.
    HoverHoldState h70;
    const HoverCommand cmd =
        hover_hold_step(h70, with_lift(PoweredLiftKind::VectorJet, true, 70.0), hold_here(), 0.0);
    EXPECT_EQ(cmd.nozzle_degrees, 70.0);
    EXPECT_EQ(*cmd.input.vector_pitch, 1.0);
    for (double range : {0.0, -10.0, std::nan("")}) {
        HoverHoldState bad;
        EXPECT_THROW(hover_hold_step(bad, with_lift(PoweredLiftKind::VectorJet, true, range),
                                     hold_here(), 0.0),
                     std::logic_error)
            << range;
    }
}

TEST(HoverHold, HeadingErrorTakesTheShortWay) {
    FlightState s = helicopter();
    s.heading_rad = 1.0 * kDeg;
    HoverTarget t = hold_here();
    t.heading_degrees = 359.0;
    HoverHoldState hold;
    const HoverCommand cmd = hover_hold_step(hold, s, t, 0.0);
    EXPECT_NEAR(hold.yaw, 0.6 * (-2.0 * kDeg) / 120.0, 1e-15);
    EXPECT_LT(cmd.input.yaw, 0.0);
}

TEST(HoverThrustRatio, OnlyForAJetWithRotorData) {
    EXPECT_FALSE(hover_thrust_ratio(helicopter(), 0.0));
    EXPECT_FALSE(hover_thrust_ratio(with_lift(PoweredLiftKind::VectorJet, false, 90.0), 0.0));
    FlightState jet = with_lift(PoweredLiftKind::VectorJet, true, 90.0);
    const auto ratio = hover_thrust_ratio(jet, 950.0);
    ASSERT_TRUE(ratio);
    const auto& config = kerv_sim::flight::state::configuration_of(jet);
    const double lapse = std::exp(-1000.0 / config.tuning.thrust_lapse_feet);
    const double thrust = lapse * 16000.0 * 0.9 * (1.0 - 0.06 * 0.0); // span 25: no loss term
    EXPECT_NEAR(*ratio, (20000.0 + jet.payload_lbs + 4000.0) / thrust, 1e-12);
    // Below -50 ft the lapse is that of -50 ft.
    EXPECT_EQ(bits(*hover_thrust_ratio(jet, -500.0)), bits(*hover_thrust_ratio(jet, -50.0)));

    jet.destroyed = true;
    EXPECT_FALSE(hover_thrust_ratio(jet, 0.0));
    FlightState no_thrust = with_lift(PoweredLiftKind::VectorJet, true, 90.0);
    auto config_zero = kerv_sim::flight::test::plain_configuration();
    config_zero.propulsion.military_thrust_lbf = 0.0;
    std::get<kerv_sim::models::variety::VarietyFlightModel>(no_thrust.model).configuration =
        kerv_sim::flight::test::shared(config_zero);
    EXPECT_FALSE(hover_thrust_ratio(no_thrust, 0.0));
}

TEST(HoverHold, RunTwiceBitIdentical) {
    auto run = []() {
        std::vector<std::uint64_t> trace;
        FlightState s = with_lift(PoweredLiftKind::Tiltrotor, true, std::nullopt);
        s.powered.trim_mode = 2;
        s.powered.nacelle_fraction = 0.85;
        HoverHoldState hold;
        HoverTarget t = hold_here();
        t.x_ft = 300.0;
        t.z_ft = -120.0;
        t.heading_degrees = 200.0;
        for (int i = 0; i < 600; ++i) {
            s.position_ft = {0.4 * i, 40.0 + 0.05 * i, -0.2 * i};
            s.velocity_fps = {8.0 * std::sin(0.01 * i), 0.0, -3.0 * std::cos(0.02 * i)};
            s.heading_rad = 0.005 * i;
            s.pitch_rad = 0.02 * std::sin(0.05 * i);
            s.bank_rad = 0.03 * std::cos(0.04 * i);
            s.climb_rate_fps = std::sin(0.03 * i);
            s.readout.pitch_rate_out = 0.01 * std::cos(0.1 * i);
            const HoverCommand c = hover_hold_step(hold, s, t, 2.0);
            for (double x : {*c.input.collective, *c.input.vector_pitch, c.input.pitch,
                             c.input.roll, c.input.yaw, c.nozzle_degrees, c.roll_command_degrees,
                             hold.forward_acceleration, hold.lateral_acceleration, hold.yaw})
                trace.push_back(bits(x));
        }
        return trace;
    };
    EXPECT_EQ(run(), run());
}

} // namespace
