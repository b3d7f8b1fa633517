#include "kerv_formats/shape.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/shape_program.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::shape;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::ByteBuilder;
using kerv_test_support::kShapeCodeBase;
using kerv_test_support::shape_module;
using kerv_test_support::ShapePolygonRecord;
using kerv_test_support::ShapeProgram;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

// Runs a program in the given modes with fresh channels.
FormatResult<ShapeGeometry> run(const ShapeProgram& program, bool scenery, bool reference,
                                const ShapeOverrides& overrides = {}) {
    ShapeChannels channels;
    return interpret_shape(program.module(), overrides, scenery, reference, channels);
}

// Slots 0, 1 and 2 hold a right triangle in the current frame.
ShapeProgram& triangle_vertices(ShapeProgram& program, std::int16_t z = 0) {
    return program.vertex(0, 0, 0, z).vertex(1, 100, 0, z).vertex(2, 0, 100, z);
}

ShapeProgram triangle_program() {
    ShapeProgram program;
    program.header();
    triangle_vertices(program).polygon({.colour = 7, .slots = {0, 1, 2}}).ret();
    return program;
}

// ---------------------------------------------------------------------------------------------
// Header fields.

// A CODE section: the header record with the exponent at 6 and `rest` from offset 14.
Bytes header_code(std::int16_t exponent, const Bytes& rest) {
    ByteBuilder b;
    b.u16(0xFFFF).zeros(4).u16(static_cast<std::uint16_t>(exponent)).zeros(6);
    b.bytes(rest);
    return b.take();
}

TEST(ShapeHeader, ObjectScaleIsTwoToTheExponentLessEight) {
    struct Case {
        std::int16_t exponent;
        double scale;
    };
    for (Case c : {Case{0, 1.0 / 256}, Case{8, 1.0}, Case{16, 256.0}, Case{9, 2.0}}) {
        auto scale = shape_object_scale(shape_module(header_code(c.exponent, {})));
        ASSERT_TRUE(scale.has_value()) << c.exponent;
        EXPECT_EQ(*scale, c.scale);
    }
    for (std::int16_t exponent : {-1, 17, 0x7FFF})
        expect_invalid(shape_object_scale(shape_module(header_code(exponent, {}))),
                       "shape object scale exponent outside bound");
    const Bytes seven(7, 0xFF);
    expect_invalid(shape_object_scale(shape_module(seven)), "resource truncated");
    expect_invalid(shape_object_scale(Bytes{'M', 'Z'}), "resource truncated");
}

// Extension block with L = 4: the word at L + 26 = 30, boxes from L + 34 = 38.
Bytes extension_code(const Bytes& boxes, std::int16_t word = -1234) {
    ByteBuilder rest;
    rest.u16(242).u16(4).zeros(12).u16(static_cast<std::uint16_t>(word)).zeros(6);
    rest.bytes(boxes);
    return header_code(8, rest.take());
}

TEST(ShapeHeader, ExtensionWordOnlyWithTheExtensionMarker) {
    auto word = shape_extension_word(shape_module(extension_code({0})));
    ASSERT_TRUE(word.has_value());
    EXPECT_EQ(*word, std::optional<std::int16_t>(-1234));

    auto none = shape_extension_word(shape_module(header_code(8, {0xCE, 0})));
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());

    Bytes cut = extension_code({});
    cut.resize(31); // L + 28 = 32 bytes needed
    expect_invalid(shape_extension_word(shape_module(cut)), "resource truncated");
    expect_invalid(shape_extension_word(shape_module(Bytes(15, 0xFF))), "resource truncated");
}

Bytes box_record(std::uint8_t kind, std::uint8_t tag, std::int32_t a, std::int32_t b,
                 std::int32_t c) {
    ByteBuilder r;
    r.u8(kind).u8(tag).u32(static_cast<std::uint32_t>(a)).u32(static_cast<std::uint32_t>(b));
    r.u32(static_cast<std::uint32_t>(c));
    return r.take();
}

TEST(ShapeHeader, ContactBoxesEndAtTheFirstByteWithoutTheHighBit) {
    Bytes boxes = box_record(0x81, 3, -1, 200000, 7);
    const Bytes second = box_record(0xFF, 9, 1, 2, -3);
    boxes.insert(boxes.end(), second.begin(), second.end());
    boxes.push_back(0x7F);
    auto read = shape_contact_boxes(shape_module(extension_code(boxes)));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    ASSERT_TRUE(read->has_value());
    ASSERT_EQ((*read)->size(), 2u);
    EXPECT_EQ((**read)[0], (ContactBox{{-1, 200000, 7}, 0x81, 3}));
    EXPECT_EQ((**read)[1], (ContactBox{{1, 2, -3}, 0xFF, 9}));

    // A list that starts with its terminator is empty, not absent.
    auto empty = shape_contact_boxes(shape_module(extension_code({0x00})));
    ASSERT_TRUE(empty.has_value());
    ASSERT_TRUE(empty->has_value());
    EXPECT_TRUE((*empty)->empty());

    auto none = shape_contact_boxes(shape_module(header_code(8, {0, 0})));
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
}

TEST(ShapeHeader, ContactBoxListBoundsAndTruncation) {
    Bytes full;
    for (std::size_t i = 0; i < kMaxContactBoxes; ++i) {
        const Bytes box = box_record(0x80, static_cast<std::uint8_t>(i), 0, 0, 0);
        full.insert(full.end(), box.begin(), box.end());
    }
    Bytes accepted = full;
    accepted.push_back(0);
    auto read = shape_contact_boxes(shape_module(extension_code(accepted)));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ((*read)->size(), kMaxContactBoxes);

    Bytes too_many = full;
    const Bytes extra = box_record(0x80, 0, 0, 0, 0);
    too_many.insert(too_many.end(), extra.begin(), extra.end());
    too_many.push_back(0);
    expect_invalid(shape_contact_boxes(shape_module(extension_code(too_many))),
                   "shape contact box count exceeds bound");

    // Runs to the end of CODE without a terminator, or ends inside a record.
    expect_invalid(shape_contact_boxes(shape_module(extension_code(box_record(0x80, 0, 1, 2, 3)))),
                   "resource truncated");
    Bytes partial = box_record(0x80, 0, 1, 2, 3);
    partial.resize(9);
    expect_invalid(shape_contact_boxes(shape_module(extension_code(partial))),
                   "resource truncated");
}

