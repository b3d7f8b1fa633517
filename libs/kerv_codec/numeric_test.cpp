#include "kerv_codec/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

using namespace kerv_codec::numeric;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

template <class T> struct CastCase {
    double x;
    T expected;
};

template <class T> void check_casts(std::initializer_list<CastCase<T>> cases) {
    using L = std::numeric_limits<T>;
    // Shared by every type: NaN to 0, infinities to the limits, truncation toward zero.
    EXPECT_EQ(sat_cast<T>(kNan), T{0});
    EXPECT_EQ(sat_cast<T>(-kNan), T{0});
    EXPECT_EQ(sat_cast<T>(kInf), L::max());
    EXPECT_EQ(sat_cast<T>(-kInf), L::min());
    EXPECT_EQ(sat_cast<T>(-0.0), T{0});
    EXPECT_EQ(sat_cast<T>(2.9), T{2});
    EXPECT_EQ(sat_cast<T>(static_cast<double>(L::max())), L::max());
    EXPECT_EQ(sat_cast<T>(static_cast<double>(L::min())), L::min());
    for (const auto& c : cases)
        EXPECT_EQ(sat_cast<T>(c.x), c.expected) << "x = " << c.x;
}

TEST(SatCastTest, SaturatesAtEveryIntegerType) {
    check_casts<std::int8_t>(
        {{127.9, 127}, {128.0, 127}, {-128.9, -128}, {-129.0, -128}, {-2.9, -2}});
    check_casts<std::uint8_t>({{-0.5, 0}, {-1.0, 0}, {255.9, 255}, {256.0, 255}});
    check_casts<std::int16_t>({{32767.5, 32767}, {-32768.5, -32768}, {1e9, 32767}});
    check_casts<std::uint16_t>({{65535.99, 65535}, {65536.0, 65535}, {-1e-300, 0}});
    check_casts<std::int32_t>({{2147483647.5, 2147483647},
                               {2147483648.0, 2147483647},
                               {-2147483648.9, -2147483647 - 1},
                               {-2147483649.0, -2147483647 - 1},
                               {-2.5, -2}});
    check_casts<std::uint32_t>(
        {{4294967295.5, 4294967295u}, {4294967296.0, 4294967295u}, {-0.999, 0u}});
    check_casts<std::int64_t>({{9.3e18, std::numeric_limits<std::int64_t>::max()},
                               {-9.3e18, std::numeric_limits<std::int64_t>::min()},
                               {9.2e18, 9200000000000000000},
                               {9223372036854774784.0, 9223372036854774784},
                               {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()}});
    check_casts<std::uint64_t>({{18446744073709549568.0, 18446744073709549568u},
                                {18446744073709551616.0, std::numeric_limits<std::uint64_t>::max()},
                                {-1.0, 0u},
                                {1e300, std::numeric_limits<std::uint64_t>::max()}});
    static_assert(sat_cast<std::int32_t>(2147483647.5) == 2147483647);
    static_assert(sat_cast<std::uint8_t>(-0.5) == 0);
}

TEST(CheckedClampTest, ClampsAndRefusesCrossedBounds) {
    EXPECT_EQ(checked_clamp(5, 0, 10), 5);
    EXPECT_EQ(checked_clamp(-5, 0, 10), 0);
    EXPECT_EQ(checked_clamp(15, 0, 10), 10);
    EXPECT_EQ(checked_clamp(15, 7, 7), 7);
    EXPECT_EQ(checked_clamp(-kInf, -1.0, 1.0), -1.0);
    EXPECT_TRUE(std::isnan(checked_clamp(kNan, -1.0, 1.0)));
    EXPECT_THROW(checked_clamp(5, 10, 0), std::logic_error);
    EXPECT_THROW(checked_clamp(0.5, 1.0, 0.0), std::logic_error);
    EXPECT_THROW(checked_clamp(0.5, kNan, 1.0), std::logic_error);
    EXPECT_THROW(checked_clamp(0.5, 0.0, kNan), std::logic_error);
}

TEST(SaturatingSubTest, StopsAtZero) {
    EXPECT_EQ(saturating_sub(5u, 3u), 2u);
    EXPECT_EQ(saturating_sub(3u, 5u), 0u);
    EXPECT_EQ(saturating_sub<std::uint8_t>(0, 255), 0);
    EXPECT_EQ(saturating_sub<std::uint8_t>(255, 1), 254);
    EXPECT_EQ(saturating_sub<std::uint64_t>(1, std::numeric_limits<std::uint64_t>::max()), 0u);
}

TEST(WrappingI32Test, WrapsAtTheLimits) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(wrapping_add_i32(kMax, 1), kMin);
    EXPECT_EQ(wrapping_add_i32(kMin, -1), kMax);
    EXPECT_EQ(wrapping_add_i32(-3, 5), 2);
    EXPECT_EQ(wrapping_sub_i32(kMin, 1), kMax);
    EXPECT_EQ(wrapping_sub_i32(0, kMin), kMin);
    EXPECT_EQ(wrapping_sub_i32(3, 5), -2);
    EXPECT_EQ(wrapping_mul_i32(kMin, -1), kMin);
    EXPECT_EQ(wrapping_mul_i32(65536, 65536), 0);
    EXPECT_EQ(wrapping_mul_i32(kMax, 2), -2);
    EXPECT_EQ(wrapping_mul_i32(-7, 6), -42);
    EXPECT_EQ(wrapping_neg_i32(kMin), kMin);
    EXPECT_EQ(wrapping_neg_i32(5), -5);
    EXPECT_EQ(wrapping_neg_i32(kMax), kMin + 1);
}

