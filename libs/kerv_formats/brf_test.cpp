#include "kerv_formats/brf.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::brf;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::Resource;

const std::string kSig(kBrfSignature);

Resource as_resource(const std::string& text) {
    return Resource(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

FormatResult<BrfDocument> parse(const std::string& text) {
    return parse_brf(as_resource(text));
}

// A document of the signature line, the given body lines and the end line.
std::string doc(const std::string& body) {
    return kSig + "\n" + body + "end\n";
}

using kerv_test_support::error_of;

TEST(BrfParse, MinimalDocuments) {
    auto bare = parse(kSig + "\nend\n");
    ASSERT_TRUE(bare.has_value());
    ASSERT_EQ(bare->blocks.size(), 1u);
    EXPECT_TRUE(bare->blocks.at("").empty());

    // Words after the signature are ignored; CRLF endings and a last line without LF work.
    auto trailing = parse(kSig + " made by hand\r\nbyte 1\r\nend");
    ASSERT_TRUE(trailing.has_value());
    EXPECT_EQ(trailing->blocks.at("").size(), 1u);

    // A label on the first line still leaves the unnamed block present and empty.
    auto labelled = parse(doc(":abc_1\nbyte 2\n"));
    ASSERT_TRUE(labelled.has_value());
    EXPECT_TRUE(labelled->blocks.at("").empty());
    EXPECT_EQ(labelled->blocks.at("abc_1").size(), 1u);
}

TEST(BrfParse, DocumentLevelErrors) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {kSig, "unterminated BRF"},
        {kSig + "\n", "unterminated BRF"},
        {kSig + "\n\nbyte 1\n", "unterminated BRF"},
        {" " + kSig + "\nend\n", "not BRF data"},
        {"\xEF\xBB\xBF" + kSig + "\nend\n", "not BRF data"},
        {"[HALVO'S_RELOCATABLE_FORMAT]\nend\n", "not BRF data"},
        {kSig + "\nend\n\xC0\x80", "non-UTF8 BRF"},     // overlong form
        {kSig + "\nend\n\xED\xA0\x80", "non-UTF8 BRF"}, // surrogate
        {kSig + "\nend\n\xE2\x82", "non-UTF8 BRF"},     // cut sequence
        {"not text \xFF", "non-UTF8 BRF"},              // encoding is checked before signature
        {kSig + "\nend\nbyte 1\n", "BRF data after end"},
        {kSig + "\nend\nend\n", "BRF data after end"},
        // The bad line is reported although the pointer before it is unresolved too.
        {doc("ptr nowhere\nfoo 5\n"), "unknown BRF statement"},
        {doc("ptr nowhere\n"), "unresolved BRF pointer"},
        {doc(":a\nptr b\n"), "unresolved BRF pointer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(parse(c.text)), c.message) << c.text;

    // Blank and comment-only lines after the end line are fine.
    EXPECT_TRUE(parse(kSig + "\nend\n   \n; note\n\t;x\n").has_value());
}

TEST(BrfParse, SizeLimitComesFirst) {
    std::string text = kSig + "\n";
    text.resize(kBrfLimitBytes - 4, ' ');
    text += "\nend";
    ASSERT_EQ(text.size(), kBrfLimitBytes);
    EXPECT_TRUE(parse(text).has_value());

    std::string over = text + "\n";
    over.back() = '\xFF'; // invalid UTF-8, but the size is looked at first
    EXPECT_EQ(error_of(parse(over)), "BRF exceeds limit");
}

TEST(BrfParse, StatementLines) {
    const struct {
        std::string line;
        const char* message; // null: accepted
    } cases[] = {
        {"   byte   $1F   ; thirty-one", nullptr},
        {"END", "invalid BRF statement"},
        {"end end", "unknown BRF statement"},
        {"byte", "invalid BRF statement"},
        {"byte 5 6", "invalid BRF operand"},
        {"byte ^", "invalid BRF operand"},
        {"foo 5", "unknown BRF statement"},
        {"foo 5 6", "invalid BRF operand"},
        {"string \"a;b\"", "invalid BRF string"},
        {"string abc", "invalid BRF string"},
        {"string \"", "invalid BRF string"},
        {"symbol _Proc", nullptr},
        {"ptr\u3000x", nullptr}, // ideographic space separates keyword and operand
        {"byte 5\u00A0", nullptr},
        {"byte 4294967296", "BRF number exceeds 32 bits"},
        {"byte 0x10", "invalid BRF number"},
        {"word $", "invalid BRF number"},
        {":", "invalid/duplicate BRF label"},
        {": abc", "invalid/duplicate BRF label"},
        {":a-b", "invalid/duplicate BRF label"},
    };
    for (const auto& c : cases) {
        // A lone ptr needs its label to exist.
        const std::string body = c.line + "\n:x\n";
        const auto result = parse(doc(body));
        if (c.message == nullptr)
            EXPECT_TRUE(result.has_value()) << c.line << ": " << error_of(result);
        else
            EXPECT_EQ(error_of(result), c.message) << c.line;
    }

    EXPECT_EQ(error_of(parse(doc(":abc_1\n:abc_1\n"))), "invalid/duplicate BRF label");
    // The comment is dropped before the end line is recognised.
    EXPECT_TRUE(parse(kSig + "\nend;x\n").has_value());
}

TEST(BrfParse, StatementContents) {
    auto result = parse(doc("byte   $1F   ; c\nstring \"a b\"\nstring \"\"\nstring \"q\"q\"\n"
                            "byte ^5\nptr ^lbl\nstring ^\"x\"\n:lbl\n"));
    ASSERT_TRUE(result.has_value()) << error_of(result);
    const auto& block = result->blocks.at("");
    ASSERT_EQ(block.size(), 7u);
    EXPECT_EQ(block[0], (BrfStatement{"byte", "$1F", false}));
    EXPECT_EQ(read_brf_number(block[0]).value(), 31);
    EXPECT_EQ(block[1].operand, "a b");
    EXPECT_EQ(block[2].operand, "");
    EXPECT_EQ(block[3].operand, "q\"q");
    EXPECT_EQ(block[4], (BrfStatement{"byte", "5", true}));
    EXPECT_EQ(read_brf_number(block[4]).value(), 5);
    EXPECT_EQ(block[5], (BrfStatement{"ptr", "lbl", true}));
    EXPECT_EQ(block[6], (BrfStatement{"string", "x", true}));
}

TEST(BrfParse, PointersResolveAnywhere) {
    auto result = parse(doc("ptr later\n:self\nptr self\n:later\n:unreached\n"));
    ASSERT_TRUE(result.has_value()) << error_of(result);
    EXPECT_EQ(result->blocks.size(), 4u);
    // Labels iterate in byte order.
    std::vector<std::string> labels;
    for (const auto& [label, statements] : result->blocks)
        labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string>{"", "later", "self", "unreached"}));
}