Bytes streamer_fields(std::array<std::int32_t, 3> pivot, std::uint16_t k,
                      std::array<std::int32_t, 3> side0, std::array<std::int32_t, 3> side1) {
    ByteBuilder b;
    for (std::int32_t v : pivot)
        b.u32(static_cast<std::uint32_t>(v));
    b.u16(k);
    for (std::int32_t v : side0)
        b.u32(static_cast<std::uint32_t>(v));
    for (std::int32_t v : side1)
        b.u32(static_cast<std::uint32_t>(v));
    return b.take();
}

TEST(ShapeHeader, StreamerDefinitionAtEitherPlace) {
    const Bytes fields = streamer_fields({1, 2, 3}, 40, {512, 10, 20}, {-5, 6, 7});
    const StreamerDefinition expected{{{{-512, 10, 20}, {-5, 6, 7}}}, {1, 2, 3}, 40};

    ByteBuilder direct;
    direct.u16(206).bytes(fields);
    auto read = streamer_definition(shape_module(header_code(8, direct.take())));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(*read, std::optional<StreamerDefinition>(expected));

    ByteBuilder after;
    after.u16(242).u16(0).u16(206).bytes(fields);
    read = streamer_definition(shape_module(header_code(8, after.take())));
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(*read, std::optional<StreamerDefinition>(expected));

    ByteBuilder other;
    other.u16(242).u16(0).u16(205).bytes(fields);
    read = streamer_definition(shape_module(header_code(8, other.take())));
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());

    ByteBuilder unmirrorable;
    unmirrorable.u16(206).bytes(streamer_fields({0, 0, 0}, 1, {INT32_MIN, 0, 0}, {0, 0, 0}));
    expect_invalid(streamer_definition(shape_module(header_code(8, unmirrorable.take()))),
                   "streamer coordinate cannot be mirrored");

    ByteBuilder cut;
    cut.u16(206).bytes(fields);
    Bytes cut_bytes = header_code(8, cut.take());
    cut_bytes.pop_back();
    expect_invalid(streamer_definition(shape_module(cut_bytes)), "resource truncated");
}

