// DCL explode throughput on text-like and binary-like streams for each dictionary size,
// measured beside a system DCL library where one is installed.

#include "kerv_formats/dcl.hpp"

#include "kerv_test_support/archives.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef KERV_HAVE_DYNAMITE
extern "C" {
#include <libdynamite.h>
}
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kDataSize = 4 * 1024 * 1024;

// Words drawn with a skewed frequency, in lines of record-like text.
Bytes text_like(std::size_t size) {
    std::mt19937 rng(1);
    const std::array<const char*, 24> words{
        "AIRCRAFT", "WEAPON", "SPEED",  "ALTITUDE", "0",       "1",     "100",  "250",
        "HEADING",  "RANGE",  "SENSOR", "RADAR",    "MISSILE", "GUN",   "FUEL", "THRUST",
        "DRAG",     "LIFT",   "WING",   "SHAPE",    "F18",     "MIG29", "SAM",  "TARGET"};
    std::string out;
    out.reserve(size + 64);
    while (out.size() < size) {
        const unsigned n = 2 + rng() % 6;
        out += "    ";
        for (unsigned i = 0; i < n; ++i) {
            const unsigned pick = std::min(rng() % 24, rng() % 24);
            out += words[pick];
            out += i + 1 < n ? " " : "\r\n";
            if (rng() % 5 == 0)
                out += std::to_string(rng() % 5000) + " ";
        }
    }
    out.resize(size);
    return {out.begin(), out.end()};
}

// Shape-like records: small coordinate deltas, repeated opcodes, zero runs and some noise.
Bytes binary_like(std::size_t size) {
    std::mt19937 rng(2);
    Bytes out;
    out.reserve(size + 64);
    std::int16_t x = 0;
    std::int16_t y = 0;
    while (out.size() < size) {
        switch (rng() % 4) {
        case 0:
            for (int i = 0; i < 8; ++i) {
                x = static_cast<std::int16_t>(x + static_cast<int>(rng() % 33) - 16);
                y = static_cast<std::int16_t>(y + static_cast<int>(rng() % 33) - 16);
                for (std::int16_t v : {x, y}) {
                    out.push_back(static_cast<std::uint8_t>(v));
                    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
                }
            }
            break;
        case 1:
            for (std::uint8_t b : {0x1A, 0x00, 0x04, 0x00, 0x7F, 0x02})
                out.push_back(b);
            break;
        case 2:
            out.insert(out.end(), 8 + rng() % 40, 0);
            break;
        default:
            for (unsigned i = 0, n = 4 + rng() % 24; i < n; ++i)
                out.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    out.resize(size);
    return out;
}

struct Case {
    Bytes data;
    Bytes stream;
};

const Case& stream_for(int kind, int dict_code) {
    static std::map<std::pair<int, int>, Case> cache;
    auto& c = cache[{kind, dict_code}];
    if (c.stream.empty()) {
        c.data = kind == 0 ? text_like(kDataSize) : binary_like(kDataSize);
        c.stream = kerv_test_support::dcl_implode(c.data, static_cast<std::uint8_t>(dict_code));
        auto check = kerv_formats::dcl::dcl_explode(c.stream, c.data.size(), c.data.size());
        if (!check || *check != c.data)
            throw std::runtime_error("benchmark stream does not round-trip");
    }
    return c;
}

void label(benchmark::State& state, const Case& c) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.data.size()));
    state.SetLabel(
        (state.range(0) == 0 ? "text" : "binary") + std::string(" dict ") +
        std::to_string(state.range(1)) + ", ratio " +
        std::to_string(static_cast<double>(c.data.size()) / static_cast<double>(c.stream.size()))
            .substr(0, 4));
}

void BM_dcl_explode(benchmark::State& state) {
    const Case& c = stream_for(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto out = kerv_formats::dcl::dcl_explode(c.stream, c.data.size(), c.data.size());
        benchmark::DoNotOptimize(out);
    }
    label(state, c);
}

void BM_dcl_explode_reference(benchmark::State& state) {
    const Case& c = stream_for(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto out = kerv_formats::dcl::dcl_explode_reference(c.stream, c.data.size(), c.data.size());
        benchmark::DoNotOptimize(out);
    }
    label(state, c);
}

#ifdef KERV_HAVE_DYNAMITE

struct DynamiteCookie {
    const Bytes* input = nullptr;
    std::size_t position = 0;
    Bytes output;
};

std::size_t dynamite_read(void* buffer, std::size_t size, void* cookie) {
    auto* c = static_cast<DynamiteCookie*>(cookie);
    const std::size_t n = std::min(size, c->input->size() - c->position);
    std::memcpy(buffer, c->input->data() + c->position, n);
    c->position += n;
    return n;
}

std::size_t dynamite_write(void* buffer, std::size_t size, void* cookie) {
    auto* c = static_cast<DynamiteCookie*>(cookie);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    c->output.insert(c->output.end(), bytes, bytes + size);
    return size;
}

void BM_libdynamite(benchmark::State& state) {
    const Case& c = stream_for(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    DynamiteCookie cookie;
    cookie.input = &c.stream;
    cookie.output.reserve(c.data.size());
    for (auto _ : state) {
        cookie.position = 0;
        cookie.output.clear();
        const DynamiteResult result = dynamite_explode(dynamite_read, dynamite_write, &cookie);
        if (result != DYNAMITE_SUCCESS || cookie.output != c.data) {
            state.SkipWithError("system library gave a different result");
            break;
        }
        benchmark::DoNotOptimize(cookie.output);
    }
    label(state, c);
}

BENCHMARK(BM_libdynamite)->ArgsProduct({{0, 1}, {4, 5, 6}})->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_dcl_explode)->ArgsProduct({{0, 1}, {4, 5, 6}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dcl_explode_reference)->ArgsProduct({{0, 1}, {6}})->Unit(benchmark::kMillisecond);

} // namespace

