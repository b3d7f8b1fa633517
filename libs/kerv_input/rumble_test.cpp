#include "kerv_input/rumble.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace kerv_input::rumble;
using Kind = RumbleCommand::Kind;

// Runs `ticks` frames and returns the frames (0-based) that produced a command, with it.
std::vector<std::pair<int, RumbleCommand>> run(RumbleState& state, int ticks) {
    std::vector<std::pair<int, RumbleCommand>> sent;
    for (int i = 0; i < ticks; ++i) {
        const RumbleCommand c = rumble_frame(state);
        if (c.kind != Kind::None)
            sent.emplace_back(i, c);
    }
    return sent;
}

TEST(Rumble, DurationsRoundUpToWholeMicroseconds) {
    EXPECT_EQ(rumble_ticks_to_duration(8).count(), 66'667);
    EXPECT_EQ(rumble_ticks_to_duration(90).count(), 750'000);
    EXPECT_EQ(rumble_ticks_to_duration(1).count(), 8'334);
    EXPECT_EQ(rumble_ticks_to_duration(65'535).count(), 546'125'000);
}

TEST(Rumble, CooldownsRefuseRestarts) {
    RumbleState state;
    EXPECT_TRUE(start_rumble_pulse(state, 0, 0));
    run(state, 5);
    EXPECT_FALSE(start_rumble_pulse(state, 0, 0)); // within 6 ticks
    run(state, 1);
    EXPECT_EQ(state.slots[0].remaining, 2); // the first pulse still runs
    EXPECT_TRUE(start_rumble_pulse(state, 0, 0));

    EXPECT_TRUE(start_rumble_pulse(state, 8, 0));
    run(state, 119);
    EXPECT_FALSE(start_rumble_pulse(state, 8, 0));
    run(state, 1);
    EXPECT_TRUE(start_rumble_pulse(state, 8, 0));
    EXPECT_FALSE(start_rumble_pulse(state, 9, 0)); // no such kind
}

TEST(Rumble, ScaledKindTakesOnlyPositiveFiniteStrengths) {
    for (const double bad : {0.0, -1.0, double{INFINITY}, double{NAN}}) {
        RumbleState state;
        EXPECT_FALSE(start_rumble_pulse(state, 5, bad)) << bad;
    }
    RumbleState state;
    ASSERT_TRUE(start_rumble_pulse(state, 5, 2.5));
    const auto sent = run(state, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second.low, 0.1);
    EXPECT_EQ(sent[0].second.high, 0.06);
    EXPECT_EQ(sent[0].second.duration.count(), 125'000); // 15 ticks
}

TEST(Rumble, CommandsAreSpacedAndStopFollowsTheLastPulse) {
    RumbleState state;
    ASSERT_TRUE(start_rumble_pulse(state, 1, 0)); // 18 ticks, (0.18, 0.10)
    auto sent = run(state, 1);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(start_rumble_pulse(state, 7, 0)); // 20 ticks, (0.25, 0.18), right after
    sent = run(state, 40);
    // The overlap is sent once 6 ticks have passed since the last command, at the larger
    // strengths and the longer remaining duration; the end of the shorter pulse refreshes the
    // mix, and a stop follows once both have ended.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].first, 5);
    EXPECT_EQ(sent[0].second.kind, Kind::Play);
    EXPECT_EQ(sent[0].second.low, 0.25);
    EXPECT_EQ(sent[0].second.high, 0.18);
    EXPECT_EQ(sent[0].second.duration, rumble_ticks_to_duration(15));
    EXPECT_EQ(sent[1].first, 17);
    EXPECT_EQ(sent[1].second.kind, Kind::Play);
    EXPECT_EQ(sent[1].second.duration, rumble_ticks_to_duration(3));
    EXPECT_EQ(sent[2].first, 23);
    EXPECT_EQ(sent[2].second.kind, Kind::Stop);
    EXPECT_TRUE(run(state, 200).empty());
}

TEST(Rumble, ContinuousRumbleRefreshesEverySixtyTicks) {
    RumbleState state;
    state.continuous = true;
    const auto sent = run(state, 200);
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].first, 54 + 60 * static_cast<int>(i));
        EXPECT_EQ(sent[i].second.low, 0.035);
        EXPECT_EQ(sent[i].second.high, 0.01);
        EXPECT_EQ(sent[i].second.duration.count(), 750'000);
    }
    reset_rumble(state);
    EXPECT_FALSE(state.continuous);
    EXPECT_EQ(state.ticks_since_command, 6);
}

} // namespace
