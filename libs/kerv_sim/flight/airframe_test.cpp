#include "kerv_sim/flight/airframe.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/gear_contact.hpp"
#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kerv_sim::flight::airframe {
namespace {

using kerv_formats::aircraft::Envelope;
using models::config::Configuration;
using test::bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Envelope band(std::int32_t g, double low, double high) {
    return {g, {{low, -5000.0}, {high, -5000.0}, {high, 40000.0}, {low, 40000.0}}};
}

// A 1-G envelope 200..1000 ft/s and a 5-G envelope 300..800 ft/s up to 40000 ft; no fuel,
// payload or loaded-elevator term unless a test adds one.
Configuration limits_configuration() {
    Configuration c = test::plain_configuration();
    c.aerodynamics.envelopes = {band(1, 200.0, 1000.0), band(5, 300.0, 800.0)};
    c.aerodynamics.loaded_elevator_percent = 0.0;
    return c;
}

state::FlightState at(const Configuration& c, double speed, double altitude = 10000.0,
                      bool research = false) {
    state::FlightState s = test::exact_state(c, {0.0, altitude, 0.0});
    s.airspeed_fps = speed;
    s.fuel_lbs = 0.0;
    s.payload_lbs = 0.0;
    s.flaps_position = 0.0;
    if (research)
        s.research = research::ResearchState{};
    return s;
}

TEST(AirframeStep, RangeBoundsCountAsInside) {
    const Configuration c = limits_configuration();
    struct Case {
        double speed;
        std::uint32_t count;
        double raw_max;
    };
    for (const Case k : {Case{200.0, 1, 1.0}, Case{300.0, 2, 5.0}, Case{800.0, 2, 5.0},
                         Case{800.0001, 1, 1.0}, Case{1000.0, 1, 1.0}, Case{1000.0001, 0, 1.0},
                         Case{199.9999, 0, 1.0}}) {
        SCOPED_TRACE(k.speed);
        const AirframeLimits l = airframe_step(at(c, k.speed), c);
        EXPECT_EQ(l.envelopes_at_point, k.count);
        EXPECT_EQ(l.raw_max_g, k.raw_max);
        EXPECT_EQ(l.raw_min_g, -1.0);
        EXPECT_EQ(l.max_load_factor, k.raw_max);
        EXPECT_FALSE(l.pull_limited);
    }
}

TEST(AirframeStep, OutsideTheLevelEnvelopeUsesTheDefaults) {
    const Configuration c = limits_configuration();
    for (const bool research : {false, true}) {
        const AirframeLimits l = airframe_step(at(c, 500.0, 60000.0, research), c);
        EXPECT_TRUE(l.outside_envelope);
        EXPECT_EQ(l.stall_speed_fps, 900.0);
        EXPECT_EQ(l.upper_speed_fps, 1000.0);
        EXPECT_EQ(l.envelopes_at_point, 0U);
    }
    const AirframeLimits inside = airframe_step(at(c, 500.0), c);
    EXPECT_FALSE(inside.outside_envelope);
    EXPECT_EQ(inside.stall_speed_fps, 200.0);
    EXPECT_EQ(inside.upper_speed_fps, 1000.0);
}

TEST(AirframeStep, ConfigurationWithoutLevelEnvelopeIsAProgrammingError) {
    Configuration c = limits_configuration();
    const state::FlightState s = at(c, 500.0);
    c.aerodynamics.envelopes = {band(5, 300.0, 800.0)};
    EXPECT_THROW(static_cast<void>(airframe_step(s, c)), std::logic_error);
}

TEST(AirframeStep, FuelLoadReducesTheAllowedG) {
    Configuration c = limits_configuration();
    c.aerodynamics.loaded_elevator_percent = 50.0;
    state::FlightState s = at(c, 500.0);
    s.fuel_lbs = 5000.0;
    s.payload_lbs = 5000.0; // empty 20000 lb: loading 0.5, factor 1.25
    const AirframeLimits l = airframe_step(s, c);
    EXPECT_EQ(l.fuel_loading, 0.5);
    EXPECT_EQ(l.loading_factor, 1.25);
    EXPECT_EQ(l.scaled_max_g, 4.0);
    EXPECT_EQ(l.max_load_factor, 4.0);
    EXPECT_EQ(l.min_load_factor, -0.8);

    s.cheats.extra_g = true;
    EXPECT_EQ(airframe_step(s, c).max_load_factor, 9.0);
}

TEST(AirframeStep, FullFlapsStartTheCornerAtThreeQuartersOfTheStallSpeed) {
    Configuration c = limits_configuration();
    c.aerodynamics.loaded_elevator_percent = 50.0;
    struct Case {
        double speed;
        double fraction;
        double max_g;
    };
    // Flap stall 150 ft/s, corner 300 ft/s at 5 G, loading factor 1.25.
    for (const Case k : {Case{150.0, 0.0, 1.0 / 1.25}, Case{225.0, 0.5, 3.0 / 1.25},
                         Case{100.0, 0.0, 1.0 / 1.25}, Case{299.0, 149.0 / 150.0,
                                                            (1.0 + 4.0 * (149.0 / 150.0)) / 1.25}}) {
        SCOPED_TRACE(k.speed);
        state::FlightState s = at(c, k.speed, 10000.0, true);
        s.flaps_position = 1.0;
        s.fuel_lbs = 10000.0;
        const AirframeLimits l = airframe_step(s, c);
        EXPECT_EQ(l.flap_stall_speed_fps, 150.0);
        EXPECT_EQ(l.reference_stall_speed_fps, 150.0);
        EXPECT_EQ(l.corner_speed_fps, 300.0);
        EXPECT_EQ(l.corner_g, 5.0);
        EXPECT_TRUE(l.pull_limited);
        EXPECT_EQ(l.corner_fraction, k.fraction);
        EXPECT_DOUBLE_EQ(l.pull_limit_g, k.max_g);
        EXPECT_EQ(l.max_load_factor, l.pull_limit_g);
    }
    // At and above the corner the envelope limit holds.
    state::FlightState fast = at(c, 300.0, 10000.0, true);
    fast.flaps_position = 1.0;
    fast.fuel_lbs = 10000.0;
    const AirframeLimits above = airframe_step(fast, c);
    EXPECT_FALSE(above.pull_limited);
    EXPECT_EQ(above.max_load_factor, 4.0);
    // Without a research model there is no corner and the reference is the plain stall speed.
    state::FlightState plain = at(c, 225.0);
    plain.flaps_position = 1.0;
    const AirframeLimits no_corner = airframe_step(plain, c);
    EXPECT_FALSE(no_corner.pull_limited);
    EXPECT_EQ(no_corner.reference_stall_speed_fps, 200.0);
    EXPECT_EQ(no_corner.lift_ratio, 1.0);
}

TEST(AirframeStep, ExtraGRaisesTheCornerWithoutTheLoadReduction) {
    Configuration c = limits_configuration();
    c.aerodynamics.loaded_elevator_percent = 50.0;
    state::FlightState s = at(c, 250.0, 10000.0, true);
    s.fuel_lbs = 10000.0;
    s.cheats.extra_g = true;
    const AirframeLimits l = airframe_step(s, c);
    // Fraction 0.5 between 200 and 300 toward 9 G.
    EXPECT_EQ(l.pull_limit_g, 5.0);
    EXPECT_EQ(l.corner_g, 5.0);
}

TEST(AirframeStep, ResearchModelFloorsTheScaledGAndReportsOverspeed) {
    Configuration c = limits_configuration();
    c.aerodynamics.loaded_elevator_percent = 300.0;
    state::FlightState s = at(c, 900.0, 10000.0, true);
    s.fuel_lbs = 5000.0; // loading 0.25, factor 1.75
    const AirframeLimits plain_l = [&] {
        state::FlightState p = s;
        p.research.reset();
        return airframe_step(p, c);
    }();
    EXPECT_EQ(plain_l.max_load_factor, 1.0 / 1.75);
    const AirframeLimits l = airframe_step(s, c);
    // 900 ft/s is above the 5-G envelope's 800: overspeed, raw max 5.
    ASSERT_TRUE(l.overspeed.has_value());
    EXPECT_EQ(l.overspeed->g, 5.0);
    EXPECT_EQ(l.overspeed->speed_fps, 800.0);
    EXPECT_EQ(l.raw_max_g, 5.0);
    EXPECT_EQ(l.max_load_factor, 5.0 / 1.75);

    // Slow enough that only the 1-G envelope contains the point: floored at 1.
    s.airspeed_fps = 250.0;
    s.flaps_position = 0.0;
    const AirframeLimits slow = airframe_step(s, c);
    EXPECT_FALSE(slow.overspeed.has_value());
    EXPECT_EQ(slow.scaled_max_g, 1.0);
}

TEST(AirframeStep, AboveTheLevelEnvelopeThinAirReducesTheG) {
    const Configuration c = limits_configuration();
    const AirframeLimits l = airframe_step(at(c, 500.0, 50000.0, true), c);
    EXPECT_TRUE(l.outside_envelope);
    EXPECT_GT(l.raw_max_g, 0.0);
    EXPECT_LT(l.raw_max_g, 1.0);
    EXPECT_EQ(l.raw_max_g, envelope::density_ratio(50000.0, 40000.0));
}

// Drag profile increments: gear 20, flaps 30, airbrake 40 (1/256 of the weight).
Configuration drag_configuration() {
    Configuration c = limits_configuration();
    c.native.drag.gear = 20;
    c.native.drag.flaps = 30;
    c.native.drag.airbrake = 40;
    c.aerodynamics.level_speed_fraction = 1.0;
    c.aerodynamics.loaded_drag_percent = 10.0;
    c.aerodynamics.g_pull_drag_f8 = 8.0;
    return c;
}

state::FlightState deployed(const Configuration& c, double speed, bool research) {
    state::FlightState s = at(c, speed, 10000.0, research);
    s.gear_position = 1.0;
    s.flaps_position = 0.5;
    s.airbrake_position = 1.0;
    return s;
}

DragInputs drag_inputs() {
    DragInputs in;
    in.weight_lbs = 25600.0;
    in.reference_speed_fps = 1000.0;
    in.thrust_lbs = 16000.0;
    in.thrust_lapse = 0.5;
    in.load_share = 0.5;
    in.load_factor = 3.0;
    in.sideslip_drag_lbs = 100.0;
    in.speed_percent = 50.0;
    in.extra_drag_percent = 10.0;
    return in;
}

TEST(DragBreakdown, TermsWithoutResearchModel) {
    const Configuration c = drag_configuration();
    const DragBreakdown d = drag_breakdown(deployed(c, 500.0, false), c, drag_inputs());
    EXPECT_EQ(d.clean_drag_lbs, 2000.0); // (500/1000)^2 x 8000
    EXPECT_EQ(d.load_drag_lbs, 100.0);
    EXPECT_EQ(d.g_pull_drag_lbs, 1600.0);
    EXPECT_EQ(d.gear_drag_lbs, 2000.0);
    EXPECT_EQ(d.flaps_drag_lbs, 1500.0);
    EXPECT_EQ(d.airbrake_drag_lbs, 4000.0);
    EXPECT_EQ(d.deployable_factor, 1.0);
    EXPECT_EQ(d.base_drag_lbs, 11300.0);
    EXPECT_DOUBLE_EQ(d.total_drag_lbs, 12430.0);
    EXPECT_EQ(d.drag_lbs, d.total_drag_lbs);
    EXPECT_EQ(d.capped_drag_lbs, d.drag_lbs);
    EXPECT_FALSE(d.speed_cap_lbs.has_value());
}

TEST(DragBreakdown, ResearchModelScalesDeployablesAndDropsGearOnTheGround) {
    const Configuration c = drag_configuration();
    DragInputs in = drag_inputs();
    in.gear_on_ground = 1;
    const DragBreakdown d = drag_breakdown(deployed(c, 500.0, true), c, in);
    EXPECT_EQ(d.deployable_factor, 0.5);
    EXPECT_EQ(d.gear_drag_lbs, 0.0);
    EXPECT_EQ(d.flaps_drag_lbs, 750.0);
    EXPECT_EQ(d.airbrake_drag_lbs, 2000.0);
    EXPECT_EQ(d.gear_on_ground, 1);
    ASSERT_TRUE(d.speed_cap_lbs.has_value());
    EXPECT_EQ(*d.speed_cap_lbs, 500.0 * 25600.0 / 32.174 / (1.0 / 120.0));
    EXPECT_EQ(d.drag_lbs, d.total_drag_lbs); // far below the cap
}

TEST(DragBreakdown, StationaryAircraft) {
    const Configuration c = drag_configuration();
    const DragBreakdown with = drag_breakdown(deployed(c, 0.0, true), c, drag_inputs());
    EXPECT_EQ(*with.speed_cap_lbs, 0.0);
    EXPECT_GT(with.total_drag_lbs, 0.0);
    EXPECT_EQ(with.drag_lbs, 0.0);
    EXPECT_EQ(with.capped_drag_lbs, 0.0);

    const DragBreakdown without = drag_breakdown(deployed(c, 0.0, false), c, drag_inputs());
    EXPECT_EQ(without.clean_drag_lbs, 0.0);
    EXPECT_EQ(without.gear_drag_lbs, 2000.0);
    EXPECT_EQ(without.flaps_drag_lbs, 1500.0);
    EXPECT_EQ(without.airbrake_drag_lbs, 4000.0);
    EXPECT_GT(without.drag_lbs, 7500.0);
}

TEST(DragBreakdown, NaNTotalGivesTheCap) {
    const Configuration c = drag_configuration();
    DragInputs in = drag_inputs();
    in.sideslip_drag_lbs = kNaN;
    const DragBreakdown d = drag_breakdown(deployed(c, 500.0, true), c, in);
    EXPECT_TRUE(std::isnan(d.total_drag_lbs));
    EXPECT_EQ(d.drag_lbs, *d.speed_cap_lbs);
}

TEST(DragBreakdown, SlowReferenceSpeedIsFlooredAt100) {
    const Configuration c = drag_configuration();
    DragInputs in = drag_inputs();
    in.reference_speed_fps = 10.0;
    const DragBreakdown d = drag_breakdown(deployed(c, 100.0, false), c, in);
    EXPECT_EQ(d.clean_drag_lbs, 8000.0);
}

TEST(NativeSpeedPercent, ClampedAndNaNReferenceFallsBackToTheRatio) {
    const Configuration c = limits_configuration();
    struct Case {
        const char* name;
        double speed;
        double reference;
        double expected;
    };
    for (const Case k : {
             Case{"half of a slow reference", 150.0, 300.0, 50.0},
             Case{"transonic correction", 300.0, 600.0, 35.0},
             Case{"far above", 3000.0, 600.0, 100.0},
             Case{"NaN reference counts as 1", 0.25, kNaN, 25.0},
             Case{"NaN reference clamped", 5.0, kNaN, 100.0},
             Case{"NaN speed and reference", kNaN, kNaN, 0.0},
         }) {
        SCOPED_TRACE(k.name);
        state::FlightState s = at(c, k.speed, 0.0);
        const double p = native_speed_percent(s, k.reference);
        EXPECT_EQ(p, k.expected);
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 100.0);
    }
    // Finite references below one are taken as 1 by the retail rule, not refused.
    for (const double tiny : {0.2, 0.0, -40.0}) {
        const double p = native_speed_percent(at(c, 500.0, 0.0), tiny);
        EXPECT_EQ(p, 100.0);
    }
}

