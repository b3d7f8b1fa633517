// The per-tick rules of the engine, fluids, structure and pilot, driven tick by tick. Every
// timing here is counted in calls of the step: the tick on which a threshold is crossed must be
// the same in every build.

#include "kerv_sim/aircraft_systems/engine.hpp"
#include "kerv_sim/aircraft_systems/fluids.hpp"
#include "kerv_sim/aircraft_systems/pilot.hpp"
#include "kerv_sim/aircraft_systems/structure.hpp"
#include "kerv_sim/models/config.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kerv_sim::aircraft_systems;
using engine::EngineState;
using fluids::FluidState;
using pilot::PilotState;
using structure::StructureState;
using Texts = std::vector<std::string>;

static_assert(kerv_sim::models::config::kTickSeconds == 0.008333333333333333);
constexpr double kTick = 0.008333333333333333;

// The 1-based number of the first call of `step` that raises `text`, or 0 within `limit`.
std::uint64_t first_tick_raising(const std::function<Texts()>& step, const std::string& text,
                                 std::uint64_t limit) {
    for (std::uint64_t tick = 1; tick <= limit; ++tick) {
        for (const std::string& raised : step()) {
            if (raised == text)
                return tick;
        }
    }
    return 0;
}

EngineState engine_with(std::uint8_t count) {
    EngineState engine;
    engine.engine_count = count;
    return engine;
}

// ---------------------------------------------------------------------------------------------
// Engine damage

