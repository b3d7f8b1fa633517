#pragma once
// Strict UTF-8 validation shared by every decoder of text: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kerv_codec::utf8 {

// Length of the valid UTF-8 sequence at the start of `bytes` (1 to 4), or 0 when it is
// invalid, truncated or `bytes` is empty.
std::size_t valid_sequence_length(std::span<const std::uint8_t> bytes);
std::size_t valid_sequence_length(std::string_view text);

struct DecodedChar {
    char32_t value = 0;
    std::size_t length = 0; // bytes
};
// The character of the valid sequence at the start of `text`, or nothing as above.
std::optional<DecodedChar> decode_first(std::string_view text);

bool is_valid_utf8(std::span<const std::uint8_t> bytes);
bool is_valid_utf8(std::string_view text);

} // namespace kerv_codec::utf8

namespace kerv_codec {
using utf8::is_valid_utf8;
} // namespace kerv_codec