TEST(AdvancePosition, TwoTicksAt120FeetPerSecondMoveTwoFeet) {
    state::FlightState s = at(limits_configuration(), 120.0, 1000.0);
    s.position_ft = {10.0, 1000.0, -5.0};
    s.velocity_fps = {120.0, 0.0, 0.0};
    const auto first = advance_position_120hz(s);
    EXPECT_EQ(first, (std::array<double, 3>{10.0, 1000.0, -5.0}));
    const auto second = advance_position_120hz(s);
    EXPECT_EQ(second[0], 11.0);
    EXPECT_EQ(s.position_ft, (std::array<double, 3>{12.0, 1000.0, -5.0}));
}

TEST(EnginePowerAvailable, LapsesWithDensityAndFollowsEngineAndThrottle) {
    state::FlightState s = at(limits_configuration(), 0.0, 0.0);
    s.engine_running = true;
    s.throttle = 1.0;
    // At sea level the full figure arrives.
    EXPECT_EQ(engine_power_available(s, 5500000.0), 5500000.0);
    s.throttle = 1.5;
    EXPECT_EQ(engine_power_available(s, 5500000.0), 5500000.0);
    s.throttle = -0.5;
    EXPECT_EQ(engine_power_available(s, 5500000.0), 0.0);
    s.throttle = 0.5;
    s.systems.engine.power_fraction = 0.5;
    EXPECT_EQ(engine_power_available(s, 5500000.0), 1375000.0);

    // Thinner air: the density ratio to the 0.8th power.
    s.position_ft[1] = 10000.0;
    const double ratio = atmosphere::air_density_at(10000.0) / atmosphere::sea_level_air_density();
    EXPECT_EQ(engine_power_available(s, 5500000.0),
              std::pow(ratio, 0.8) * 5500000.0 * 0.5 * 0.5);
    EXPECT_LT(engine_power_available(s, 5500000.0), 1375000.0);

    // A flameout or a stopped engine delivers nothing.
    s.systems.engine.flameout_seconds = 1.0;
    EXPECT_EQ(engine_power_available(s, 5500000.0), 0.0);
    s.systems.engine.flameout_seconds = 0.0;
    s.engine_running = false;
    EXPECT_EQ(engine_power_available(s, 5500000.0), 0.0);
}

