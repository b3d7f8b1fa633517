#include "kerv_codec/text.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using kerv_codec::text::trim_white_space;

TEST(Text, TrimsWhiteSpaceOfEveryWidthAtBothEnds) {
    const struct {
        std::string_view text;
        std::string_view trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  a b  ", "a b"},
        {"\xC2\xA0\xE3\x80\x80x\xE2\x80\xAF\xC2\x85", "x"},               // wide spaces
        {"\xE1\x9A\x80\xE2\x80\x8A \xE2\x81\x9F", ""},                    // nothing but spaces
        {"\xE2\x80\x8B\x61\xE2\x80\x8B", "\xE2\x80\x8B\x61\xE2\x80\x8B"}, // zero width: no space
        {"\xC2 a \xC2", "\xC2 a \xC2"},                                   // stray lead bytes kept
        {" \xA0x\xA0 ", "\xA0x\xA0"},       // stray continuation bytes
        {"x\xE2\x80\xC2\xA0", "x\xE2\x80"}, // broken, then a space
        {"\xC0\xA0 x", "\xC0\xA0 x"},       // overlong space is no space
    };
    for (const auto& c : cases)
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(Text, ChangesTheCaseOfAsciiLettersOnly) {
    EXPECT_EQ(kerv_codec::text::ascii_upper("abz AZ \xC3\xA9_1"), "ABZ AZ \xC3\xA9_1");
    EXPECT_EQ(kerv_codec::text::ascii_lower("ABZ az \xC3\x89_1"), "abz az \xC3\x89_1");
}

} // namespace
