#pragma once
// Sky shapes of the weather data (sun, moon, stars): data modules with a small drawing program
// of vertices, points, filled circles and textured billboards, read within a bound of 8192
// records.

#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kerv_formats::weather::shape {

using Vertex = std::array<float, 3>;

struct Point {
    Vertex center{};
    std::uint16_t fill = 0;
    bool operator==(const Point&) const = default;
};

struct Circle {
    Vertex center{};
    std::int16_t diameter = 1;
    std::uint16_t fill = 0;
    bool operator==(const Circle&) const = default;
};

// A texture coordinate pair (u, v).
using WeatherUv = std::array<std::int16_t, 2>;

struct Billboard {
    Vertex center{};
    // Width and height.
    std::array<std::uint16_t, 2> size{};
    std::string texture;
    std::optional<std::array<WeatherUv, 4>> uv;
    bool operator==(const Billboard&) const = default;
};

using Geometry = std::variant<Point, Circle, Billboard>;

struct WeatherShape {
    std::vector<Geometry> primitives;
    std::int16_t scale_exponent = 0;
    bool marker_seen = false;
    bool operator==(const WeatherShape&) const = default;
};

inline constexpr std::uint32_t kMaxWeatherShapeRecords = 8192;

// Reads the drawing program of a weather shape module.
FormatResult<WeatherShape> interpret_weather_shape(Resource module);

// Whether every byte is an ASCII letter or digit or one of "$", ".", "_", "~".
bool is_safe_texture_name(std::string_view name);

} // namespace kerv_formats::weather::shape
