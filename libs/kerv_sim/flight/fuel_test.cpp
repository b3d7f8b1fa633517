#include "kerv_sim/flight/fuel.hpp"

#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::combat::live::DamageMode;
using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight::fuel;
using namespace kerv_sim::flight::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(BurnFuel, TanksInOrderThenInternal) {
    FlightState s = exact_state();
    s.systems.tank_fuel_lbs = {60.0, 30.0, 0, 0, 0, 0, 0, 0, 0};
    s.fuel_lbs = 500.0;
    s.payload_lbs = 1000.0;
    burn_fuel(s, 100.0);
    EXPECT_EQ(s.systems.tank_fuel_lbs[0], 0.0);
    EXPECT_EQ(s.systems.tank_fuel_lbs[1], 0.0);
    EXPECT_EQ(s.fuel_lbs, 490.0);
    EXPECT_EQ(s.payload_lbs, 910.0);

    // Nothing for a bad amount or while fuel is frozen; the internal fuel stops at 0 and only
    // tank fuel lowers the payload.
    for (double amount : {0.0, -5.0, kNaN, std::numeric_limits<double>::infinity()}) {
        burn_fuel(s, amount);
        EXPECT_EQ(s.fuel_lbs, 490.0);
    }
    s.cheats.unlimited_fuel = true;
    burn_fuel(s, 50.0);
    EXPECT_EQ(s.fuel_lbs, 490.0);
    s.cheats.unlimited_fuel = false;
    burn_fuel(s, 600.0);
    EXPECT_EQ(s.fuel_lbs, 0.0);
    EXPECT_EQ(s.payload_lbs, 910.0);
}

// A state 5 % over its 1-G upper speed (1000 ft/s) with the given generator seed.
FlightState overspeeding(std::uint32_t seed, DamageMode damage) {
    FlightState s = exact_state();
    s.airspeed_fps = 1050.0;
    s.cheats.damage = damage;
    s.native_rng = *kerv_formats::flight_model::native_rng_seed_check(seed);
    s.systems.messages.clear();
    return s;
}

TEST(Overspeed, RollsThenCertainFailure) {
    // Find a generator that survives every roll; its rolls fall exactly on the 120-tick marks
    // from 720 on, and it fails for certain at 1200.
    bool found = false;
    for (std::uint32_t seed = 1; seed < 64 && !found; ++seed) {
        FlightState s = overspeeding(seed, DamageMode::Realistic);
        std::vector<std::uint32_t> rolls;
        std::uint32_t failed_at = 0;
        for (std::uint32_t tick = 1; tick <= 1300 && failed_at == 0; ++tick) {
            const auto rng = s.native_rng;
            overspeed_check(s);
            if (s.native_rng != rng)
                rolls.push_back(tick);
            if (s.destroyed)
                failed_at = tick;
        }
        EXPECT_GT(failed_at, 600u);
        if (failed_at != 1200)
            continue;
        found = true;
        EXPECT_EQ(rolls, (std::vector<std::uint32_t>{720, 840, 960, 1080}));
        EXPECT_EQ(s.overspeed_ticks, 1200u);
        EXPECT_EQ(s.systems.messages, std::vector<std::string>{"Airframe failed: overspeed"});
    }
    EXPECT_TRUE(found);
}

TEST(Overspeed, CounterWithoutDamage) {
    FlightState s = overspeeding(1, DamageMode::Normal);
    for (int k = 0; k < 2000; ++k)
        overspeed_check(s);
    EXPECT_FALSE(s.destroyed);
    EXPECT_EQ(s.overspeed_ticks, 1200u);
    EXPECT_EQ(overspeed_ratio(s), (std::pair<bool, double>{true, 1.05}));
    s.airspeed_fps = 999.0;
    overspeed_check(s);
    EXPECT_EQ(s.overspeed_ticks, 0u);
    // In hybrid mode there is no ratio and the counter rests.
    s.native.emplace();
    s.airspeed_fps = 1050.0;
    overspeed_check(s);
    EXPECT_EQ(s.overspeed_ticks, 0u);
    EXPECT_FALSE(overspeed_ratio(s).first);
}

TEST(WeightFactor, ResearchModeOnlyAndNeverBelowHalf) {
    FlightState s = exact_state();
    s.fuel_lbs = 100000.0;
    EXPECT_EQ(weight_factor(s), 1.0);
    s.research.emplace();
    // Reference 20000 x 1.33 for the F/A-18 model; an empty aircraft counts as a quarter of it.
    s.fuel_lbs = 0.0;
    s.systems.tank_fuel_lbs = {};
    auto c = plain_configuration();
    c.mass.empty_lbs = 1000.0;
    FlightState light = exact_state(c);
    light.research.emplace();
    light.fuel_lbs = -1e6;
    EXPECT_EQ(weight_factor(light), 0.5);
    light.fuel_lbs = kNaN;
    EXPECT_EQ(weight_factor(light), 1.0);
    s.fuel_lbs = 20000.0 * 1.33 - 20000.0;
    EXPECT_NEAR(weight_factor(s), 1.0, 1e-15);
}

