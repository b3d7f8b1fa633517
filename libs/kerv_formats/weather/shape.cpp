#include "kerv_formats/weather/shape.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_codec/utf8.hpp"
#include "kerv_formats/module.hpp"

#include <cstdio>
#include <cstring>

namespace kerv_formats::weather::shape {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;

constexpr std::string_view kTruncated = "resource truncated";
constexpr std::uint64_t kHeaderBytes = 14;
constexpr std::uint32_t kMaxListVertices = 1024;

// Vertices by slot word; only words that are multiples of 8 are ever defined.
class Vertices {
public:
    Vertices() : points_(8192), defined_(8192, 0) {}
    void set(std::uint32_t word, const Vertex& point) {
        points_[word / 8] = point;
        defined_[word / 8] = 1;
    }
    const Vertex* get(std::uint16_t word) const {
        if (word % 8 != 0 || defined_[word / 8] == 0)
            return nullptr;
        return &points_[word / 8];
    }

private:
    std::vector<Vertex> points_;
    std::vector<std::uint8_t> defined_;
};

class Run {
public:
    explicit Run(Resource code) : code_(code) {}

    FormatResult<WeatherShape> execute() {
        if (code_.size() < 2)
            return invalid_data(kTruncated);
        KERV_TRY(std::uint16_t first, read_u16_le_at(code_, 0));
        if (first != 0xFFFF)
            return invalid_data("weather shape needs header");
        if (code_.size() < kHeaderBytes)
            return invalid_data(kTruncated);
        KERV_TRY(std::int16_t exponent, resource::read_i16_le_at(code_, 6));
        shape_.scale_exponent = exponent;

        std::uint64_t p = kHeaderBytes;
        for (std::uint32_t records = 0;; ++records) {
            if (records >= kMaxWeatherShapeRecords)
                return invalid_data("weather shape instruction bound");
            KERV_TRY(std::uint16_t word, read_u16_le_at(code_, p));
            const std::uint8_t opcode = static_cast<std::uint8_t>(word & 0xFF);
            std::uint64_t size = 0;
            switch (opcode) {
            case 0x00:
                if (word != 0)
                    return unsupported(word);
                if (shape_.primitives.empty())
                    return invalid_data("empty weather shape");
                return std::move(shape_);
            case 0x08: {
                KERV_TRY(const Vertex* centre, vertex(p));
                shape_.primitives.emplace_back(Point{*centre, fill_});
                size = 4;
                break;
            }
            case 0x2E: {
                KERV_TRY(std::uint16_t fill, read_u16_le_at(code_, p + 2));
                fill_ = fill;
                size = 4;
                break;
            }
            case 0x3A: {
                KERV_TRY(std::int16_t diameter, resource::read_i16_le_at(code_, p + 4));
                if (diameter < 1)
                    return invalid_data("invalid weather circle");
                KERV_TRY(const Vertex* centre, vertex(p));
                shape_.primitives.emplace_back(Circle{*centre, diameter, fill_});
                size = 6;
                break;
            }
            case 0x78:
                size = 12;
                break;
            case 0x7A: {
                KERV_TRY(std::int16_t a, resource::read_i16_le_at(code_, p + 2));
                KERV_TRY(std::int16_t b, resource::read_i16_le_at(code_, p + 4));
                KERV_TRY(std::int16_t c, resource::read_i16_le_at(code_, p + 6));
                KERV_TRY(std::uint16_t slot, read_u16_le_at(code_, p + 8));
                if (slot % 8 != 0)
                    return invalid_data("invalid weather vertex slot");
                vertices_.set(slot, Vertex{float(a), float(c), float(b)});
                size = 10;
                break;
            }
            case 0x82: {
                KERV_TRY(std::uint16_t n, read_u16_le_at(code_, p + 2));
                KERV_TRY(std::uint16_t first_slot, read_u16_le_at(code_, p + 4));
                if (n > kMaxListVertices || first_slot % 8 != 0 ||
                    std::uint32_t{first_slot} + 8u * n > 65536u)
                    return invalid_data("weather vertex bounds");
                size = 6 + 6 * std::uint64_t{n};
                KERV_TRY(Resource list, resource::resource_slice(code_, p, size));
                for (std::uint32_t j = 0; j < n; ++j) {
                    KERV_TRY(std::int16_t a, resource::read_i16_le_at(list, 6 + 6 * j));
                    KERV_TRY(std::int16_t b, resource::read_i16_le_at(list, 8 + 6 * j));
                    KERV_TRY(std::int16_t c, resource::read_i16_le_at(list, 10 + 6 * j));
                    vertices_.set(first_slot + 8 * j, Vertex{float(a), float(c), float(b)});
                }
                break;
            }
            case 0xBC:
                fill_ = static_cast<std::uint16_t>(word >> 8);
                size = 2;
                break;
            case 0xCA:
            case 0xDA:
                size = 4;
                break;
            case 0xD2: {
                KERV_TRY_VOID(vertex(p));
                shape_.marker_seen = true;
                size = 8;
                break;
            }
            case 0xE2: {
                KERV_TRY_VOID(texture_name(p));
                size = 16;
                break;
            }
            case 0xE4: {
                KERV_TRY(std::int16_t count, resource::read_i16_le_at(code_, p + 2));
                if (count != 4)
                    return invalid_data("weather UV count");
                std::array<WeatherUv, 4> uv{};
                for (std::size_t k = 0; k < 4; ++k) {
                    KERV_TRY(std::int16_t u, resource::read_i16_le_at(code_, p + 4 + 4 * k));
                    KERV_TRY(std::int16_t v, resource::read_i16_le_at(code_, p + 6 + 4 * k));
                    uv[k] = {u, v};
                }
                uv_ = uv;
                size = 20;
                break;
            }
            case 0xE6:
                uv_.reset();
                size = 2;
                break;
            case 0xEA: {
                KERV_TRY(std::int16_t width, resource::read_i16_le_at(code_, p + 4));
                KERV_TRY(std::int16_t height, resource::read_i16_le_at(code_, p + 6));
                if (texture_.empty() || width <= 0 || height <= 0)
                    return invalid_data("invalid weather billboard");
                KERV_TRY(const Vertex* centre, vertex(p));
                shape_.primitives.emplace_back(Billboard{
                    *centre,
                    {static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)},
                    texture_,
                    uv_});
                size = 8;
                break;
            }
            case 0xEE:
                size = 2;
                break;
            default:
                return unsupported(word);
            }
            if (p + size > code_.size())
                return invalid_data(kTruncated);
            p += size;
        }
    }

private:
    std::unexpected<FormatError> unsupported(std::uint16_t word) {
        char text[48];
        std::snprintf(text, sizeof text, "unsupported weather SH opcode %04x",
                      static_cast<unsigned>(word));
        return invalid_data(text);
    }

