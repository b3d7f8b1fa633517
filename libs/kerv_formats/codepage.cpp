#include "kerv_formats/codepage.hpp"

#include <optional>

namespace kerv_formats::codepage {

const std::array<char32_t, 128> kCodePageTable = {
    // 0x80
    U'\u00C7',
    U'\u00FC',
    U'\u00E9',
    U'\u00E2',
    U'\u00E4',
    U'\u00E0',
    U'\u00E5',
    U'\u00E7',
    U'\u00EA',
    U'\u00EB',
    U'\u00E8',
    U'\u00EF',
    U'\u00EE',
    U'\u00EC',
    U'\u00C4',
    U'\u00C5',
    // 0x90
    U'\u00C9',
    U'\u00E6',
    U'\u00C6',
    U'\u00F4',
    U'\u00F6',
    U'\u00F2',
    U'\u00FB',
    U'\u00F9',
    U'\u00FF',
    U'\u00D6',
    U'\u00DC',
    U'\u00A2',
    U'\u00A3',
    U'\u00A5',
    U'\u20A7',
    U'\u0192',
    // 0xA0
    U'\u00E1',
    U'\u00ED',
    U'\u00F3',
    U'\u00FA',
    U'\u00F1',
    U'\u00D1',
    U'\u00AA',
    U'\u00BA',
    U'\u00BF',
    U'\u2310',
    U'\u00AC',
    U'\u00BD',
    U'\u00BC',
    U'\u00A1',
    U'\u00AB',
    U'\u00BB',
    // 0xB0
    U'\u2591',
    U'\u2592',
    U'\u2593',
    U'\u2502',
    U'\u2524',
    U'\u2561',
    U'\u2562',
    U'\u2556',
    U'\u2555',
    U'\u2563',
    U'\u2551',
    U'\u2557',
    U'\u255D',
    U'\u255C',
    U'\u255B',
    U'\u2510',
    // 0xC0
    U'\u2514',
    U'\u2534',
    U'\u252C',
    U'\u251C',
    U'\u2500',
    U'\u253C',
    U'\u255E',
    U'\u255F',
    U'\u255A',
    U'\u2554',
    U'\u2569',
    U'\u2566',
    U'\u2560',
    U'\u2550',
    U'\u256C',
    U'\u2567',
    // 0xD0
    U'\u2568',
    U'\u2564',
    U'\u2565',
    U'\u2559',
    U'\u2558',
    U'\u2552',
    U'\u2553',
    U'\u256B',
    U'\u256A',
    U'\u2518',
    U'\u250C',
    U'\u2588',
    U'\u2584',
    U'\u258C',
    U'\u2590',
    U'\u2580',
    // 0xE0
    U'\u03B1',
    U'\u00DF',
    U'\u0393',
    U'\u03C0',
    U'\u03A3',
    U'\u03C3',
    U'\u00B5',
    U'\u03C4',
    U'\u03A6',
    U'\u0398',
    U'\u03A9',
    U'\u03B4',
    U'\u221E',
    U'\u03C6',
    U'\u03B5',
    U'\u2229',
    // 0xF0
    U'\u2261',
    U'\u00B1',
    U'\u2265',
    U'\u2264',
    U'\u2320',
    U'\u2321',
    U'\u00F7',
    U'\u2248',
    U'\u00B0',
    U'\u2219',
    U'\u00B7',
    U'\u221A',
    U'\u207F',
    U'\u00B2',
    U'\u25A0',
    U'\u00A0',
};

namespace {

// Every character outside a-z whose full Unicode upper-case mapping is one character that is
// ASCII or in the table above. Any other character either has no upper-case form, has one of
// several characters, or has one the code page cannot draw, and so stays as it is.
struct CaseMapping {
    char32_t lower;
    char32_t upper;
};
constexpr CaseMapping kUpperCase[] = {
    {U'\u00E4', U'\u00C4'}, // ä
    {U'\u00E5', U'\u00C5'}, // å
    {U'\u00E6', U'\u00C6'}, // æ
    {U'\u00E7', U'\u00C7'}, // ç
    {U'\u00E9', U'\u00C9'}, // é
    {U'\u00F1', U'\u00D1'}, // ñ
    {U'\u00F6', U'\u00D6'}, // ö
    {U'\u00FC', U'\u00DC'}, // ü
    {U'\u0131', U'I'},      // dotless i
    {U'\u017F', U'S'},      // long s
    {U'\u03B3', U'\u0393'}, // γ
    {U'\u03B8', U'\u0398'}, // θ
    {U'\u03C2', U'\u03A3'}, // final sigma
    {U'\u03C3', U'\u03A3'}, // σ
    {U'\u03C6', U'\u03A6'}, // φ
    {U'\u03C9', U'\u03A9'}, // ω
    {U'\u03D1', U'\u0398'}, // theta symbol
    {U'\u03D5', U'\u03A6'}, // phi symbol
};

char32_t upper_case_in_code_page(char32_t c) {
    if (c >= U'a' && c <= U'z')
        return c - 32;
    for (const CaseMapping& m : kUpperCase) {
        if (m.lower == c)
            return m.upper;
    }
    return c;
}

} // namespace

void append_utf8(std::string& out, char32_t c) {
    const auto put = [&](std::uint32_t v) { out.push_back(static_cast<char>(v)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

std::optional<Utf8Char> decode_utf8_char(std::string_view text) {
    return kerv_codec::utf8::decode_first(text);
}

std::string decode_code_page_text(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes)
        append_utf8(out, b < 0x80 ? char32_t{b} : kCodePageTable[b - 0x80]);
    return out;
}

std::string decode_code_page_text(const std::uint8_t* data, std::size_t length) {
    return decode_code_page_text(std::span<const std::uint8_t>(data, length));
}

std::string code_page_bytes_to_string(const std::uint8_t* begin, const std::uint8_t* end) {
    return decode_code_page_text(std::span<const std::uint8_t>(begin, end));
}

std::uint8_t char_to_code_page(char32_t c) {
    if (c < 0x80)
        return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < kCodePageTable.size(); ++i) {
        if (kCodePageTable[i] == c)
            return static_cast<std::uint8_t>(0x80 + i);
    }
    return 0x3F;
}

std::string code_page_upper_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto decoded = decode_utf8_char(text.substr(i));
        if (!decoded) {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        append_utf8(out, upper_case_in_code_page(decoded->value));
        i += decoded->length;
    }
    return out;
}

bool is_code_page_text_char(char32_t c) {
    if (c >= 0x20 && c <= 0x7E)
        return true;
    const std::uint8_t b = char_to_code_page(c);
    return (b >= 0x80 && b <= 0x9D) || (b >= 0x9F && b <= 0xA8) || b == 0xAD || b == 0xE1 ||
           b == 0xE6 || b == 0xF8;
}

} // namespace kerv_formats::codepage
