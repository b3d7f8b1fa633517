#include "kerv_app/number_text.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kerv_app {
namespace {

TEST(NumberText, UnsignedAcceptsPlusDigitsAndSurroundingSpace) {
  struct Case {
    std::string_view value;
    std::uint32_t number;
  };
  const Case cases[] = {{" +42 ", 42},       {"0", 0},       {"\t7\n", 7},
                        {"0004", 4},         {"4294967295", 4294967295u},
                        {"\xC2\xA0" "9\xE3\x80\x80", 9}}; // no-break and ideographic spaces
  for (const Case& c : cases) {
    auto parsed = parse_u32_text("--count", c.value);
    ASSERT_TRUE(parsed) << c.value << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.number) << c.value;
  }
}

TEST(NumberText, UnsignedRefusalsQuoteTheUntrimmedValue) {
  for (const std::string_view value :
       {"4294967296", "-1", "", "   ", "+", "-", "+-1", "++1", "1 2", "1.0", "0x10", "1e3", "٣"}) {
    auto parsed = parse_u32_text("--count", value);
    ASSERT_FALSE(parsed) << value;
    EXPECT_EQ(parsed.error(), "--count needs a number, not '" + std::string(value) + "'");
  }
}

TEST(NumberText, U64LimitIsExact) {
  auto max = parse_u64_text("--seed", "18446744073709551615");
  ASSERT_TRUE(max);
  EXPECT_EQ(*max, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parse_u64_text("--seed", "18446744073709551616").error(),
            "--seed needs a number, not '18446744073709551616'");
  EXPECT_FALSE(parse_u64_text("--seed", "99999999999999999999"));
  // A u32 value past 32 bits is refused even though it fits 64.
  EXPECT_FALSE(parse_u32_text("--count", "18446744073709551615"));
}

TEST(NumberText, FloatingPoint) {
  struct Case {
    std::string_view value;
    double number;
  };
  const Case cases[] = {{" 1.5 ", 1.5}, {"+2", 2.0},   {"-0.25", -0.25}, {".5", 0.5},
                        {"5.", 5.0},    {"1e3", 1000}, {"-inf", -INFINITY},
                        {"1e400", INFINITY}, {"1e-400", 0.0}};
  for (const Case& c : cases) {
    auto parsed = parse_f64_text("--scale", c.value);
    ASSERT_TRUE(parsed) << c.value << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.number) << c.value;
  }
  EXPECT_TRUE(std::isnan(*parse_f64_text("--scale", "NaN")));
  for (const std::string_view value : {"", " ", "+", "1,5", "1e", "--1", "+-1", "nan(1)", "0x1p3", "1.5x"}) {
    auto parsed = parse_f64_text("--scale", value);
    ASSERT_FALSE(parsed) << value;
    EXPECT_EQ(parsed.error(), "--scale needs a number, not '" + std::string(value) + "'");
  }
}

TEST(NumberText, OptionErrorWithDetail) {
  EXPECT_EQ(number_option_error("--fps", "1 to 1000"), "--fps needs a number (1 to 1000)");
}

} // namespace
} // namespace kerv_app
