// Cost of the shape interpreter per record on a large synthetic program (close to the record
// bound): vertex lists and single vertices under moved frames, textured and plain polygons,
// billboards, state bytes, skipped records and calls.
#include "kerv_formats/shape.hpp"

#include "kerv_test_support/shape_program.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace kerv_formats::shape;
using kerv_test_support::ShapeProgram;

constexpr int kParts = 160;

struct Program {
    std::vector<std::uint8_t> module;
    std::int64_t records = 0;
};

// Each part is a sub-program of 167 records, called through a transformed call placed just
// before it and stepped over by a native record that returns into the program after it (the
// program is too long for 16-bit relative calls from one place).
Program build() {
    ShapeProgram program;
    program.header().texture("BENCH");
    std::int64_t records = 2;
    for (int i = 0; i < kParts; ++i) {
        const std::string part = "part" + std::to_string(i);
        const std::string next = "next" + std::to_string(i);
        program.transformed_call(static_cast<std::int16_t>(i * 8), static_cast<std::int16_t>(i), 0,
                                 part);
        program.native_jump(next);
        records += 2;
        program.label(part);
        std::vector<std::array<std::int16_t, 3>> points;
        for (int k = 0; k < 64; ++k)
            points.push_back({static_cast<std::int16_t>(k * 3), static_cast<std::int16_t>(i),
                              static_cast<std::int16_t>(k)});
        program.vertex_list(0, points).mode(0).state_byte(1, 3);
        records += 3;
        for (int k = 0; k < 40; ++k) {
            program.vertex(static_cast<std::uint16_t>(64 + k), static_cast<std::int16_t>(k),
                           static_cast<std::int16_t>(-k), 7);
            records += 1;
        }
        for (int k = 0; k < 60; ++k) {
            const auto a = static_cast<std::uint16_t>(k);
            if (k % 2 == 0)
                program.polygon({.flags_a = kPolygonTextured,
                                 .colour = 5,
                                 .slots = {a, static_cast<std::uint16_t>(a + 1),
                                           static_cast<std::uint16_t>(a + 2),
                                           static_cast<std::uint16_t>(64 + k % 40)},
                                 .uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
            else
                program.polygon({.flags_a = 0x40,
                                 .colour = 6,
                                 .normal = {0, 0, 1},
                                 .slots = {a, static_cast<std::uint16_t>(a + 2),
                                           static_cast<std::uint16_t>(a + 1)}});
            records += 1;
        }
        for (int k = 0; k < 30; ++k) {
            program.skipped(0x46, 2).skipped(0x0C, 10);
            records += 2;
        }
        program.billboard(8, 4, 4).billboard(16, 4, 4).billboard(24, 4, 4).ret();
        records += 4;
        program.label(next);
    }
    program.ret();
    records += 1;
    return {program.module(), records};
}

void BM_InterpretShape(benchmark::State& state) {
    const Program program = build();
    const ShapeOverrides overrides;
    for (auto _ : state) {
        ShapeChannels channels;
        auto geometry = interpret_shape(program.module, overrides, false, false, channels);
        if (!geometry)
            state.SkipWithError(geometry.error().text().c_str());
        benchmark::DoNotOptimize(geometry);
    }
    state.counters["records"] = static_cast<double>(program.records);
    state.counters["ns_per_record"] = benchmark::Counter(
        static_cast<double>(program.records),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InterpretShape)->Unit(benchmark::kMicrosecond);

} // namespace