TEST(WeightFactor, KeyedByModelVariant) {
    struct Case {
        kerv_sim::flight::model::FlightModelHandle model;
        double factor;
    };
    const Case cases[] = {
        {kerv_sim::models::variety::VarietyFlightModel{}, 1.0},
        {kerv_sim::models::variety::F18FlightModel{}, 1.33},
        {kerv_sim::models::variety::RafaleCFlightModel{}, 1.38},
        {kerv_sim::models::variety::F14DFlightModel{}, 0.85},
        {kerv_sim::models::variety::Su25FlightModel{}, 0.51},
        {kerv_sim::models::variety::F22FlightModel{}, 0.42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reference_weight_factor(c.model), c.factor) << c.model.index();
}

TEST(WeightScale, KeepsTheUnscaledBase) {
    auto c = plain_configuration();
    // Validation wants envelopes above sea level.
    c.aerodynamics.envelopes = {{1, {{200.0, 0.0}, {1000.0, 0.0}, {1000.0, 40000.0}, {200.0, 40000.0}}},
                                {2, {{300.0, 0.0}, {900.0, 0.0}, {900.0, 40000.0}, {300.0, 40000.0}}}};
    c.aerodynamics.roll_limit_rad_per_second = 3.0;
    FlightState s = exact_state(c);
    s.research.emplace();
    s.fuel_lbs = 20000.0 * 1.33 * 4.0 - 20000.0; // factor 2
    ASSERT_EQ(weight_factor(s), 2.0);
    update_weight_envelope_scale(s);
    ASSERT_EQ(s.envelope_weight_scale, 2.0);
    ASSERT_TRUE(s.base_envelopes != nullptr);
    EXPECT_EQ(*s.base_envelopes, c.aerodynamics.envelopes);
    const auto scaled = configuration_of(s).aerodynamics.envelopes;
    EXPECT_EQ(scaled[0].points[0].speed, 400.0);
    // A second rescale starts again from the base, never from the scaled table.
    s.fuel_lbs = 20000.0 * 1.33 * 2.25 - 20000.0; // factor 1.5
    update_weight_envelope_scale(s);
    EXPECT_EQ(s.envelope_weight_scale, 1.5);
    EXPECT_EQ(configuration_of(s).aerodynamics.envelopes[0].points[0].speed, 300.0);
    EXPECT_EQ(*s.base_envelopes, c.aerodynamics.envelopes);
    // Back outside research mode: exactly 1 again.
    s.research.reset();
    update_weight_envelope_scale(s);
    EXPECT_EQ(s.envelope_weight_scale, 1.0);
    EXPECT_EQ(configuration_of(s).aerodynamics.envelopes, c.aerodynamics.envelopes);
}

TEST(WeightScale, HighGEnvelopesMoveLess) {
    auto c = plain_configuration();
    c.aerodynamics.envelopes = {level_envelope(200, 1000), level_envelope(200, 1000),
                                level_envelope(200, 1000), level_envelope(200, 1000)};
    for (int i = 0; i < 4; ++i)
        c.aerodynamics.envelopes[i].g = i + 2; // 2, 3, 4, 5
    const FlightState s = exact_state(c);
    const auto scaled = scaled_flight_configuration(s, c.aerodynamics.envelopes, 1.5);
    EXPECT_EQ(scaled.aerodynamics.envelopes[0].points[0].speed, 300.0);
    EXPECT_EQ(scaled.aerodynamics.envelopes[1].points[0].speed, 250.0);
    EXPECT_EQ(scaled.aerodynamics.envelopes[2].points[0].speed, 200.0);
    EXPECT_EQ(scaled.aerodynamics.envelopes[3].points[0].speed, 200.0);
}

TEST(NoseWheel, SteeringFadesWithSpeed) {
    FlightState s = variety_state(AircraftId::C130);
    s.gear_position = 1.0;
    s.research->on_ground = 1;
    struct Case {
        double mph;
        double fade;
    };
    for (const Case c : {Case{0.0, 1.0}, Case{10.0, 1.0}, Case{30.0, 0.5}, Case{50.0, 0.0},
                         Case{80.0, 0.0}}) {
        s.velocity_fps = {0.0, 0.0, c.mph * 5280.0 / 3600.0};
        EXPECT_NEAR(nosewheel_fade(s), c.fade, 1e-12) << c.mph;
    }
    s.velocity_fps = {};
    EXPECT_EQ(nosewheel_steer_angle(s, 2.0), std::numbers::pi / 2);
    s.research->on_ground = 0;
    EXPECT_EQ(nosewheel_fade(s), 0.0);
}

TEST(GroundImpact, SettledWreckAndPilotKilled) {
    FlightState s = exact_state();
    s.destroyed = true;
    s.position_ft = {0.0, 105.0, 0.0};
    s.velocity_fps = {10.0, -50.0, 300.0};
    s.engine_running = true;
    s.systems.messages.clear();
    ground_impact_casualty(s, 100.0); // clearance 8 ft
    ASSERT_TRUE(s.wreck.has_value());
    EXPECT_EQ(s.wreck->phase, 1);
    EXPECT_FALSE(s.engine_running);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_TRUE(s.systems.pilot.dead);
    EXPECT_EQ(s.systems.messages, std::vector<std::string>{"Pilot killed in ground impact"});
    // A wreck exists: nothing more.
    ground_impact_casualty(s, 100.0);
    EXPECT_EQ(s.systems.messages.size(), 1u);
}

TEST(Afterburner, LitOnlyWhenEverythingHolds) {
    FlightState s = exact_state();
    s.engine_running = true;
    s.afterburner_selected = true;
    s.throttle = 1.0;
    s.fuel_lbs = 100.0;
    EXPECT_TRUE(afterburner_lit(s));
    s.throttle = 0.95; // at the threshold
    EXPECT_FALSE(afterburner_lit(s));
    s.throttle = 1.0;
    kerv_sim::aircraft_systems::apply_system_damage(s.systems, 8, 0.0);
    EXPECT_FALSE(afterburner_lit(s));
}

} // namespace
