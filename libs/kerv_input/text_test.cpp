#include "kerv_input/text.hpp"
#include "kerv_codec/text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kerv_input::text;

TEST(Text, DecimalReadsEveryForm) {
    struct Case {
        std::string_view word;
        double value;
    };
    const std::vector<Case> cases{
        {"1", 1.0},
        {"+1.5", 1.5},
        {"-0.25", -0.25},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"2.5E-2", 0.025},
        {"-1e+2", -100.0},
        {"1e400", INFINITY},
        {"-1e400", -INFINITY},
        {"1e-400", 0.0},
        {"inf", INFINITY},
        {"-Infinity", -INFINITY},
        {"0.1", 0.1},
    };
    for (const auto& c : cases) {
        const auto x = parse_decimal(c.word);
        ASSERT_TRUE(x.has_value()) << c.word;
        EXPECT_EQ(*x, c.value) << c.word;
    }
    EXPECT_TRUE(std::signbit(*parse_decimal("-0")));
    EXPECT_TRUE(std::isnan(*parse_decimal("NaN")));
    for (const std::string_view bad : {"", "+", "-", ".", "e5", "1e", "1e+", "0x10", "1.2.3", " 1",
                                       "1 ", "++1", "1f", "nan(1)", "infinit"})
        EXPECT_FALSE(parse_decimal(bad).has_value()) << bad;
}

TEST(Text, DecimalWritesShortestPlainForm) {
    struct Case {
        double value;
        std::string_view text;
    };
    const std::vector<Case> cases{
        {1.0, "1"},
        {0.08, "0.08"},
        {-0.25, "-0.25"},
        {0.0001, "0.0001"},
        {-0.0, "-0"},
        {1e-7, "0.0000001"},
        {1e21, "1000000000000000000000"},
        {100.0, "100"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_decimal(c.value), c.text);
    // The extremes of the range still fit and read back bit for bit.
    for (const double x :
         {std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max(),
          std::numeric_limits<double>::min(), 123456.789e-300}) {
        const auto back = parse_decimal(format_decimal(x));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(x));
    }
}

TEST(Text, IntegersRefuseSignsAndOverflow) {
    EXPECT_EQ(parse_i32("+7"), 7);
    EXPECT_EQ(parse_i32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(parse_i32("2147483647"), std::numeric_limits<std::int32_t>::max());
    for (const std::string_view bad : {"2147483648", "-2147483649", "", "-", "1.0", " 1", "1e3"})
        EXPECT_FALSE(parse_i32(bad).has_value()) << bad;
    EXPECT_EQ(parse_u64("+18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(parse_u64("18446744073709551616").has_value());
    EXPECT_FALSE(parse_u64("-1").has_value());
}

TEST(Text, WhiteSpaceIncludesUnicodeSpaces) {
    // Tab, CR, no-break space (U+00A0) and ideographic space (U+3000) all separate words; a
    // lone continuation byte does not.
    const auto words = split_white_space("\ta\r\nb\xC2\xA0"
                                         "c\xE3\x80\x80\xA0x  ");
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], "a");
    EXPECT_EQ(words[1], "b");
    EXPECT_EQ(words[2], "c");
    EXPECT_EQ(words[3], "\xA0x");
    EXPECT_EQ(kerv_codec::text::trim_white_space(" \xC2\x85 ab c\r\n"), "ab c");
    EXPECT_EQ(kerv_codec::text::trim_white_space(" \t "), "");
}

} // namespace
