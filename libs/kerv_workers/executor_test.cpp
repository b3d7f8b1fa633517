#include "kerv_workers/executor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#endif

namespace {

using namespace kerv_workers;

struct StepFailure : std::logic_error {
    using std::logic_error::logic_error;
};

// Enough arithmetic per item that pieces overlap in time on a pool.
std::uint64_t mix(std::uint64_t value) {
    for (int round = 0; round < 64; ++round)
        value = (value ^ (value >> 29)) * 0xBF58476D1CE4E5B9ull + 0x9E3779B97F4A7C15ull;
    return value;
}

// A result with no default constructor takes the other collect path.
struct Labelled {
    explicit Labelled(std::string text) : label(std::move(text)) {}
    std::string label;
    bool operator==(const Labelled&) const = default;
};

std::vector<Executor> executors_under_test() {
    std::vector<Executor> executors;
    executors.push_back(Executor::serial());
    executors.push_back(Executor::pooled(1));
    executors.push_back(Executor::pooled(4));
    executors.push_back(Executor::pooled(8));
    return executors;
}

TEST(Executor, SerialAndPooledGiveIdenticalResults) {
    constexpr std::size_t kItems = 10'007;
    std::vector<std::uint64_t> inputs(kItems);
    std::iota(inputs.begin(), inputs.end(), std::uint64_t{1});

    std::vector<std::uint64_t> want_each = inputs;
    std::vector<std::uint64_t> want_mapped;
    std::vector<bool> want_flags;
    std::vector<Labelled> want_labels;
    for (std::size_t i = 0; i < kItems; ++i) {
        want_each[i] = mix(want_each[i] + i);
        want_mapped.push_back(mix(inputs[i]));
        want_flags.push_back(mix(inputs[i]) % 3 == 0);
        want_labels.emplace_back(std::to_string(inputs[i] * 7));
    }

    for (const auto& executor : executors_under_test()) {
        SCOPED_TRACE(executor.threads());
        EXPECT_EQ(should_dispatch(executor, kItems, 2), !executor.is_serial());

        std::vector<std::uint64_t> items = inputs;
        executor_for_each(executor, items, 2,
                          [](std::size_t index, std::uint64_t& item) { item = mix(item + index); });
        EXPECT_EQ(items, want_each);

        EXPECT_EQ(executor_collect(executor, inputs, 2, mix), want_mapped);
        EXPECT_EQ(executor_collect(executor, inputs, 2,
                                   [](const std::uint64_t& item) { return mix(item) % 3 == 0; }),
                  want_flags);
        EXPECT_EQ(
            executor_collect(executor, inputs, 2,
                             [](std::uint64_t item) { return Labelled(std::to_string(item * 7)); }),
            want_labels);
    }
}

TEST(Executor, EmptyAndSingleItemBatchesStayInPlace) {
    const Executor executor = Executor::pooled(4);
    std::vector<int> none;
    int calls = 0;
    executor_for_each(executor, none, 0, [&](std::size_t, int&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(executor_collect(executor, none, 0, [](int v) { return v; }).empty());
    EXPECT_FALSE(executor.pool_started());

    const auto caller = std::this_thread::get_id();
    std::vector<int> one{41};
    executor_for_each(executor, one, 0, [&](std::size_t index, int& item) {
        EXPECT_EQ(index, 0u);
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++item;
    });
    EXPECT_EQ(one[0], 42);
    EXPECT_FALSE(executor.pool_started()); // a batch of one never builds the pool

    EXPECT_FALSE(should_dispatch(executor, 3, 4));
    EXPECT_FALSE(executor.pool_started());
    EXPECT_TRUE(should_dispatch(executor, 2, 0));
    EXPECT_TRUE(executor.pool_started());
    ASSERT_NE(executor_pool(executor), nullptr);
    EXPECT_EQ(executor_pool(executor)->threads(), 4u);

    EXPECT_EQ(executor_pool(Executor::serial()), nullptr);
    EXPECT_FALSE(should_dispatch(Executor::serial(), 1000, 2));
}

TEST(Executor, RejectsThreadCountsOutsideOneToEight) {
    EXPECT_THROW(Executor::pooled(0), std::invalid_argument);
    EXPECT_THROW(Executor::pooled(9), std::invalid_argument);
    EXPECT_NO_THROW(Executor::pooled(8));
}

#ifdef __linux__
TEST(Executor, WorkerThreadsCarryTheirNames) {
    for (const std::uint32_t threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        const Executor executor = Executor::pooled(threads);
        const auto caller = std::this_thread::get_id();
        std::mutex mutex;
        std::map<std::thread::id, std::string> names;
        std::atomic<bool> worker_ran{false};
        std::vector<int> items(4000);
        executor_for_each(executor, items, 2, [&](std::size_t, int&) {
            if (std::this_thread::get_id() == caller) {
                // Keep the caller busy until some worker has taken a piece.
                const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!worker_ran.load() && std::chrono::steady_clock::now() < give_up)
                    std::this_thread::yield();
                return;
            }
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            const std::lock_guard lock(mutex);
            names[std::this_thread::get_id()] = name;
            worker_ran.store(true);
        });
        ASSERT_FALSE(names.empty()) << "no worker thread took part";
        for (const auto& [id, name] : names) {
            bool known = false;
            for (std::uint32_t index = 0; index < threads; ++index)
                known = known || name == worker_thread_name(index);
            EXPECT_TRUE(known) << name;
        }
    }
    EXPECT_EQ(worker_thread_name(0), "kerv-worker-0");
    EXPECT_EQ(worker_thread_name(7), "kerv-worker-7");
}
#endif

TEST(Executor, NestedBatchesComplete) {
    const Executor outer = Executor::pooled(4);
    const Executor other = Executor::pooled(2);
    const Executor serial = Executor::serial();
    std::vector<std::uint64_t> inner_inputs(300);
    std::iota(inner_inputs.begin(), inner_inputs.end(), std::uint64_t{0});
    std::uint64_t inner_sum = 0;
    for (const auto value : inner_inputs)
        inner_sum += mix(value);

    const auto inner_total = [&](const Executor& executor) {
        const auto mapped = executor_collect(executor, inner_inputs, 2, mix);
        return std::accumulate(mapped.begin(), mapped.end(), std::uint64_t{0});
    };
    std::vector<std::uint64_t> items(64, 0);
    executor_for_each(outer, items, 2, [&](std::size_t index, std::uint64_t& item) {
        item = inner_total(outer) + inner_total(other) + inner_total(serial);
        // A second level on the other pool, from within its own batch.
        std::vector<std::uint64_t> deeper(8, index);
        executor_for_each(other, deeper, 2, [&](std::size_t, std::uint64_t& value) {
            value += inner_total(outer) == inner_sum ? 1 : 1000;
        });
        item += std::accumulate(deeper.begin(), deeper.end(), std::uint64_t{0});
    });
    for (std::size_t index = 0; index < items.size(); ++index)
        EXPECT_EQ(items[index], 3 * inner_sum + 8 * index + 8) << index;
}

TEST(Executor, StepExceptionsReachTheCaller) {
    for (const auto& executor : executors_under_test()) {
        SCOPED_TRACE(executor.threads());
        std::vector<int> items(5000, 0);
        EXPECT_THROW(executor_for_each(executor, items, 2,
                                       [](std::size_t index, int& item) {
                                           if (index == 3777)
                                               throw StepFailure("bad item");
                                           item = 1;
                                       }),
                     StepFailure);
        try {
            executor_collect(executor, items, 2, [](const int& item) {
                if (item == 0)
                    throw StepFailure("unset item");
                return item;
            });
            ADD_FAILURE() << "no exception";
        } catch (const StepFailure& failure) {
            EXPECT_STREQ(failure.what(), "unset item");
        }
        // A failure inside a nested batch passes through the outer one.
        EXPECT_THROW(executor_for_each(executor, items, 2,
                                       [&](std::size_t index, int&) {
                                           std::vector<int> inner(16, 0);
                                           executor_for_each(executor, inner, 2,
                                                             [&](std::size_t j, int&) {
                                                                 if (index == 4000 && j == 9)
                                                                     throw StepFailure("inner");
                                                             });
                                       }),
                     StepFailure);
        // And through a batch handed to another pool from within a step.
        const Executor other = Executor::pooled(2);
        try {
            executor_for_each(executor, items, 2, [&](std::size_t index, int&) {
                std::vector<int> inner(16, 0);
                executor_for_each(other, inner, 2, [&](std::size_t j, int&) {
                    if (index == 10 && j == 3)
                        throw StepFailure("other pool");
                });
            });
            ADD_FAILURE() << "no exception";
        } catch (const StepFailure& failure) {
            EXPECT_STREQ(failure.what(), "other pool");
        }
        // The executor stays usable afterwards.
        std::vector<int> again(1000, 2);
        const auto doubled = executor_collect(executor, again, 2, [](int v) { return v * 2; });
        EXPECT_EQ(doubled, std::vector<int>(1000, 4));
    }
}

TEST(Executor, ConcurrentCallersShareOnePool) {
    std::atomic<int> starts{0};
    const Executor executor = Executor::pooled(4, nullptr, [&](std::uint32_t threads) {
        starts.fetch_add(1);
        return std::make_unique<Pool>(threads);
    });
    std::vector<std::uint64_t> inputs(2000);
    std::iota(inputs.begin(), inputs.end(), std::uint64_t{5});
    std::vector<std::uint64_t> want;
    for (const auto value : inputs)
        want.push_back(mix(value));

    std::vector<std::thread> callers;
    std::atomic<int> mismatches{0};
    for (int caller = 0; caller < 6; ++caller)
        callers.emplace_back([&] {
            for (int round = 0; round < 5; ++round)
                if (executor_collect(executor, inputs, 2, mix) != want)
                    mismatches.fetch_add(1);
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(starts.load(), 1);
}

TEST(Executor, PoolThatCannotStartLeavesTheExecutorSerial) {
    int starts = 0;
    const Executor executor = Executor::pooled(3, nullptr, [&](std::uint32_t threads) {
        ++starts;
        EXPECT_EQ(threads, 3u);
        throw std::runtime_error("thread limit reached");
        return std::unique_ptr<Pool>();
    });
    const auto caller = std::this_thread::get_id();
    testing::internal::CaptureStderr();
    for (int round = 0; round < 3; ++round) {
        std::vector<int> items(100, round);
        executor_for_each(executor, items, 2, [&](std::size_t index, int& item) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            item += static_cast<int>(index);
        });
        EXPECT_EQ(items[99], 99 + round);
        EXPECT_EQ(executor_collect(executor, items, 2, [](int v) { return v; }), items);
    }
    EXPECT_FALSE(should_dispatch(executor, 100, 2));
    EXPECT_EQ(executor_pool(executor), nullptr);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages,
              "kerv-workers: could not start workers: thread limit reached; staying serial\n");
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(executor.pool_started());
}

// Whatever this process's configuration, the process executors give the serial results.
TEST(Executor, ProcessExecutorsRunBatches) {
    std::vector<std::uint64_t> inputs(3000);
    std::iota(inputs.begin(), inputs.end(), std::uint64_t{3});
    const auto want = executor_collect(Executor::serial(), inputs, 2, mix);
    EXPECT_EQ(executor_collect(frame_executor(), inputs, 2, mix), want);
    EXPECT_EQ(&frame_executor(), &frame_executor());
    const Executor background = background_executor();
    EXPECT_EQ(executor_collect(background, inputs, 2, mix), want);
    EXPECT_EQ(background.threads(), make_background_executor(read_worker_count()).threads());
}

TEST(Executor, BackgroundExecutorsOwnTheirPools) {
    std::vector<std::uint64_t> inputs(500);
    std::iota(inputs.begin(), inputs.end(), std::uint64_t{0});
    for (int round = 0; round < 20; ++round) {
        Executor first = Executor::pooled(3);
        const Executor second = Executor::pooled(2);
        const auto a = executor_collect(first, inputs, 2, mix);
        const auto b = executor_collect(second, inputs, 2, mix);
        EXPECT_EQ(a, b);
        EXPECT_NE(executor_pool(first), executor_pool(second));
        // A moved executor keeps its pool.
        Pool* pool = executor_pool(first);
        const Executor moved = std::move(first);
        EXPECT_EQ(executor_pool(moved), pool);
    }
}

} // namespace
