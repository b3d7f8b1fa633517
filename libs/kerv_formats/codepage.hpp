#pragma once
// Retail text is code page 437, one byte a character, and the retail fonts hold 256 glyphs
// indexed by a code page 437 byte. Text inside the system is UTF-8; these functions convert at
// the two borders: retail bytes are decoded when read, and each character is mapped back to its
// code-page byte when it is drawn with a retail font.

#include "kerv_codec/utf8.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kerv_formats::codepage {

// The characters of bytes 0x80 to 0xFF, in byte order. Bytes 0x00 to 0x7F are U+0000 to
// U+007F (control bytes keep their control meaning).
extern const std::array<char32_t, 128> kCodePageTable;

// Decodes code-page bytes into UTF-8. Every byte gives one character, zero bytes and 0x1A
// included. Never fails.
std::string decode_code_page_text(std::span<const std::uint8_t> bytes);
std::string decode_code_page_text(const std::uint8_t* data, std::size_t length);
std::string code_page_bytes_to_string(const std::uint8_t* begin, const std::uint8_t* end);

// The code-page byte that draws `c` (the glyph index in a retail font), or 0x3F ('?') when the
// code page has no such character.
std::uint8_t char_to_code_page(char32_t c);

// A copy of UTF-8 text with each character upper-cased where its upper-case form is a single
// character the code page holds; other characters (ß, à, α, …) are kept as they are. Bytes
// that are not valid UTF-8 are copied unchanged. Never fails.
std::string code_page_upper_case(std::string_view text);

// Whether text shown in a retail font may carry `c`: printable ASCII and the accented letters,
// currency signs and the few symbols the retail fonts are known to draw.
bool is_code_page_text_char(char32_t c);

// Appends the UTF-8 form of `c` (a Unicode scalar value) to `out`.
void append_utf8(std::string& out, char32_t c);

using Utf8Char = kerv_codec::utf8::DecodedChar;
// The character at the start of non-empty UTF-8 text, or nothing when the text does not start
// with a well-formed sequence (truncated, overlong, a surrogate or above U+10FFFF).
std::optional<Utf8Char> decode_utf8_char(std::string_view text);

} // namespace kerv_formats::codepage
