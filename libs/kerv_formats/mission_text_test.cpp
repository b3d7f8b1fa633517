#include "kerv_formats/mission_text.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/results.hpp"
#include "kerv_test_support/theaters.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::mission_text;
using kerv_formats::ErrorKind;
using kerv_test_support::TextBuilder;
using kerv_test_support::to_bytes;
using std::nullopt;

using kerv_test_support::error_of;

TEST(RetailInteger, ReadsHexadecimalAndDecimal) {
    const std::pair<std::string_view, std::int32_t> accepted[] = {
        {"$ff", 255},
        {"$FF", 255},
        {"$+10", 16},
        {"$000000001", 1},
        {"$0", 0},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$7fffffff", INT32_MAX},
        {"$00000000FFFFFFFF", -1},
        {"0", 0},
        {"-0", 0},
        {"+7", 7},
        {"007", 7},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"00000000000000000000000042", 42},
    };
    for (const auto& [text, value] : accepted) {
        const auto result = parse_retail_integer(text, "M.M:4");
        ASSERT_TRUE(result) << text << ": " << result.error().message;
        EXPECT_EQ(*result, value) << text;
    }

    const std::pair<std::string_view, std::string_view> refused[] = {
        {"$-1", ": invalid 32-bit hexadecimal integer"},
        {"$", ": invalid 32-bit hexadecimal integer"},
        {"$+", ": invalid 32-bit hexadecimal integer"},
        {"$-", ": invalid 32-bit hexadecimal integer"},
        {"$++1", ": invalid 32-bit hexadecimal integer"},
        {"$100000000", ": invalid 32-bit hexadecimal integer"},
        {"$FFFFFFFFFFFFFFFFFFFF", ": invalid 32-bit hexadecimal integer"},
        {"$fg", ": invalid 32-bit hexadecimal integer"},
        {"$ff ", ": invalid 32-bit hexadecimal integer"},
        {"$0x10", ": invalid 32-bit hexadecimal integer"},
        {"2147483648", ": integer outside i32"},
        {"-2147483649", ": integer outside i32"},
        {"99999999999999999999999", ": integer outside i32"},
        {"1e3", ": integer outside i32"},
        {"", ": integer outside i32"},
        {"+", ": integer outside i32"},
        {"-", ": integer outside i32"},
        {"+-1", ": integer outside i32"},
        {" 1", ": integer outside i32"},
        {"1 ", ": integer outside i32"},
        {"0x10", ": integer outside i32"},
        {"\xd9\xa3", ": integer outside i32"}, // a digit outside ASCII
    };
    for (const auto& [text, suffix] : refused)
        EXPECT_EQ(error_of(parse_retail_integer(text, "M.M:4")), "M.M:4" + std::string(suffix))
            << text;
}

TEST(RetailInteger, ReadsTriples) {
    EXPECT_EQ(parse_integer_triple("1  -2\t$3", "C").value(), (IntegerTriple{1, -2, 3}));
    // U+00A0 (the code page's byte 255) separates words too.
    EXPECT_EQ(parse_integer_triple(" 4\xc2\xa0"
                                   "5 6 ",
                                   "C")
                  .value(),
              (IntegerTriple{4, 5, 6}));

    const std::pair<std::string_view, std::string_view> refused[] = {
        {"1 2", "C: expected three integers"},
        {"1 2 3 4", "C: expected three integers"},
        {"", "C: expected three integers"},
        {"1 x 3", "C: integer outside i32"},
        // Every word is read before the count is checked.
        {"1 2 3 $x", "C: invalid 32-bit hexadecimal integer"},
    };
    for (const auto& [text, message] : refused)
        EXPECT_EQ(error_of(parse_integer_triple(text, "C")), message) << text;
}

TEST(MissionValues, CanonicalResourceNames) {
    EXPECT_EQ(canonical_resource_name("f18.pt", "C").value(), "F18.PT");
    EXPECT_EQ(canonical_resource_name("~q_$9", "C").value(), "~Q_$9");
    EXPECT_EQ(canonical_resource_name(std::string(64, 'a'), "C").value(), std::string(64, 'A'));
    for (std::string_view bad :
         {std::string_view(""), std::string_view("A B"), std::string_view("A/B"),
          std::string_view(" A"), std::string_view("CAF\xc3\xa9"), std::string_view("A-B")})
        EXPECT_EQ(error_of(canonical_resource_name(bad, "C")), "C: invalid resource name") << bad;
    EXPECT_EQ(error_of(canonical_resource_name(std::string(65, 'a'), "C")),
              "C: invalid resource name");
}