TEST(MulDivI64Test, ExactBeyondSixtyFourBitProducts) {
    // (2^33 - 1) * (2^33 - 3) needs 66 bits; the quotient by 2^33 - 2 fits easily.
    const std::int64_t a = (std::int64_t{1} << 33) - 1;
    const std::int64_t b = (std::int64_t{1} << 33) - 3;
    const std::int64_t c = (std::int64_t{1} << 33) - 2;
    EXPECT_EQ(muldiv_i64(a, b, c), 8589934589);   // floor(a * b / c), both positive
    EXPECT_EQ(muldiv_i64(-a, b, c), -8589934589); // truncates toward zero
    EXPECT_EQ(muldiv_i64(7, -3, 2), -10);
    EXPECT_THROW(static_cast<void>(muldiv_i64(1, 1, 0)), std::logic_error);
    EXPECT_THROW(static_cast<void>(muldiv_i64(std::numeric_limits<std::int64_t>::max(), 4, 2)),
                 std::logic_error);
}

// The direct division of products that fit in 64 bits and the long division of wider ones
// must agree with 128-bit arithmetic on operands of every size, signs mixed.
TEST(MulDivI64Test, AgreesWithWideArithmeticOnBothPaths) {
    __extension__ typedef __int128 Wide;
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    const auto next = [&state](int bits) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t value = (state >> 11) & ((std::uint64_t{1} << bits) - 1);
        const bool negative = (state >> 5) & 1;
        return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    };
    int wide_products = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t a = next(1 + i % 52);
        const std::int64_t b = next(1 + (i / 7) % 52);
        std::int64_t c = next(1 + (i / 3) % 40);
        if (c == 0)
            c = 3;
        const Wide product = Wide{a} * Wide{b};
        const Wide quotient = product / c;
        if (quotient > std::numeric_limits<std::int64_t>::max() ||
            quotient < std::numeric_limits<std::int64_t>::min())
            continue;
        if (product > std::numeric_limits<std::int64_t>::max() ||
            product < -std::numeric_limits<std::int64_t>::max())
            ++wide_products;
        ASSERT_EQ(muldiv_i64(a, b, c), static_cast<std::int64_t>(quotient))
            << a << " * " << b << " / " << c;
    }
    EXPECT_GT(wide_products, 1000);
}

TEST(MulDivI64Test, QuotientsAtTheEdgesOfSixtyFourBits) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t a, b, c;
        std::optional<std::int64_t> expected; // nothing: the quotient does not fit
    };
    const Case cases[] = {
        {kMin, 1, 1, kMin},
        {kMin, 1, -1, std::nullopt}, // 2^63
        {kMin, -1, 1, std::nullopt},
        {kMin, kMin, kMin, kMin},
        {kMin, kMax, kMax, kMin},
        {kMin, kMax, kMin, kMax},
        {kMax, kMax, kMax, kMax},
        {kMax, kMax, -kMax, -kMax},
        {kMax, kMax, kMax - 1, std::nullopt},
        {kMin, 2, 2, kMin},
        {kMin, 2, -2, std::nullopt},
        {kMin, -2, -2, kMin},
        {kMax, 2, 2, kMax},
        {kMax, 3, -3, -kMax},
        {0, kMin, -1, 0},
        {-7, 3, 2, -10},
        {7, 3, -2, -10},
        {-7, -3, -2, -10},
        {(std::int64_t{1} << 62) - 1, 6, 3, kMax - 1},
        {std::int64_t{1} << 62, 6, 3, std::nullopt},
        {std::int64_t{1} << 62, -6, 3, kMin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " * " << c.b << " / " << c.c);
        if (c.expected)
            EXPECT_EQ(muldiv_i64(c.a, c.b, c.c), *c.expected);
        else
            EXPECT_THROW(static_cast<void>(muldiv_i64(c.a, c.b, c.c)), std::logic_error);
    }
}

#ifdef __SIZEOF_INT128__
TEST(MulDivI64Test, AgreesWithWideArithmetic) {
    __extension__ using Int128 = __int128;
    std::mt19937_64 random(20261217);
    for (int i = 0; i < 20000; ++i) {
        // Operands of every magnitude, so that quotients land on both sides of 64 bits.
        const auto draw = [&] {
            const auto v = static_cast<std::int64_t>(random());
            return v >> (random() % 64);
        };
        const std::int64_t a = draw();
        const std::int64_t b = draw();
        const std::int64_t c = draw();
        if (c == 0)
            continue;
        const Int128 wide = Int128{a} * b / c;
        SCOPED_TRACE(::testing::Message() << a << " * " << b << " / " << c);
        if (wide > std::numeric_limits<std::int64_t>::max() ||
            wide < std::numeric_limits<std::int64_t>::min())
            EXPECT_THROW(static_cast<void>(muldiv_i64(a, b, c)), std::logic_error);
        else
            EXPECT_EQ(muldiv_i64(a, b, c), static_cast<std::int64_t>(wide));
    }
}
#endif

} // namespace
