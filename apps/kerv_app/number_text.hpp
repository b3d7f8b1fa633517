// Numbers given on the command line: parsing with the option's own error message. Pure text
// work, no window or GPU, so the command line can use it alone.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kerv_app {

// A decimal floating-point number, white space around it ignored.
std::expected<double, std::string> parse_f64_text(std::string_view option, std::string_view value);
// An optional "+" and decimal digits, white space around them ignored; no sign "-", no overflow.
std::expected<std::uint64_t, std::string> parse_u64_text(std::string_view option,
                                                         std::string_view value);
std::expected<std::uint32_t, std::string> parse_u32_text(std::string_view option,
                                                         std::string_view value);

// "<option> needs a number (<detail>)".
std::string number_option_error(std::string_view option, std::string_view detail);

} // namespace kerv_app
