// The systems record as a whole: construction, the 45 damage kinds, the message list, fuel,
// the status line, control damage and the per-tick step.

#include "kerv_sim/aircraft_systems.hpp"

#include "kerv_codec/checksum.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kerv_sim::aircraft_systems;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::array<double, kTankCount> kNoTanks{};

AircraftSystems fresh(std::uint8_t engines = 2) {
    return aircraft_systems_new(engines, kNoTanks);
}

// ---------------------------------------------------------------------------------------------
// Construction

TEST(AircraftSystemsNew, EngineCountIsClampedToOneToFour) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0, 1}, {1, 1}, {4, 4}, {7, 4}, {255, 4}};
    for (const auto& [given, kept] : cases)
        EXPECT_EQ(aircraft_systems_new(given, kNoTanks).engine.engine_count, kept) << int{given};
}

TEST(AircraftSystemsNew, InitialFuelIsTheTankSumInTankOrder) {
    // Added from tank 0: 1e16 + 1 + 1 + ... loses every 1, while a sum from the end would not.
    const std::array<double, kTankCount> tanks{1e16, 1, 1, 1, 1, 1, 1, 1, 1};
    const AircraftSystems systems = aircraft_systems_new(1, tanks);
    EXPECT_EQ(systems.initial_fuel_lbs, 1e16);
    EXPECT_EQ(systems.tank_fuel_lbs, tanks);
    EXPECT_EQ(fuel_used_and_total(systems), (std::pair{0.0, 1e16}));
    EXPECT_EQ(systems.controls.effectiveness, (std::array{1.0, 1.0, 1.0}));
    EXPECT_TRUE(systems.messages.empty());
    EXPECT_TRUE(autopilot_serviceable(systems));
}

// ---------------------------------------------------------------------------------------------
// Damage kinds

TEST(SystemDamage, EachKindPushesItsTextAndCounts) {
    const char* const texts[36] = {
        "Airframe hit",
        "Fuel leak",
        "Fuel feed failed",
        "Fuel fire",
        "Engine flameout: cycle throttle to restart",
        "Engine power reduced",
        "Severe engine damage",
        "Compressor damaged: throttle below 25%",
        "Afterburner failed",
        "Engine shutdown",
        "Engine shutdown",
        "Engine fire",
        "Oil pump damaged: reduce throttle",
        "Oil leak",
        "Hydraulic leak",
        "Hydraulic fire",
        "Landing gear jammed",
        "Flaps jammed",
        "Airbrake jammed",
        "Elevator damaged",
        "Elevator bent",
        "Ailerons damaged",
        "Ailerons bent",
        "Rudder damaged",
        "Rudder bent",
        "Wing damaged",
        "Wing destroyed",
        "Control linkage damaged",
        "Flight controls unstable",
        "Throttle jammed",
        "Structure weakened: avoid high G",
        "Flight sensors failed",
        "Instrument display failed",
        "Navigation failed",
        "Pilot wounded: return to base",
        "Critical fire: explosion imminent",
    };
    for (std::size_t kind = 0; kind < kDamageKinds; ++kind) {
        AircraftSystems systems = fresh();
        apply_system_damage(systems, kind, 0.5);
        const std::vector<std::string> expected =
            kind < 36 ? std::vector<std::string>{texts[kind]} : std::vector<std::string>{};
        EXPECT_EQ(systems.messages, expected) << kind;
        EXPECT_EQ(systems.damage_counts[kind], 1) << kind;
        EXPECT_TRUE(has_system_damage(systems, kind));
    }
}

TEST(SystemDamage, KindsAbove44ChangeNothing) {
    for (const std::size_t kind : {std::size_t{45}, std::size_t{46}, std::size_t{1000},
                                   std::numeric_limits<std::size_t>::max()}) {
        AircraftSystems systems = fresh();
        apply_system_damage(systems, kind, 1.0);
        EXPECT_EQ(systems, fresh()) << kind;
    }
}

