#include "kerv_formats/font.hpp"

#include "kerv_test_support/ui_modules.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kerv_formats::font;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::build_font;
using kerv_test_support::font_code;
using kerv_test_support::FontFixture;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes repeat(const Bytes& part, std::size_t count) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A font whose glyph 'A' has this code and every other glyph is empty.
FormatResult<FntFont> decode_with_glyph(const Bytes& code, std::uint32_t height = 8) {
    FontFixture fixture;
    fixture.height = height;
    fixture.glyph_code['A'] = code;
    return decode_font(build_font(fixture));
}

std::vector<FntPixel> pixels_of(const Bytes& code, std::uint32_t height = 8) {
    auto font = decode_with_glyph(code, height);
    if (!font) {
        ADD_FAILURE() << font.error().text();
        return {};
    }
    return font->glyphs['A'].pixels;
}

TEST(Font, DecodesEveryGlyphWithItsAdvanceAndTheHeight) {
    FontFixture fixture;
    fixture.height = 12;
    for (std::size_t g = 0; g < 256; ++g)
        fixture.advances[g] = static_cast<std::uint32_t>(g % 65);
    fixture.glyph_code['I'] = {0x88, 0x07, 0x03, 0xF9, 0x88, 0x07, 0xC3};
    auto font = decode_font(build_font(fixture));
    ASSERT_TRUE(font.has_value()) << font.error().text();
    EXPECT_EQ(font->height, 12u);
    ASSERT_EQ(font->glyphs.size(), 256u);
    for (std::size_t g = 0; g < 256; ++g) {
        EXPECT_EQ(font->glyphs[g].advance, g % 65);
        if (g != 'I') {
            EXPECT_TRUE(font->glyphs[g].pixels.empty());
        }
    }
    EXPECT_EQ(font->glyphs['I'].pixels, (std::vector<FntPixel>{{0, 0}, {0, 1}}));
}

TEST(Font, StoresSetPixelsRelativeToTheCursorInInstructionOrder) {
    struct Case {
        const char* what;
        Bytes code;
        std::vector<FntPixel> pixels;
    };
    const std::vector<Case> cases = {
        {"byte store without displacement", {0x88, 0x07, 0xC3}, {{0, 0}}},
        {"dword store after a move",
         {0x83, 0xC7, 5, 0x89, 0x47, 0xFE, 0xC3},
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}}},
        {"prefixed dword store with 32-bit displacement",
         {0x66, 0x89, 0x87, 10, 0, 0, 0, 0xC3},
         {{10, 0}, {11, 0}}},
        {"prefixed byte store sets two pixels", {0x66, 0x88, 0x47, 62, 0xC3}, {{62, 0}, {63, 0}}},
        {"store does not move the cursor", {0x88, 0x47, 2, 0x88, 0x07, 0xC3}, {{2, 0}, {0, 0}}},
        {"pixel stored twice is listed twice", {0x88, 0x07, 0x88, 0x07, 0xC3}, {{0, 0}, {0, 0}}},
        {"negative move back into the cell",
         {0x83, 0xC7, 10, 0x83, 0xC7, 0xFD, 0x88, 0x07, 0xC3},
         {{7, 0}}},
        {"32-bit move", {0x81, 0xC7, 20, 0, 0, 0, 0x88, 0x07, 0xC3}, {{20, 0}}},
        {"prefix before a move changes nothing",
         {0x66, 0x83, 0xC7, 4, 0x66, 0x81, 0xC7, 1, 0, 0, 0, 0x88, 0x07, 0xC3},
         {{5, 0}}},
        {"row move resets the cursor",
         {0x83, 0xC7, 9, 0x66, 0x03, 0xF9, 0x88, 0x07, 0xC3},
         {{0, 1}}},
        {"negative displacement from an advanced cursor",
         {0x83, 0xC7, 63, 0x88, 0x47, 0xC1, 0xC3},
         {{0, 0}}},
        {"prefixed return ends the glyph", {0x88, 0x07, 0x66, 0xC3, 0x88, 0x47, 1}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pixels_of(c.code), c.pixels);
    }
}

