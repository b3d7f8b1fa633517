#include "kerv_workers/executor.hpp"
#include "kerv_workers/frame_gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace kerv_workers;
using std::chrono::nanoseconds;

constexpr std::uint64_t kSecond = 1'000'000'000;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

FrameLoad light() {
    return FrameLoad{nanoseconds(1'000'000), 1.0, false};
}
FrameLoad heavy() {
    return FrameLoad{nanoseconds(0), 1.0, true};
}

TEST(FrameLoad, HeavyThresholds) {
    struct Case {
        FrameLoad load;
        bool heavy;
    };
    const std::vector<Case> cases{
        {{nanoseconds(8'333'333), 1.0, false}, false},
        {{nanoseconds(8'333'334), 1.0, false}, true},
        {{nanoseconds(1'000'000'000), 1.0, false}, true}, // a whole second
        {{nanoseconds(5'000'000'000), 1.0, false}, true},
        {{nanoseconds(0), 1.0, false}, false},
        {{nanoseconds(-20'000'000), 1.0, false}, false},
        {{nanoseconds(0), 2.0, false}, true},
        {{nanoseconds(0), 1.000000001, false}, false},
        {{nanoseconds(0), 1.000000002, false}, true},
        {{nanoseconds(0), 0.5, false}, false},
        {{nanoseconds(0), std::nan(""), false}, false},
        {{nanoseconds(0), std::numeric_limits<double>::infinity(), false}, true},
        {{nanoseconds(0), 1.0, true}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(is_heavy_frame(cases[i].load), cases[i].heavy) << "case " << i;
}

TEST(FrameGate, OpensForOneSecondAfterHeavyFrame) {
    FrameGate gate([] { return std::uint64_t{0}; });
    EXPECT_EQ(gate.deadline_ns(), 0u);
    EXPECT_FALSE(gate.is_open_at(0));

    gate.note_load_at(light(), 500);
    EXPECT_EQ(gate.deadline_ns(), 0u); // light frames change nothing
    EXPECT_FALSE(gate.is_open_at(500));

    gate.note_load_at(heavy(), 2 * kSecond + 7);
    EXPECT_EQ(gate.deadline_ns(), 3 * kSecond + 7);
    EXPECT_TRUE(gate.is_open_at(2 * kSecond + 7));
    EXPECT_TRUE(gate.is_open_at(3 * kSecond + 6));
    EXPECT_FALSE(gate.is_open_at(3 * kSecond + 7));

    // A heavy report of an earlier instant never shortens the window.
    gate.note_load_at(heavy(), kSecond);
    EXPECT_EQ(gate.deadline_ns(), 3 * kSecond + 7);
    // A later one extends it.
    gate.note_load_at(heavy(), 2 * kSecond + 500);
    EXPECT_EQ(gate.deadline_ns(), 3 * kSecond + 500);
}

TEST(FrameGate, OpenedAtStartAndSaturatingDeadline) {
    FrameGate gate([] { return std::uint64_t{0}; });
    // Opened at the very start: the deadline is one second, not 0 (never opened).
    gate.note_load_at(heavy(), 0);
    EXPECT_EQ(gate.deadline_ns(), kSecond);
    EXPECT_TRUE(gate.is_open_at(0));

    gate.note_load_at(heavy(), kMax - 10);
    EXPECT_EQ(gate.deadline_ns(), kMax);
    EXPECT_TRUE(gate.is_open_at(kMax - 1));
    EXPECT_FALSE(gate.is_open_at(kMax));
}

TEST(FrameGate, ConcurrentReportsKeepTheLatestDeadline) {
    FrameGate gate([] { return std::uint64_t{0}; });
    std::vector<std::thread> threads;
    for (std::uint64_t t = 0; t < 4; ++t)
        threads.emplace_back([&gate, t] {
            for (std::uint64_t i = 0; i < 2000; ++i)
                gate.note_load_at(heavy(), i * 4 + t);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(gate.deadline_ns(), 1999 * 4 + 3 + kSecond);
}

// A gated executor follows its gate's clock; no pool is built while the gate is closed.
TEST(FrameGate, HoldsBackGatedExecutor) {
    auto now = std::make_shared<std::atomic<std::uint64_t>>(10 * kSecond);
    auto gate = std::make_shared<FrameGate>([now] { return now->load(); });
    const Executor executor = Executor::pooled(2, gate);

    EXPECT_FALSE(should_dispatch(executor, 100, 2));
    EXPECT_FALSE(executor.pool_started());

    gate->note_load(light());
    EXPECT_FALSE(should_dispatch(executor, 100, 2));

    gate->note_load(FrameLoad{nanoseconds(8'333'334), 1.0, false});
    EXPECT_TRUE(gate->is_open());
    EXPECT_TRUE(should_dispatch(executor, 2, 2));
    EXPECT_TRUE(executor.pool_started());
    EXPECT_FALSE(should_dispatch(executor, 1, 0)); // one item never dispatches
    EXPECT_FALSE(should_dispatch(executor, 3, 4)); // below the caller's minimum

    now->store(11 * kSecond - 1);
    EXPECT_TRUE(should_dispatch(executor, 2, 2));
    now->store(11 * kSecond);
    EXPECT_FALSE(should_dispatch(executor, 2, 2));

    // Batches still complete, serially, while the gate is closed.
    std::vector<int> items(50, 1);
    executor_for_each(executor, items, 2,
                      [](std::size_t i, int& item) { item += static_cast<int>(i); });
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i], static_cast<int>(i) + 1);
}

TEST(FrameGate, ProcessGateReportsReachTheSharedGate) {
    const auto& gate = process_frame_gate();
    EXPECT_EQ(process_frame_gate().get(), gate.get());
    note_frame_load(heavy());
    EXPECT_GE(gate->deadline_ns(), kSecond);
    EXPECT_TRUE(gate->is_open());
}

} // namespace
