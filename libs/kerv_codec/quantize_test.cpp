#include "kerv_codec/quantize.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using namespace kerv_codec::quantize;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(QuantizeUnitTest, RoundsAwayFromZeroAndRefusesOutsideTheDomain) {
    struct Case {
        double x;
        std::uint32_t steps;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {1.0, 65535, 65535u},
        {0.5, 255, 128u},
        {0.25, 2, 1u},
        {0.0, 255, 0u},
        {-0.0, 255, 0u},
        {1.0, 4294967295u, 4294967295u},
        {1.0000001, 65535, std::nullopt},
        {-0.1, 255, std::nullopt},
        {0.5, 0, std::nullopt},
        {kNan, 255, std::nullopt},
        {kInf, 255, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quantize_unit(c.x, c.steps), c.expected) << c.x << " in " << c.steps;
}

TEST(QuantizeFractionBitsTest, WrapsAFullTurnToZero) {
    struct Case {
        double x;
        std::uint32_t bits;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {0.99999999, 16, 0u},
        {-0.25, 2, 3u},
        {3.5, 1, 1u},
        {0.5, 16, 32768u},
        {-1e-20, 16, 0u}, // the fraction rounds to a whole turn
        {0.25, 52, std::uint64_t{1} << 50},
        {1e300, 16, 0u},
        {0.5, 0, std::nullopt},
        {0.5, 53, std::nullopt},
        {kInf, 16, std::nullopt},
        {-kInf, 16, std::nullopt},
        {kNan, 16, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quantize_fraction_bits(c.x, c.bits), c.expected) << c.x << " in " << c.bits;
}

TEST(QuantizeSignedUnitTest, SymmetricRangeAndRefusals) {
    struct Case {
        double x;
        std::int32_t steps;
        std::optional<std::int32_t> expected;
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {-1.0, 32767, -32767},
        {0.5, 127, 64},
        {-0.5, 127, -64},
        {1.0, kMax, kMax},
        {-1.0, kMax, -kMax},
        {1.0001, 127, std::nullopt},
        {-1.0001, 127, std::nullopt},
        {kNan, 127, std::nullopt},
        {0.5, 0, std::nullopt},
        {0.5, -5, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quantize_signed_unit(c.x, c.steps), c.expected) << c.x << " in " << c.steps;
}

} // namespace