TEST(BrfNumber, WidthsAndForms) {
    const struct {
        const char* keyword;
        const char* operand;
        std::int32_t value;
    } good[] = {
        {"byte", "-1", 255},
        {"byte", "300", 44},
        {"byte", "-2147483648", 0},
        {"byte", "+7", 7},
        {"word", "65535", -1},
        {"word", "40000", -25536},
        {"word", "70000", 4464},
        {"word", "$7fff", 32767},
        {"dword", "4294967295", -1},
        {"dword", "$FFFFFFFF", -1},
        {"dword", "$-1", -1},
        {"dword", "$+10", 16},
        {"dword", "-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"dword", "2147483648", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : good) {
        const auto value = read_brf_number({c.keyword, c.operand, false});
        ASSERT_TRUE(value.has_value()) << c.keyword << " " << c.operand;
        EXPECT_EQ(*value, c.value) << c.keyword << " " << c.operand;
    }

    const struct {
        const char* keyword;
        const char* operand;
        const char* message;
    } bad[] = {
        {"ptr", "5", "expected numeric BRF field"},
        {"string", "5", "expected numeric BRF field"},
        {"dword", "", "invalid BRF number"},
        {"dword", "-", "invalid BRF number"},
        {"dword", "$", "invalid BRF number"},
        {"dword", "$-", "invalid BRF number"},
        {"dword", "-$1", "invalid BRF number"},
        {"dword", "+-1", "invalid BRF number"},
        {"dword", "1g", "invalid BRF number"},
        {"dword", "12 ", "invalid BRF number"},
        {"dword", "9223372036854775808", "invalid BRF number"},
        {"dword", "9223372036854775807", "BRF number exceeds 32 bits"},
        {"dword", "-9223372036854775808", "BRF number exceeds 32 bits"},
        {"dword", "-2147483649", "BRF number exceeds 32 bits"},
        {"dword", "$100000000", "BRF number exceeds 32 bits"},
    };
    for (const auto& c : bad)
        EXPECT_EQ(error_of(read_brf_number({c.keyword, c.operand, false})), c.message)
            << c.keyword << " " << c.operand;
}

TEST(BrfBlocks, StatementsAndStringBlocks) {
    auto result = parse(doc(":names\nstring \"A\"\nstring \"B\"\n:empty\n:mixed\nstring \"a\"\n"
                            "byte 1\n"));
    ASSERT_TRUE(result.has_value()) << error_of(result);
    const BrfDocument& document = *result;

    EXPECT_EQ(brf_block(document, "names").value(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(brf_block(document, "empty").value().empty());
    EXPECT_TRUE(brf_block(document, "").value().empty());
    EXPECT_EQ(error_of(brf_block(document, "mixed")), "expected BRF string block");
    EXPECT_EQ(error_of(brf_block(document, "Names")), "missing BRF block");
    EXPECT_EQ(error_of(brf_statements(document, "none")), "missing BRF block");
    EXPECT_EQ(brf_statements(document, "mixed").value().size(), 2u);
}

TEST(BrfRecordBinding, KindsAndEmptyPointers) {
    const std::array<BrfField, 3> schema{{{"byte", "a"}, {"ptr", "p"}, {"word", "w"}}};
    auto bind = [&](const BrfStatement& middle) {
        const std::vector<BrfStatement> statements{
            {"byte", "1", false}, middle, {"word", "2", false}};
        return brf_record(statements, schema);
    };

    const auto pointer = bind({"ptr", "lbl", true});
    ASSERT_TRUE(pointer.has_value());
    EXPECT_EQ(pointer->at("p"), (BrfStatement{"ptr", "lbl", true}));
    EXPECT_EQ(pointer->number("w").value(), 2);
    EXPECT_EQ(pointer->size(), 3u);

    const auto empty = bind({"dword", "$0", false});
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->at("p").keyword, "dword");
    EXPECT_TRUE(bind({"dword", "0", false}).has_value());

    EXPECT_EQ(error_of(bind({"dword", "1", false})), "BRF kind mismatch for p");
    EXPECT_EQ(error_of(bind({"word", "0", false})), "BRF kind mismatch for p");
    EXPECT_EQ(error_of(bind({"dword", "x", false})), "invalid BRF number");

    // The first mismatching pair decides.
    const std::vector<BrfStatement> two_bad{
        {"word", "1", false}, {"ptr", "x", false}, {"byte", "1", false}};
    EXPECT_EQ(error_of(brf_record(two_bad, schema)), "BRF kind mismatch for a");
    const std::vector<BrfStatement> short_slice{{"byte", "1", false}};
    EXPECT_EQ(error_of(brf_record(short_slice, schema)), "BRF schema length mismatch");

    EXPECT_THROW((void)pointer->at("missing"), std::logic_error);
}

} // namespace