TEST(DestroyWithMessage, EndsTheFlightAndPostsTheText) {
    state::FlightState s = at(limits_configuration(), 300.0);
    s.engine_running = true;
    s.afterburner_selected = true;
    s.climb_rate_fps = -20.0;
    s.velocity_fps = {1.0, -20.0, 300.0};
    destroy_with_message(s, "Rolled over on the ground");
    EXPECT_TRUE(s.destroyed);
    EXPECT_FALSE(s.engine_running);
    EXPECT_FALSE(s.afterburner_selected);
    EXPECT_EQ(s.climb_rate_fps, 0.0);
    EXPECT_EQ(s.airspeed_fps, 0.0);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    ASSERT_FALSE(s.systems.messages.empty());
    EXPECT_EQ(s.systems.messages.back(), "Rolled over on the ground");
}

// Descending onto flat ground at 100 ft with the clearance of the plain configuration.
state::FlightState descending(bool no_crashes, double altitude) {
    Configuration c = limits_configuration();
    c.equipment.ground_clearance_ft = 8.0;
    c.native.landing = {300, 60, 20, 20, 20};
    state::FlightState s = at(c, 0.0, altitude);
    s.velocity_fps = {0.0, -30.0, 200.0};
    s.climb_rate_fps = -30.0;
    s.airspeed_fps = std::sqrt(30.0 * 30.0 + 200.0 * 200.0);
    s.pitch_rad = -0.2;
    s.engine_running = true;
    s.afterburner_selected = true;
    s.cheats.no_crashes = no_crashes;
    return s;
}

