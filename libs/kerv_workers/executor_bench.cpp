// The cost of handing a 1000-item collect to an executor, against a plain loop over the same
// items. The per-item work is small on purpose, so the figures show the dispatch overhead.

#include "kerv_workers/executor.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using namespace kerv_workers;

constexpr std::size_t kItems = 1000;

std::uint64_t step(const std::uint64_t& value) {
    std::uint64_t x = value;
    for (int round = 0; round < 4; ++round)
        x = (x ^ (x >> 31)) * 0x9E3779B97F4A7C15ull;
    return x;
}

std::vector<std::uint64_t> inputs() {
    std::vector<std::uint64_t> items(kItems);
    std::iota(items.begin(), items.end(), std::uint64_t{1});
    return items;
}

void BM_PlainLoop(benchmark::State& state) {
    const auto items = inputs();
    for (auto _ : state) {
        std::vector<std::uint64_t> results;
        results.reserve(items.size());
        for (const auto& item : items)
            results.push_back(step(item));
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kItems));
}
BENCHMARK(BM_PlainLoop);

void BM_SerialCollect(benchmark::State& state) {
    const auto items = inputs();
    const Executor executor = Executor::serial();
    for (auto _ : state) {
        auto results = executor_collect(executor, items, 2,
                                        [](const std::uint64_t& item) { return step(item); });
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kItems));
}
BENCHMARK(BM_SerialCollect);

void BM_PooledCollect(benchmark::State& state) {
    const auto items = inputs();
    const Executor executor = Executor::pooled(static_cast<std::uint32_t>(state.range(0)));
    // Build the pool and wake its threads before timing.
    benchmark::DoNotOptimize(executor_collect(executor, items, 2, [](const std::uint64_t& item) {
                                 return step(item);
                             }).data());
    for (auto _ : state) {
        auto results = executor_collect(executor, items, 2,
                                        [](const std::uint64_t& item) { return step(item); });
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kItems));
}
BENCHMARK(BM_PooledCollect)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

// For scale: items of about a microsecond each, where the pool pays off. Argument 0 is serial.
std::uint64_t heavy_step(const std::uint64_t& value) {
    std::uint64_t x = value;
    for (int round = 0; round < 512; ++round)
        x = (x ^ (x >> 31)) * 0x9E3779B97F4A7C15ull;
    return x;
}

void BM_HeavyCollect(benchmark::State& state) {
    const auto items = inputs();
    const auto threads = static_cast<std::uint32_t>(state.range(0));
    const Executor executor = threads == 0 ? Executor::serial() : Executor::pooled(threads);
    benchmark::DoNotOptimize(executor_collect(executor, items, 2, heavy_step).data());
    for (auto _ : state) {
        auto results = executor_collect(executor, items, 2,
                                        [](const std::uint64_t& item) { return heavy_step(item); });
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kItems));
}
BENCHMARK(BM_HeavyCollect)->Arg(0)->Arg(4)->Arg(8)->UseRealTime();

} // namespace

