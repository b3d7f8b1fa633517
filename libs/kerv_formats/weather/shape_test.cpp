#include "kerv_formats/weather/shape.hpp"

#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/shape_program.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::weather::shape;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_test_support::ByteBuilder;
using kerv_test_support::shape_module;
using Bytes = std::vector<std::uint8_t>;

using kerv_test_support::expect_invalid;

// A weather shape program: the 14-byte header with a scale exponent, then records.
class Program {
public:
    explicit Program(std::int16_t exponent = 3) {
        b_.u16(0xFFFF).zeros(4).u16(static_cast<std::uint16_t>(exponent)).zeros(6);
    }
    Program& vertex(std::uint16_t word, std::int16_t a, std::int16_t b, std::int16_t c) {
        b_.u16(0x7A).u16(static_cast<std::uint16_t>(a)).u16(static_cast<std::uint16_t>(b));
        b_.u16(static_cast<std::uint16_t>(c)).u16(word);
        return *this;
    }
    Program& vertices(std::uint16_t n, std::uint16_t first, std::size_t written) {
        b_.u16(0x82).u16(n).u16(first);
        for (std::size_t j = 0; j < written; ++j)
            b_.u16(static_cast<std::uint16_t>(j)).u16(1).u16(2);
        return *this;
    }
    Program& point(std::uint16_t word) {
        b_.u16(0x08).u16(word);
        return *this;
    }
    Program& fill(std::uint16_t value) {
        b_.u16(0x2E).u16(value);
        return *this;
    }
    Program& byte_fill(std::uint8_t value) {
        b_.u16(static_cast<std::uint16_t>(0xBC | value << 8));
        return *this;
    }
    Program& circle(std::uint16_t word, std::int16_t diameter) {
        b_.u16(0x3A).u16(word).u16(static_cast<std::uint16_t>(diameter));
        return *this;
    }
    Program& texture(std::string_view name) {
        b_.u16(0xE2).fixed_text(name, 14);
        return *this;
    }
    Program& uv(std::int16_t count, std::int16_t first) {
        b_.u16(0xE4).u16(static_cast<std::uint16_t>(count));
        for (int k = 0; k < 8; ++k)
            b_.u16(static_cast<std::uint16_t>(first + k));
        return *this;
    }
    Program& billboard(std::uint16_t word, std::int16_t w, std::int16_t h) {
        b_.u16(0xEA)
            .u16(word)
            .u16(static_cast<std::uint16_t>(w))
            .u16(static_cast<std::uint16_t>(h));
        return *this;
    }
    Program& marker(std::uint16_t word) {
        b_.u16(0xD2).u16(word).zeros(4);
        return *this;
    }
    Program& word(std::uint16_t value) {
        b_.u16(value);
        return *this;
    }
    Program& skipped(std::uint16_t opcode, std::size_t size) {
        b_.u16(opcode).zeros(size - 2);
        return *this;
    }
    Program& end() { return word(0); }
    Bytes module() const { return shape_module(b_.data()); }
    Bytes code() const { return b_.data(); }

private:
    ByteBuilder b_;
};

TEST(WeatherShape, ReadsPrimitivesInDrawingOrder) {
    Program program(-2);
    program.vertex(8, 1, 2, 3).vertex(16, -4, 5, 6).point(8);
    program.fill(0x1234).point(16).circle(8, 9).byte_fill(0x7F).circle(16, 1);
    program.skipped(0x78, 12).skipped(0xCA, 4).skipped(0xDA, 4).skipped(0xEE, 2);
    program.texture("sun_1.x$~").billboard(16, 30, 20);
    program.uv(4, -3).billboard(8, 5, 6).word(0xE6).billboard(8, 1, 1).marker(16).end();
    auto shape = interpret_weather_shape(program.module());
    ASSERT_TRUE(shape.has_value()) << shape.error().text();
    EXPECT_EQ(shape->scale_exponent, -2);
    EXPECT_TRUE(shape->marker_seen);
    const Vertex a{1, 3, 2};
    const Vertex b{-4, 6, 5};
    const std::vector<Geometry> expected{
        Point{a, 0},
        Point{b, 0x1234},
        Circle{a, 9, 0x1234},
        Circle{b, 1, 0x7F},
        Billboard{b, {30, 20}, "SUN_1.X$~", std::nullopt},
        Billboard{
            a, {5, 6}, "SUN_1.X$~", std::array<WeatherUv, 4>{{{-3, -2}, {-1, 0}, {1, 2}, {3, 4}}}},
        Billboard{a, {1, 1}, "SUN_1.X$~", std::nullopt},
    };
    EXPECT_EQ(shape->primitives, expected);
}

TEST(WeatherShape, VertexLists) {
    Program ok;
    ok.vertices(1, 0xFFF8, 1).point(0xFFF8).end();
    auto shape = interpret_weather_shape(ok.module());
    ASSERT_TRUE(shape.has_value()) << shape.error().text();
    EXPECT_EQ(std::get<Point>(shape->primitives[0]).center, (Vertex{0, 2, 1}));

    Program three;
    three.vertices(3, 40, 3).point(56).end();
    shape = interpret_weather_shape(three.module());
    ASSERT_TRUE(shape.has_value()) << shape.error().text();
    EXPECT_EQ(std::get<Point>(shape->primitives[0]).center, (Vertex{2, 2, 1}));

    for (auto [n, first] :
         {std::pair<std::uint16_t, std::uint16_t>{2, 0xFFF8}, {1025, 0}, {1, 4}}) {
        Program bad;
        bad.vertices(n, first, 0).end();
        expect_invalid(interpret_weather_shape(bad.module()), "weather vertex bounds");
    }
    Program cut;
    cut.vertices(3, 0, 2);
    expect_invalid(interpret_weather_shape(cut.module()), "resource truncated");
}

