#include "kerv_formats/flight_model.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace kerv_formats::flight_model;
using kerv_formats::ErrorKind;

TEST(NativePullOffset, LoadsFromZeroToOneGKeepAZeroOffsetAtZero) {
    for (const std::int32_t load : {0, 1, 128, 255, 256}) {
        EXPECT_EQ(native_pull_offset_step(0, load, 30, 2), 0) << load;
    }
}

TEST(NativePullOffset, StrongLoadsMoveTowardANinthOfTheLoadTermByTenTimesTheRate) {
    const struct {
        std::int32_t offset;
        std::int32_t load;
        std::int16_t gpull;
        std::int16_t rate;
        std::int32_t expected;
    } cases[] = {
        // 3 g with a gain of 10: f = 512 * 10, the offset heads for 568 in steps of 20.
        {0, 768, 10, 2, 20},       {560, 768, 10, 2, 568}, // never past the target
        {600, 768, 10, 2, 580},                            // from above it comes down
        {568, 768, 10, 2, 568},                            // at the target it stays
        {0, -768, 10, 2, -20},                             // a negative load counts whole
        {-850, -768, 10, 2, -853},                         // -7680 / 9 truncates toward zero
        {0, 265, 1, 2, 1},                                 // f = 9 is outside -8..8: target 1
        {0, 768, 10, 5, 50},                               // the step follows the rate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(native_pull_offset_step(c.offset, c.load, c.gpull, c.rate), c.expected)
            << c.offset << " " << c.load << " " << c.gpull << " " << c.rate;
    }
}

TEST(NativePullOffset, WeakLoadsLetTheOffsetDecayToZero) {
    const struct {
        std::int32_t offset;
        std::int32_t load;
        std::int32_t expected;
    } cases[] = {
        {1000, 256, 987},   // 1000 * 15 / 9 = 1666 per second, 13 in a step of 2
        {300, 256, 292},    // the decay is at least 1024 per second
        {5, 256, 0},        // fewer than one would remain
        {-1000, 256, -992}, // a negative offset always recovers at 1024 per second
        {-5, 256, 0},       {1000, 264, 987}, // f = 8 is still weak
    };
    for (const auto& c : cases) {
        EXPECT_EQ(native_pull_offset_step(c.offset, c.load, 1, 2), c.expected)
            << c.offset << " " << c.load;
    }
}

TEST(NativeTurnRate, DividesTheLoadBySpeedWithinTheRetailLimits) {
    const struct {
        std::int32_t load;
        std::int32_t speed;
        std::int32_t expected;
    } cases[] = {
        {768, 750, 2560},      {-768, 750, -2560},
        {0, 750, 0},           {256, 100, 5120},         // speeds below 125 count as 125
        {2304, 125, 10240},                              // clamped
        {-2304, 125, -10240},  {65536 + 256, 125, 5120}, // only the low 16 bits of the load count
        {0x8000, 250, -10240},                           // and they read signed
        {256, 40000, -25},                               // the speed is read as 16 signed bits too
    };
    for (const auto& c : cases) {
        const auto rate = native_turn_rate(c.load, c.speed);
        ASSERT_TRUE(rate.has_value()) << c.load << " " << c.speed;
        EXPECT_EQ(*rate, c.expected) << c.load << " " << c.speed;
    }

    const auto zero = native_turn_rate(256, 65536);
    ASSERT_FALSE(zero.has_value());
    EXPECT_EQ(zero.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(zero.error().message, "native flight division by zero");
}

} // namespace
