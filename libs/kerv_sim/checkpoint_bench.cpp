// Cost of the native path of the flight step (the F18 in native mode with the synthetic tables,
// flying level at 10000 ft) and of the checkpoint coding of one flight state (an F18 with the
// research model after 600 ticks of flight): nanoseconds per state and the bytes it takes.

#include "kerv_sim/flight/scripted_flight.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using kerv_sim::flight::state::FlightState;
namespace flight = kerv_sim::flight;
namespace codec = kerv_sim::checkpoint::flight_state;

// Ticks flown from one start before the aircraft is put back.
constexpr int kFlightTicks = 1200;

void BM_FlightTickNative(benchmark::State& bench) {
    const FlightState start = flight::test::native_f18({0.0, 10000.0, 0.0});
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
    if (s.native->error)
        bench.SkipWithError(s.native->error->c_str());
}

// An F18 with the research model after 600 ticks of gentle flight: every block of the state
// away from its setup value that a flight moves.
FlightState flown_state() {
    FlightState s = flight::test::complete_f18({0.0, 10000.0, 0.0});
    if (!flight::services::seed_flight_rng(s, 7))
        throw std::logic_error("the research model does not seed");
    s.airspeed_fps = 500.0;
    s.velocity_fps = {0.0, 0.0, 500.0};
    flight::gear_contact::GearContact contact;
    flight::input::FlightInput in;
    in.pitch = 0.1;
    in.roll = 0.2;
    in.throttle = 0.8;
    for (int t = 0; t < 600; ++t)
        flight::step::flight_step_entry(s, in, flight::ground::FlatGroundAtZero{}, contact);
    return s;
}

std::vector<std::uint8_t> encoded(const FlightState& s) {
    kerv_codec::BitWriter writer;
    if (!codec::encode_flight_state(s, writer).has_value())
        throw std::logic_error("the flight state does not encode");
    return writer.take_bytes();
}

void BM_FlightStateEncode(benchmark::State& bench) {
    const FlightState s = flown_state();
    std::size_t bytes = 0;
    for (auto _ : bench) {
        kerv_codec::BitWriter writer;
        if (!codec::encode_flight_state(s, writer).has_value())
            throw std::logic_error("the flight state does not encode");
        const auto out = writer.take_bytes();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    bench.counters["bytes_per_state"] = static_cast<double>(bytes);
}

void BM_FlightStateDecode(benchmark::State& bench) {
    const FlightState s = flown_state();
    const auto bytes = encoded(s);
    const auto model = codec::rebuild_flight_model(s);
    if (!model)
        throw std::logic_error("the flight model does not rebuild");
    for (auto _ : bench) {
        kerv_codec::BitReader reader(bytes);
        auto decoded = codec::decode_flight_state(reader, nullptr, *model);
        if (!decoded)
            throw std::logic_error("the flight state does not decode");
        benchmark::DoNotOptimize(decoded->position_ft);
    }
    bench.counters["bytes_per_state"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_FlightTickNative);
BENCHMARK(BM_FlightStateEncode);
BENCHMARK(BM_FlightStateDecode);

} // namespace