TEST(SystemDamage, EffectsOnTheRecord) {
    struct Case {
        std::size_t kind;
        bool (*check)(const AircraftSystems&);
    };
    const Case cases[] = {
        {1, [](const AircraftSystems& s) { return s.fuel_leaks == 1; }},
        {2, [](const AircraftSystems& s) { return s.engine.power_fraction == 0.0; }},
        {3, [](const AircraftSystems& s) { return s.structure.fire_seconds == 10.0; }},
        {4, [](const AircraftSystems& s) { return s.engine.flameout_seconds == 6.0; }},
        {11, [](const AircraftSystems& s) { return s.structure.fire_seconds == 10.0; }},
        {12, [](const AircraftSystems& s) { return s.fluids.oil_pump_damage == 1; }},
        {13, [](const AircraftSystems& s) { return s.fluids.oil_leaks == 1; }},
        {14, [](const AircraftSystems& s) { return s.fluids.hydraulic_leaks == 1; }},
        {15,
         [](const AircraftSystems& s) {
             return s.fluids.hydraulic_pressure == 0.0 && s.structure.fire_seconds == 10.0;
         }},
        {19, [](const AircraftSystems& s) { return s.controls.effectiveness[0] == 0.5; }},
        {20, [](const AircraftSystems& s) { return s.controls.bias[0] == 0.25; }},
        {21, [](const AircraftSystems& s) { return s.controls.effectiveness[1] == 0.5; }},
        {22, [](const AircraftSystems& s) { return s.controls.bias[1] == -0.25; }},
        {24, [](const AircraftSystems& s) { return s.controls.bias[2] == 0.25; }},
        {25, [](const AircraftSystems& s) { return s.structure.wing_damaged; }},
        {26,
         [](const AircraftSystems& s) {
             return s.structure.destroyed && !s.structure.loss_cause.has_value();
         }},
        {27, [](const AircraftSystems& s) { return s.controls.linkage_damaged; }},
        {28, [](const AircraftSystems& s) { return s.controls.controls_unstable; }},
        {29, [](const AircraftSystems& s) { return s.controls.throttle_jam == 0.625; }},
        {30, [](const AircraftSystems& s) { return s.structure.weakened; }},
        {34, [](const AircraftSystems& s) { return s.pilot.wound_seconds == 900.0; }},
        {35, [](const AircraftSystems& s) { return s.structure.fire_seconds == 5.0; }},
    };
    for (const Case& c : cases) {
        AircraftSystems systems = fresh();
        apply_system_damage(systems, c.kind, 0.625);
        EXPECT_TRUE(c.check(systems)) << c.kind;
    }
    // The value is read by kind 29 only.
    AircraftSystems systems = fresh();
    apply_system_damage(systems, 5, kNaN);
    EXPECT_EQ(systems.engine.power_fraction, 0.75);
    EXPECT_FALSE(systems.controls.throttle_jam.has_value());
}

TEST(SystemDamage, ShutdownTwiceOnTwoEngines) {
    AircraftSystems systems = fresh(2);
    apply_system_damage(systems, 10, 0.0);
    EXPECT_EQ(systems.engine.engine_shut_down[1], true);
    EXPECT_EQ(systems.engine.power_fraction, 0.5);
    apply_system_damage(systems, 10, 0.0);
    EXPECT_EQ(systems.engine.engine_shut_down[0], true);
    EXPECT_EQ(systems.engine.power_fraction, 0.0);
}

TEST(SystemDamage, RudderBiasIsSetOnlyWhenNone) {
    AircraftSystems systems = fresh();
    apply_system_damage(systems, 23, 0.0);
    EXPECT_EQ(systems.controls.effectiveness[2], 0.5);
    EXPECT_EQ(systems.controls.bias[2], 0.1);

    AircraftSystems bent = fresh();
    apply_system_damage(bent, 24, 0.0);
    apply_system_damage(bent, 23, 0.0);
    EXPECT_EQ(bent.controls.effectiveness[2], 0.5);
    EXPECT_EQ(bent.controls.bias[2], 0.25);
}

TEST(SystemDamage, FiresKeepTheShorterTimeAndWoundsHalve) {
    AircraftSystems systems = fresh();
    apply_system_damage(systems, 3, 0.0);
    apply_system_damage(systems, 35, 0.0);
    EXPECT_EQ(systems.structure.fire_seconds, 5.0);
    apply_system_damage(systems, 3, 0.0);
    EXPECT_EQ(systems.structure.fire_seconds, 5.0);

    apply_system_damage(systems, 34, 0.0);
    apply_system_damage(systems, 34, 0.0);
    EXPECT_EQ(systems.pilot.wound_seconds, 450.0);
    apply_system_damage(systems, 34, 0.0);
    EXPECT_EQ(systems.pilot.wound_seconds, 225.0);
}

