// Cost of one flight-step tick of one aircraft: the exact F18 model on the airframe path, without
// and with the research model, over flat ground, single-threaded. Each benchmark also counts the
// heap allocations made inside the timed ticks ("allocations_per_tick"), which should be 0.

#include "kerv_sim/flight/services.hpp"
#include "kerv_sim/flight/step_entry.hpp"
#include "kerv_sim/flight/test_fixtures.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_allocations{0};

void* counted_allocation(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return counted_allocation(size);
}
void* operator new[](std::size_t size) {
    return counted_allocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using kerv_sim::flight::state::FlightState;
namespace flight = kerv_sim::flight;

// Ticks flown from one start before the aircraft is put back, so every measured tick is one of
// the first ten seconds of a flight at 10000 ft.
constexpr int kFlightTicks = 1200;

FlightState f18_start(bool research) {
    auto model = flight::model::select_flight_model(flight::test::aircraft_record(
        kerv_formats::aircraft::AircraftId::F18, "F/A-18D", "F18.SH"));
    if (!model)
        throw std::logic_error("the F18 record does not build");
    FlightState s = flight::setup::flight_setup(*model, {0.0, 10000.0, 0.0});
    if (research && !flight::services::seed_flight_rng(s, 1))
        throw std::logic_error("the research model does not seed");
    return s;
}

void flight_tick(benchmark::State& bench, bool research) {
    const FlightState start = f18_start(research);
    FlightState s = start;
    flight::gear_contact::GearContact contact;
    const flight::input::FlightInput hands_off;
    const flight::ground::FlatGroundAtZero ground;
    int flown = 0;
    std::uint64_t ticks = 0;
    g_allocations = 0;
    for (auto _ : bench) {
        if (flown == kFlightTicks) {
            bench.PauseTiming();
            g_counting = false;
            s = start;
            contact = {};
            flown = 0;
            bench.ResumeTiming();
        }
        g_counting = true;
        flight::step::flight_step_entry(s, hands_off, ground, contact);
        g_counting = false;
        benchmark::DoNotOptimize(s.position_ft);
        ++flown;
        ++ticks;
    }
    bench.counters["allocations_per_tick"] =
        ticks == 0 ? 0.0 : static_cast<double>(g_allocations.load()) / static_cast<double>(ticks);
}

void BM_FlightTickAirframe(benchmark::State& bench) {
    flight_tick(bench, false);
}
void BM_FlightTickAirframeResearch(benchmark::State& bench) {
    flight_tick(bench, true);
}

BENCHMARK(BM_FlightTickAirframe);
BENCHMARK(BM_FlightTickAirframeResearch);

} // namespace
