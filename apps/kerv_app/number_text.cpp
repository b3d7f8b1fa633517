#include "kerv_app/number_text.hpp"

#include "kerv_codec/text.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace kerv_app {

namespace {

std::string not_a_number(std::string_view option, std::string_view value) {
  std::string message(option);
  message += " needs a number, not '";
  message += value;
  message += "'";
  return message;
}

std::expected<std::uint64_t, std::string> parse_unsigned(std::string_view option,
                                                         std::string_view value,
                                                         std::uint64_t max) {
  std::string_view digits = kerv_codec::text::trim_white_space(value);
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
  }
  if (digits.empty()) {
    return std::unexpected(not_a_number(option, value));
  }
  std::uint64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return std::unexpected(not_a_number(option, value));
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (number > (max - digit) / 10) {
      return std::unexpected(not_a_number(option, value));
    }
    number = number * 10 + digit;
  }
  return number;
}

} // namespace

std::expected<double, std::string> parse_f64_text(std::string_view option,
                                                  std::string_view value) {
  std::string_view text = kerv_codec::text::trim_white_space(value);
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // from_chars takes no sign of its own here, and the "nan(…)" payload form is not decimal.
  if (text.empty() || text[0] == '+' || text[0] == '-' ||
      text.find('(') != std::string_view::npos) {
    return std::unexpected(not_a_number(option, value));
  }
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end != text.data() + text.size()) {
    return std::unexpected(not_a_number(option, value));
  }
  if (error == std::errc::result_out_of_range) {
    // Too large gives infinity and too small gives zero, as decimal rounding does.
    const std::string copy(text);
    number = std::strtod(copy.c_str(), nullptr);
  } else if (error != std::errc{}) {
    return std::unexpected(not_a_number(option, value));
  }
  return negative ? -number : number;
}

std::expected<std::uint64_t, std::string> parse_u64_text(std::string_view option,
                                                         std::string_view value) {
  return parse_unsigned(option, value, std::numeric_limits<std::uint64_t>::max());
}

std::expected<std::uint32_t, std::string> parse_u32_text(std::string_view option,
                                                         std::string_view value) {
  auto number = parse_unsigned(option, value, std::numeric_limits<std::uint32_t>::max());
  if (!number) {
    return std::unexpected(std::move(number.error()));
  }
  return static_cast<std::uint32_t>(*number);
}

std::string number_option_error(std::string_view option, std::string_view detail) {
  std::string message(option);
  message += " needs a number (";
  message += detail;
  message += ")";
  return message;
}

} // namespace kerv_app