TEST(WeatherShape, TextureNames) {
    struct Case {
        Bytes field;
        std::string message;
    };
    const auto field = [](std::string_view text) {
        Bytes f(text.begin(), text.end());
        f.resize(14, 0);
        return f;
    };
    const std::vector<Case> cases{
        {field("sun-1"), "unsafe weather texture name"},
        {field(""), "unsafe weather texture name"},
        {field("a\xC3\xA9"), "unsafe weather texture name"},
        {Bytes(14, 'A'), "weather texture name unterminated"},
    };
    for (const Case& c : cases) {
        ByteBuilder b;
        b.bytes(Program().code()).u16(0xE2).bytes(c.field).u16(0);
        expect_invalid(interpret_weather_shape(shape_module(b.data())), c.message);
    }
    EXPECT_TRUE(is_safe_texture_name("Az09$._~"));
    EXPECT_FALSE(is_safe_texture_name("a b"));
}

TEST(WeatherShape, Errors) {
    struct Case {
        std::string name;
        std::function<void(Program&)> body;
        std::string message;
    };
    const std::vector<Case> cases{
        {"ends at once", [](Program& p) { p.end(); }, "empty weather shape"},
        {"not an end", [](Program& p) { p.vertex(8, 0, 0, 0).point(8).word(0x0100); },
         "unsupported weather SH opcode 0100"},
        {"unknown", [](Program& p) { p.word(0xAB12); }, "unsupported weather SH opcode ab12"},
        {"billboard before a texture", [](Program& p) { p.vertex(8, 0, 0, 0).billboard(8, 2, 2); },
         "invalid weather billboard"},
        {"billboard width", [](Program& p) { p.texture("S").billboard(8, 0, 2); },
         "invalid weather billboard"},
        {"billboard height", [](Program& p) { p.texture("S").billboard(8, 2, -1); },
         "invalid weather billboard"},
        {"billboard vertex", [](Program& p) { p.texture("S").billboard(8, 2, 2); },
         "unresolved weather vertex"},
        {"circle diameter", [](Program& p) { p.circle(8, 0); }, "invalid weather circle"},
        {"circle vertex", [](Program& p) { p.circle(8, 1); }, "unresolved weather vertex"},
        {"point at an odd slot", [](Program& p) { p.vertex(8, 0, 0, 0).point(9); },
         "unresolved weather vertex"},
        {"marker vertex", [](Program& p) { p.marker(8); }, "unresolved weather vertex"},
        {"vertex slot", [](Program& p) { p.vertex(12, 0, 0, 0); }, "invalid weather vertex slot"},
        {"uv count", [](Program& p) { p.uv(3, 0); }, "weather UV count"},
        {"runs off the end", [](Program& p) { p.vertex(8, 0, 0, 0); }, "resource truncated"},
        {"record past the end", [](Program& p) { p.word(0x78).word(0); }, "resource truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        c.body(program);
        expect_invalid(interpret_weather_shape(program.module()), c.message);
    }

    // Header checks.
    expect_invalid(interpret_weather_shape(shape_module(Bytes{0xFF})), "resource truncated");
    expect_invalid(interpret_weather_shape(shape_module(Bytes{0xFF, 0xFE, 0, 0})),
                   "weather shape needs header");
    expect_invalid(interpret_weather_shape(shape_module(Bytes(13, 0xFF))), "resource truncated");
    expect_invalid(interpret_weather_shape(Bytes{'M', 'Z'}), "resource truncated");
}

TEST(WeatherShape, RecordBound) {
    const auto program = [](std::size_t skips) {
        Program p;
        p.vertex(8, 0, 0, 0).point(8);
        for (std::size_t i = 0; i < skips; ++i)
            p.skipped(0xEE, 2);
        return p.end().module();
    };
    // Vertex, point and end make three records.
    EXPECT_TRUE(interpret_weather_shape(program(kMaxWeatherShapeRecords - 3)).has_value());
    expect_invalid(interpret_weather_shape(program(kMaxWeatherShapeRecords - 2)),
                   "weather shape instruction bound");
}

TEST(WeatherShape, TruncatedProgramsFail) {
    Program program;
    program.vertex(8, 1, 2, 3).vertices(2, 16, 2).fill(3).point(8).circle(16, 4);
    program.texture("moon").uv(4, 0).billboard(24, 3, 3).marker(8).end();
    const Bytes code = program.code();
    ASSERT_TRUE(interpret_weather_shape(shape_module(code)).has_value());
    for (std::size_t length = 0; length < code.size(); ++length) {
        const Bytes cut(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(length));
        auto result = interpret_weather_shape(shape_module(cut));
        ASSERT_FALSE(result.has_value()) << length;
        EXPECT_EQ(result.error().kind, ErrorKind::InvalidData);
    }
}

} // namespace
