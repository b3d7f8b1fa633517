#include "kerv_sim/ai/control_law.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using namespace kerv_sim::ai::control_law;
using kerv_sim::flight::input::FlightInput;
using kerv_sim::flight::powered::params::PoweredLift;
using kerv_sim::flight::powered::params::PoweredLiftKind;
using kerv_sim::flight::state::FlightState;
using kerv_sim::flight::test::bits;

constexpr double kDeg = std::numbers::pi / 180.0;

PoweredLift lift_of_kind(PoweredLiftKind kind, bool rotor) {
    PoweredLift lift;
    lift.kind = kind;
    if (rotor)
        lift.rotor.emplace();
    lift.targets.hover_rates_degrees_per_second = {30.0, 20.0, 40.0};
    return lift;
}

FlightState variety_state(std::optional<PoweredLift> lift) {
    FlightState s;
    kerv_sim::models::variety::VarietyFlightModel model;
    model.configuration =
        kerv_sim::flight::test::shared(kerv_sim::flight::test::plain_configuration());
    if (lift)
        model.lift = std::make_shared<const PoweredLift>(*lift);
    s.model = model;
    s.position_ft = {0.0, 108.0, 0.0}; // 100 ft wheel height over ground 0 with 8 ft clearance
    return s;
}

FlightState helicopter() {
    return variety_state(lift_of_kind(PoweredLiftKind::Helicopter, true));
}

FlightState fixed_wing() {
    FlightState s;
    s.model = kerv_sim::models::variety::F18FlightModel{
        kerv_sim::flight::test::shared(kerv_sim::flight::test::plain_configuration())};
    return s;
}

HoverTarget still_target() {
    HoverTarget t;
    t.height = 100.0;
    t.climb_limit = 8.0;
    t.descent_limit = 8.0;
    t.max_speed = 10.0;
    t.max_tilt = 0.26;
    return t;
}

TEST(HoverLaw, WithoutPositionOrVelocityHoldsZeroGroundVelocity) {
    struct Case {
        double vx, vz;
        int pitch_sign, roll_sign;
    };
    // Heading north: x is to the right, z ahead. Drift is opposed by tilting against it.
    const Case cases[] = {{0.0, 0.0, 0, 0},
                          {0.0, 10.0, 1, 0},
                          {0.0, -10.0, -1, 0},
                          {10.0, 0.0, 0, -1},
                          {-10.0, 0.0, 0, 1}};
    for (const Case& c : cases) {
        FlightState s = helicopter();
        s.velocity_fps = {c.vx, 0.0, c.vz};
        ControlLawState law;
        FlightInput out;
        ai_hover_control_law(s, 0.0, still_target(), law, out);
        auto sign = [](double x) { return (x > 0.0) - (x < 0.0); };
        EXPECT_EQ(sign(out.pitch), c.pitch_sign) << c.vx << " " << c.vz;
        EXPECT_EQ(sign(out.roll), c.roll_sign) << c.vx << " " << c.vz;
    }
}

TEST(HoverLaw, WantedVelocityCutToMaxSpeedKeepsDirection) {
    FlightState s = helicopter();
    s.heading_rad = 0.3;
    HoverTarget ahead = still_target();
    ahead.position = PlanePoint{100.0 * std::sin(0.3), 100.0 * std::cos(0.3)}; // 15 ft/s wanted
    HoverTarget flown = still_target();
    flown.velocity = PlanePoint{10.0 * std::sin(0.3), 10.0 * std::cos(0.3)};
    ControlLawState a, b;
    FlightInput out_a, out_b;
    ai_hover_control_law(s, 0.0, ahead, a, out_a);
    ai_hover_control_law(s, 0.0, flown, b, out_b);
    EXPECT_NEAR(out_a.pitch, out_b.pitch, 1e-12);
    EXPECT_NEAR(out_a.roll, out_b.roll, 1e-12);
    EXPECT_NEAR(a.longitudinal, b.longitudinal, 1e-15);

    // A zero wanted velocity with a zero speed limit stays finite.
    HoverTarget here = still_target();
    here.position = PlanePoint{0.0, 0.0};
    here.max_speed = 0.0;
    ControlLawState c;
    FlightInput out_c;
    ai_hover_control_law(s, 0.0, here, c, out_c);
    EXPECT_TRUE(std::isfinite(out_c.pitch) && std::isfinite(out_c.roll));
}