input::GroundSample flat(double height) {
    input::GroundSample g;
    g.height_ft = height;
    return g;
}

TEST(GroundContact, WithoutResearchModel) {
    gear_contact::GearContact contact;
    // Above the contact height nothing happens.
    state::FlightState above = descending(false, 108.5);
    const state::FlightState before = above;
    ground_contact_step(above, std::nullopt, configuration_of(above), flat(100.0), {}, contact);
    EXPECT_EQ(above.position_ft, before.position_ft);
    EXPECT_EQ(above.report.ground_contact.code, before.report.ground_contact.code);

    // At the contact height exactly with crashes off: a bounce 1 ft clear climbing at 20 ft/s.
    state::FlightState bounce = descending(true, 108.0);
    ground_contact_step(bounce, std::nullopt, configuration_of(bounce), flat(100.0), {}, contact);
    EXPECT_EQ(bounce.report.ground_contact.code, 8u);
    EXPECT_EQ(bounce.report.ground_contact.strike, 1);
    EXPECT_EQ(bounce.position_ft[1], 109.0);
    EXPECT_EQ(bounce.velocity_fps[1], 20.0);
    EXPECT_EQ(bounce.climb_rate_fps, 20.0);
    EXPECT_EQ(bounce.pitch_rad, 0.1);
    EXPECT_EQ(bounce.airspeed_fps, std::sqrt(20.0 * 20.0 + 200.0 * 200.0));
    EXPECT_FALSE(bounce.destroyed);

    // A hard strike bounces at half its sink rate.
    state::FlightState hard = descending(true, 90.0);
    hard.velocity_fps[1] = -100.0;
    ground_contact_step(hard, std::nullopt, configuration_of(hard), flat(100.0), {}, contact);
    EXPECT_EQ(hard.velocity_fps[1], 50.0);

    // With crashes on: destroyed on the ground, no message.
    state::FlightState crash = descending(false, 90.0);
    crash.systems.messages.clear();
    ground_contact_step(crash, std::nullopt, configuration_of(crash), flat(100.0), {}, contact);
    EXPECT_EQ(crash.report.ground_contact.code, 8u);
    EXPECT_EQ(crash.report.ground_contact.strike, 0);
    EXPECT_EQ(crash.position_ft[1], 108.0);
    EXPECT_TRUE(crash.destroyed);
    EXPECT_FALSE(crash.engine_running);
    EXPECT_FALSE(crash.afterburner_selected);
    EXPECT_EQ(crash.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(crash.airspeed_fps, 0.0);
    EXPECT_TRUE(crash.systems.messages.empty());
}

TEST(GroundContact, ResearchModelGearUpBounce) {
    state::FlightState s = descending(true, 100.0);
    s.gear_position = 0.0;
    gear_contact::GearContact contact;
    GroundSupport support;
    support.handling = {1.0, 0.0};
    support.point = s.position_ft;
    ground_contact_step(s, research::ResearchState{}, configuration_of(s), flat(92.0), support,
                        contact);
    ASSERT_TRUE(s.research.has_value());
    EXPECT_EQ(s.position_ft[1], 101.0);
    EXPECT_GE(s.climb_rate_fps, 20.0);
    EXPECT_FALSE(s.destroyed);
}

TEST(GroundContact, HeldAircraftRidesTheSupport) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        state::FlightState s = descending(false, 108.0);
        s.gear_position = 1.0;
        s.velocity_fps = {0.0, -1.0, 20.0};
        s.climb_rate_fps = -1.0;
        s.pitch_rad = 0.05;
        gear_contact::GearContact contact;
        GroundSupport support;
        support.held = held;
        support.velocity_fps = {3.0, 4.0};
        support.handling = {1.0, 0.0};
        support.point = {50.0, 108.0, -70.0};
        ground_contact_step(s, research::ResearchState{}, configuration_of(s), flat(100.0),
                            support, contact);
        ASSERT_TRUE(s.research.has_value());
        EXPECT_EQ(s.research->on_ground, 1);
        EXPECT_FALSE(s.destroyed);
        if (held) {
            EXPECT_EQ(s.position_ft[0], 50.0);
            EXPECT_EQ(s.position_ft[2], -70.0);
            EXPECT_EQ(s.velocity_fps[0], 0.0);
            EXPECT_EQ(s.velocity_fps[2], 0.0);
            EXPECT_EQ(s.airspeed_fps, 5.0);
        } else {
            EXPECT_NE(s.velocity_fps[2], 0.0);
        }
    }
}