TEST(Font, RefusesGlyphCodeOutsideTheInstructionSetAndTheCell) {
    struct Case {
        Bytes code;
        std::uint32_t height;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{0x89, 0xC7, 0xC3}, 8, "register glyph store"},
        {{0x88, 0xC7, 0xC3}, 8, "register glyph store"},
        {{0x88, 0x06, 0xC3}, 8, "unsupported glyph store"},
        {{0x89, 0x0F, 0xC3}, 8, "unsupported glyph store"},
        {{0x83, 0xC6, 0x01, 0xC3}, 8, "unsupported FNT glyph instruction"},
        {{0x81, 0xC6, 0, 0, 0, 0, 0xC3}, 8, "unsupported FNT glyph instruction"},
        {{0x03, 0xF8, 0xC3}, 8, "unsupported FNT glyph instruction"},
        {{0x90, 0xC3}, 8, "unsupported FNT glyph instruction"},
        {{0x66, 0x66, 0xC3}, 8, "unsupported FNT glyph instruction"},
        {{0x88, 0x47, 63, 0x88, 0x47, 64, 0xC3}, 8, "glyph outside cell"},
        {{0x88, 0x47, 0xFF, 0xC3}, 8, "glyph outside cell"},
        {{0x83, 0xC7, 61, 0x89, 0x07, 0xC3}, 8, "glyph outside cell"},
        {{0x03, 0xF9, 0x03, 0xF9, 0x88, 0x07, 0xC3}, 2, "glyph outside cell"},
        {{0x81, 0xC7, 0xFF, 0xFF, 0xFF, 0x7F, 0x83, 0xC7, 1, 0xC3}, 8, "glyph coordinate overflow"},
        {{0x81, 0xC7, 0, 0, 0, 0x80, 0x83, 0xC7, 0xFF, 0xC3}, 8, "glyph coordinate overflow"},
        {{0x81, 0xC7, 0xFF, 0xFF, 0xFF, 0x7F, 0x88, 0x47, 1, 0xC3}, 8, "glyph coordinate overflow"},
        {{0x81, 0xC7, 0xFE, 0xFF, 0xFF, 0x7F, 0x88, 0x47, 1, 0xC3}, 8, "glyph outside cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        expect_invalid(decode_with_glyph(c.code, c.height), c.message);
    }
}

TEST(Font, RowMovesAloneStayValidPastTheLastRow) {
    EXPECT_EQ(pixels_of({0x03, 0xF9, 0x88, 0x07, 0x03, 0xF9, 0x03, 0xF9, 0xC3}, 2),
              (std::vector<FntPixel>{{0, 1}}));
}

TEST(Font, GlyphInstructionBoundCountsTheReturn) {
    const Bytes move = {0x83, 0xC7, 0};
    EXPECT_TRUE(decode_with_glyph(concat({repeat(move, 4095), {0xC3}})).has_value());
    expect_invalid(decode_with_glyph(concat({repeat(move, 4096), {0xC3}})),
                   "glyph instruction bound exceeded");
    // A prefix and its instruction are one instruction.
    EXPECT_TRUE(
        decode_with_glyph(concat({repeat({0x66, 0x83, 0xC7, 0}, 4095), {0x66, 0xC3}})).has_value());
}

TEST(Font, GlyphCodeRunningOffTheSectionIsTruncated) {
    for (const Bytes& code : {Bytes{}, Bytes{0x88, 0x07}, Bytes{0x83, 0xC7}, Bytes{0x66},
                              Bytes{0x89, 0x87, 1, 0, 0}, Bytes{0x81, 0xC7, 1, 0, 0}}) {
        FontFixture fixture;
        fixture.glyph_code[255] = code; // the last glyph's code ends the section
        expect_invalid(decode_font(build_font(fixture)), "resource truncated");
    }
}

TEST(Font, HeaderBounds) {
    for (std::uint32_t height : {1u, 64u}) {
        FontFixture fixture;
        fixture.height = height;
        fixture.advances[7] = 64;
        EXPECT_TRUE(decode_font(build_font(fixture)).has_value()) << height;
    }
    for (std::uint32_t height : {0u, 65u}) {
        FontFixture fixture;
        fixture.height = height;
        expect_invalid(decode_font(build_font(fixture)), "font height outside bound");
    }
    FontFixture advance;
    advance.advances[200] = 65;
    expect_invalid(decode_font(build_font(advance)), "font advance outside bound");

    const std::uint32_t base = kerv_test_support::kUiImageBase + kerv_test_support::kUiCodeRva;
    FontFixture into_header;
    into_header.pointer_overrides[3] = base + 2051;
    expect_invalid(decode_font(build_font(into_header)), "font pointer into header");
    FontFixture underflow;
    underflow.pointer_overrides[3] = base - 1;
    expect_invalid(decode_font(build_font(underflow)), "font pointer underflow");
    FontFixture outside;
    outside.pointer_overrides[3] = 0xFFFFFFFF;
    expect_invalid(decode_font(build_font(outside)), "resource truncated");
    // Two glyphs may share one routine.
    FontFixture shared;
    shared.pointer_overrides[3] = base + 2052;
    EXPECT_TRUE(decode_font(build_font(shared)).has_value());
}

TEST(Font, ShortSectionsAndBadModulesAreRefused) {
    Bytes code = font_code(FontFixture{});
    code.resize(2051);
    expect_invalid(decode_font(kerv_test_support::data_module(code)), "resource truncated");
    Bytes module = build_font(FontFixture{});
    module[0] = 'X';
    expect_invalid(decode_font(module), "invalid module");
}

} // namespace