TEST(SystemDamage, CountersAndLeaksStopAt255) {
    AircraftSystems systems = fresh();
    systems.messages.assign(kMaxMessages, "full");
    for (int i = 0; i < 300; ++i) {
        apply_system_damage(systems, 1, 0.0);
        apply_system_damage(systems, 40, 0.0);
        apply_system_damage(systems, 12, 0.0);
    }
    EXPECT_EQ(systems.damage_counts[1], 255);
    EXPECT_EQ(systems.damage_counts[40], 255);
    EXPECT_EQ(systems.fuel_leaks, 255);
    EXPECT_EQ(systems.fluids.oil_pump_damage, 255);
    EXPECT_EQ(systems.messages.size(), kMaxMessages);
}

TEST(SystemDamage, QueriesOfAKindOutsideTheTableAreProgrammingErrors) {
    AircraftSystems systems = fresh();
    EXPECT_THROW(has_system_damage(systems, 45), std::logic_error);
    EXPECT_THROW(system_available(systems, 45), std::logic_error);
    EXPECT_TRUE(system_available(systems, 16));
    apply_system_damage(systems, 16, 0.0);
    EXPECT_FALSE(system_available(systems, 16));
    EXPECT_TRUE(system_available(systems, 17));
    // Without hydraulic pressure nothing is available and the kind is not looked at.
    systems.fluids.hydraulic_pressure = 0.0;
    EXPECT_FALSE(system_available(systems, 17));
    EXPECT_FALSE(system_available(systems, 45));
    systems.fluids.hydraulic_pressure = kNaN;
    EXPECT_FALSE(system_available(systems, 17));
}

TEST(SystemDamage, AutopilotServiceability) {
    for (std::size_t kind = 0; kind < kDamageKinds; ++kind) {
        AircraftSystems systems = fresh();
        systems.damage_counts[kind] = 1;
        const bool blocks = (kind >= 14 && kind <= 15) || (kind >= 19 && kind <= 28) || kind == 31;
        EXPECT_EQ(autopilot_serviceable(systems), !blocks) << kind;
    }
    AircraftSystems weak = fresh();
    weak.engine.power_fraction = 0.49999999999999994;
    EXPECT_FALSE(autopilot_serviceable(weak));
    weak.engine.power_fraction = 0.5;
    EXPECT_TRUE(autopilot_serviceable(weak));
    weak.pilot.dead = true;
    EXPECT_FALSE(autopilot_serviceable(weak));
    AircraftSystems lost = fresh();
    mark_aircraft_lost(lost, true);
    EXPECT_FALSE(autopilot_serviceable(lost));
}

// ---------------------------------------------------------------------------------------------
// Messages