// The tick routines are pure over fresh copies and give fixed bits.
TEST(AirframeDeterminism, FreshRunsGiveTheSameBits) {
    const Configuration c = drag_configuration();
    auto run = [&] {
        state::FlightState s = deployed(c, 273.3, true);
        s.position_ft = {0.0, 12345.6, 0.0};
        s.fuel_lbs = 3333.3;
        s.velocity_fps = {13.1, -7.7, 271.9};
        const AirframeLimits l = airframe_step(s, c);
        DragInputs in = drag_inputs();
        in.speed_percent = native_speed_percent(s, l.upper_speed_fps);
        const DragBreakdown d = drag_breakdown(s, c, in);
        advance_position_120hz(s);
        return std::array<double, 4>{l.max_load_factor, d.drag_lbs, in.speed_percent,
                                     s.position_ft[2]};
    };
    const auto a = run();
    const auto b = run();
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(bits(a[i]), bits(b[i])) << i;
    EXPECT_EQ(bits(a[0]), 0x401095182a9930beULL);
    EXPECT_EQ(bits(a[1]), 0x40b6d9298cba8e06ULL);
    EXPECT_EQ(bits(a[2]), 0x4032000000000000ULL);
    EXPECT_EQ(bits(a[3]), 0x4002206d3a06d3a0ULL);
}

