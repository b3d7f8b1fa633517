#include "kerv_app/shell_platform.hpp"

#include <gtest/gtest.h>

namespace kerv_app::shell_platform {
namespace {

TEST(NativeText, CutsAtUtf16UnitsWithoutSplittingACharacter) {
    const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 units
    const std::string e_acute = "\xC3\xA9";       // one unit
    struct Case {
        std::string text;
        std::size_t units;
        std::string kept;
    };
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"a" + emoji, 2, "a"},
        {"a" + emoji, 3, "a" + emoji},
        {e_acute + e_acute, 1, e_acute},
        {"", 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cut_to_utf16_units(c.text, c.units), c.kept) << c.text;
}

TEST(NativeText, WideTextReplacesNulAndStopsAt30000Units) {
    const std::u16string wide = to_wide_nul(std::string("a\0b", 3) + "\xF0\x9F\x98\x80");
    EXPECT_EQ(wide, (std::u16string{u'a', 0xFFFD, u'b', 0xD83D, 0xDE00, 0}));
    EXPECT_EQ(to_native_text(std::string("a\0b", 3)), "a\xEF\xBF\xBD"
                                                      "b");

    // 29,999 units and then a pair: the pair would pass the limit and is left out.
    const std::string text = std::string(29'999, 'x') + "\xF0\x9F\x98\x80" + "y";
    const std::u16string cut = to_wide_nul(text);
    EXPECT_EQ(cut.size(), 29'999u + 1);
    EXPECT_EQ(to_native_text(text), std::string(29'999, 'x'));
    EXPECT_EQ(to_wide_nul(std::string(40'000, 'z')).size(), 30'001u);
}

} // namespace
} // namespace kerv_app::shell_platform
