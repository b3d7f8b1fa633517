#include "kerv_codec/utf8.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using kerv_codec::is_valid_utf8;

TEST(Utf8, AcceptsWellFormedAndRejectsMalformed) {
    const std::vector<std::string_view> good{
        "",
        "plain",
        "\xc3\xa9",
        "\xe2\x82\xac",
        "\xf0\x9f\x98\x80",
        "\xf4\x8f\xbf\xbf",
        std::string_view("a\0b", 3),
    };
    for (const auto text : good)
        EXPECT_TRUE(is_valid_utf8(text)) << text;
    const std::vector<std::string_view> bad{
        "\x80",             // lone continuation byte
        "\xc3",             // truncated
        "\xe2\x82",         // truncated
        "\xc0\xaf",         // overlong '/'
        "\xe0\x80\xaf",     // overlong '/'
        "\xf0\x80\x80\xaf", // overlong '/'
        "\xed\xa0\x80",     // surrogate U+D800
        "\xf4\x90\x80\x80", // past U+10FFFF
        "\xf5\x80\x80\x80", // lead byte past U+10FFFF
        "\xc3\x28",         // bad continuation
        "\xff",
    };
    for (const auto text : bad)
        EXPECT_FALSE(is_valid_utf8(text));
}

// The first sequence only counts; what follows it does not matter.
TEST(Utf8, MeasuresTheLeadingSequence) {
    const struct {
        std::string_view text;
        std::size_t length;
    } cases[] = {
        {"", 0},
        {"ab", 1},
        {"\xc3\xa9\xff", 2},
        {"\xe2\x82\xac\x80", 3},
        {"\xf0\x9f\x98\x80z", 4},
        {"\x80\x61", 0},     // continuation byte first
        {"\xe2\x82", 0},     // truncated
        {"\xed\xa0\x80", 0}, // surrogate
        {"\xc0\xaf\x61", 0}, // overlong
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kerv_codec::utf8::valid_sequence_length(c.text), c.length) << c.text;
        const auto decoded = kerv_codec::utf8::decode_first(c.text);
        EXPECT_EQ(decoded ? decoded->length : 0, c.length) << c.text;
    }
    EXPECT_EQ(kerv_codec::utf8::decode_first("\xf0\x9f\x98\x80z")->value, U'\U0001F600');
    EXPECT_EQ(kerv_codec::utf8::decode_first("\xc3\xa9")->value, U'\u00E9');
}

// The executors each configuration gives, from the processor count or the variable's text.

} // namespace