    FormatResult<const Vertex*> vertex(std::uint64_t p) {
        KERV_TRY(std::uint16_t word, read_u16_le_at(code_, p + 2));
        const Vertex* found = vertices_.get(word);
        if (found == nullptr)
            return invalid_data("unresolved weather vertex");
        return found;
    }

    FormatResult<void> texture_name(std::uint64_t p) {
        KERV_TRY(Resource field, resource::resource_slice(code_, p + 2, 14));
        const void* zero = std::memchr(field.data(), 0, field.size());
        if (zero == nullptr)
            return invalid_data("weather texture name unterminated");
        const std::size_t length =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - field.data());
        const std::string_view name(reinterpret_cast<const char*>(field.data()), length);
        if (name.empty() || !is_safe_texture_name(name))
            return invalid_data("unsafe weather texture name");
        if (!kerv_codec::is_valid_utf8(field.first(length)))
            return invalid_data("weather texture name");
        texture_ = kerv_codec::text::ascii_upper(name);
        return {};
    }

    Resource code_;
    WeatherShape shape_;
    Vertices vertices_;
    std::uint16_t fill_ = 0;
    std::string texture_;
    std::optional<std::array<WeatherUv, 4>> uv_;
};

} // namespace

bool is_safe_texture_name(std::string_view name) {
    for (char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '$' && c != '.' && c != '_' && c != '~')
            return false;
    }
    return true;
}

FormatResult<WeatherShape> interpret_weather_shape(Resource module) {
    KERV_TRY(module::CodeSection code, module::read_data_module(module));
    Run run(code.bytes);
    return run.execute();
}

} // namespace kerv_formats::weather::shape