TEST(ShapeHeader, StreamerAnchors) {
    const StreamerDefinition unpivoted{{{{-512, 256, -768}, {512, 256, -768}}}, {0, 0, 0}, 90};
    for (std::int16_t sweep : {std::int16_t{0}, std::int16_t{1000}, std::int16_t{-32768}}) {
        auto side1 = streamer_anchor(unpivoted, 1, sweep);
        ASSERT_TRUE(side1.has_value());
        EXPECT_EQ(*side1, (std::array<double, 3>{2, 1, -3}));
        // Side 0 is stored mirrored and mirrored back.
        auto side0 = streamer_anchor(unpivoted, 0, sweep);
        ASSERT_TRUE(side0.has_value());
        EXPECT_EQ(*side0, (std::array<double, 3>{2, 1, -3}));
    }
    expect_invalid(streamer_anchor(unpivoted, 2, 0), "streamer side outside definition");

    const StreamerDefinition pivoted{{{{-256, 0, 0}, {256, 512, 0}}}, {256, 256, 512}, 90};
    auto at_rest = streamer_anchor(pivoted, 1, 0);
    ASSERT_TRUE(at_rest.has_value());
    EXPECT_EQ(*at_rest, (std::array<double, 3>{2, 3, 2}));

    // Full sweep with k = 90 turns by 16380 of 65536 binary units, just short of a quarter turn.
    const double theta = 16380.0 * 2.0 * std::numbers::pi / 65536.0;
    auto swept = streamer_anchor(pivoted, 1, 32767);
    ASSERT_TRUE(swept.has_value());
    EXPECT_NEAR((*swept)[0], (256 + 256 * std::cos(theta)) / 256, 1e-12);
    EXPECT_NEAR((*swept)[1], 3.0, 1e-12);
    EXPECT_NEAR((*swept)[2], (512 - 256 * std::sin(theta)) / 256, 1e-12);
    // Side 0 swings the mirrored way.
    auto mirrored = streamer_anchor(pivoted, 0, 32767);
    ASSERT_TRUE(mirrored.has_value());
    EXPECT_NEAR((*mirrored)[0], -(256 - 256 * std::cos(theta)) / 256, 1e-12);
    EXPECT_NEAR((*mirrored)[2], (512 + 256 * std::sin(theta)) / 256, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// The interpreter: geometry of a hand-assembled program.

TEST(ShapeInterpreter, HandAssembledPolygonThroughBothEntryPoints) {
    ShapeProgram program;
    program.header().texture("hull").mode(2);
    program.transformed_call(10, 20, 30, "part").ret();
    program.label("part");
    triangle_vertices(program, 5);
    program.state_byte(2, 0x33);
    program.label("polygon").polygon({.flags_a = kPolygonTextured | 0x20,
                                      .flags_b = 0x02,
                                      .colour = 9,
                                      .normal = {0, 0, 100},
                                      .slots = {0, 1, 2},
                                      .uvs = {{0, 0}, {64, 0}, {0, 32}}});
    program.ret();
    const Bytes module = program.module();

    ShapePolygon expected;
    expected.positions = {{10, 30, 25}, {110, 30, 25}, {10, 130, 25}};
    expected.colours = {9, 9, 9};
    expected.uvs = {{0, 0}, {64, 0}, {0, 32}};
    expected.texture = "HULL";
    expected.has_normal = true;
    expected.normal = {0, 0, 100};
    expected.address = kShapeCodeBase + program.offset_of("polygon");
    expected.mode = 2;
    expected.flags = kPolygonTextured | 0x20;

    for (auto geometry : {shape_geometry(module), model_geometry(module)}) {
        ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
        ASSERT_EQ(geometry->polygons.size(), 1u);
        EXPECT_EQ(geometry->polygons[0], expected);
        EXPECT_TRUE(geometry->billboards.empty());
        EXPECT_TRUE(geometry->lines.empty());
        EXPECT_TRUE(geometry->consulted_keys.empty());
    }
}

TEST(ShapeInterpreter, PolygonRecordForms) {
    // Wide indices with byte texture coordinates; a normal block without the short form.
    ShapeProgram program;
    program.header();
    program.vertex(300, 1, 2, 3).vertex(301, 4, 5, 6).vertex(302, 7, 8, 9).texture("T");
    program.polygon({.flags_a = kPolygonTextured,
                     .flags_b = 0x04 | 0x01,
                     .colour = 4,
                     .slots = {300, 301, 302},
                     .uvs = {{1, 2}, {3, 4}, {255, 6}}});
    program.polygon({.flags_a = 0x40, .colour = 5, .normal = {1, -2, 3}, .slots = {44, 45, 46}});
    program.ret();
    // Slots 44..46 are not defined: the second polygon is parsed past its normal block first.
    expect_invalid(run(program, false, false), "unresolved shape vertex");

    ShapeProgram ok;
    ok.header();
    ok.vertex(300, 1, 2, 3).vertex(301, 4, 5, 6).vertex(302, 7, 8, 9).texture("T");
    ok.polygon({.flags_a = kPolygonTextured,
                .flags_b = 0x04 | 0x01,
                .colour = 4,
                .slots = {300, 301, 302},
                .uvs = {{1, 2}, {3, 4}, {255, 6}}});
    ok.vertex(44, 0, 0, 0).vertex(45, 1, 0, 0).vertex(46, 0, 1, 0);
    ok.polygon({.flags_a = 0x40, .colour = 5, .normal = {1, -2, 3}, .slots = {44, 45, 46}});
    ok.ret();
    auto geometry = run(ok, false, false);
    ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
    ASSERT_EQ(geometry->polygons.size(), 2u);
    EXPECT_EQ(geometry->polygons[0].positions,
              (std::vector<ShapePoint>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    EXPECT_EQ(geometry->polygons[0].uvs, (std::vector<ShapeUv>{{1, 2}, {3, 4}, {255, 6}}));
    EXPECT_TRUE(geometry->polygons[1].has_normal);
    EXPECT_EQ(geometry->polygons[1].normal, (ShapePoint{1, -2, 3}));
    EXPECT_TRUE(geometry->polygons[1].uvs.empty());
}

TEST(ShapeInterpreter, PerVertexColoursFromStateBytesOnlyWithTheirFlags) {
    for (std::uint8_t flags : {kPolygonVertexColours, std::uint8_t{0x0E}}) {
        ShapeProgram program;
        program.header().texture("T").state_byte(1, 0x21).state_byte(1, 0x22).state_byte(7, 1);
        triangle_vertices(program);
        ShapePolygonRecord record{
            .flags_a = flags, .flags_b = 0x02, .colour = 3, .slots = {0, 1, 2}};
        if ((flags & kPolygonTextured) != 0)
            record.uvs = {{0, 0}, {0, 0}, {0, 0}};
        program.polygon(record).ret();
        auto geometry = run(program, false, false);
        ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
        ASSERT_EQ(geometry->polygons.size(), 1u);
        const std::vector<std::uint8_t> expected = flags == kPolygonVertexColours
                                                       ? std::vector<std::uint8_t>{3, 0x22, 3}
                                                       : std::vector<std::uint8_t>{3, 3, 3};
        EXPECT_EQ(geometry->polygons[0].colours, expected) << int(flags);
    }
}

TEST(ShapeInterpreter, PolygonCountBounds) {
    for (std::size_t count : {2u, 3u, 64u, 65u}) {
        ShapeProgram program;
        program.header();
        std::vector<std::array<std::int16_t, 3>> points(count, {0, 0, 0});
        program.vertex_list(0, points);
        ShapePolygonRecord record{.flags_b = 0x04};
        for (std::size_t i = 0; i < count; ++i)
            record.slots.push_back(static_cast<std::uint16_t>(i));
        program.polygon(record).ret();
        auto geometry = run(program, false, false);
        if (count == 2 || count == 65) {
            expect_invalid(geometry, "invalid polygon count");
        } else {
            ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
            EXPECT_EQ(geometry->polygons[0].positions.size(), count);
        }
    }
}

TEST(ShapeInterpreter, VertexSlotWords) {
    // An unaligned single vertex defines nothing and is no error.
    ShapeProgram unaligned;
    unaligned.header().vertex(0, 1, 1, 1).vertex(1, 2, 2, 2).vertex(2, 3, 3, 3);
    unaligned.vertex_word(0x0009, 50, 50, 50).vertex_word(0x0008, 9, 9, 9);
    unaligned.polygon({.slots = {0, 1, 2}}).ret();
    auto geometry = run(unaligned, false, false);
    ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
    EXPECT_EQ(geometry->polygons[0].positions[1], (ShapePoint{9, 9, 9}));

    ShapeProgram list;
    list.header().vertex_list(0x0009, {{0, 0, 0}}).ret();
    expect_invalid(run(list, false, false), "invalid vertex slots");

    ShapeProgram too_long;
    too_long.header().vertex_list(0, {}, 8193).ret();
    expect_invalid(run(too_long, false, false), "invalid vertex slots");

    // A list fills consecutive slots from first / 8.
    ShapeProgram filled;
    filled.header().vertex_list(16, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    filled.polygon({.slots = {4, 3, 2}}).ret();
    geometry = run(filled, false, false);
    ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
    EXPECT_EQ(geometry->polygons[0].positions,
              (std::vector<ShapePoint>{{3, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
}

TEST(ShapeInterpreter, RepeatedDrawingUnderOneFrameIsEmittedOnce) {
    ShapeProgram plain;
    plain.header().call("part").call("part").ret();
    plain.label("part");
    triangle_vertices(plain).polygon({.slots = {0, 1, 2}}).ret();
    auto once = run(plain, false, false);
    ASSERT_TRUE(once.has_value()) << once.error().text();
    EXPECT_EQ(once->polygons.size(), 1u);

    ShapeProgram moved;
    moved.header().transformed_call(0, 0, 0, "part").transformed_call(50, 0, 0, "part").ret();
    moved.label("part");
    triangle_vertices(moved).polygon({.slots = {0, 1, 2}}).ret();
    auto twice = run(moved, false, false);
    ASSERT_TRUE(twice.has_value()) << twice.error().text();
    ASSERT_EQ(twice->polygons.size(), 2u);
    EXPECT_EQ(twice->polygons[1].positions[0], (ShapePoint{50, 0, 0}));
    EXPECT_EQ(twice->polygons[0].address, twice->polygons[1].address);

    // The same for a billboard under an unchanged centre.
    ShapeProgram sprite;
    sprite.header().vertex(3, 1, 2, 3).call("bb").call("bb").ret();
    sprite.label("bb").billboard(24, 8, 4).ret();
    auto billboards = run(sprite, false, false);
    ASSERT_TRUE(billboards.has_value()) << billboards.error().text();
    EXPECT_EQ(billboards->billboards.size(), 1u);
}

TEST(ShapeInterpreter, TransformedCallRestoresTheFrameAndPlainCallKeepsIt) {
    ShapeProgram program;
    program.header().texture("OUTER");
    program.transformed_call(100, 0, 0, "inner");
    triangle_vertices(program).polygon({.slots = {0, 1, 2}});
    program.call("plain");
    triangle_vertices(program).polygon({.colour = 1, .slots = {0, 1, 2}}).ret();
    program.label("inner").texture("INNER").ret();
    program.label("plain").transformed_call(0, 7, 0, "noop").texture("PLAIN").ret();
    program.label("noop").ret();
    auto geometry = run(program, false, false);
    ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
    ASSERT_EQ(geometry->polygons.size(), 2u);
    EXPECT_EQ(geometry->polygons[0].texture, "OUTER");
    EXPECT_EQ(geometry->polygons[0].positions[0], (ShapePoint{0, 0, 0}));
    // The 0x12 callee's texture change survives its return.
    EXPECT_EQ(geometry->polygons[1].texture, "PLAIN");
}

TEST(ShapeInterpreter, TexturedPolygonsNeedATextureName) {
    const ShapePolygonRecord textured{
        .flags_a = kPolygonTextured, .slots = {0, 1, 2}, .uvs = {{0, 0}, {1, 0}, {0, 1}}};
    ShapeProgram untextured_name;
    untextured_name.header();
    triangle_vertices(untextured_name).polygon(textured).polygon({.slots = {2, 1, 0}}).ret();
    auto geometry = run(untextured_name, false, false);
    ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
    ASSERT_EQ(geometry->polygons.size(), 1u);
    EXPECT_EQ(geometry->polygons[0].flags, 0);

    // 0xE0 names a texture only in scenery mode outside reference mode.
    ShapeProgram indexed;
    indexed.header().texture("OLD").indexed_texture(17);
    triangle_vertices(indexed).polygon(textured).billboard(0, 4, 4).ret();
    auto model = run(indexed, false, false);
    ASSERT_TRUE(model.has_value()) << model.error().text();
    EXPECT_TRUE(model->polygons.empty());
    EXPECT_EQ(model->billboards[0].texture, "");
    auto reference = shape_geometry(indexed.module());
    ASSERT_TRUE(reference.has_value()) << reference.error().text();
    EXPECT_TRUE(reference->polygons.empty());
    auto surface = shape_geometry_with_options(indexed.module(), {});
    ASSERT_TRUE(surface.has_value()) << surface.error().text();
    ASSERT_EQ(surface->polygons.size(), 1u);
    EXPECT_EQ(surface->polygons[0].texture, "@indexed:17");
}

TEST(ShapeInterpreter, TextureNamesAreDecodedAndUpperCased) {
    struct Case {
        Bytes field;
        std::string name;
    };
    const auto field = [](std::initializer_list<std::uint8_t> bytes) {
        Bytes f(bytes);
        f.resize(14, 0);
        return f;
    };
    const std::vector<Case> cases{
        {field({'s', 'k', 'y', '_', '1'}), "SKY_1"},
        {Bytes(14, 'a'), std::string(14, 'A')},
        {field({'a', 0xC3, 0xA9, 'b'}), "A\xC3\xA9"
                                        "B"},
        {field({'a', 0xFF, 'b', 0xE2, 0x82}), "A\xEF\xBF\xBD"
                                              "B\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        ShapeProgram program;
        program.header().texture_field(c.field);
        triangle_vertices(program).billboard(0, 2, 2).ret();
        auto geometry = run(program, false, false);
        ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
        EXPECT_EQ(geometry->billboards[0].texture, c.name);
    }
}

TEST(ShapeInterpreter, ModesAndBillboards) {
    ShapeProgram program;
    program.header().texture("flare").vertex(5, 10, 20, 30);
    program.uv_set(4, {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}});
    program.mode(0).label("first").billboard(40, 12, 6);
    program.uv_set(3, {}).mode(5).label("second").billboard(40, 12, 6);
    program.mode(2).ret();
    auto geometry = run(program, false, false);
    ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
    ASSERT_EQ(geometry->billboards.size(), 2u);
    ShapeBillboard expected;
    expected.texture = "FLARE";
    expected.size = 12;
    expected.height = 6;
    expected.address = kShapeCodeBase + program.offset_of("first");
    expected.has_uv = true;
    expected.uv = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
    expected.centre = {10, 20, 30};
    expected.mode = 1;
    EXPECT_EQ(geometry->billboards[0], expected);
    EXPECT_FALSE(geometry->billboards[1].has_uv);
    EXPECT_EQ(geometry->billboards[1].mode, 0);
}

TEST(ShapeInterpreter, ScopesLetAReturnFallThrough) {
    ShapeProgram program;
    program.header();
    triangle_vertices(program);
    program.scope("end").scope_return().polygon({.slots = {0, 1, 2}});
    // Calls close the scope: the callee's 0x1E returns.
    program.call("callee").polygon({.slots = {2, 1, 0}});
    program.label("end").scope_return();
    program.label("callee").scope_return().polygon({.slots = {1, 2, 0}}).ret();
    auto geometry = run(program, false, false);
    ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
    ASSERT_EQ(geometry->polygons.size(), 2u);
    EXPECT_EQ(geometry->polygons[1].positions[0], (ShapePoint{0, 100, 0}));
}

TEST(ShapeInterpreter, SkippedRecordsHaveTheirSizes) {
    ShapeProgram program;
    program.header();
    const std::vector<std::pair<std::uint8_t, std::size_t>> skipped{
        {0x46, 2},  {0x4E, 2},  {0xB2, 2},  {0xEE, 2},  {0x05, 4},  {0x14, 4},
        {0x18, 4},  {0x4A, 4},  {0x4D, 4},  {0xB8, 4},  {0xD0, 4},  {0xDA, 4},
        {0xF2, 4},  {0xA6, 6},  {0x2E, 8},  {0x50, 8},  {0x68, 8},  {0xC8, 8},
        {0x08, 10}, {0x0C, 10}, {0x0E, 10}, {0x10, 10}, {0x66, 10}, {0x6C, 10},
        {0x76, 10}, {0xE6, 10}, {0x78, 12}, {0x06, 14}, {0xCE, 40}};
    for (auto [opcode, size] : skipped)
        program.skipped(opcode, size);
    for (std::uint8_t sub : {0x08, 0x3A, 0x68, 0x72, 0x96})
        program.primitive(3, sub);
    program.bytes({0x40, 0, 2, 0, 1, 2, 3, 4});       // 4 + 2n
    program.bytes({0x44, 0, 0, 0, 0, 0, 1, 0, 9, 9}); // 8 + 2n
    program.source_note("drawn by hand").header(3);
    triangle_vertices(program).polygon({.slots = {0, 1, 2}}).ret();
    auto geometry = run(program, false, false);
    ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
    EXPECT_EQ(geometry->polygons.size(), 1u);
}

TEST(ShapeInterpreter, SceneryModeLinesJumpsAndTheirAbsenceInModels) {
    ShapeProgram program;
    program.header();
    triangle_vertices(program);
    program.line(12, 0, 8).scenery_jump("scenery");
    program.polygon({.colour = 1, .slots = {0, 1, 2}}).ret();
    program.label("scenery").polygon({.colour = 2, .slots = {0, 1, 2}}).ret();
    const Bytes module = program.module();
    auto scenery = shape_geometry(module);
    ASSERT_TRUE(scenery.has_value()) << scenery.error().text();
    ASSERT_EQ(scenery->lines.size(), 1u);
    EXPECT_EQ(scenery->lines[0], (ShapeLine{{0, 0, 0}, {100, 0, 0}, 12, 0}));
    EXPECT_EQ(scenery->polygons[0].colours[0], 2);
    auto model = model_geometry(module);
    ASSERT_TRUE(model.has_value()) << model.error().text();
    EXPECT_TRUE(model->lines.empty());
    EXPECT_EQ(model->polygons[0].colours[0], 1);

    // Lines alone are no geometry.
    ShapeProgram lines;
    lines.header();
    triangle_vertices(lines).line(1, 0, 8).ret();
    expect_invalid(shape_geometry(lines.module()), "shape instruction bound or no geometry");
}

TEST(ShapeInterpreter, DestroyedBranchNeedsTheSwitchOutsideReferenceMode) {
    ShapeProgram program;
    program.header();
    triangle_vertices(program).destroyed_branch("wreck");
    program.polygon({.colour = 1, .slots = {0, 1, 2}}).ret();
    program.label("wreck").polygon({.colour = 2, .slots = {0, 1, 2}}).ret();
    struct Case {
        ShapeOverrides overrides;
        bool reference;
        std::uint8_t colour;
    };
    const std::vector<Case> cases{
        {{}, false, 1},
        {{{kDestroyedFormKey, 0}}, false, 1},
        {{{kDestroyedFormKey + 1, 1}}, false, 1},
        {{{kDestroyedFormKey, 1}}, false, 2},
        {{{kDestroyedFormKey, -7}}, false, 2},
        {{{kDestroyedFormKey, 1}}, true, 1},
    };
    for (const Case& c : cases) {
        auto geometry = run(program, true, c.reference, c.overrides);
        ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
        EXPECT_EQ(geometry->polygons[0].colours[0], c.colour);
    }
}

TEST(ShapeInterpreter, OverridesOtherThanTheDestroyedSwitchChangeNothingWithoutNativeRecords) {
    const ShapeProgram program = triangle_program();
    auto plain = model_geometry(program.module());
    auto with = model_geometry_with_options(
        program.module(), {{kSpriteSelectorKey, 5}, {loaded_count_key(3), 2}, {0x401000, 1}});
    ASSERT_TRUE(plain.has_value() && with.has_value());
    EXPECT_EQ(*plain, *with);
    EXPECT_TRUE(plain->consulted_keys.empty());
}

TEST(ShapeInterpreter, CallDepthBound) {
    for (std::size_t depth : {kMaxShapeCallDepth, kMaxShapeCallDepth + 1}) {
        ShapeProgram program;
        program.header();
        for (std::size_t i = 0; i < depth; ++i)
            program.label("c" + std::to_string(i)).call("c" + std::to_string(i + 1)).ret();
        program.label("c" + std::to_string(depth));
        triangle_vertices(program).polygon({.slots = {0, 1, 2}}).ret();
        auto geometry = run(program, false, false);
        if (depth == kMaxShapeCallDepth)
            EXPECT_TRUE(geometry.has_value()) << geometry.error().text();
        else
            expect_invalid(geometry, "shape call depth exceeded");
    }
}

TEST(ShapeInterpreter, RecordBound) {
    ShapeProgram loop;
    loop.header().label("top").scenery_jump("top");
    expect_invalid(shape_geometry(loop.module()), "shape instruction bound or no geometry");

    // Exactly 30000 records run: a straight program of that many records succeeds.
    const auto straight = [](int records) {
        ShapeProgram program;
        program.header();
        triangle_vertices(program).polygon({.slots = {0, 1, 2}});
        const int used = 6; // header, three vertices, polygon, return
        for (int i = 0; i < records - used; ++i)
            program.skipped(0x46, 2);
        return program.ret().module();
    };
    EXPECT_TRUE(model_geometry(straight(kMaxShapeRecords)).has_value());
    expect_invalid(model_geometry(straight(kMaxShapeRecords + 1)),
                   "shape instruction bound or no geometry");
}

TEST(ShapeInterpreter, NotesStartingInsideScannedTextEndWhereItEnds) {
    // A note whose text holds a second note's opcode: entering at either, in either order, both
    // end at the one zero byte.
    const Bytes note{0x42, 0x42, 'a', 0x42, 0x42, 'b', 0x00};
    const auto with_note = [&](ShapeProgram& program) -> ShapeProgram& {
        program.bytes(std::span(note).first(3)).label("inner").bytes(std::span(note).subspan(3));
        return program.ret();
    };
    ShapeProgram inner_first;
    triangle_vertices(inner_first.header()).polygon({.slots = {0, 1, 2}}).call("inner");
    with_note(inner_first);
    ShapeProgram outer_first;
    triangle_vertices(outer_first.header()).polygon({.slots = {0, 1, 2}}).call("outer");
    outer_first.scenery_jump("inner").label("outer");
    with_note(outer_first);
    for (const ShapeProgram* program : {&inner_first, &outer_first}) {
        auto geometry = shape_geometry(program->module());
        ASSERT_TRUE(geometry.has_value()) << geometry.error().text();
        EXPECT_EQ(geometry->polygons.size(), 1u);
    }
}

TEST(ShapeInterpreter, ALoopOverALongNoteScansItOnce) {
    // 15000 passes over a 15 MiB note: scanning it on every pass would read 235 GB (many
    // seconds); scanning it once takes milliseconds.
    ShapeProgram program;
    program.header().label("top").bytes({0x42, 0x00});
    program.bytes(Bytes(std::size_t{15} << 20, 'n')).bytes({0x00}).native_jump("top");
    const Bytes module = program.module();
    const auto start = std::chrono::steady_clock::now();
    expect_invalid(model_geometry(module), "shape instruction bound or no geometry");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST(ShapeInterpreter, UnsupportedOpcodeNamesOpcodeAndAddress) {
    // Code loaded at 0x180 puts a record at offset 0x20 on address 0x1a0.
    ShapeProgram program(0x180);
    program.header();
    while (program.position() < 0x20)
        program.skipped(0x46, 2);
    program.bytes({0x3C, 0, 0, 0});
    expect_invalid(run(program, false, false), "unsupported SH opcode 3c at 1a0");

    struct Case {
        Bytes record;
        bool reference;
        std::string message;
    };
    const std::vector<Case> cases{
        {{0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false,
         "unsupported SH opcode ff at 1a0"},
        {{0xEB, 0x05, 0xB8, 1, 0, 0, 0, 0x0B, 0xC0, 0x74, 0x11},
         false,
         "unsupported SH opcode eb at 1a0"},
        {{0x01, 0}, true, "unsupported SH opcode 01 at 1a0"},
    };
    for (const Case& c : cases) {
        ShapeProgram other(0x180);
        other.header();
        while (other.position() < 0x20)
            other.skipped(0x46, 2);
        other.bytes(c.record);
        expect_invalid(run(other, false, c.reference), c.message);
    }
}

// Each program fails with its message: records that name what is not there, or break a bound.
TEST(ShapeInterpreter, RecordErrors) {
    struct Case {
        std::string name;
        std::function<void(ShapeProgram&)> body;
        std::string message;
    };
    const std::vector<Case> cases{
        {"call past the end",
         [](ShapeProgram& p) {
             p.bytes({0x12, 0, 0x10, 0});
         },
         "shape branch out of range"},
        {"call before the start",
         [](ShapeProgram& p) {
             p.bytes({0x12, 0, 0x00, 0x80});
         },
         "shape branch out of range"},
        {"scope past the end",
         [](ShapeProgram& p) {
             p.bytes({0x38, 0x40, 0});
         },
         "shape branch out of range"},
        {"scope onto itself",
         [](ShapeProgram& p) {
             p.bytes({0x38, 0xFD, 0xFF, 0});
         },
         "invalid shape scope"},
        {"transformed call past the end",
         [](ShapeProgram& p) {
             p.bytes({0xC4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0});
         },
         "shape branch out of range"},
        {"unterminated note",
         [](ShapeProgram& p) {
             p.bytes({0x42, 0, 'a', 'b'});
         },
         "unterminated source string"},
        {"primitive sub-code", [](ShapeProgram& p) { p.primitive(1, 0x55); },
         "unsupported shape primitive"},
        {"billboard slot", [](ShapeProgram& p) { p.billboard(3, 4, 4); },
         "invalid shape billboard"},
        {"billboard size", [](ShapeProgram& p) { p.billboard(0, 0, 4); },
         "invalid shape billboard"},
        {"billboard height", [](ShapeProgram& p) { p.billboard(0, 4, 0); },
         "invalid shape billboard"},
        {"billboard centre", [](ShapeProgram& p) { p.billboard(80, 4, 4); },
         "unresolved shape billboard centre"},
        {"polygon vertex",
         [](ShapeProgram& p) {
             p.polygon({.slots = {0, 1, 9}});
         },
         "unresolved shape vertex"},
        {"runs off the end", [](ShapeProgram& p) { p.skipped(0x46, 2); }, "resource truncated"},
        {"operand cut",
         [](ShapeProgram& p) {
             p.bytes({0x7A, 0, 1, 0, 2});
         },
         "resource truncated"},
        {"polygon cut",
         [](ShapeProgram& p) {
             p.bytes({0xFC, 0, 0, 0, 0, 3, 0, 1});
         },
         "resource truncated"},
        {"no geometry", [](ShapeProgram& p) { p.ret(); }, "shape instruction bound or no geometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeProgram program;
        program.header();
        triangle_vertices(program);
        c.body(program);
        expect_invalid(run(program, false, false), c.message);
    }
}

TEST(ShapeInterpreter, SceneryLineErrors) {
    struct Case {
        std::uint16_t from, to;
        std::string message;
    };
    for (const Case& c :
         {Case{1, 8, "unaligned shape line slot"}, Case{0, 9, "unaligned shape line slot"},
          Case{800, 9, "missing shape line slot"}, Case{0, 800, "missing shape line slot"}}) {
        ShapeProgram program;
        program.header();
        triangle_vertices(program).line(1, c.from, c.to).polygon({.slots = {0, 1, 2}}).ret();
        expect_invalid(shape_geometry(program.module()), c.message);
        // Outside scenery mode the record is only skipped.
        EXPECT_TRUE(model_geometry(program.module()).has_value());
    }
}

// A program that touches most records: every shorter prefix and each listed mutation fails.
ShapeProgram busy_program() {
    ShapeProgram program;
    program.header().source_note("busy").texture("body").mode(0);
    program.transformed_call(5, 6, 7, "part").call("part").scope("after");
    program.billboard(0, 3, 3).scope_return().label("after");
    program.line(2, 0, 8).ret();
    program.label("part");
    triangle_vertices(program).state_byte(0, 5);
    program.uv_set(4, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
    program.label("polygon").polygon({.flags_a = kPolygonTextured | 0x40,
                                      .colour = 6,
                                      .normal = {0, 0, 1},
                                      .slots = {0, 1, 2},
                                      .uvs = {{0, 0}, {1, 0}, {1, 1}}});
    program.ret();
    return program;
}

TEST(ShapeInterpreter, TruncatedAndMutatedProgramsFail) {
    const ShapeProgram program = busy_program();
    const Bytes code = program.code();
    for (bool scenery : {false, true}) {
        ASSERT_TRUE(run(program, scenery, false).has_value());
        for (std::size_t length = 0; length < code.size(); ++length) {
            const Bytes cut(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(length));
            ShapeChannels channels;
            auto result = interpret_shape(shape_module(cut), {}, scenery, false, channels);
            ASSERT_FALSE(result.has_value()) << length;
            EXPECT_EQ(result.error().kind, ErrorKind::InvalidData);
        }
    }

    const std::size_t part = program.offset_of("part");
    const std::size_t polygon = program.offset_of("polygon");
    ASSERT_EQ(code[polygon], 0xFC);
    struct Mutation {
        std::size_t at;
        std::uint8_t value;
        std::string message;
    };
    const std::vector<Mutation> mutations{
        {1, 0x00, "unsupported SH opcode ff at 11000"},
        {part, 0x3C,
         "unsupported SH opcode 3c at " +
             [&] {
                 char text[16];
                 std::snprintf(text, sizeof text, "%llx",
                               static_cast<unsigned long long>(kShapeCodeBase + part));
                 return std::string(text);
             }()},
        {polygon + 17, 2, "invalid polygon count"},
        {polygon + 18, 40, "unresolved shape vertex"},
        {code.size() - 1, 0x46, "resource truncated"},
    };
    for (const Mutation& m : mutations) {
        Bytes mutated = code;
        mutated[m.at] = m.value;
        expect_invalid(model_geometry(shape_module(mutated)), m.message);
    }

    // Every single-byte change either runs or fails with an invalid-data error.
    for (std::size_t at = 0; at < code.size(); ++at) {
        for (std::uint8_t value : {0x00, 0x12, 0x7F, 0x80, 0xC4, 0xF0, 0xFF}) {
            Bytes mutated = code;
            mutated[at] ^= value;
            for (bool reference : {false, true}) {
                ShapeChannels channels;
                auto result = interpret_shape(shape_module(mutated), {{kDestroyedFormKey, 1}}, true,
                                              reference, channels);
                if (!result)
                    EXPECT_EQ(result.error().kind, ErrorKind::InvalidData);
                else
                    EXPECT_FALSE(result->polygons.empty() && result->billboards.empty());
            }
        }
    }
}

TEST(ShapeInterpreter, ModuleErrorsPassThrough) {
    expect_invalid(model_geometry(Bytes{'M', 'Z'}), "resource truncated");
    expect_invalid(shape_channels(Bytes(64, 0)), "invalid module");
}

// ---------------------------------------------------------------------------------------------
// Billboard quads.

TEST(ShapeBillboardQuad, CornersFaceAlongRightAndUp) {
    ShapeBillboard billboard;
    billboard.texture = "SUN";
    billboard.size = 10;
    billboard.height = 4;
    billboard.address = 0x1234;
    billboard.mode = 2;
    ShapePolygon quad = shape_billboard_quad(billboard, {1, 0, 0}, {0, 0, 1});
    EXPECT_EQ(quad.positions,
              (std::vector<ShapePoint>{{-5, 0, -2}, {-5, 0, 2}, {5, 0, 2}, {5, 0, -2}}));
    EXPECT_EQ(quad.colours, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(quad.uvs.empty());
    EXPECT_EQ(quad.texture, "SUN");
    EXPECT_FALSE(quad.has_normal);
    EXPECT_EQ(quad.address, 0x1234u);
    EXPECT_EQ(quad.mode, 2);
    EXPECT_EQ(quad.flags, 0);

    billboard.has_uv = true;
    billboard.uv = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
    billboard.centre = {100, 200, 300};
    quad = shape_billboard_quad(billboard, {0, 1, 0}, {1, 0, 0});
    EXPECT_EQ(quad.positions[0], (ShapePoint{98, 195, 300}));
    EXPECT_EQ(quad.uvs, (std::vector<ShapeUv>{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
}

// ---------------------------------------------------------------------------------------------
// Variants.

// A native record whose guard on `address` sends execution to `part` when the state variable
// is nonzero and to `after` otherwise.
ShapeProgram& guarded(ShapeProgram& program, std::uint32_t address, const std::string& part,
                      const std::string& after) {
    program.state_guards(false, {{.address = address, .value = 0, .jump = 0x74, .distance = 11}},
                         part);
    return program.trampoline(after);
}

TEST(ShapeVariants, DestroyedForm) {
    // Never reads the switch.
    EXPECT_FALSE(has_destroyed_form(triangle_program().module()));
    // Fails to interpret.
    EXPECT_FALSE(has_destroyed_form(Bytes{'M', 'Z'}));

    const auto with_wreck = [](const ShapePolygonRecord& intact, const ShapePolygonRecord& wreck,
                               const std::string& wreck_texture, bool extra) {
        ShapeProgram program;
        program.header().texture("PAINT");
        triangle_vertices(program).destroyed_branch("wreck").polygon(intact).ret();
        program.label("wreck").texture(wreck_texture).polygon(wreck);
        if (extra)
            program.polygon({.slots = {2, 1, 0}});
        program.ret();
        return program.module();
    };
    const ShapePolygonRecord base{.flags_a = kPolygonTextured,
                                  .colour = 1,
                                  .slots = {0, 1, 2},
                                  .uvs = {{0, 0}, {0, 0}, {0, 0}}};
    ShapePolygonRecord recoloured = base;
    recoloured.colour = 9;
    recoloured.uvs = {{5, 5}, {5, 5}, {5, 5}};
    EXPECT_FALSE(has_destroyed_form(with_wreck(base, recoloured, "PAINT", false)));
    EXPECT_TRUE(has_destroyed_form(with_wreck(base, base, "BURNT", false)));
    EXPECT_TRUE(has_destroyed_form(with_wreck(base, base, "PAINT", true)));
    ShapePolygonRecord moved = base;
    moved.slots = {0, 2, 1};
    EXPECT_TRUE(has_destroyed_form(with_wreck(base, moved, "PAINT", false)));
}

TEST(ShapeVariants, ParkedPoseChoosesTheLowestAddedParts) {
    constexpr std::uint32_t kGear = 0x500010;
    constexpr std::uint32_t kWheels = 0x500020;
    constexpr std::uint32_t kAerial = 0x500008;
    constexpr std::uint32_t kProbe = 0x500030;
    ShapeProgram program;
    program.header();
    triangle_vertices(program).polygon({.slots = {0, 1, 2}});
    program.vertex(10, 0, 0, -50).vertex(11, 10, 0, -50).vertex(12, 0, 10, -40);
    program.vertex(13, 0, 0, 80).vertex(14, 10, 0, 80).vertex(15, 0, 10, 90);
    guarded(program, kAerial, "aerial", "a1").label("a1");
    guarded(program, kGear, "gear", "g1").label("g1");
    guarded(program, kWheels, "wheels", "w1").label("w1");
    guarded(program, kProbe, "probe", "p1").label("p1").ret();
    program.label("aerial").polygon({.slots = {13, 14, 15}}).native_jump("a1");
    program.label("gear").polygon({.slots = {10, 11, 12}}).polygon({.slots = {12, 11, 10}});
    program.native_jump("g1");
    program.label("wheels").polygon({.slots = {11, 10, 12}}).native_jump("w1");
    program.label("probe").polygon({.slots = {10, 12, 11}}).native_jump("p1");

    auto parked = parked_aircraft_shapes(program.module());
    ASSERT_TRUE(parked.has_value()) << parked.error().text();
    // Gear, wheels and probe reach z = -50; gear adds the most polygons.
    EXPECT_EQ(parked->key, std::optional<std::uint64_t>(kGear));
    EXPECT_EQ(parked->geometry.polygons.size(), 3u);
    EXPECT_EQ(parked->geometry.consulted_keys,
              (std::set<std::uint64_t>{kAerial, kGear, kWheels, kProbe}));

    // Without the gear, wheels and probe tie in count: the smaller key stays.
    ShapeProgram tie;
    tie.header();
    triangle_vertices(tie).polygon({.slots = {0, 1, 2}});
    tie.vertex(10, 0, 0, -50).vertex(11, 10, 0, -50).vertex(12, 0, 10, -40);
    tie.vertex(13, 0, 0, 80).vertex(14, 10, 0, 80).vertex(15, 0, 10, 90);
    guarded(tie, kProbe, "probe", "p1").label("p1");
    guarded(tie, kAerial, "aerial", "a1").label("a1");
    guarded(tie, kWheels, "wheels", "w1").label("w1").ret();
    tie.label("aerial").polygon({.slots = {13, 14, 15}}).native_jump("a1");
    tie.label("wheels").polygon({.slots = {11, 10, 12}}).native_jump("w1");
    tie.label("probe").polygon({.slots = {10, 12, 11}}).native_jump("p1");
    parked = parked_aircraft_shapes(tie.module());
    ASSERT_TRUE(parked.has_value()) << parked.error().text();
    EXPECT_EQ(parked->key, std::optional<std::uint64_t>(kWheels));

    // Only parts above the resting shape: the resting geometry, no key.
    ShapeProgram above;
    above.header();
    triangle_vertices(above).polygon({.slots = {0, 1, 2}});
    above.vertex(13, 0, 0, 80).vertex(14, 10, 0, 80).vertex(15, 0, 10, 90);
    guarded(above, kAerial, "aerial", "a1").label("a1").ret();
    above.label("aerial").polygon({.slots = {13, 14, 15}}).native_jump("a1");
    parked = parked_aircraft_shapes(above.module());
    ASSERT_TRUE(parked.has_value()) << parked.error().text();
    EXPECT_FALSE(parked->key.has_value());
    EXPECT_EQ(parked->geometry.polygons.size(), 1u);

    // No consulted keys.
    parked = parked_aircraft_shapes(triangle_program().module());
    ASSERT_TRUE(parked.has_value());
    EXPECT_FALSE(parked->key.has_value());
    EXPECT_EQ(parked->geometry, *model_geometry(triangle_program().module()));

    expect_invalid(parked_aircraft_shapes(Bytes{'M', 'Z'}), "resource truncated");
}

TEST(ShapeVariants, ParkedPoseRunsAtMostABoundedNumberOfKeys) {
    // Each consulted key costs one more run of the whole program.
    for (const std::size_t keys : {kMaxParkedShapeKeys, kMaxParkedShapeKeys + 1}) {
        ShapeProgram program;
        program.header();
        triangle_vertices(program).polygon({.slots = {0, 1, 2}});
        for (std::size_t k = 0; k < keys; ++k) {
            const std::string n = std::to_string(k);
            guarded(program, 0x500000 + 4 * static_cast<std::uint32_t>(k), "part" + n, "after" + n)
                .label("after" + n);
        }
        program.ret();
        for (std::size_t k = 0; k < keys; ++k) {
            const std::string n = std::to_string(k);
            program.label("part" + n).polygon({.slots = {2, 1, 0}}).native_jump("after" + n);
        }
        const auto parked = parked_aircraft_shapes(program.module());
        if (keys == kMaxParkedShapeKeys) {
            ASSERT_TRUE(parked.has_value()) << parked.error().text();
            EXPECT_EQ(parked->geometry.consulted_keys.size(), keys);
        } else {
            expect_invalid(parked, "parked shape consults too many keys");
        }
    }
}

} // namespace
