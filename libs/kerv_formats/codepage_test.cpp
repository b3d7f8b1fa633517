#include "kerv_formats/codepage.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace kerv_formats::codepage;
using Bytes = std::vector<std::uint8_t>;

TEST(CodePage, DecodesEveryByteToOneCharacter) {
    const Bytes bytes{0x41, 0x82, 0xE1, 0xFF};
    EXPECT_EQ(decode_code_page_text(bytes), "A\u00E9\u00DF\u00A0");
    EXPECT_EQ(decode_code_page_text(Bytes{}), "");
    EXPECT_EQ(decode_code_page_text(Bytes{0x00}), std::string(1, '\0'));
    // Terminator-like bytes are decoded like any other; three-byte forms for box drawing.
    EXPECT_EQ(decode_code_page_text(Bytes{'a', 0x1A, 0x00, 'b', 0xC9, 0xFE}),
              std::string("a\x1A") + '\0' + "b\u2554\u25A0");
    EXPECT_EQ(code_page_bytes_to_string(bytes.data(), bytes.data() + 2), "A\u00E9");
    EXPECT_EQ(decode_code_page_text(bytes.data() + 2, 1), "\u00DF");
}

TEST(CodePage, TableIsAPermutationThatEncodesBack) {
    EXPECT_EQ(std::set<char32_t>(kCodePageTable.begin(), kCodePageTable.end()).size(), 128u);
    for (int b = 0; b < 256; ++b) {
        const char32_t c = b < 0x80 ? char32_t(b) : kCodePageTable[b - 0x80];
        EXPECT_EQ(char_to_code_page(c), b) << b;
        std::string expected;
        append_utf8(expected, c);
        EXPECT_EQ(decode_code_page_text(Bytes{static_cast<std::uint8_t>(b)}), expected);
    }
}

TEST(CodePage, EncodesCharactersForTheFonts) {
    const std::pair<char32_t, std::uint8_t> cases[] = {
        {U'A', 0x41},      {U'\u00E9', 0x82}, {U'\u00DF', 0xE1}, {U'\u00A0', 0xFF},
        {U'\u20AC', 0x3F}, {U'\u00C0', 0x3F}, {U'\u007F', 0x7F}, {U'\U0001F600', 0x3F},
        {U'\u2554', 0xC9}, {U'\u00C7', 0x80},
    };
    for (auto [c, byte] : cases)
        EXPECT_EQ(char_to_code_page(c), byte) << std::hex << static_cast<std::uint32_t>(c);
}

TEST(CodePage, UpperCasesWithinTheCodePage) {
    const std::pair<const char*, const char*> cases[] = {
        {"pat\u00E9 \u00DF \u00F1", "PAT\u00C9 \u00DF \u00D1"},
        {"\u00E0", "\u00E0"},
        {"\u00E4\u00E5\u00E6\u00E7\u00F6\u00FC", "\u00C4\u00C5\u00C6\u00C7\u00D6\u00DC"},
        // Greek small letters whose capitals the code page holds, and those whose capitals
        // it lacks.
        {"\u03C3\u03C2\u03C6\u03B3\u03B8\u03C9", "\u03A3\u03A3\u03A6\u0393\u0398\u03A9"},
        {"\u03B1\u03B4\u03C0\u00B5", "\u03B1\u03B4\u03C0\u00B5"},
        {"\u00EA\u00F4\u00FF\u0192", "\u00EA\u00F4\u00FF\u0192"},
        // Single-character mappings into ASCII; characters outside the code page stay.
        {"\u0131\u017F", "IS"},
        {"\u20AC x \u00E8 \U0001F600", "\u20AC X \u00E8 \U0001F600"},
        {"already UPPER 123 [\\]", "ALREADY UPPER 123 [\\]"},
        {"", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(code_page_upper_case(in), out) << in;
    // Malformed UTF-8 passes through unchanged around correctly upper-cased characters.
    EXPECT_EQ(code_page_upper_case("a\xFF\xC3z\xE2\x82"), "A\xFF\xC3Z\xE2\x82");
}

TEST(CodePage, TextCharactersOfTheRetailFonts) {
    for (char32_t c : {U' ', U'~', U'a', U'\u00E9', U'\u00BF', U'\u00A1', U'\u00DF', U'\u00B5',
                       U'\u00B0', U'\u00C7', U'\u00A5', U'\u0192', U'\u00BA', U'?'})
        EXPECT_TRUE(is_code_page_text_char(c)) << std::hex << static_cast<std::uint32_t>(c);
    // The euro sign is drawn as '?' (0x3F) but is not a text character itself.
    for (char32_t c : {U'\n', U'\0', U'\u007F', U'\u20A7', U'\u00BD', U'\u00AB', U'\u03B1',
                       U'\u00B1', U'\u2591', U'\u20AC', U'\u2310', U'\u00A0'})
        EXPECT_FALSE(is_code_page_text_char(c)) << std::hex << static_cast<std::uint32_t>(c);
}

} // namespace
