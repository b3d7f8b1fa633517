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

// Times `tick(state, memo, contact)` on a hovering Ah64, putting it back every `kFlightTicks`.
template <class Tick> void hover_ticks(benchmark::State& bench, const Tick& tick) {
    const FlightState start = flight::test::hovering_rotorcraft(AircraftId::Ah64);
    FlightState s = start;
    flight::input::GroundMemo memo;
    flight::gear_contact::GearContact contact;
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
        tick(s, memo, contact);
        benchmark::DoNotOptimize(s.position_ft);
        ++flown;
    }
}

void BM_PoweredStepHelicopter(benchmark::State& bench) {
    const flight::ground::FlatGroundAtZero ground;
    hover_ticks(bench, [&](FlightState& s, flight::input::GroundMemo& memo,
                           flight::gear_contact::GearContact& contact) {
        s.tick += 1;
        flight::test::step_once(s, ground, memo, contact);
    });
}

void BM_FlightTickHelicopterHover(benchmark::State& bench) {
    const flight::ground::FlatGroundAtZero ground;
    const flight::input::FlightInput hands_off;
    hover_ticks(bench, [&](FlightState& s, flight::input::GroundMemo&,
                           flight::gear_contact::GearContact& contact) {
        flight::step::flight_step_entry(s, hands_off, ground, contact);
    });
}

BENCHMARK(BM_PoweredStepHelicopter);
BENCHMARK(BM_FlightTickHelicopterHover);

} // namespace
