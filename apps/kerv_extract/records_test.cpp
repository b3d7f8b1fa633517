#include "kerv_extract/records.hpp"

#include "kerv_extract/platform.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace kerv_extract::records {
namespace {

TEST(GlobMatch, Table) {
    struct Case {
        std::string_view pattern;
        std::string_view text;
        bool expected;
    };
    const Case cases[] = {
        {"f18*", "F18.PT", true},
        {"*.pt", "F18.PT", true},
        {"?18.PT", "F18.PT", true},
        {"?.PT", "F18.PT", false},
        {"*", "", true},
        {"**", "anything at all", true},
        {"", "", true},
        {"", "F18.PT", false},
        {"setup.esa:*", "SETUP.ESA:VH_1.LIB", true},
        {"*", "sub/dir/X.LIB", true},
        {"*.LIB", "sub/X.LIB", true},
        {"*A*B", "XAYAZB", true},
        {"*A*B", "XAYAZBC", false},
        {"A*A", "AAA", true},
        {"A*A", "A", false},
        {"*x", "*X", true},
        {"?", "", false},
        {"F18.PT", "F18.PTX", false},
        {"\xE9*", "\xE9t\xE9", true},
        {"\xC9*", "\xE9t\xE9", false}, // only ASCII letters fold
    };
    for (const Case& c : cases)
        EXPECT_EQ(glob_match(c.pattern, c.text), c.expected)
            << "pattern " << c.pattern << " text " << c.text;
}

TEST(JsonString, EscapesOnlyWhatJsonNeeds) {
    EXPECT_EQ(json_string("a\tb\"c\x1b"), "\"a\\tb\\\"c\\u001b\"");
    EXPECT_EQ(json_string("\\\n\r\x01\x1f"), "\"\\\\\\n\\r\\u0001\\u001f\"");
    EXPECT_EQ(json_string("\x7f\xC3\xA9/"), "\"\x7f\xC3\xA9/\"");
    EXPECT_EQ(json_string(""), "\"\"");
}

TEST(RenderError, OwnMessagesAreQuotedOthersKeepTheirKind) {
    EXPECT_EQ(render_error(own_error("--source is required; use --help")),
              "\"--source is required; use --help\"");
    EXPECT_EQ(render_error(own_error("a\\b \"c\"\n\x01")), "\"a\\\\b \\\"c\\\"\\n\\u{1}\"");
    const auto error = kerv_formats::resource::make_format_error(
        kerv_formats::ErrorKind::InvalidData, "supported aircraft: f18");
    EXPECT_EQ(render_error(io_error(error)), "InvalidData: \"supported aircraft: f18\"");
    EXPECT_EQ(io_error(error).text(), "supported aircraft: f18");
}

// What reaches a terminal: C0 controls, DEL, C1 controls and bytes that are not UTF-8 never
// pass unescaped, so a name cannot move the cursor, retitle the window or forge a line.
TEST(ConsoleText, EscapesEveryControlCharacter) {
    struct Case {
        std::string_view text;
        std::string_view console;
        std::string_view quoted;
    };
    const Case cases[] = {
        {"PLAIN.PIC", "PLAIN.PIC", "\"PLAIN.PIC\""},
        {"\x1b]0;X\x07", "\\u{1b}]0;X\\u{7}", "\"\\u{1b}]0;X\\u{7}\""},
        {"a\nb\rc\td", "a\\nb\\rc\\td", "\"a\\nb\\rc\\td\""},
        {std::string_view("\0z", 2), "\\0z", "\"\\0z\""},
        {"\x7f", "\\u{7f}", "\"\\u{7f}\""},
        // C1 controls as UTF-8 (CSI and OSC) and as lone bytes.
        {"\xC2\x9B" "2J\xC2\x9D", "\\u{9b}2J\\u{9d}", "\"\\u{9b}2J\\u{9d}\""},
        {"\x9B" "2J", "\\x9b2J", "\"\\x9b2J\""},
        {"\xC2\xA0\xC3\xA9\xE2\x82\xAC", "\xC2\xA0\xC3\xA9\xE2\x82\xAC",
         "\"\xC2\xA0\xC3\xA9\xE2\x82\xAC\""},
        // Backslashes and quotation marks are escaped only inside quotes.
        {"C:\\dir\\\"x\"", "C:\\dir\\\"x\"", "\"C:\\\\dir\\\\\\\"x\\\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console_text(c.text), c.console) << c.text;
        EXPECT_EQ(quoted_text(c.text), c.quoted) << c.text;
    }
}

// System errors keep their kind, whatever numbering the system uses, and name their path.
TEST(IoError, SystemCodesMapToKinds) {
    struct Case {
        int code;
        std::string_view kind;
    };
#ifdef _WIN32
    const Case cases[] = {
        {2, "NotFound"},           // ERROR_FILE_NOT_FOUND
        {3, "NotFound"},           // ERROR_PATH_NOT_FOUND
        {5, "PermissionDenied"},   // ERROR_ACCESS_DENIED
        {80, "AlreadyExists"},     // ERROR_FILE_EXISTS
        {183, "AlreadyExists"},    // ERROR_ALREADY_EXISTS
        {87, "InvalidInput"},      // ERROR_INVALID_PARAMETER
        {267, "NotADirectory"},    // ERROR_DIRECTORY
        {8, "OutOfMemory"},        // ERROR_NOT_ENOUGH_MEMORY
    };
#else
    const Case cases[] = {
        {ENOENT, "NotFound"},     {EACCES, "PermissionDenied"}, {EEXIST, "AlreadyExists"},
        {EINVAL, "InvalidInput"}, {ENOTDIR, "NotADirectory"},   {ENOMEM, "OutOfMemory"},
        {EISDIR, "IsADirectory"},
    };
#endif
    for (const Case& c : cases) {
        const auto code = platform::os_error_code(c.code);
        const ExtractError from_code = io_error(code, "dir/A.LIB");
        EXPECT_EQ(from_code.kind, c.kind) << c.code;
        EXPECT_EQ(from_code.message, records::path_text("dir/A.LIB") + ": " + code.message());
        const auto reader = kerv_formats::resource::make_os_error(code);
        EXPECT_EQ(io_error(reader, "dir/A.LIB").kind, c.kind) << c.code;
        EXPECT_EQ(io_error(reader, "dir/A.LIB").message, from_code.message);
    }
    // A reader's own error is no system error: no path is added.
    const auto own = kerv_formats::resource::make_format_error(kerv_formats::ErrorKind::InvalidData,
                                                               "archive directory exceeds file");
    EXPECT_EQ(io_error(own, "dir/A.LIB").message, "archive directory exceeds file");
}

TEST(ValidUtf8, ReplacesEveryInvalidSequence) {
    EXPECT_EQ(valid_utf8("ok \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"),
              "ok \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(valid_utf8("a\xFF"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(valid_utf8("\xC3"), "\xEF\xBF\xBD");                                 // cut short
    EXPECT_EQ(valid_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                 // overlong
    EXPECT_EQ(valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
#ifndef _WIN32
    // Narrow paths are bytes here; on Windows they are read in the local code page.
    EXPECT_EQ(path_text(std::filesystem::path("dir/x\xFF.lib")), "dir/x\xEF\xBF\xBD.lib");
#endif
}

} // namespace
} // namespace kerv_extract::records