TEST(HoverLaw, TiltIntegralFreezesAtTheLimit) {
    FlightState s = helicopter();
    s.velocity_fps = {0.0, 0.0, -100.0}; // far too slow ahead: the tilt term alone passes the limit
    ControlLawState law;
    FlightInput out;
    for (int i = 0; i < 50; ++i)
        ai_hover_control_law(s, 0.0, still_target(), law, out);
    EXPECT_EQ(law.longitudinal, 0.0);
    // A small error lets it move, and only within the tilt.
    s.velocity_fps = {0.0, 0.0, -1.0};
    ai_hover_control_law(s, 0.0, still_target(), law, out);
    EXPECT_GT(law.longitudinal, 0.0);
    EXPECT_LE(law.longitudinal, 0.26);
}

TEST(HoverLaw, HeadingErrorWrapsTheShortWay) {
    FlightState s = helicopter();
    s.heading_rad = 1.0 * kDeg;
    HoverTarget t = still_target();
    t.heading = 359.0 * kDeg;
    ControlLawState law;
    FlightInput out;
    ai_hover_control_law(s, 0.0, t, law, out);
    // Wanted rate 2 x (-2 deg) against a full rate of 40 deg/s; the integrator took its step.
    const double full = 40.0 * kDeg;
    EXPECT_NEAR(law.yaw_integral, 0.6 * (-2.0 * kDeg) / 120.0, 1e-15);
    EXPECT_NEAR(out.yaw, (-4.0 * kDeg) * 3.0 / full + law.yaw_integral, 1e-12);
}

TEST(HoverLaw, CollectiveSeedsFromTheLeverAndHoldsHeight) {
    FlightState s = helicopter();
    s.powered.collective_position = 0.55;
    ControlLawState law;
    FlightInput out;
    out.collective_rate = 0.7;
    ai_hover_control_law(s, 0.0, still_target(), law, out); // at the height, no climb
    ASSERT_TRUE(out.collective.has_value());
    EXPECT_EQ(*out.collective, 0.55);
    EXPECT_EQ(out.collective_rate, 0.0);
    // 40 ft low: the wanted climb is cut to the climb limit 8.
    s.position_ft[1] = 68.0;
    s.climb_rate_fps = 4.0;
    ai_hover_control_law(s, 0.0, still_target(), law, out);
    EXPECT_NEAR(law.collective_integral, 0.55 + 0.02 * 4.0 / 120.0, 1e-15);
    EXPECT_NEAR(*out.collective, 0.08 * 4.0 + law.collective_integral, 1e-15);
}

TEST(ControlLaws, NegativeLimitsAreProgrammingErrors) {
    FlightState s = helicopter();
    HoverTarget t = still_target();
    t.max_tilt = -0.1;
    ControlLawState law;
    FlightInput out;
    EXPECT_THROW(ai_hover_control_law(s, 0.0, t, law, out), std::logic_error);
    t = still_target();
    t.climb_limit = -5.0;
    t.descent_limit = 2.0;
    EXPECT_THROW(ai_hover_control_law(s, 0.0, t, law, out), std::logic_error);
    AttitudeTarget a;
    a.max_pitch = -0.1;
    ControlLawState fresh;
    EXPECT_THROW(ai_attitude_control_law(s, a, {}, fresh, out), std::logic_error);
}

