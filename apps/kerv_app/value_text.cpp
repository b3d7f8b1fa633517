#include "kerv_app/value_text.hpp"

#include "kerv_codec/text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kerv_app::cli {

std::expected<std::uint64_t, std::string_view> read_unsigned(std::string_view text,
                                                             std::uint64_t max) {
    if (text.empty())
        return std::unexpected(kEmptyInteger);
    std::string_view digits = text;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::unexpected(kInvalidDigit);
    std::uint64_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::unexpected(kInvalidDigit);
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (number > max / 10 || digit > max - number * 10)
            return std::unexpected(kIntegerTooLarge);
        number = number * 10 + digit;
    }
    return number;
}

std::expected<std::uint64_t, std::string_view> read_u64(std::string_view text) {
    return read_unsigned(text, std::numeric_limits<std::uint64_t>::max());
}

std::expected<std::uint32_t, std::string_view> read_u32(std::string_view text) {
    const auto n = read_unsigned(text, std::numeric_limits<std::uint32_t>::max());
    if (!n)
        return std::unexpected(n.error());
    return static_cast<std::uint32_t>(*n);
}

std::expected<std::uint8_t, std::string_view> read_u8(std::string_view text) {
    const auto n = read_unsigned(text, 255);
    if (!n)
        return std::unexpected(n.error());
    return static_cast<std::uint8_t>(*n);
}

std::expected<double, std::string_view> read_f64(std::string_view text) {
    if (text.empty())
        return std::unexpected(kEmptyFloat);
    bool negative = false;
    std::string_view body = text;
    if (body.starts_with('+') || body.starts_with('-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // No second sign, and not the "nan(...)" payload form.
    if (body.empty() || body[0] == '+' || body[0] == '-' ||
        body.find('(') != std::string_view::npos)
        return std::unexpected(kInvalidFloat);
    double number = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), number);
    if (end != body.data() + body.size())
        return std::unexpected(kInvalidFloat);
    if (error == std::errc::result_out_of_range) {
        // Too large rounds to infinity and too small to zero.
        const std::string copy(body);
        number = std::strtod(copy.c_str(), nullptr);
    } else if (error != std::errc{}) {
        return std::unexpected(kInvalidFloat);
    }
    return negative ? -number : number;
}

std::optional<std::uint64_t> seconds_to_ticks(double seconds) {
    if (!(seconds > 0.0 && seconds <= 3600.0))
        return std::nullopt;
    const double ticks = std::round(seconds * 120.0);
    return ticks < 1.0 ? 1 : static_cast<std::uint64_t>(ticks);
}

std::vector<std::string_view> split_all(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + 1);
    }
}

namespace {

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

std::string_view trim_space(std::string_view text) {
    return kerv_codec::text::trim_white_space(text);
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        }
        std::size_t taken = 1;
        bool valid = length != 0;
        while (valid && taken < length) {
            if (i + taken >= bytes.size()) {
                valid = false;
                break;
            }
            const auto next = static_cast<unsigned char>(bytes[i + taken]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
            ++taken;
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // One replacement for the lead byte and the continuation bytes that followed it.
            out += kReplacement;
            i += taken;
        }
    }
    return out;
}

std::string lossy_utf16(std::u16string_view units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += kReplacement;
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

} // namespace kerv_app::cli
