#pragma once
// Unlabelled readers of option values: no white space is trimmed, and a failure gives the
// standard reason text that the option's message wraps ("invalid digit found in string"...).
// Also the lossy UTF-8 form of a raw argument.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_app::cli {

inline constexpr std::string_view kEmptyInteger = "cannot parse integer from empty string";
inline constexpr std::string_view kInvalidDigit = "invalid digit found in string";
inline constexpr std::string_view kIntegerTooLarge = "number too large to fit in target type";
inline constexpr std::string_view kEmptyFloat = "cannot parse float from empty string";
inline constexpr std::string_view kInvalidFloat = "invalid float literal";

// An optional "+" then decimal digits, at most `max`; the reason on failure.
std::expected<std::uint64_t, std::string_view> read_unsigned(std::string_view text,
                                                             std::uint64_t max);
std::expected<std::uint64_t, std::string_view> read_u64(std::string_view text);
std::expected<std::uint32_t, std::string_view> read_u32(std::string_view text);
std::expected<std::uint8_t, std::string_view> read_u8(std::string_view text);

// An optional sign, digits with fraction and exponent, or "inf", "infinity", "nan" in any case.
std::expected<double, std::string_view> read_f64(std::string_view text);

// Seconds (0 < S <= 3600, NaN refused) as 120 Hz ticks, rounded half away from zero, at
// least 1; nothing when out of range.
std::optional<std::uint64_t> seconds_to_ticks(double seconds);

// Splits at every `separator`; empty pieces kept.
std::vector<std::string_view> split_all(std::string_view text, char separator);

// White space (ASCII and Unicode) removed at both ends.
std::string_view trim_space(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// UTF-16 to UTF-8, a lone surrogate becoming U+FFFD.
std::string lossy_utf16(std::u16string_view units);

} // namespace kerv_app::cli
