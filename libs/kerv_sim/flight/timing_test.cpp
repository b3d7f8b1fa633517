#include "kerv_sim/flight/timing.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using kerv_sim::flight::test::bits;
using kerv_sim::flight::timing::fixed_steps_due;
using kerv_sim::flight::timing::RetailStallSwitch;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FixedStepsDue, OneTickPerTickLongFrameForAMillionFrames) {
    double acc = 0.0;
    std::uint64_t ticks = 0;
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t due = fixed_steps_due(acc, 1.0 / 120.0);
        if (due != 1) {
            ADD_FAILURE() << "call " << i << " gave " << due;
            break;
        }
        ticks += due;
    }
    EXPECT_EQ(ticks, 1000000u);
    EXPECT_LT(std::fabs(acc), 1e-9);
}

TEST(FixedStepsDue, FrameTimesAreBounded) {
    const struct {
        double start;
        double frame;
        std::uint64_t due;
        double remainder;
    } cases[] = {
        {0.0, 1.0, 30, 0.0}, // a long frame counts as a quarter second
        {0.0, 0.25, 30, 0.0},
        {0.0, -1.0, 0, 0.0}, // a negative frame counts as nothing
        {0.004, -1.0, 0, 0.004},
        {0.0, kNaN, 0, 0.0}, // so does a NaN frame
        {0.004, kNaN, 0, 0.004},
        {0.0, std::numeric_limits<double>::infinity(), 30, 0.0},
        {0.0, -std::numeric_limits<double>::infinity(), 0, 0.0},
    };
    for (const auto& c : cases) {
        double acc = c.start;
        EXPECT_EQ(fixed_steps_due(acc, c.frame), c.due) << c.start << " " << c.frame;
        EXPECT_EQ(bits(acc), bits(c.remainder)) << c.start << " " << c.frame;
    }
    // A hair short of a tick counts it, leaving a slightly negative remainder.
    double acc = 0.008333333333;
    EXPECT_EQ(fixed_steps_due(acc, 0.0), 1u);
    EXPECT_LT(acc, 0.0);
    EXPECT_GE(acc, -1e-10);
}

TEST(FixedStepsDue, SixtyHertzFramesGiveTwoTicksEach) {
    double acc = 0.0;
    std::uint64_t ticks = 0;
    for (int i = 0; i < 600; ++i)
        ticks += fixed_steps_due(acc, 1.0 / 60.0);
    EXPECT_EQ(ticks, 1200u);
}

TEST(FixedStepsDue, Deterministic) {
    const auto run = [] {
        double acc = 0.0;
        std::vector<std::uint64_t> out;
        for (double frame : {0.0123, 0.031, 0.3, 0.0, 0.0169, 0.00417, 0.0999})
            out.push_back(fixed_steps_due(acc, frame));
        out.push_back(bits(acc));
        return out;
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    EXPECT_EQ(first,
              (std::vector<std::uint64_t>{1, 4, 30, 0, 2, 0, 12, bits(0.005936666666666646)}));
}

struct CountingEnvironment {
    std::optional<std::string> value;
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

    RetailStallSwitch::EnvironmentReader reader() const {
        return [value = value, reads = reads](const char* name) -> std::optional<std::string> {
            ++*reads;
            EXPECT_STREQ(name, "KERV_RETAIL_STALL_SPEEDS");
            return value;
        };
    }
};

TEST(RetailStallSwitch, EnvironmentReadOnceAnyValueTurnsItOn) {
    for (const auto& value : {std::optional<std::string>(""), std::optional<std::string>("0"),
                              std::optional<std::string>()}) {
        CountingEnvironment env{value};
        RetailStallSwitch sw(env.reader());
        EXPECT_EQ(*env.reads, 0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(sw.enabled(), value.has_value());
        EXPECT_EQ(*env.reads, 1);
    }
}

TEST(RetailStallSwitch, OverrideThenBackToTheEnvironment) {
    CountingEnvironment env{std::nullopt};
    RetailStallSwitch sw(env.reader());
    sw.set_override(true);
    EXPECT_TRUE(sw.enabled());
    // The override answers without reading the environment.
    EXPECT_EQ(*env.reads, 0);
    sw.set_override(false);
    EXPECT_FALSE(sw.enabled());
    EXPECT_EQ(*env.reads, 1);
}

TEST(RetailStallSwitch, FirstReadsFromManyThreadsReadOnce) {
    CountingEnvironment env{std::string("yes")};
    RetailStallSwitch sw(env.reader());
    std::atomic<int> on{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                on += sw.enabled() ? 1 : 0;
        });
    }
    std::thread writer([&] { sw.set_override(true); });
    for (auto& t : threads)
        t.join();
    writer.join();
    EXPECT_EQ(on.load(), 800);
    EXPECT_LE(*env.reads, 1);
}

TEST(RetailStallSwitch, ProcessSwitchOverride) {
    const bool before = kerv_sim::flight::timing::retail_stall_speeds_enabled();
    kerv_sim::flight::timing::set_retail_stall_speeds(true);
    EXPECT_TRUE(kerv_sim::flight::timing::retail_stall_speeds_enabled());
    EXPECT_TRUE(kerv_sim::flight::timing::retail_stall_speeds_from_environment());
    kerv_sim::flight::timing::set_retail_stall_speeds(false);
    EXPECT_EQ(kerv_sim::flight::timing::retail_stall_speeds_enabled(), before);
}

} // namespace