TEST(AxisRatesAndFeedforward, FixedWingGetsNoneAnd45DegreesPerSecond) {
    for (FlightState s : {fixed_wing(), variety_state(std::nullopt),
                          variety_state(lift_of_kind(PoweredLiftKind::VectorJet, false))}) {
        for (double r : axis_rates(s))
            EXPECT_NEAR(r, 45.0 * kDeg, 1e-15);
    }
    FlightState s = fixed_wing();
    s.powered.stability_level = 2;
    s.powered.trim_mode = 2;
    const Feedforward ff = attitude_hold_feedforward(s, 0.3, -0.4);
    EXPECT_EQ(ff.pitch, 0.0);
    EXPECT_EQ(ff.roll, 0.0);

    const auto rotor = axis_rates(helicopter());
    EXPECT_NEAR(rotor[0], 30.0 * kDeg, 1e-15);
    EXPECT_NEAR(rotor[1], 20.0 * kDeg, 1e-15);
    EXPECT_NEAR(rotor[2], 40.0 * kDeg, 1e-15);
    PoweredLift slow = lift_of_kind(PoweredLiftKind::Helicopter, true);
    slow.targets.hover_rates_degrees_per_second = {0.0, -5.0, 1.0};
    const auto floored = axis_rates(variety_state(slow));
    EXPECT_EQ(floored[0], 0.001);
    EXPECT_EQ(floored[1], 0.001);
}

TEST(AxisRatesAndFeedforward, PoweredLiftFeedforwardByLevelAndTrimHold) {
    struct Case {
        PoweredLiftKind kind;
        std::uint8_t level, trim_mode;
        double hydraulics, nacelle_degrees, pitch, expected_pitch;
    };
    // Held pitch 0.1; a commanded pitch 0.05 above it is dp = 0.05 / 30 degrees.
    const double dp = 0.05 / (std::numbers::pi / 6.0);
    const Case cases[] = {
        {PoweredLiftKind::VectorJet, 2, 0, 1.0, 0.0, 0.15, dp},
        {PoweredLiftKind::VectorJet, 2, 0, 1.0, 0.0, 0.3, 0.35},
        {PoweredLiftKind::VectorJet, 1, 2, 1.0, 0.0, 0.15, 0.0},
        {PoweredLiftKind::Helicopter, 1, 2, 1.0, 0.0, 0.15, 0.6 * dp},
        {PoweredLiftKind::Helicopter, 1, 2, 1.0, 0.0, 0.3, 0.1},
        {PoweredLiftKind::Helicopter, 1, 0, 1.0, 0.0, 0.15, 0.0},
        {PoweredLiftKind::Helicopter, 2, 0, 0.0, 0.0, 0.15, 0.0},
        {PoweredLiftKind::Tiltrotor, 1, 2, 1.0, 30.0, 0.15, 0.0},
        {PoweredLiftKind::Tiltrotor, 1, 2, 1.0, 52.5, 0.15, 0.3 * dp},
        {PoweredLiftKind::Tiltrotor, 1, 2, 1.0, 80.0, 0.15, 0.6 * dp},
    };
    for (const Case& c : cases) {
        FlightState s = variety_state(lift_of_kind(c.kind, true));
        s.powered.stability_level = c.level;
        s.powered.trim_mode = c.trim_mode;
        s.powered.hold_pitch_rad = 0.1;
        s.powered.nacelle_fraction = c.nacelle_degrees / 97.5;
        s.systems.fluids.hydraulic_pressure = c.hydraulics;
        const Feedforward ff = attitude_hold_feedforward(s, c.pitch, 0.0);
        EXPECT_NEAR(ff.pitch, c.expected_pitch, 1e-12)
            << static_cast<int>(c.kind) << " " << c.nacelle_degrees << " " << c.pitch;
        EXPECT_EQ(ff.roll, 0.0);
    }
}

