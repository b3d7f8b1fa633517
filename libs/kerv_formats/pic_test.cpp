#include "kerv_formats/pic.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/pic.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace kerv_formats::pic;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::build_pic;
using kerv_test_support::pic_gradient;
using kerv_test_support::PicFixture;
using kerv_test_support::PicGlyphCell;
using kerv_test_support::PicSpan;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A base palette whose entry i is (i, 255 - i, 7).
std::array<std::uint8_t, 768> test_base_palette() {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<std::uint8_t>(i);
        p[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        p[3 * i + 2] = 7;
    }
    return p;
}

TEST(PicDecode, FullRasterWithItsOwnColours) {
    PicFixture f = pic_gradient(3, 2);
    f.palette = {0, 63, 1, 32, 62, 2};
    const Bytes bytes = build_pic(f);
    auto image = decode_pic(bytes);
    ASSERT_TRUE(image.has_value()) << image.error().text();
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->pixels, (Bytes{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(image->coverage, Bytes(6, 1));
    ASSERT_EQ(image->palette.size(), 2u);
    EXPECT_EQ(image->palette[0], (std::array<std::uint8_t, 3>{0, 255, 4}));
    EXPECT_EQ(image->palette[1], (std::array<std::uint8_t, 3>{130, 251, 8}));
    EXPECT_TRUE(image->glyphs.empty());

    // The same picture with a correct row table decodes identically.
    f.row_table = true;
    auto with_rows = decode_pic(build_pic(f));
    ASSERT_TRUE(with_rows.has_value()) << with_rows.error().text();
    EXPECT_EQ(with_rows->pixels, image->pixels);
    EXPECT_EQ(with_rows->coverage, image->coverage);
}

TEST(PicDecode, SpansFillOnlyTheirPixels) {
    PicFixture f;
    f.kind = 1;
    f.width = 4;
    f.height = 3;
    // Row 2 columns 1..3, then row 0 column 3, then row 2 columns 2..3 over the first span.
    f.spans = {{2, 1, 3, 0}, {0, 3, 3, 5}, {2, 2, 3, 3}};
    f.raster = {10, 11, 12, 20, 21, 30};
    auto image = decode_pic(build_pic(f));
    ASSERT_TRUE(image.has_value()) << image.error().text();
    EXPECT_EQ(image->pixels, (Bytes{0, 0, 0, 30, 0, 0, 0, 0, 0, 10, 20, 21}));
    EXPECT_EQ(image->coverage, (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1}));

    // Only a terminator and no raster: nothing is defined.
    PicFixture empty;
    empty.kind = 1;
    empty.width = 2;
    empty.height = 2;
    auto blank = decode_pic(build_pic(empty));
    ASSERT_TRUE(blank.has_value()) << blank.error().text();
    EXPECT_EQ(blank->coverage, Bytes(4, 0));
    const auto rgba = render_pic_with_palette(*blank, test_base_palette());
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        EXPECT_EQ(rgba[i], 0);
}

TEST(PicDecode, DimensionBounds) {
    struct Case {
        std::uint16_t kind;
        std::uint32_t width, height;
        bool accepted;
    };
    const Case cases[] = {
        {0, 8192, 512, true}, {0, 8192, 513, false}, {0, 512, 8192, true},
        {0, 8193, 1, false},  {0, 1, 8193, false},   {2, 1, 1, false},
        {0, 0, 1, false},     {0, 1, 0, false},      {1, 8192, 512, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        PicFixture f;
        f.kind = c.kind;
        f.width = c.width;
        f.height = c.height;
        if (c.kind == 0)
            f.raster.resize(std::size_t{c.width} * c.height);
        auto image = decode_pic(build_pic(f));
        if (c.accepted)
            EXPECT_TRUE(image.has_value()) << image.error().text();
        else
            expect_invalid(image, "unsupported menu PIC dimensions/kind");
    }
}

TEST(PicDecode, Faults) {
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        const char* message;
    };
    const auto gradient = [](std::function<void(PicFixture&)> change) {
        return [change] {
            PicFixture f = pic_gradient(4, 2);
            change(f);
            return build_pic(f);
        };
    };
    const auto patched = [](std::function<void(Bytes&)> change) {
        return [change] {
            Bytes b = build_pic(pic_gradient(4, 2));
            change(b);
            return b;
        };
    };
    const auto spans = [](std::function<void(PicFixture&)> change) {
        return [change] {
            PicFixture f;
            f.kind = 1;
            f.width = 8;
            f.height = 2;
            f.raster = {1, 2, 3, 4};
            f.spans = {{0, 0, 1, 0}, {1, 6, 7, 2}};
            change(f);
            return build_pic(f);
        };
    };
    const Case cases[] = {
        {"63 bytes",
         [] {
             Bytes b = build_pic(pic_gradient(4, 2));
             b.resize(63);
             return b;
         },
         "resource truncated"},
        {"header size 65", patched([](Bytes& b) { b[10] = 65; }), "invalid PIC header"},
        {"reserved byte 50", patched([](Bytes& b) { b[50] = 1; }), "invalid PIC header"},
        {"reserved byte 63", patched([](Bytes& b) { b[63] = 1; }), "invalid PIC header"},
        {"bytes 46 to 49 are not read", patched([](Bytes& b) { put_u32(b, 46, ~0u); }), ""},
        {"raster past the end", patched([](Bytes& b) { b.resize(70); }), "resource truncated"},
        {"palette past the end", patched([](Bytes& b) {
             put_u32(b, 18, 0xFFFFFFF0);
             put_u32(b, 22, 3);
         }),
         "resource truncated"},
        {"empty palette", gradient([](PicFixture&) {}), ""},
        {"palette of 771 bytes", gradient([](PicFixture& f) { f.palette.assign(771, 0); }),
         "invalid 6-bit PIC palette"},
        {"palette value 64", gradient([](PicFixture& f) {
             f.palette.assign(768, 63);
             f.palette[700] = 64;
         }),
         "invalid 6-bit PIC palette"},
        {"palette not of triples", gradient([](PicFixture& f) { f.palette.assign(4, 0); }),
         "invalid 6-bit PIC palette"},
        {"raster one byte short", gradient([](PicFixture& f) { f.raster.pop_back(); }),
         "PIC raster length mismatch"},
        {"row table of the wrong length", gradient([](PicFixture& f) {
             f.row_table = true;
             f.row_table_entries = std::vector<std::uint32_t>{64, 68, 72};
         }),
         "invalid PIC row table"},
        {"row table entry off by one", gradient([](PicFixture& f) {
             f.row_table = true;
             f.row_table_entries = std::vector<std::uint32_t>{64, 69};
         }),
         "invalid PIC row offset"},
        {"row table past the end",
         [] {
             PicFixture f = pic_gradient(4, 2);
             f.row_table = true;
             Bytes b = build_pic(f);
             b.resize(b.size() - 1);
             return b;
         },
         "resource truncated"},
        {"row table with only its length", patched([](Bytes& b) { put_u32(b, 38, 8); }),
         "invalid PIC row offset"},
        {"spans", spans([](PicFixture&) {}), ""},
        {"single-pixel span", spans([](PicFixture& f) {
             f.raster.push_back(9);
             f.spans.push_back({1, 3, 3, 4});
         }),
         ""},
        {"span table not of records",
         [] {
             PicFixture f;
             f.kind = 1;
             Bytes b = build_pic(f);
             b.push_back(0);
             put_u32(b, 30, 11);
             return b;
         },
         "invalid PIC span table size"},
        {"no terminator", spans([](PicFixture& f) { f.terminate = false; }),
         "incomplete PIC spans"},
        {"record after the terminator",
         [] {
             PicFixture f;
             f.kind = 1;
             f.width = 8;
             f.height = 2;
             Bytes b = build_pic(f);
             for (int i = 0; i < 10; ++i)
                 b.push_back(0);
             put_u32(b, 30, 20);
             return b;
         },
         "trailing PIC spans"},
        {"spans shorter than the raster", spans([](PicFixture& f) { f.raster.push_back(0); }),
         "incomplete PIC spans"},
        {"span backwards", spans([](PicFixture& f) {
             f.spans[0] = {0, 5, 4, 0};
         }),
         "PIC span outside image"},
        {"span past the right edge", spans([](PicFixture& f) {
             f.spans[1] = {1, 7, 8, 2};
         }),
         "PIC span outside image"},
        {"span below the last row", spans([](PicFixture& f) { f.spans[1].row = 2; }),
         "PIC span outside image"},
        {"span pixels past the raster", spans([](PicFixture& f) { f.spans[1].offset = 3; }),
         "resource truncated"},
        {"glyph at the right edge", gradient([](PicFixture& f) {
             f.glyphs = {{0, 4, 2}, {3, 1, 1}};
         }),
         ""},
        {"glyph one column too wide", gradient([](PicFixture& f) {
             f.glyphs = {{0, 4, 2}, {3, 2, 1}};
         }),
         "glyph outside PIC strip"},
        {"glyph too tall", gradient([](PicFixture& f) {
             f.glyphs = {{0, 1, 3}};
         }),
         "glyph outside PIC strip"},
        {"glyph table cut",
         [] {
             PicFixture f = pic_gradient(4, 2);
             f.glyphs = {{0, 1, 1}};
             Bytes b = build_pic(f);
             b.pop_back();
             return b;
         },
         "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = decode_pic(c.make());
        if (std::string(c.message).empty())
            EXPECT_TRUE(image.has_value()) << image.error().text();
        else
            expect_invalid(image, c.message);
    }
}

TEST(PicRender, ColoursAndTransparency) {
    const auto base = test_base_palette();
    PicFixture f;
    f.width = 3;
    f.height = 1;
    f.raster = {0, 1, 255};
    f.palette = {63, 0, 0}; // entry 0 only
    const auto plain = decode_pic(build_pic(f)).value();
    EXPECT_EQ(render_pic_with_palette(plain, base),
              (Bytes{255, 0, 0, 255, 1, 254, 7, 255, 255, 0, 7, 255}));

    // As a font strip, index 255 becomes transparent and nothing else changes.
    f.glyphs = {{0, 1, 1}};
    const auto strip = decode_pic(build_pic(f)).value();
    EXPECT_EQ(render_pic_with_palette(strip, base),
              (Bytes{255, 0, 0, 255, 1, 254, 7, 255, 255, 0, 7, 0}));

    // A full palette of its own replaces the whole base palette.
    PicFixture own = pic_gradient(256, 1);
    for (int i = 0; i < 256; ++i)
        own.palette.insert(own.palette.end(), {static_cast<std::uint8_t>(i % 64), 0, 63});
    const auto full = render_pic_with_palette(decode_pic(build_pic(own)).value(), base);
    ASSERT_EQ(full.size(), 256u * 4);
    EXPECT_EQ(full[4 * 255], (63 * 255 + 31) / 63);
    EXPECT_EQ(full[4 * 255 + 1], 0);
    EXPECT_EQ(full[4 * 255 + 2], 255);
    EXPECT_EQ(full[4 * 255 + 3], 255);
}

TEST(PicRender, HandMadeImagesStayInBounds) {
    PicImage image;
    image.width = 2;
    image.height = 2;
    image.pixels = {5};
    image.coverage = {1, 1};
    const auto rgba = render_pic_with_palette(image, test_base_palette());
    EXPECT_EQ(rgba, (Bytes{5, 250, 7, 255, 0, 255, 7, 255, 0, 255, 7, 0, 0, 255, 7, 0}));
}

} // namespace
