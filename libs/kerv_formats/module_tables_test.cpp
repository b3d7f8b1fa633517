#include "kerv_formats/module_tables.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::module_tables;
using kerv_formats::ErrorKind;
using kerv_test_support::ByteBuilder;

using kerv_test_support::error_of;

constexpr std::uint32_t kBase = 0x401000;

// A CODE section of a pointer table at offset 0 followed by `tables` remap tables; table t
// holds (t * 16 + i) mod 256 at index i. The pointers are the caller's.
std::vector<std::uint8_t> code_with(const std::vector<std::uint32_t>& pointers, int tables) {
    ByteBuilder b;
    for (std::uint32_t pointer : pointers)
        b.u32(pointer);
    for (int t = 0; t < tables; ++t) {
        for (int i = 0; i < 256; ++i)
            b.u8(static_cast<std::uint8_t>(t * 16 + i));
    }
    return b.take();
}

TEST(LightRemapTables, ReadsTablesInPointerOrder) {
    // Two pointers at offset 0, tables at 8 and 264; the pointer table names them in reverse.
    const auto code = code_with({kBase + 264, kBase + 8}, 2);
    const auto tables = read_light_remap_tables(code, kBase, 0, 2);
    ASSERT_TRUE(tables) << tables.error().message;
    ASSERT_EQ(tables->size(), 2u);
    EXPECT_EQ((*tables)[0][0], 16);
    EXPECT_EQ((*tables)[0][255], static_cast<std::uint8_t>(16 + 255));
    EXPECT_EQ((*tables)[1][0], 0);
    EXPECT_EQ((*tables)[1][255], 255);

    const auto none = read_light_remap_tables(code, kBase, 0, 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(LightRemapTables, PointerBoundsAgainstCode) {
    // One pointer at offset 0 and 256 + 4 bytes of CODE in all.
    const std::uint32_t size = 4 + 256;
    struct Case {
        std::uint32_t pointer;
        std::string_view expected; // empty when accepted
    };
    const Case cases[] = {
        {kBase, ""},              // the pointer table itself, from CODE offset 0
        {kBase + size - 256, ""}, // the last 256 bytes
        {kBase + size - 255, "resource truncated"},
        {kBase - 1, "light remap before CODE"},
        {0, "light remap before CODE"},
        {0xFFFFFFFF, "resource truncated"},
    };
    for (const Case& c : cases) {
        const auto code = code_with({c.pointer}, 1);
        ASSERT_EQ(code.size(), size);
        const auto tables = read_light_remap_tables(code, kBase, 0, 1);
        if (c.expected.empty()) {
            ASSERT_TRUE(tables) << c.pointer << ": " << tables.error().message;
            EXPECT_EQ((*tables)[0][0], code[c.pointer - kBase]);
            EXPECT_EQ((*tables)[0][255], code[c.pointer - kBase + 255]);
        } else {
            EXPECT_EQ(error_of(tables), c.expected) << c.pointer;
        }
    }
}

TEST(LightRemapTables, PointerTableBounds) {
    // One table at CODE offset 0 and the pointer table after it.
    ByteBuilder b;
    b.bytes(code_with({}, 1)).u32(kBase).u32(kBase);
    const std::vector<std::uint8_t> code = b.take();
    ASSERT_TRUE(read_light_remap_tables(code, kBase, 256, 2));
    // The second entry cut after two of its bytes.
    const std::vector<std::uint8_t> cut(code.begin(), code.end() - 2);
    EXPECT_EQ(error_of(read_light_remap_tables(cut, kBase, 256, 2)), "resource truncated");
    EXPECT_EQ(error_of(read_light_remap_tables(code, kBase, 256, 3)), "resource truncated");
    EXPECT_EQ(error_of(read_light_remap_tables(code, kBase, code.size(), 1)), "resource truncated");
    EXPECT_EQ(error_of(read_light_remap_tables(code, kBase,
                                               std::numeric_limits<std::uint64_t>::max(), 2)),
              "resource truncated");
    EXPECT_EQ(error_of(read_light_remap_tables({}, kBase, 0, 1)), "resource truncated");
}

TEST(LightRemapTables, FirstFailingIndexEndsTheRead) {
    // The second pointer is bad, and so is the third in another way: the second's error wins.
    const auto code = code_with({kBase + 12, kBase - 1, kBase + 0x10000}, 1);
    EXPECT_EQ(error_of(read_light_remap_tables(code, kBase, 0, 3)), "light remap before CODE");
    // A huge count stops at the first entry that reads table bytes (0x03020100) as a pointer,
    // rather than filling memory.
    EXPECT_EQ(error_of(read_light_remap_tables(code_with({kBase + 4}, 1), kBase, 0, 0xFFFFFFFF)),
              "resource truncated");
}

TEST(NumberedNames, ExpandsTheRange) {
    EXPECT_EQ(expand_numbered_names("CLOUD", 1, 3, ".SH"),
              (std::vector<std::string>{"CLOUD1.SH", "CLOUD2.SH", "CLOUD3.SH"}));
    EXPECT_EQ(expand_numbered_names("CLOUD", 7, 7, ".SH"), (std::vector<std::string>{"CLOUD7.SH"}));
    EXPECT_EQ(expand_numbered_names("W", 9, 11, ""),
              (std::vector<std::string>{"W9", "W10", "W11"}));
    EXPECT_EQ(expand_numbered_names("", 0, 0, ".X"), (std::vector<std::string>{"0.X"}));
    EXPECT_TRUE(expand_numbered_names("CLOUD", 3, 1, ".SH").empty());
    // The last number of the u32 range ends the loop.
    EXPECT_EQ(expand_numbered_names("N", 0xFFFFFFFF, 0xFFFFFFFF, ""),
              (std::vector<std::string>{"N4294967295"}));
}

TEST(IntegerList, ReadsWordsBetweenWhiteSpace) {
    const auto values = parse_integer_list("$1F\t  \n-3", "weather.levels");
    ASSERT_TRUE(values) << values.error().message;
    EXPECT_EQ(*values, (std::vector<std::int32_t>{31, -3}));

    // Unicode white space (a no-break space) separates words too.
    const auto wide = parse_integer_list("  1\xC2\xA0+2 $ffffffff  ", "x");
    ASSERT_TRUE(wide) << wide.error().message;
    EXPECT_EQ(*wide, (std::vector<std::int32_t>{1, 2, -1}));

    for (std::string_view blank : {"", " ", "\t\r\n  "}) {
        const auto empty = parse_integer_list(blank, "x");
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->empty());
    }
}

TEST(IntegerList, FirstBadWordFailsWithTheLabel) {
    EXPECT_EQ(error_of(parse_integer_list("1 2x $G", "QTAAA:4")), "QTAAA:4: integer outside i32");
    EXPECT_EQ(error_of(parse_integer_list("1 $G 2x", "QTAAA:4")),
              "QTAAA:4: invalid 32-bit hexadecimal integer");
    EXPECT_EQ(error_of(parse_integer_list("2147483648", "levels")), "levels: integer outside i32");
}

} // namespace