TEST(AirframeDeterminism, GroundContactFreshRunsGiveTheSameBits) {
    auto run = [](bool research) {
        state::FlightState s = descending(true, 99.3);
        s.velocity_fps = {17.25, -13.5, 181.75};
        s.climb_rate_fps = -13.5;
        s.gear_position = research ? 1.0 : 0.0;
        gear_contact::GearContact contact;
        GroundSupport support;
        support.handling = {0.7, 0.3};
        support.point = {1.5, 99.3, 2.5};
        std::optional<research::ResearchState> adapter;
        if (research)
            adapter.emplace();
        ground_contact_step(s, adapter, configuration_of(s), flat(91.7), support, contact);
        return std::array<double, 3>{s.position_ft[2], s.airspeed_fps, s.climb_rate_fps};
    };
    for (const bool research : {false, true}) {
        SCOPED_TRACE(research);
        const auto a = run(research);
        const auto b = run(research);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(bits(a[i]), bits(b[i])) << i;
        // A fingerprint of the three results.
        EXPECT_EQ(bits(a[0]) ^ bits(a[1]) ^ bits(a[2]), research ? 0x0076c126022fbdc4ULL : 0x0052f516746f8206ULL);
    }
}

} // namespace
} // namespace kerv_sim::flight::airframe