TEST(EngineDamage, ShutdownsSearchForARunningEngine) {
    // Kind 10 starts with the last engine, kind 9 with the first; both fall back to the first
    // running engine from engine 0 and do nothing once all are down.
    EngineState engine = engine_with(2);
    engine::engine_damage(engine, 10);
    EXPECT_EQ(engine.engine_shut_down, (std::array<bool, 4>{false, true, false, false}));
    EXPECT_EQ(engine.power_fraction, 0.5);
    engine::engine_damage(engine, 10);
    EXPECT_EQ(engine.engine_shut_down, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(engine.power_fraction, 0.0);
    engine::engine_damage(engine, 9);
    EXPECT_EQ(engine.power_fraction, 0.0);

    EngineState four = engine_with(4);
    engine::engine_damage(four, 9);
    engine::engine_damage(four, 9);
    EXPECT_EQ(four.engine_shut_down, (std::array<bool, 4>{true, true, false, false}));
    engine::engine_damage(four, 10);
    EXPECT_EQ(four.engine_shut_down, (std::array<bool, 4>{true, true, false, true}));
    EXPECT_EQ(four.power_fraction, 0.25);
}

TEST(EngineDamage, ShutdownOfADecodedCountStaysInsideTheFourSlots) {
    for (const std::uint8_t count : {std::uint8_t{0}, std::uint8_t{7}, std::uint8_t{255}}) {
        EngineState engine = engine_with(count);
        for (int i = 0; i < 6; ++i)
            engine::engine_damage(engine, 10);
        EXPECT_GE(engine.power_fraction, 0.0) << int{count};
    }
}

TEST(EngineDamage, PowerKinds) {
    struct Case {
        std::size_t kind;
        double start;
        double power;
    };
    const Case cases[] = {
        {2, 1.0, 0.0}, {5, 1.0, 0.75}, {5, 0.1, 0.0}, {6, 1.0, 0.25},
        {6, 0.1, 0.1}, {7, 0.2, 0.0},  {3, 0.5, 0.5}, {8, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        EngineState engine;
        engine.power_fraction = c.start;
        engine::engine_damage(engine, c.kind);
        EXPECT_EQ(engine.power_fraction, c.power) << c.kind;
    }
    EngineState engine;
    engine.compressor_damage = 255;
    engine::engine_damage(engine, 7);
    EXPECT_EQ(engine.compressor_damage, 255);
    engine::engine_damage(engine, 6);
    EXPECT_TRUE(engine.severe_damage);
}

TEST(EngineDamage, FlameoutRestartsTheCountAndDisarms) {
    EngineState engine;
    engine::engine_damage(engine, 4);
    engine.restart_armed = true;
    engine.flameout_seconds = 1.0;
    engine::engine_damage(engine, 4);
    EXPECT_EQ(engine.flameout_seconds, 6.0);
    EXPECT_FALSE(engine.restart_armed);
}

// ---------------------------------------------------------------------------------------------
// Engine step

TEST(EngineStep, CompressorFailsOnTheTickTheStrainReachesThirtySeconds) {
    // One event: 1/120 s of strain per tick above 25 % throttle; two events: twice that.
    for (const auto& [events, tick] : {std::pair{1, 3601ull}, std::pair{2, 1801ull}}) {
        EngineState engine;
        for (int i = 0; i < events; ++i)
            engine::engine_damage(engine, 7);
        const auto step = [&engine] {
            return engine::engine_condition_step(engine, true, 0.5, 1.0, false);
        };
        EXPECT_EQ(first_tick_raising(step, "Compressor failed: engine power lost", 5000), tick);
        EXPECT_EQ(engine.power_fraction, 0.0);
    }
}

TEST(EngineStep, CompressorStrainNeedsRunningAboveAQuarterThrottle) {
    EngineState engine;
    engine::engine_damage(engine, 7);
    for (int i = 0; i < 5000; ++i) {
        engine::engine_condition_step(engine, true, 0.25, 1.0, false);
        engine::engine_condition_step(engine, false, 1.0, 1.0, false);
    }
    EXPECT_EQ(engine.compressor_strain_seconds, 0.0);
    EXPECT_EQ(engine.power_fraction, 0.75);
}

TEST(EngineStep, FlameoutTimerConditionFirstHoldsOnTick719) {
    EngineState engine;
    engine::engine_damage(engine, 4);
    std::uint64_t first = 0;
    for (std::uint64_t tick = 1; tick <= 800 && first == 0; ++tick) {
        engine::engine_condition_step(engine, false, 1.0, 1.0, false);
        if (engine.flameout_seconds <= kTick)
            first = tick;
    }
    EXPECT_EQ(first, 719u);
    EXPECT_LT(engine.flameout_seconds, kTick);
    EXPECT_GT(engine.flameout_seconds, 0.0);
}

TEST(EngineStep, RestartNeedsTheThrottleCycledThroughAQuarter) {
    EngineState engine;
    engine::engine_damage(engine, 4);
    // Full throttle throughout: the timer rests on its floor and never restarts.
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(engine::engine_condition_step(engine, false, 1.0, 1.0, false).empty());
    EXPECT_EQ(engine.flameout_seconds, engine::kFlameoutFloorSeconds);
    // Throttle to 25 % arms; the first tick above 25 % restarts.
    EXPECT_TRUE(engine::engine_condition_step(engine, false, 0.25, 1.0, false).empty());
    EXPECT_TRUE(engine.restart_armed);
    EXPECT_EQ(engine::engine_condition_step(engine, false, 0.26, 1.0, false),
              Texts{"Engine restarted"});
    EXPECT_EQ(engine.flameout_seconds, 0.0);
}

TEST(EngineStep, EarlyArmingRestartsOnceTheTimerIsDown) {
    EngineState engine;
    engine::engine_damage(engine, 4);
    engine::engine_condition_step(engine, false, 0.0, 1.0, false);
    const auto step = [&engine] {
        return engine::engine_condition_step(engine, false, 0.9, 1.0, false);
    };
    // Armed on tick 1; the restart comes when the timer first reaches one tick (tick 719).
    EXPECT_EQ(first_tick_raising(step, "Engine restarted", 1000), 718u);
}

TEST(EngineStep, HeatWarnsOnceAndFailsTheEngine) {
    // No cooling at full throttle: +6.1 % a second.
    EngineState engine;
    std::uint64_t warned = 0;
    std::uint64_t failed = 0;
    int warnings = 0;
    for (std::uint64_t tick = 1; tick <= 3000; ++tick) {
        const double before = engine.heat_percent;
        for (const std::string& text :
             engine::engine_condition_step(engine, true, 1.0, 0.0, false)) {
            if (text == "Engine overheating: reduce throttle") {
                ++warnings;
                warned = tick;
                EXPECT_LT(before, 75.0);
                EXPECT_GE(engine.heat_percent, 75.0);
            }
            if (text == "Engine failed from overheating") {
                failed = tick;
                EXPECT_EQ(engine.heat_percent, 100.0);
            }
        }
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_NE(warned, 0u);
    EXPECT_GT(failed, warned);
    EXPECT_EQ(engine.power_fraction, 0.0);
    EXPECT_EQ(engine.heat_percent, 100.0);
}

TEST(EngineStep, HeatRates) {
    struct Case {
        bool running;
        double throttle;
        double cooling;
        bool fire;
        double expected; // after one tick from 50 %
    };
    const Case cases[] = {
        {true, 1.0, 1.0, false, 50.0 + -2.0 * kTick},
        {false, 1.0, 0.0, false, 50.0 + -2.0 * kTick},
        {true, 1.0, 0.0, false, 50.0 + (6.0 * 1.0 + 0.1) * (1.0 - 0.0) * kTick},
        {true, 0.5, 0.5, false, 50.0 + (6.0 * 0.5 + 0.1) * (1.0 - 0.5) * kTick},
        {false, 0.0, 1.0, true, 50.0 + 10.0 * kTick},
    };
    for (const Case& c : cases) {
        EngineState engine;
        engine.heat_percent = 50.0;
        engine::engine_condition_step(engine, c.running, c.throttle, c.cooling, c.fire);
        EXPECT_EQ(engine.heat_percent, c.expected);
    }
    // A NaN throttle does not poison the heat.
    EngineState engine;
    engine::engine_condition_step(engine, true, std::numeric_limits<double>::quiet_NaN(), 0.0,
                                  false);
    EXPECT_EQ(engine.heat_percent, 0.0);
}

TEST(EngineStep, SevereDamageDecaysHalfAPercentASecond) {
    EngineState engine;
    engine::engine_damage(engine, 6);
    for (int i = 0; i < 120; ++i)
        engine::engine_condition_step(engine, true, 0.5, 1.0, false);
    EXPECT_NEAR(engine.power_fraction, 0.245, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Fluids

TEST(FluidsStep, OilPumpDamageHalvesTheEffectivePressure) {
    FluidState fluids;
    fluids.oil_pump_damage = 1;
    EXPECT_EQ(fluids::effective_oil_pressure(fluids), 0.5);
    EXPECT_TRUE(fluids::fluids_step(fluids).empty());
    fluids.oil_pump_damage = 2;
    EXPECT_EQ(fluids::effective_oil_pressure(fluids), 0.25);
    EXPECT_EQ(fluids::fluids_step(fluids), Texts{"Oil pressure critical"});
    EXPECT_TRUE(fluids::fluids_step(fluids).empty());
    fluids.oil_pump_damage = 255;
    EXPECT_GE(fluids::effective_oil_pressure(fluids), 0.0);
}

TEST(FluidsStep, LeaksLoseOnePercentASecondEachAndWarnOnce) {
    FluidState fluids;
    fluids.hydraulic_leaks = 3;
    fluids.oil_leaks = 1;
    fluids::fluids_step(fluids);
    EXPECT_EQ(fluids.hydraulic_pressure, 1.0 - 3.0 * 0.01 * kTick);
    EXPECT_EQ(fluids.oil_pressure, 1.0 - 1.0 * 0.01 * kTick);
    int oil = 0;
    int hydraulic = 0;
    for (int i = 0; i < 120 * 120; ++i) {
        for (const std::string& text : fluids::fluids_step(fluids)) {
            oil += text == "Oil pressure critical";
            hydraulic += text == "Hydraulic pressure critical";
        }
    }
    EXPECT_EQ(oil, 1);
    EXPECT_EQ(hydraulic, 1);
    EXPECT_EQ(fluids.hydraulic_pressure, 0.0);
    EXPECT_TRUE(fluids.oil_warned && fluids.hydraulic_warned);
}

// ---------------------------------------------------------------------------------------------
// Structure

TEST(StructureStep, TenSecondFireDestroysOnTick1200) {
    StructureState structure;
    structure::start_fire(structure, 10.0);
    const auto step = [&structure] { return structure::structure_step(structure, 1.0, 0.0); };
    EXPECT_EQ(first_tick_raising(step, "Aircraft destroyed by fire", 2000), 1200u);
    EXPECT_TRUE(structure.destroyed);
}

TEST(StructureStep, FireKeepsTheShorterTime) {
    StructureState structure;
    structure::start_fire(structure, 10.0);
    structure::start_fire(structure, 5.0);
    EXPECT_EQ(structure.fire_seconds, 5.0);
    structure::start_fire(structure, 10.0);
    EXPECT_EQ(structure.fire_seconds, 5.0);
}

TEST(StructureStep, WeakenedStructureBreaksOnThe241stTickAboveItsLimit) {
    for (const double load : {9.5, -9.5}) {
        StructureState structure;
        structure.weakened = true;
        const auto step = [&structure, load] {
            return structure::structure_step(structure, load, 0.0);
        };
        EXPECT_EQ(first_tick_raising(step, "Airframe failed under G load", 1000), 241u) << load;
    }
}

TEST(StructureStep, GLimitFallsWithDamageToTwo) {
    struct Case {
        double load;
        double damage;
        bool counts;
    };
    const Case cases[] = {
        {9.0, 0.0, false},
        {9.01, 0.0, true},
        {4.6, 0.5, true},
        {4.4, 0.5, false},
        {2.0, 1.0, false},
        {2.01, 1.0, true},
        {2.01, 0.9, true},
        {1.9, 5.0, false},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, false},
        {3.0, std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        StructureState structure;
        structure.weakened = true;
        structure::structure_step(structure, c.load, c.damage);
        EXPECT_EQ(structure.overload_seconds > 0.0, c.counts) << c.load << " " << c.damage;
    }
    StructureState sound;
    structure::structure_step(sound, 20.0, 1.0);
    EXPECT_EQ(sound.overload_seconds, 0.0);
}

TEST(StructureStep, FireAndOverloadCanBothFinishInOneTick) {
    StructureState structure;
    structure.weakened = true;
    structure.fire_seconds = kTick;
    structure.overload_seconds = 2.0 - kTick;
    EXPECT_EQ(structure::structure_step(structure, 10.0, 0.0),
              (Texts{"Aircraft destroyed by fire", "Airframe failed under G load"}));
}

// ---------------------------------------------------------------------------------------------
// Pilot

TEST(PilotCondition, NineHundredSecondWoundWarnsAndKills) {
    PilotState pilot;
    pilot::wound_pilot(pilot);
    std::uint64_t critical = 0;
    std::uint64_t died = 0;
    for (std::uint64_t tick = 1; tick <= 110000 && died == 0; ++tick) {
        for (const std::string& text : pilot::pilot_condition(pilot, false)) {
            if (text == "Pilot condition critical: land immediately")
                critical = tick;
            if (text == "Pilot died from wounds")
                died = tick;
        }
    }
    EXPECT_EQ(critical, 100801u);
    EXPECT_EQ(died, 108001u);
    EXPECT_TRUE(pilot.dead);
    EXPECT_TRUE(pilot::pilot_condition(pilot, true).empty());
}

TEST(PilotCondition, SecondWoundHalvesAndRearmsTheWarning) {
    PilotState pilot;
    pilot::wound_pilot(pilot);
    pilot::wound_pilot(pilot);
    EXPECT_EQ(pilot.wound_seconds, 450.0);
    pilot::wound_pilot(pilot);
    EXPECT_EQ(pilot.wound_seconds, 225.0);

    pilot.wound_seconds = 60.0 + kTick / 2;
    EXPECT_EQ(pilot::pilot_condition(pilot, false),
              Texts{"Pilot condition critical: land immediately"});
    pilot::wound_pilot(pilot);
    EXPECT_FALSE(pilot.critical_warned);
    EXPECT_EQ(pilot::pilot_condition(pilot, false),
              Texts{"Pilot condition critical: land immediately"});
}

TEST(PilotCondition, RestingOnTheGroundTreatsAWoundOnce) {
    PilotState pilot;
    EXPECT_TRUE(pilot::pilot_condition(pilot, true).empty());
    pilot::wound_pilot(pilot);
    EXPECT_EQ(pilot::pilot_condition(pilot, true), Texts{"Pilot wounds treated after landing"});
    EXPECT_FALSE(pilot.wound_seconds.has_value());
    EXPECT_TRUE(pilot::pilot_condition(pilot, true).empty());
}

TEST(PilotCondition, DeadOrEjectedPilotsTakeNoWound) {
    PilotState dead;
    dead.dead = true;
    pilot::wound_pilot(dead);
    PilotState ejected;
    ejected.ejected = true;
    pilot::wound_pilot(ejected);
    EXPECT_FALSE(dead.wound_seconds.has_value());
    EXPECT_FALSE(ejected.wound_seconds.has_value());
}

// ---------------------------------------------------------------------------------------------
// Determinism: each step run twice on fresh states gives the same bits.

std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

template <class Run> void expect_same_twice(const Run& run) {
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first, second);
}

TEST(SubsystemDeterminism, EachStepRepeatsBitForBit) {
    expect_same_twice([] {
        std::vector<std::uint64_t> trace;
        EngineState engine = engine_with(3);
        engine::engine_damage(engine, 7);
        engine::engine_damage(engine, 6);
        engine::engine_damage(engine, 4);
        for (int i = 0; i < 2000; ++i) {
            const double throttle = (i % 7) / 6.0;
            const Texts texts =
                engine::engine_condition_step(engine, i % 3 != 0, throttle, (i % 5) / 4.0, i < 50);
            trace.insert(trace.end(), {bits(engine.heat_percent), bits(engine.power_fraction),
                                       bits(engine.flameout_seconds),
                                       bits(engine.compressor_strain_seconds), texts.size()});
        }
        return trace;
    });
    expect_same_twice([] {
        std::vector<std::uint64_t> trace;
        FluidState fluids;
        fluids.oil_leaks = 7;
        fluids.hydraulic_leaks = 3;
        fluids.oil_pump_damage = 1;
        for (int i = 0; i < 2000; ++i) {
            const Texts texts = fluids::fluids_step(fluids);
            trace.insert(trace.end(), {bits(fluids.oil_pressure), bits(fluids.hydraulic_pressure),
                                       texts.size()});
        }
        return trace;
    });
    expect_same_twice([] {
        std::vector<std::uint64_t> trace;
        StructureState structure;
        structure.weakened = true;
        structure::start_fire(structure, 3.3);
        for (int i = 0; i < 500; ++i) {
            const Texts texts = structure::structure_step(structure, (i % 11) - 5.5, i / 600.0);
            trace.insert(trace.end(), {bits(*structure.fire_seconds),
                                       bits(structure.overload_seconds), texts.size()});
        }
        return trace;
    });
    expect_same_twice([] {
        std::vector<std::uint64_t> trace;
        PilotState pilot;
        pilot::wound_pilot(pilot);
        pilot::wound_pilot(pilot);
        for (int i = 0; i < 60000 && !pilot.dead; ++i) {
            const Texts texts = pilot::pilot_condition(pilot, false);
            trace.insert(trace.end(), {bits(pilot.wound_seconds.value_or(-1.0)), texts.size()});
        }
        return trace;
    });
}

} // namespace
