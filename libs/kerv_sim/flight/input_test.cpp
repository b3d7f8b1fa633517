#include "kerv_sim/flight/input.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace {

using namespace kerv_sim::flight::input;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FlightInput, SanitisingClampsAndDropsWhatIsNotFinite) {
    FlightInput raw;
    raw.throttle = -0.2;
    raw.vector_pitch = 1.5;
    raw.vector_yaw = kNaN;
    raw.conversion = kInf;
    raw.collective = 0.25;
    raw.actions = {Eject{}, Set{Switch::HoverHold, true}, Throttle{7.0},
                   SetAxis{VectorAxis::Collective, 9.0}, Lift{lift::TrimAdjust{1, -0.5}}};
    raw.pitch = kNaN;
    raw.roll = kInf;
    raw.yaw = -kInf;
    raw.throttle_rate = 3.5;
    raw.vector_pitch_rate = -3.5;
    raw.vector_yaw_rate = 0.5;
    raw.conversion_rate = std::numeric_limits<double>::max();
    raw.collective_rate = -0.0;
    const FlightInput before = raw;

    const FlightInput clean = sanitized(raw);
    EXPECT_EQ(clean.throttle, 0.0);
    EXPECT_EQ(clean.vector_pitch, 1.0);
    EXPECT_FALSE(clean.vector_yaw.has_value());
    EXPECT_FALSE(clean.conversion.has_value());
    EXPECT_EQ(clean.collective, 0.25);
    // Actions pass unchanged, payloads included.
    EXPECT_EQ(clean.actions, raw.actions);
    EXPECT_EQ(clean.pitch, 0.0);
    EXPECT_EQ(clean.roll, 0.0);
    EXPECT_EQ(clean.yaw, 0.0);
    EXPECT_EQ(clean.throttle_rate, 1.0);
    EXPECT_EQ(clean.vector_pitch_rate, -1.0);
    EXPECT_EQ(clean.vector_yaw_rate, 0.5);
    EXPECT_EQ(clean.conversion_rate, 1.0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(clean.collective_rate),
              std::bit_cast<std::uint64_t>(-0.0));

    // The caller's record is untouched (NaN fields compared by bits).
    EXPECT_EQ(raw.throttle, before.throttle);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(raw.pitch), std::bit_cast<std::uint64_t>(before.pitch));
    EXPECT_EQ(raw.throttle_rate, 3.5);
    EXPECT_EQ(raw.vector_pitch, 1.5);

    // Sanitising twice changes nothing.
    EXPECT_EQ(sanitized(clean), clean);
}

TEST(FlightInput, FreshCopiesSanitiseToTheSameBits) {
    const auto run = [] {
        FlightInput raw;
        raw.throttle = 0.123456789;
        raw.vector_yaw = -0.987654321;
        raw.pitch = 0.1 + 0.2;
        raw.roll = -1e-300;
        raw.yaw = 1.0000000000000002;
        const FlightInput clean = sanitized(raw);
        return std::array<std::uint64_t, 5>{std::bit_cast<std::uint64_t>(*clean.throttle),
                                            std::bit_cast<std::uint64_t>(*clean.vector_yaw),
                                            std::bit_cast<std::uint64_t>(clean.pitch),
                                            std::bit_cast<std::uint64_t>(clean.roll),
                                            std::bit_cast<std::uint64_t>(clean.yaw)};
    };
    EXPECT_EQ(run(), run());
    EXPECT_EQ(run()[4], std::bit_cast<std::uint64_t>(1.0));
}

TEST(FlightInput, VectorYawKeepsItsSign) {
    for (const auto& [given, expected] :
         {std::pair{1.5, 1.0}, std::pair{-1.5, -1.0}, std::pair{-0.25, -0.25}}) {
        FlightInput raw;
        raw.vector_yaw = given;
        EXPECT_EQ(sanitized(raw).vector_yaw, expected) << given;
    }
    // Absent positions stay absent; the cleared input is its own sanitised form.
    EXPECT_EQ(sanitized(FlightInput{}), FlightInput{});
}

TEST(FlightInput, PilotActionKindsAreTheirIndices) {
    EXPECT_EQ(PilotAction(Eject{}).index(), 0u);
    EXPECT_EQ(PilotAction(Toggle{}).index(), 1u);
    EXPECT_EQ(PilotAction(Throttle{}).index(), 3u);
    EXPECT_EQ(PilotAction(NeutralVector{}).index(), 7u);
    EXPECT_EQ(PilotAction(Lift{}).index(), 8u);
    EXPECT_EQ(static_cast<int>(Switch::Jammer), 8);
    EXPECT_EQ(static_cast<int>(Switch::Autopilot), 9);
    EXPECT_EQ(static_cast<int>(Switch::HoverHold), 11);
    EXPECT_EQ(static_cast<int>(VectorAxis::Collective), 3);
    EXPECT_EQ(LiftAction(lift::TrimAdjust{}).index(), 3u);
    EXPECT_EQ(LiftAction(lift::NozzlePreset{}).index(), 6u);
}

TEST(GroundMemo, QueriesOncePerPointBitForBit) {
    int calls = 0;
    const auto ground = [&](double x, double z) {
        ++calls;
        return GroundSample{x + z, 0.0, {1.0, 0.0, 2.0}, false, true};
    };
    GroundMemo memo;
    EXPECT_EQ(sample_ground(memo, ground, 10.0, 20.0).height_ft, 30.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sample_ground(memo, ground, 10.0, 20.0).height_ft, 30.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(memo.x_ft, 10.0);
    EXPECT_EQ(memo.z_ft, 20.0);

    // Any differing bit asks again, -0.0 against 0.0 included.
    GroundMemo zero;
    sample_ground(zero, ground, 0.0, 0.0);
    sample_ground(zero, ground, -0.0, 0.0);
    sample_ground(zero, ground, -0.0, -0.0);
    sample_ground(zero, ground, -0.0, -0.0);
    EXPECT_EQ(calls, 4);

    // Alternating points re-query each time: the memo holds one entry.
    sample_ground(memo, ground, 1.0, 1.0);
    sample_ground(memo, ground, 10.0, 20.0);
    EXPECT_EQ(calls, 6);
}

TEST(GroundMemo, NaNCoordinatesStillReuseTheirOwnSample) {
    int calls = 0;
    const auto ground = [&](double, double) {
        ++calls;
        return GroundSample{};
    };
    GroundMemo memo;
    sample_ground(memo, ground, kNaN, 1.0);
    sample_ground(memo, ground, kNaN, 1.0);
    EXPECT_EQ(calls, 1);
}

} // namespace
