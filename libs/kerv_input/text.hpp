#pragma once
// The text forms that the profile and the tape share: splitting at white space, decimal numbers
// read in any form and written in the shortest plain form, and whole decimal integers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_input::text {

// Splits at runs of white space (ASCII and the Unicode white-space characters); no empty words.
std::vector<std::string_view> split_white_space(std::string_view line);

// Splits at every `separator`, keeping empty parts ("a::b" gives "a", "", "b").
std::vector<std::string_view> split_at(std::string_view s, char separator);

// A decimal floating-point text: optional sign, digits with an optional fraction (either side
// of the point may be empty, not both), optional exponent; or "inf", "infinity", "nan" in any
// case. Values beyond the double range read as infinity, values below it as zero.
std::optional<double> parse_decimal(std::string_view word);

// Shortest plain decimal text that reads back as the same double, without exponent and, for a
// whole number, without a decimal point ("1", "-0.25", "0.0001", "-0"). Not for NaN/infinity.
std::string format_decimal(double value);

// Decimal integers: an optional "+" (and "-" for the signed form), at least one digit, nothing
// else; a value outside the type is refused.
std::optional<std::int32_t> parse_i32(std::string_view word);
std::optional<std::uint64_t> parse_u64(std::string_view word);

} // namespace kerv_input::text