TEST(AttitudeLaw, AtZeroAirspeedSideslipAgainst1AndTurnAgainst40Knots) {
    FlightState s = fixed_wing();
    s.velocity_fps = {0.1, 0.0, 0.0}; // heading north: 0.1 ft/s to the right, none ahead
    s.bank_rad = 0.2;
    AttitudeTarget t;
    t.bank = 0.2;
    t.max_pitch = 0.3;
    ControlLawState law;
    FlightInput out;
    ai_attitude_control_law(s, t, {}, law, out);
    const double b = std::atan2(0.1, 1.0);
    const double r0 = 32.174 * std::tan(0.2) / 67.5124;
    EXPECT_NEAR(law.yaw_integral, 0.6 * b / 120.0, 1e-15);
    EXPECT_NEAR(out.yaw, (b + r0) * 3.0 / (45.0 * kDeg) + law.yaw_integral, 1e-12);

    // Beyond 1.2 rad of bank the turn term is that of 1.2 rad.
    FlightState steep = s;
    steep.bank_rad = 1.5;
    FlightState limit = s;
    limit.bank_rad = 1.2;
    ControlLawState l1, l2;
    FlightInput o1, o2;
    ai_attitude_control_law(steep, t, {}, l1, o1);
    ai_attitude_control_law(limit, t, {}, l2, o2);
    EXPECT_EQ(bits(o1.yaw), bits(o2.yaw));
}

TEST(AttitudeLaw, HoverModeSeedsTheCollectiveOnceAndForwardModeLeavesIt) {
    FlightState s = helicopter();
    s.powered.collective_position = 0.4;
    AttitudeTarget t;
    t.max_pitch = 0.3;
    t.hover_mode = true;
    ControlLawState law;
    FlightInput out;
    ai_attitude_control_law(s, t, {}, law, out);
    EXPECT_TRUE(law.power_mode);
    EXPECT_EQ(*out.collective, 0.4);
    s.powered.collective_position = 0.9; // no reseed while in the mode
    ai_attitude_control_law(s, t, {}, law, out);
    EXPECT_EQ(*out.collective, 0.4);

    t.hover_mode = false;
    FlightInput untouched;
    ai_attitude_control_law(s, t, {}, law, untouched);
    EXPECT_FALSE(law.power_mode);
    EXPECT_FALSE(untouched.collective.has_value());
}

// Both laws over a varying state, twice on fresh objects: the same bits.
TEST(ControlLaws, RunTwiceBitIdentical) {
    auto run = []() {
        std::vector<std::uint64_t> trace;
        FlightState s = variety_state(lift_of_kind(PoweredLiftKind::Tiltrotor, true));
        s.powered.trim_mode = 2;
        s.powered.nacelle_fraction = 0.8;
        ControlLawState hover, attitude;
        HoverTarget ht = still_target();
        ht.position = PlanePoint{40.0, -25.0};
        ht.heading = 2.0;
        AttitudeTarget at{0.3, 5.0, 150.0, 0.25, false};
        for (int i = 0; i < 400; ++i) {
            s.heading_rad = 0.01 * i;
            s.pitch_rad = 0.05 * std::sin(0.1 * i);
            s.bank_rad = 0.1 * std::cos(0.07 * i);
            s.velocity_fps = {3.0 * std::sin(0.03 * i), 0.0, 50.0 + i};
            s.airspeed_fps = 50.0 + i;
            s.readout.roll_rate_out = 0.01 * std::sin(0.2 * i);
            s.readout.yaw_rate_out = 0.02 * std::cos(0.2 * i);
            at.hover_mode = (i / 50) % 2 == 0;
            FlightInput h, a;
            ai_hover_control_law(s, 3.0, ht, hover, h);
            ai_attitude_control_law(s, at, {5.0, 0.0, -3.0}, attitude, a);
            for (double x : {h.pitch, h.roll, h.yaw, *h.collective, a.pitch, a.roll, a.yaw,
                             hover.longitudinal, hover.lateral, attitude.yaw_integral})
                trace.push_back(bits(x));
        }
        return trace;
    };
    EXPECT_EQ(run(), run());
}

} // namespace