TEST(MissionValues, ObjectNames) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Tower", "Tower"},
        {"  Tower 3\t", "Tower 3"},
        {"\x01\x01Tower\x01", "Tower"},
        // Only white space outside the U+0001 characters is trimmed.
        {" \x01 x \x01", " x "},
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},
        {std::string(255, 'n'), std::string(255, 'n')},
        {std::string(256, 'n'), nullopt},
        {"a\tb", nullopt},
        {"a\x7f", nullopt},
        {"a\xc2\x85"
         "b",
         nullopt}, // U+0085, white space, inside the name
        {"a\xc2\x85", "a"},
        {"a\xc2\x9f", nullopt}, // U+009F
        {"a\x02", nullopt},
        {"\x01", nullopt},
        {"", nullopt},
        {"   ", nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto result = parse_object_name(text, "C");
        if (expected)
            EXPECT_EQ(result.value_or("(refused)"), *expected) << text;
        else
            EXPECT_EQ(error_of(result), "C: invalid object name") << text;
    }
}

TEST(MissionValues, ObjectFieldLookups) {
    const std::vector<ObjectField> fields = {{"speed", "$10"}, {"Speed", "x"}, {"flags", "1 2"}};
    EXPECT_EQ(find_object_field(fields, "speed"), "$10");
    EXPECT_EQ(find_object_field(fields, "SPEED"), nullopt);
    EXPECT_EQ(object_field_integer(fields, "speed", "C").value(), 16);
    EXPECT_EQ(object_field_integer(fields, "alias", "C").value(), nullopt);
    EXPECT_EQ(error_of(object_field_integer(fields, "flags", "X.M:2")),
              "X.M:2: integer outside i32");
}

TEST(MissionLines, FieldLinesAndComments) {
    using Pair = std::pair<std::string_view, std::string_view>;
    EXPECT_EQ(split_field_line("type F18.PT"), (Pair{"type", "F18.PT"}));
    EXPECT_EQ(split_field_line("pos\t1  2 3"), (Pair{"pos", "1  2 3"}));
    EXPECT_EQ(split_field_line("name\xc2\xa0 Tower "), (Pair{"name", "Tower"}));
    EXPECT_EQ(split_field_line("speed"), nullopt);

    const std::pair<std::string, std::optional<std::string>> comments[] = {
        {";;--Tower 3--", "Tower 3"},
        {"; keep -this- ", "keep -this-"},
        {";;;", nullopt},
        {";-", nullopt},
        // Dashes are stripped before the blanks around them are trimmed.
        {";  --  ", "--"},
        {";--  --", nullopt},
        {";a;b", "a;b"},
    };
    for (const auto& [line, expected] : comments)
        EXPECT_EQ(comment_of_line(line), expected) << line;

    // Comments keep 255 characters, not bytes.
    std::string long_comment = ";";
    for (int i = 0; i < 300; ++i)
        long_comment += "\xc3\xa9";
    const auto kept = comment_of_line(long_comment);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 2u * 255u);
}

TEST(MissionLines, TextFormatHeader) {
    EXPECT_TRUE(decode_text_format(to_bytes("textFormat")));
    EXPECT_TRUE(decode_text_format(to_bytes("textFormatX\nobj")));
    for (std::string_view bad : {"textformat", "textForma", "", " textFormat"})
        EXPECT_EQ(error_of(decode_text_format(to_bytes(bad))), "expected textFormat mission")
            << bad;
    // The text comes back decoded from the code page.
    EXPECT_EQ(decode_text_format(to_bytes("textFormat \x82\xff")).value(),
              "textFormat \xc3\xa9\xc2\xa0");
}

// ---------------------------------------------------------------------------------------------
// Mission texts (.MT).

MissionTextSections read(const std::string& text) {
    const auto result = read_mission_text(to_bytes(text));
    EXPECT_TRUE(result) << result.error().message;
    return result.value_or(MissionTextSections{});
}

std::string error_of_text(const std::string& text) {
    return error_of(read_mission_text(to_bytes(text)));
}

TEST(MissionTexts, ReadsSections) {
    const std::string text = TextBuilder()
                                 .line("")
                                 .line("  ")
                                 .section(4)
                                 .line("You failed.")
                                 .line("")
                                 .line("  indented\t ")
                                 .section(3)
                                 .line("Well done.")
                                 .section(16)
                                 .text();
    EXPECT_EQ(read(text), (MissionTextSections{
                              {3, {"Well done."}},
                              {4, {"You failed.", "", "  indented\t "}},
                              {16, {}},
                          }));
    EXPECT_EQ(read(""), MissionTextSections{});
    EXPECT_EQ(read("\n \n\t\r\n"), MissionTextSections{});
}