TEST(SystemMessages, The65thMessageIsDropped) {
    AircraftSystems systems = fresh();
    for (int i = 0; i < 65; ++i)
        push_system_message(systems, "m" + std::to_string(i));
    ASSERT_EQ(systems.messages.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(systems.messages[static_cast<std::size_t>(i)], "m" + std::to_string(i));
    // A full list still takes the state change.
    apply_system_damage(systems, 30, 0.0);
    EXPECT_TRUE(systems.structure.weakened);
    EXPECT_EQ(systems.messages.back(), "m63");
}

TEST(SystemMessages, LongTextsAreCutAtACharacterBoundary) {
    struct Case {
        std::string text;
        std::size_t kept;
    };
    const std::string e_acute = "\xC3\xA9";      // 2 bytes
    const std::string euro = "\xE2\x82\xAC";     // 3 bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // 4 bytes
    const Case cases[] = {
        {std::string(300, 'a'), 255},
        {std::string(255, 'a'), 255},
        {std::string(254, 'a') + e_acute, 254},       // the 2-byte character crosses 255
        {std::string(253, 'a') + e_acute + "b", 255}, // ends exactly on 255
        {std::string(253, 'a') + euro, 253},
        {std::string(252, 'a') + clef + "x", 252},
        {std::string(251, 'a') + clef + "x", 255},
    };
    for (const Case& c : cases) {
        AircraftSystems systems = fresh();
        push_system_message(systems, c.text);
        ASSERT_EQ(systems.messages.size(), 1u);
        EXPECT_EQ(systems.messages[0], c.text.substr(0, c.kept)) << c.text.size();
    }
}

TEST(SystemMessages, HitMessagePausesFor480Ticks) {
    AircraftSystems systems = fresh();
    post_hit_damage_message(systems, 0, 0.25);
    post_hit_damage_message(systems, 479, 0.5);
    post_hit_damage_message(systems, 480, 0.996);
    EXPECT_EQ(systems.messages,
              (std::vector<std::string>{"Aircraft hit: 25% damage", "Aircraft hit: 99% damage"}));
    // A clock earlier than the last message counts as no time passed.
    post_hit_damage_message(systems, 100, 1.0);
    EXPECT_EQ(systems.messages.size(), 2u);

    // A dropped text still starts the pause.
    AircraftSystems full = fresh();
    full.messages.assign(kMaxMessages, "x");
    post_hit_damage_message(full, 1000, 0.5);
    EXPECT_EQ(full.last_hit_message_tick, 1000u);
}

TEST(SystemMessages, KillPilotAndLossHappenOnce) {
    AircraftSystems systems = fresh();
    apply_system_damage(systems, 34, 0.0);
    systems.messages.clear();
    kill_pilot(systems, "Pilot killed in ground impact");
    kill_pilot(systems, "Pilot killed by cockpit hit");
    EXPECT_TRUE(systems.pilot.dead);
    EXPECT_FALSE(systems.pilot.wound_seconds.has_value());
    EXPECT_EQ(systems.messages, std::vector<std::string>{"Pilot killed in ground impact"});

    AircraftSystems ejected = fresh();
    ejected.pilot.ejected = true;
    kill_pilot(ejected, "Pilot killed before escape");
    EXPECT_FALSE(ejected.pilot.dead);
    EXPECT_TRUE(ejected.messages.empty());

    AircraftSystems lost = fresh();
    mark_aircraft_lost(lost, true);
    mark_aircraft_lost(lost, false);
    EXPECT_EQ(lost.structure.loss_cause, true);
    EXPECT_EQ(lost.messages, std::vector<std::string>{"Aircraft lost: out of bounds"});
    AircraftSystems overspeed = fresh();
    overspeed.messages.assign(kMaxMessages, "x");
    mark_aircraft_lost(overspeed, false);
    EXPECT_TRUE(overspeed.structure.destroyed);
    EXPECT_EQ(overspeed.structure.loss_cause, false);
    AircraftSystems fresh_lost = fresh();
    mark_aircraft_lost(fresh_lost, false);
    EXPECT_EQ(fresh_lost.messages, std::vector<std::string>{"Airframe failed: overspeed"});
}

// ---------------------------------------------------------------------------------------------
// Fuel

TEST(TankFuel, DrawTakesTanksInOrderThenTheOwnQuantity) {
    AircraftSystems systems =
        aircraft_systems_new(1, std::array<double, kTankCount>{30, 0, 50, 0, 0, 0, 0, 0, 0});
    double own = 40.0;
    draw_tank_fuel(systems, own, 100.0);
    EXPECT_EQ(systems.tank_fuel_lbs, kNoTanks);
    EXPECT_EQ(own, 20.0);
    EXPECT_EQ(fuel_used_and_total(systems), (std::pair{80.0, 0.0}));
    draw_tank_fuel(systems, own, 1000.0);
    EXPECT_EQ(own, 0.0);

    AircraftSystems partial =
        aircraft_systems_new(1, std::array<double, kTankCount>{30, 20, 0, 0, 0, 0, 0, 0, 5});
    double untouched = 7.0;
    draw_tank_fuel(partial, untouched, 40.0);
    EXPECT_EQ(partial.tank_fuel_lbs, (std::array<double, kTankCount>{0, 10, 0, 0, 0, 0, 0, 0, 5}));
    EXPECT_EQ(untouched, 7.0);
}

TEST(TankFuel, UnusableAmountsAreIgnored) {
    for (const double amount : {0.0, -0.0, -5.0, kNaN, std::numeric_limits<double>::infinity()}) {
        AircraftSystems systems =
            aircraft_systems_new(1, std::array<double, kTankCount>{30, 0, 0, 0, 0, 0, 0, 0, 0});
        double own = 10.0;
        draw_tank_fuel(systems, own, amount);
        EXPECT_EQ(systems.tank_fuel_lbs[0], 30.0) << amount;
        EXPECT_EQ(own, 10.0) << amount;
    }
}

// ---------------------------------------------------------------------------------------------
// Status line

TEST(StatusLine, UndamagedAtRest) {
    EXPECT_EQ(systems_status_line(fresh(), 0.0),
              "Damage 0% | TEMP 0% OIL 100% HYD 100% | Power 100%");
}

TEST(StatusLine, DamagePercentage) {
    const std::pair<double, std::uint32_t> cases[] = {
        {0.996, 99}, {1.0, 100}, {5.0, 100},  {-0.5, 0},      {kNaN, 0},
        {0.004, 0},  {0.005, 1}, {0.125, 13}, {0.999999, 99},
    };
    for (const auto& [fraction, percent] : cases) {
        EXPECT_EQ(damage_percent(fraction), percent) << fraction;
        EXPECT_TRUE(systems_status_line(fresh(), fraction)
                        .starts_with("Damage " + std::to_string(percent) + "% | TEMP"))
            << fraction;
    }
}

TEST(StatusLine, ReadsTheEngineAndFluids) {
    AircraftSystems systems = fresh();
    systems.engine.heat_percent = 74.6;
    systems.fluids.oil_pump_damage = 1;
    systems.fluids.oil_pressure = 0.9;
    systems.fluids.hydraulic_pressure = 0.125; // 12.5 is printed with ties to even
    systems.engine.power_fraction = 0.75;
    EXPECT_EQ(systems_status_line(systems, 0.5),
              "Damage 50% | TEMP 75% OIL 45% HYD 12% | Power 75%");
    apply_system_damage(systems, 4, 0.0);
    EXPECT_TRUE(systems_status_line(systems, 0.5).ends_with("HYD 12% | Power 0%"));
}

// ---------------------------------------------------------------------------------------------
// Control damage

TEST(ControlDamage, OutputOfDamagedControls) {
    const Axes hold{0.1, -0.2, 0.3};
    AircraftSystems systems = fresh();
    EXPECT_EQ(apply_control_damage(systems, {0.5, -0.5, 2.0}, hold, 7), (Axes{0.5, -0.5, 1.0}));

    AircraftSystems linkage = fresh();
    apply_system_damage(linkage, 27, 0.0);
    EXPECT_EQ(apply_control_damage(linkage, {1.0, 0.0, 0.0}, hold, 0)[0], 0.3);

    AircraftSystems bent = fresh();
    apply_system_damage(bent, 19, 0.0);
    apply_system_damage(bent, 22, 0.0);
    EXPECT_EQ(control_response(bent, {1.0, 0.0, 0.0}, hold, 0, 0.5), (Axes{0.25, -0.125, 0.0}));

    // No hydraulic pressure: the surfaces stay where they are, whatever the input.
    AircraftSystems dry = fresh();
    apply_system_damage(dry, 15, 0.0);
    EXPECT_EQ(apply_control_damage(dry, {1.0, kNaN, -1.0}, hold, 5), hold);
    EXPECT_EQ(control_response(systems, {1.0, 1.0, 1.0}, hold, 5, -0.0), hold);
}

TEST(ControlDamage, UnstableControlsWobbleAtTwoHertz) {
    AircraftSystems systems = fresh();
    apply_system_damage(systems, 28, 0.0);
    const Axes hold{};
    // Tick 15 is a quarter of a 2 Hz period: the full 0.2.
    EXPECT_EQ(apply_control_damage(systems, {0.0, 0.0, 0.0}, hold, 15)[0], 0.2);
    EXPECT_EQ(apply_control_damage(systems, {0.0, 0.0, 0.0}, hold, 0)[1], 0.0);
    EXPECT_NEAR(apply_control_damage(systems, {0.0, 0.0, 0.0}, hold, 45)[2], -0.2, 1e-15);
    EXPECT_NEAR(apply_control_damage(systems, {0.0, 0.0, 0.0}, hold, 60)[0], 0.0, 1e-15);
}

// ---------------------------------------------------------------------------------------------
// The per-tick step

// The 1-based tick on which the step first pushes `text`, or 0.
std::uint64_t first_tick_pushing(AircraftSystems& systems, const std::string& text,
                                 std::uint64_t limit, double throttle = 0.5, double load = 1.0) {
    double own = 0.0;
    for (std::uint64_t tick = 1; tick <= limit; ++tick) {
        systems.messages.clear();
        aircraft_systems_step(systems, true, throttle, load, 0.0, false, own);
        for (const std::string& pushed : systems.messages) {
            if (pushed == text)
                return tick;
        }
    }
    return 0;
}

TEST(SystemsStep, TickExactFailures) {
    struct Case {
        std::vector<std::size_t> kinds;
        double throttle;
        double load;
        std::string text;
        std::uint64_t tick;
    };
    const Case cases[] = {
        {{3}, 0.5, 1.0, "Aircraft destroyed by fire", 1200},
        {{35}, 0.5, 1.0, "Aircraft destroyed by fire", 600},
        {{34}, 0.5, 1.0, "Pilot condition critical: land immediately", 100801},
        {{34}, 0.5, 1.0, "Pilot died from wounds", 108001},
        {{7}, 0.5, 1.0, "Compressor failed: engine power lost", 3601},
        {{7, 7}, 0.5, 1.0, "Compressor failed: engine power lost", 1801},
        {{30}, 0.5, 9.5, "Airframe failed under G load", 241},
        {{30}, 0.5, -9.5, "Airframe failed under G load", 241},
    };
    for (const Case& c : cases) {
        AircraftSystems systems = fresh();
        for (const std::size_t kind : c.kinds)
            apply_system_damage(systems, kind, 0.0);
        EXPECT_EQ(first_tick_pushing(systems, c.text, 110000, c.throttle, c.load), c.tick)
            << c.text;
    }
}

TEST(SystemsStep, MessagesComeInSubStepOrder) {
    // Fluids, engine, structure, pilot: a tick that raises one text in each.
    AircraftSystems systems = fresh();
    systems.fluids.hydraulic_pressure = 0.25;
    systems.engine.heat_percent = 74.99;
    systems.fluids.oil_pressure = 0.5;
    systems.structure.fire_seconds = 0.001;
    apply_system_damage(systems, 34, 0.0);
    systems.pilot.wound_seconds = 60.001;
    systems.messages.clear();
    double own = 0.0;
    aircraft_systems_step(systems, true, 1.0, 1.0, 0.0, false, own);
    EXPECT_EQ(systems.messages,
              (std::vector<std::string>{
                  "Hydraulic pressure critical", "Engine overheating: reduce throttle",
                  "Aircraft destroyed by fire", "Pilot condition critical: land immediately"}));
}

TEST(SystemsStep, LeaksDrainTheOwnFuelAndALostRecordIsFrozen) {
    AircraftSystems systems =
        aircraft_systems_new(1, std::array<double, kTankCount>{100, 0, 0, 0, 0, 0, 0, 0, 0});
    apply_system_damage(systems, 1, 0.0);
    apply_system_damage(systems, 1, 0.0);
    double own = 10.0;
    aircraft_systems_step(systems, true, 0.5, 1.0, 0.0, false, own);
    EXPECT_EQ(own, 10.0 + 2.0 * -4.0 * 0.008333333333333333);
    EXPECT_EQ(systems.tank_fuel_lbs[0], 100.0);
    double empty = 0.001;
    aircraft_systems_step(systems, true, 0.5, 1.0, 0.0, false, empty);
    EXPECT_EQ(empty, 0.0);

    for (const bool pilot_dead : {false, true}) {
        AircraftSystems frozen = systems;
        if (pilot_dead)
            kill_pilot(frozen, "Pilot killed by cockpit hit");
        else
            mark_aircraft_lost(frozen, true);
        const AircraftSystems before = frozen;
        double fuel = 10.0;
        aircraft_systems_step(frozen, true, 1.0, 12.0, 1.0, false, fuel);
        EXPECT_EQ(frozen, before);
        EXPECT_EQ(fuel, 10.0);
    }
}

TEST(SystemsStep, OnlyRestingOnTheGroundTreatsWounds) {
    AircraftSystems systems = fresh();
    apply_system_damage(systems, 34, 0.0);
    systems.messages.clear();
    double own = 0.0;
    aircraft_systems_step(systems, true, 0.5, 1.0, 0.0, true, own);
    EXPECT_EQ(systems.messages, std::vector<std::string>{"Pilot wounds treated after landing"});
}

// ---------------------------------------------------------------------------------------------
// Determinism

void hash_double(std::vector<std::uint8_t>& out, double value) {
    const auto word = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

// Every value of the record, floats as bits.
std::uint64_t record_hash(const AircraftSystems& s) {
    std::vector<std::uint8_t> out(s.damage_counts.begin(), s.damage_counts.end());
    for (const double v :
         {s.engine.heat_percent, s.engine.power_fraction, s.engine.flameout_seconds,
          s.engine.compressor_strain_seconds, s.fluids.oil_pressure, s.fluids.hydraulic_pressure,
          s.initial_fuel_lbs, s.controls.throttle_jam.value_or(-1.0),
          s.structure.fire_seconds.value_or(-1.0), s.structure.overload_seconds,
          s.pilot.wound_seconds.value_or(-1.0)})
        hash_double(out, v);
    for (const double v : s.tank_fuel_lbs)
        hash_double(out, v);
    for (const std::uint8_t v :
         {s.engine.engine_count, s.engine.compressor_damage, s.fluids.oil_pump_damage,
          s.fluids.oil_leaks, s.fluids.hydraulic_leaks, s.fuel_leaks})
        out.push_back(v);
    for (const bool v : {s.engine.severe_damage, s.engine.restart_armed, s.engine.overheat_warned,
                         s.fluids.oil_warned, s.fluids.hydraulic_warned, s.structure.destroyed,
                         s.structure.wing_damaged, s.structure.weakened, s.pilot.critical_warned,
                         s.pilot.dead, s.pilot.ejected})
        out.push_back(v ? 1 : 0);
    for (const std::string& m : s.messages) {
        out.insert(out.end(), m.begin(), m.end());
        out.push_back(0);
    }
    return kerv_codec::fnv1a_64(out);
}

// A scripted flight of the systems: damage along the way, changing inputs, 3000 ticks.
std::vector<std::uint64_t> scripted_run() {
    AircraftSystems systems =
        aircraft_systems_new(3, std::array<double, kTankCount>{900, 400, 0, 250, 0, 0, 0, 0, 75});
    std::vector<std::uint64_t> hashes;
    double own = 500.0;
    const std::size_t script[] = {13, 1, 7, 12, 30, 4, 34, 14, 9, 6, 28, 23};
    for (std::uint64_t tick = 0; tick < 3000; ++tick) {
        if (tick % 200 == 0 && tick / 200 < std::size(script))
            apply_system_damage(systems, script[tick / 200], 0.3);
        const double throttle = static_cast<double>(tick % 97) / 96.0;
        const double load = 1.0 + 9.0 * static_cast<double>(tick % 13) / 12.0;
        aircraft_systems_step(systems, tick % 400 < 350, throttle, load,
                              static_cast<double>(tick) / 6000.0, false, own);
        draw_tank_fuel(systems, own, 0.37);
        post_hit_damage_message(systems, tick, static_cast<double>(tick) / 2500.0);
        const Axes out =
            apply_control_damage(systems, {throttle - 0.5, 0.25, -0.75}, {0.0, 0.0, 0.0}, tick);
        if (tick % 100 == 0) {
            hashes.push_back(record_hash(systems));
            hashes.push_back(std::bit_cast<std::uint64_t>(own));
            const std::string line =
                systems_status_line(systems, static_cast<double>(tick) / 2500.0);
            hashes.push_back(kerv_codec::fnv1a_64(
                std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size())));
            for (const double v : out)
                hashes.push_back(std::bit_cast<std::uint64_t>(v));
        }
        if (tick % 700 == 0)
            systems.messages.clear();
    }
    hashes.push_back(record_hash(systems));
    return hashes;
}

TEST(SystemsDeterminism, ScriptedRunRepeatsBitForBit) {
    const std::vector<std::uint64_t> first = scripted_run();
    EXPECT_EQ(first, scripted_run());
    // The same run in every build.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(first.data());
    EXPECT_EQ(kerv_codec::fnv1a_64(std::span(bytes, first.size() * sizeof(std::uint64_t))),
              0xd0e46cdb197cf1cbu);
}

} // namespace
