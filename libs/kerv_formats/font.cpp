#include "kerv_formats/font.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/module.hpp"

#include <limits>

namespace kerv_formats::font {

namespace {

using resource::invalid_data;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::uint64_t kPointerTable = 4;
constexpr std::uint64_t kAdvanceTable = 1028;

constexpr std::uint8_t kOperandSize = 0x66;
constexpr std::uint8_t kStoreByte = 0x88;
constexpr std::uint8_t kStoreDword = 0x89;
constexpr std::uint8_t kAddImm8 = 0x83;
constexpr std::uint8_t kAddImm32 = 0x81;
constexpr std::uint8_t kAddReg = 0x03;
constexpr std::uint8_t kReturn = 0xC3;
constexpr std::uint8_t kModRmEdi = 0xC7;    // add to EDI, immediate form
constexpr std::uint8_t kModRmEdiEcx = 0xF9; // EDI += ECX
constexpr std::uint8_t kStoreToEdi = 0x07;  // low six ModRM bits: register 0, base EDI

// Reads glyph code one byte at a time so that every byte is bounds-checked where it is used.
class GlyphReader {
public:
    GlyphReader(Resource code, std::uint64_t offset) : code_(code), offset_(offset) {}

    FormatResult<std::uint8_t> u8() {
        KERV_TRY(Resource byte, resource_slice(code_, offset_, 1));
        ++offset_;
        return byte[0];
    }

    FormatResult<std::int32_t> i8() {
        KERV_TRY(std::uint8_t value, u8());
        return static_cast<std::int32_t>(static_cast<std::int8_t>(value));
    }

    FormatResult<std::int32_t> i32() {
        KERV_TRY(std::uint32_t value, read_u32_le_at(code_, offset_));
        offset_ += 4;
        return static_cast<std::int32_t>(value);
    }

private:
    Resource code_;
    std::uint64_t offset_;
};

std::expected<std::int32_t, FormatError> add_coordinate(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    if (sum < std::numeric_limits<std::int32_t>::min() ||
        sum > std::numeric_limits<std::int32_t>::max())
        return invalid_data("glyph coordinate overflow");
    return static_cast<std::int32_t>(sum);
}

FormatResult<std::vector<FntPixel>> decode_glyph(Resource code, std::uint64_t offset,
                                                 std::uint32_t height) {
    GlyphReader reader(code, offset);
    std::vector<FntPixel> pixels;
    std::int32_t cursor = 0;
    std::uint32_t row = 0;
    for (std::uint32_t count = 0;; ++count) {
        if (count == kFntMaxGlyphInstructions)
            return invalid_data("glyph instruction bound exceeded");
        KERV_TRY(std::uint8_t opcode, reader.u8());
        const bool prefixed = opcode == kOperandSize;
        if (prefixed) {
            KERV_TRY(std::uint8_t next, reader.u8());
            opcode = next;
        }
        switch (opcode) {
        case kStoreByte:
        case kStoreDword: {
            KERV_TRY(std::uint8_t modrm, reader.u8());
            if ((modrm & 0x3F) != kStoreToEdi)
                return invalid_data("unsupported glyph store");
            std::int32_t displacement = 0;
            switch (modrm >> 6) {
            case 0:
                break;
            case 1: {
                KERV_TRY(std::int32_t value, reader.i8());
                displacement = value;
                break;
            }
            case 2: {
                KERV_TRY(std::int32_t value, reader.i32());
                displacement = value;
                break;
            }
            default:
                return invalid_data("register glyph store");
            }
            const std::int32_t width = prefixed ? 2 : opcode == kStoreByte ? 1 : 4;
            KERV_TRY(std::int32_t start, add_coordinate(cursor, displacement));
            for (std::int32_t m = 0; m < width; ++m) {
                KERV_TRY(std::int32_t x, add_coordinate(start, m));
                if (x < 0 || x >= static_cast<std::int32_t>(kFntMaxWidth) || row >= height)
                    return invalid_data("glyph outside cell");
                pixels.push_back(FntPixel{static_cast<std::uint32_t>(x), row});
            }
            break;
        }
        case kAddImm8:
        case kAddImm32: {
            KERV_TRY(std::uint8_t modrm, reader.u8());
            if (modrm != kModRmEdi)
                return invalid_data("unsupported FNT glyph instruction");
            std::int32_t step = 0;
            if (opcode == kAddImm8) {
                KERV_TRY(std::int32_t value, reader.i8());
                step = value;
            } else {
                KERV_TRY(std::int32_t value, reader.i32());
                step = value;
            }
            KERV_TRY(std::int32_t moved, add_coordinate(cursor, step));
            cursor = moved;
            break;
        }
        case kAddReg: {
            KERV_TRY(std::uint8_t modrm, reader.u8());
            if (modrm != kModRmEdiEcx)
                return invalid_data("unsupported FNT glyph instruction");
            ++row;
            cursor = 0;
            break;
        }
        case kReturn:
            return pixels;
        default:
            return invalid_data("unsupported FNT glyph instruction");
        }
    }
}

} // namespace

FormatResult<FntFont> decode_font(Resource resource) {
    KERV_TRY(module::CodeSection section, module::read_data_module(resource));
    const Resource code = section.bytes;
    if (code.size() < kFntHeaderBytes)
        return invalid_data("resource truncated");
    KERV_TRY(std::uint32_t height, read_u32_le_at(code, 0));
    if (height < 1 || height > kFntMaxHeight)
        return invalid_data("font height outside bound");

    FntFont font;
    font.height = height;
    font.glyphs.reserve(kFntGlyphCount);
    for (std::uint64_t g = 0; g < kFntGlyphCount; ++g) {
        KERV_TRY(std::uint32_t address, read_u32_le_at(code, kPointerTable + 4 * g));
        if (address < section.base)
            return invalid_data("font pointer underflow");
        const std::uint64_t offset = address - section.base;
        if (offset < kFntHeaderBytes)
            return invalid_data("font pointer into header");
        KERV_TRY(std::uint32_t advance, read_u32_le_at(code, kAdvanceTable + 4 * g));
        if (advance > kFntMaxAdvance)
            return invalid_data("font advance outside bound");
        KERV_TRY(std::vector<FntPixel> pixels, decode_glyph(code, offset, height));
        font.glyphs.push_back(FntGlyph{std::move(pixels), advance});
    }
    return font;
}

} // namespace kerv_formats::font
