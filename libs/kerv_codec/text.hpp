#pragma once
// Small text rules shared by the readers: ASCII letter case (other bytes and characters
// unchanged) and the Unicode White_Space property.

#include "kerv_codec/utf8.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kerv_codec::text {

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char32_t ascii_upper(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}

// A copy with the ASCII letters upper-cased.
inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = ascii_upper(c);
    return out;
}

// A copy with the ASCII letters lower-cased.
inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

// Equal once ASCII letters are compared without regard to case.
constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_upper(x) == ascii_upper(y);
           });
}
constexpr bool ascii_equal_ignoring_case(std::u32string_view a, std::u32string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char32_t x, char32_t y) { return ascii_upper(x) == ascii_upper(y); });
}

// The characters with the Unicode White_Space property.
constexpr bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The byte length of the White_Space character that starts `text`, or 0 when it starts with
// another character or with bytes that are not valid UTF-8.
inline std::size_t white_space_at_front(std::string_view text) {
    const auto c = utf8::decode_first(text);
    return c && is_unicode_white_space(c->value) ? c->length : 0;
}

// The byte length of the White_Space character that ends `text`, or 0 as above.
inline std::size_t white_space_at_back(std::string_view text) {
    if (text.empty())
        return 0;
    std::size_t start = text.size() - 1;
    for (int back = 0; back < 3 && start > 0; ++back) {
        if ((static_cast<std::uint8_t>(text[start]) & 0xC0) != 0x80)
            break;
        --start;
    }
    const std::string_view tail = text.substr(start);
    const std::size_t length = white_space_at_front(tail);
    return length == tail.size() ? length : 0;
}

// `text` without White_Space characters at either end; bytes that are not valid UTF-8 are
// kept, as any other character.
inline std::string_view trim_white_space(std::string_view text) {
    for (std::size_t n = white_space_at_front(text); n != 0; n = white_space_at_front(text))
        text.remove_prefix(n);
    for (std::size_t n = white_space_at_back(text); n != 0; n = white_space_at_back(text))
        text.remove_suffix(n);
    return text;
}

} // namespace kerv_codec::text
