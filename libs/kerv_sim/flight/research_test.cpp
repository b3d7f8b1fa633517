#include "kerv_sim/flight/research.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using namespace kerv_sim::flight::research;

ResearchRecord record(std::uint16_t mode = 0) {
    ResearchRecord r;
    r.max_spin_rate_deg = 90;
    r.departure_mode = mode;
    r.recovery_rate = 0.5;
    r.profile.departure.warning_delay = 10;
    r.profile.departure.stall_delay = 100;
    return r;
}

ResearchState seeded(std::uint32_t seed) {
    ResearchState s;
    s.rng = *kerv_formats::flight_model::native_rng_seed_check(seed);
    return s;
}

// Deep in a stall, pushing the spin the positive way.
ResearchStepInputs stalled() {
    ResearchStepInputs in;
    in.speed = 100.0;
    in.stall_speed = 200.0;
    in.departure_depth = 1.0;
    in.spin_control = 1.0;
    in.nose_alignment = 0.5;
    in.departure_enabled = true;
    return in;
}

TEST(ResearchStep, ClockOf256PerSecond) {
    ResearchState s = seeded(3);
    const ResearchStepInputs level{};
    for (int k = 0; k < 120; ++k)
        research_flight_step(s, record(), level);
    EXPECT_EQ(s.ticks, 256);
    EXPECT_EQ(s.sub_tick, 0);
}

TEST(ResearchStep, ModeTwoNeverSpins) {
    ResearchState s = seeded(3);
    s.stage = 2;
    for (int k = 0; k < 600; ++k) {
        const auto report = research_flight_step(s, record(2), stalled());
        EXPECT_EQ(report.weight, 0.0);
        ASSERT_EQ(s.spin_direction, 0);
    }
}

TEST(ResearchStep, DirectionDrawnWhenNothingDecidesIt) {
    const auto entry_direction = [](std::uint32_t seed) {
        ResearchState s = seeded(seed);
        s.stage = 2;
        auto in = stalled();
        in.spin_control = 0.0; // evaluated, not entered
        const auto report = research_flight_step(s, record(), in);
        EXPECT_EQ(report.entered, 0);
        EXPECT_LE(report.entry >> 56, 1u);
        return static_cast<std::int8_t>((report.entry >> 48) & 0xff);
    };
    for (std::uint32_t seed : {1u, 2u, 77u}) {
        const std::int8_t d = entry_direction(seed);
        EXPECT_TRUE(d == 1 || d == -1);
        EXPECT_EQ(d, entry_direction(seed));
    }
    // An entry rate decides first.
    ResearchState s = seeded(1);
    s.stage = 2;
    auto in = stalled();
    in.entry_rate = -0.5;
    in.spin_control = -1.0;
    const auto report = research_flight_step(s, record(), in);
    EXPECT_EQ(report.entered, 1);
    EXPECT_EQ(s.spin_direction, -1);
    EXPECT_EQ(s.stage, 3);
    EXPECT_EQ(report.entry >> 56, 2u);
}

TEST(ResearchStep, OpposedSpinRecoversAtOnce) {
    for (const double stall_speed : {50.0, 200.0}) {
        ResearchState s = seeded(1);
        s.stage = 3;
        s.spin_direction = 1;
        s.spin_rate = 0.05;
        ResearchStepInputs in;
        in.speed = 100.0;
        in.stall_speed = stall_speed;
        in.spin_control = -1.0;
        in.nose_alignment = 0.95;
        in.departure_enabled = true;
        const auto report = research_flight_step(s, record(), in);
        EXPECT_EQ(s.spin_direction, 0);
        EXPECT_EQ(report.stopped, 0);
        EXPECT_EQ(s.stage, stall_speed > 100.0 ? 2 : 0);
    }
}

TEST(ResearchStep, ResetAndDisabledDepartures) {
    ResearchState s = seeded(1);
    s.stage = 3;
    s.spin_direction = 1;
    s.spin_rate = 1.0;
    s.reset = 1;
    const auto reset = research_flight_step(s, record(), stalled());
    EXPECT_EQ(reset.was_reset, 1);
    EXPECT_EQ(reset.previous_stage, 3);
    EXPECT_EQ(s.spin_rate, 0.0);
    EXPECT_EQ(s.ticks, 2);

    ResearchState spinning = seeded(1);
    spinning.stage = 3;
    spinning.spin_direction = -1;
    auto in = stalled();
    in.departure_enabled = false;
    EXPECT_EQ(research_flight_step(spinning, record(), in).stopped, 1);
    EXPECT_EQ(spinning.spin_direction, 0);
    EXPECT_EQ(spinning.stage, 2);
}

TEST(ResearchStep, SameInputsSameBits) {
    const auto run = [] {
        ResearchState s = seeded(12);
        s.stage = 2;
        std::vector<double> trail;
        auto in = stalled();
        for (int k = 0; k < 600; ++k) {
            in.nose_alignment = 0.5 + 0.0007 * k;
            in.spin_control = k < 300 ? 1.0 : -1.0;
            const auto report = research_flight_step(s, record(), in);
            trail.push_back(report.spin_rate);
            trail.push_back(report.weight);
        }
        return trail;
    };
    const auto a = run();
    const auto b = run();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i]), std::bit_cast<std::uint64_t>(b[i]));
}

} // namespace