TEST(MissionTexts, LineEnds) {
    // One carriage return at a line's end is removed, the last line's included; one line feed
    // at the very end makes no extra line, a second one does.
    EXPECT_EQ(read(".section 1\r\na\r\nb\r"), (MissionTextSections{{1, {"a", "b"}}}));
    EXPECT_EQ(read(".section 1\na\n\n"), (MissionTextSections{{1, {"a", ""}}}));
    EXPECT_EQ(error_of_text(".section 1\na\r\r\n"), "mission text is not printable ASCII");
    EXPECT_EQ(error_of_text(".section 1\na\rb"), "mission text is not printable ASCII");
}

TEST(MissionTexts, SectionHeaders) {
    for (std::string header :
         {".section 3", "  .section   +3  ", ".section 03", "\t.section 3\t", ".section 0003"})
        EXPECT_EQ(read(header + "\nx"), (MissionTextSections{{3, {"x"}}})) << header;

    for (std::string header :
         {".section 0", ".section 17", ".section -1", ".section 3a", ".section +", ".section ++3",
          ".section 3 4", ".section 99999999999999999999"})
        EXPECT_EQ(error_of_text(header), "invalid mission text section") << header;

    // Not headers: without a space after the word, or without a number.
    for (std::string line : {".section", ".section\t3", ".SECTION 3", ".sections 3", ".section "})
        EXPECT_EQ(error_of_text(line), "mission text before first section") << line;
    EXPECT_EQ(read(".section 2\n.section\t3"), (MissionTextSections{{2, {".section\t3"}}}));

    EXPECT_EQ(error_of_text(".section 3\nx\n.section +3"), "duplicate mission text section");
}

TEST(MissionTexts, Limits) {
    // 65536 bytes in all: a header of 11 bytes and lines of 1024 characters.
    std::string text = ".section 1\n";
    while (text.size() + 1025 <= 65536)
        text += std::string(1024, 'a') + "\n";
    text += std::string(65536 - text.size(), 'b');
    ASSERT_EQ(text.size(), 65536u);
    EXPECT_EQ(read(text).at(1).back(), std::string(65536 - 11 - 63 * 1025, 'b'));
    EXPECT_EQ(error_of_text(text + "b"), "mission text too large");

    EXPECT_EQ(read(".section 1\n" + std::string(1024, 'x')).at(1).front().size(), 1024u);
    EXPECT_EQ(error_of_text(".section 1\n" + std::string(1025, 'x')), "mission text line too long");
    // The line-length test comes before the character test.
    EXPECT_EQ(error_of_text(".section 1\n" + std::string(1025, '\x01')),
              "mission text line too long");
}

TEST(MissionTexts, RefusesOtherText) {
    const std::pair<std::string, std::string> cases[] = {
        {"Hello", "mission text before first section"},
        {".section 1\n\x80", "mission text is not printable ASCII"},
        {".section 1\nDEL\x7f", "mission text is not printable ASCII"},
        {".section 1\n\x1a", "mission text is not printable ASCII"},
        {std::string(".section 1\na\0b", 14), "mission text is not printable ASCII"},
        {"\x01\n.section 1", "mission text is not printable ASCII"},
        {".section 1\n\f", "mission text is not printable ASCII"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(error_of_text(text), message) << text;
}

TEST(MissionTexts, DebriefSectionsAndPanelPictures) {
    const MissionTextSections sections = read(".section 3\nwon\n.section 4\nlost\n");
    ASSERT_TRUE(debrief_section(sections, true));
    EXPECT_EQ(debrief_section(sections, true)->front(), "won");
    EXPECT_EQ(debrief_section(sections, false)->front(), "lost");

    const MissionTextSections only5 = read(".section 5\nx");
    EXPECT_EQ(debrief_section(only5, true), nullopt);
    EXPECT_EQ(debrief_section(only5, false), nullopt);
    // A present but empty section is not an absent one.
    EXPECT_EQ(debrief_section(read(".section 3"), true)->size(), 0u);

    EXPECT_EQ(hud_panel_picture_name("f18hud"), "F18HUD.PIC");
    EXPECT_EQ(hud_panel_picture_name("Mig_29"), "MIG_29.PIC");
    EXPECT_EQ(hud_panel_picture_name(nullopt), nullopt);
}

} // namespace
