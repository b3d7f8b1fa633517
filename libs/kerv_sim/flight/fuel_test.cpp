#include "kerv_sim/flight/fuel.hpp"

#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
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
    c.aerodynamics.envelopes = {
        {1, {{200.0, 0.0}, {1000.0, 0.0}, {1000.0, 40000.0}, {200.0, 40000.0}}},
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
    for (const Case c :
         {Case{0.0, 1.0}, Case{10.0, 1.0}, Case{30.0, 0.5}, Case{50.0, 0.0}, Case{80.0, 0.0}}) {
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
    s.afterburner_spool = 0.7;
    s.systems.messages.clear();
    ground_impact_casualty(s, 100.0); // clearance 8 ft
    ASSERT_TRUE(s.wreck.has_value());
    EXPECT_EQ(s.wreck->phase, 1);
    EXPECT_FALSE(s.engine_running);
    EXPECT_EQ(s.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_TRUE(s.systems.pilot.dead);
    EXPECT_EQ(s.systems.messages, std::vector<std::string>{"Pilot killed in ground impact"});
    // The damage fraction handed to the systems step is full; the afterburner spool stops.
    EXPECT_EQ(s.heat, 1.0);
    EXPECT_EQ(s.afterburner_spool, 0.0);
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

TEST(AircraftSystemsStep, FuelLeakDrainsInternalFuelUnlessFrozen) {
    FlightState s = exact_state();
    s.engine_running = true;
    s.fuel_lbs = 100.0;
    kerv_sim::aircraft_systems::apply_system_damage(s.systems, 1, 0.0);
    const auto tanks = s.systems.tank_fuel_lbs;
    run_aircraft_systems_step(s);
    EXPECT_EQ(s.fuel_lbs, 100.0 + 1 * -4.0 * 0.008333333333333333);
    EXPECT_EQ(s.systems.tank_fuel_lbs, tanks);
    s.cheats.unlimited_fuel = true;
    const double frozen = s.fuel_lbs;
    run_aircraft_systems_step(s);
    EXPECT_EQ(s.fuel_lbs, frozen);
}

TEST(AircraftSystemsStep, EngineSwitchFollowsFlameoutAndRelight) {
    FlightState s = exact_state();
    s.engine_running = true;
    s.afterburner_selected = true;
    s.throttle = 0.1; // arms the restart
    kerv_sim::aircraft_systems::apply_system_damage(s.systems, 4, 0.0);
    run_aircraft_systems_step(s);
    EXPECT_FALSE(s.engine_running);
    EXPECT_FALSE(s.afterburner_selected);
    s.throttle = 0.5;
    int ticks = 0;
    while (s.systems.engine.flameout_seconds > 0.0 && ticks < 2000) {
        EXPECT_FALSE(s.engine_running) << ticks;
        run_aircraft_systems_step(s);
        ++ticks;
    }
    EXPECT_EQ(s.systems.engine.flameout_seconds, 0.0);
    EXPECT_TRUE(s.engine_running);
    EXPECT_FALSE(s.afterburner_selected);

    // No power: both switches off every tick.
    FlightState dead = exact_state();
    dead.engine_running = true;
    dead.afterburner_selected = true;
    dead.systems.engine.power_fraction = 0.0;
    run_aircraft_systems_step(dead);
    EXPECT_FALSE(dead.engine_running);
    EXPECT_FALSE(dead.afterburner_selected);
}

TEST(AircraftSystemsStep, DamageFractionLowersTheGLimitAndLossDestroys) {
    // A weakened airframe at 5 G holds with no damage (limit 9 G) and fails after two seconds
    // with the damage fraction at 0.5 (limit 4.5 G).
    const auto pulled = [](double damage) {
        FlightState s = exact_state();
        s.engine_running = true;
        s.load_factor = 5.0;
        s.heat = damage;
        kerv_sim::aircraft_systems::apply_system_damage(s.systems, 30, 0.0);
        for (int i = 0; i < 300 && !s.destroyed; ++i)
            run_aircraft_systems_step(s);
        return s;
    };
    EXPECT_FALSE(pulled(0.0).destroyed);
    const FlightState failed = pulled(0.5);
    EXPECT_TRUE(failed.destroyed);
    EXPECT_TRUE(failed.systems.structure.destroyed);

    // A dead pilot downs the aircraft; once destroyed nothing runs.
    FlightState s = exact_state();
    kerv_sim::aircraft_systems::kill_pilot(s.systems, "x");
    run_aircraft_systems_step(s);
    EXPECT_TRUE(s.destroyed);
    kerv_sim::aircraft_systems::apply_system_damage(s.systems, 1, 0.0);
    s.fuel_lbs = 50.0;
    const auto systems = s.systems;
    run_aircraft_systems_step(s);
    EXPECT_EQ(s.fuel_lbs, 50.0);
    EXPECT_EQ(s.systems, systems);
}

TEST(EnvelopeSpeedBound, MovesTowardTheCornerWithTheLoad) {
    auto c = plain_configuration(); // 1 G from 200 ft/s, 20000 lb empty
    auto three_g = level_envelope(300.0, 900.0);
    three_g.g = 3;
    auto four_g = level_envelope(300.0, 900.0);
    four_g.g = 4; // same corner, later in the list: not taken
    auto two_g = level_envelope(150.0, 900.0);
    two_g.g = 2; // below the 1-G speed: not a corner above it
    c.aerodynamics.envelopes.push_back(two_g);
    c.aerodynamics.envelopes.push_back(three_g);
    c.aerodynamics.envelopes.push_back(four_g);
    c.aerodynamics.loaded_elevator_percent = 50.0;
    FlightState s = exact_state(c);
    s.fuel_lbs = 4000.0;
    s.payload_lbs = 0.0;
    // Load 0.2 x 50 % = 0.1 over (3 - 1): t = 0.05.
    EXPECT_DOUBLE_EQ(envelope_speed_bound(s, 1000.0, 0.0), 200.0 + 100.0 * 0.05);
    // b = 1: the floor drops to 150, the 2-G corner at 150 is not above it.
    EXPECT_DOUBLE_EQ(envelope_speed_bound(s, 1000.0, 1.0), 150.0 + 150.0 * 0.05);
    // The payload counts (weapon weights not ignored): t reaches 1 at most.
    s.payload_lbs = 1e6;
    EXPECT_EQ(envelope_speed_bound(s, 1000.0, 0.0), 300.0);
    // Above every envelope: 0; without a higher-G corner: the scaled 1-G speed.
    EXPECT_EQ(envelope_speed_bound(s, 50000.0, 0.0), 0.0);
    FlightState plain = exact_state();
    EXPECT_EQ(envelope_speed_bound(plain, 1000.0, 2.0), 100.0);
    // A load that is not a number leaves the floor.
    s.fuel_lbs = kNaN;
    EXPECT_EQ(envelope_speed_bound(s, 1000.0, 0.0), 200.0);
}

TEST(WeightFactor, GrossCountsTheCarriedMass) {
    FlightState s = exact_state();
    s.research.emplace();
    s.fuel_lbs = 0.0;
    s.systems.tank_fuel_lbs = {};
    // Reference 20000 x 1.33 = 26600; the payload brings the gross to 4 x the reference.
    s.payload_lbs = 4.0 * 26600.0 - 20000.0;
    EXPECT_EQ(weight_factor(s), 2.0);
    // With weapon weights ignored only the tank fuel counts.
    s.cheats.ignore_weapon_weights = true;
    EXPECT_EQ(weight_factor(s), std::sqrt(20000.0 / 26600.0));
}

} // namespace
