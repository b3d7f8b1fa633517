// Cost of one powered-step tick of one helicopter: an Ah64 with the research model set up in a
// hover at 200 ft over flat ground and flown hands off, single-threaded. One benchmark times the
// powered step alone (the control trim, the ground under the aircraft and the helicopter law),
// the other the whole tick through the flight step's entry. The goal is 3 us per aircraft-tick.

#include "kerv_sim/flight/powered/acceptance_fixtures.hpp"

#include <benchmark/benchmark.h>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::state::FlightState;
namespace flight = kerv_sim::flight;

// Ticks flown from one start before the aircraft is put back, so every measured tick is one of
// the first ten seconds of the hover.
constexpr int kFlightTicks = 1200;

void BM_PoweredStepHelicopter(benchmark::State& bench) {
    const FlightState start = flight::test::hovering_rotorcraft(AircraftId::Ah64);
    FlightState s = start;
    flight::input::GroundMemo memo;
    flight::gear_contact::GearContact contact;
    const flight::ground::FlatGroundAtZero ground;
    int flown = 0;
    for (auto _ : bench) {
        if (flown == kFlightTicks) {
            bench.PauseTiming();
            s = start;
            memo = {};
            contact = {};
            flown = 0;
            bench.ResumeTiming();
        }
        s.tick += 1;
        flight::test::step_once(s, ground, memo, contact);
        benchmark::DoNotOptimize(s.position_ft);
        ++flown;
    }
}

void BM_FlightTickHelicopterHover(benchmark::State& bench) {
    const FlightState start = flight::test::hovering_rotorcraft(AircraftId::Ah64);
    FlightState s = start;
    flight::gear_contact::GearContact contact;
    const flight::input::FlightInput hands_off;
    const flight::ground::FlatGroundAtZero ground;
    int flown = 0;
    for (auto _ : bench) {
        if (flown == kFlightTicks) {
            bench.PauseTiming();
            s = start;
            contact = {};
            flown = 0;
            bench.ResumeTiming();
        }
        flight::step::flight_step_entry(s, hands_off, ground, contact);
        benchmark::DoNotOptimize(s.position_ft);
        ++flown;
    }
}

BENCHMARK(BM_PoweredStepHelicopter);
BENCHMARK(BM_FlightTickHelicopterHover);

} // namespace
