#include "kerv_input/text.hpp"

#include "kerv_codec/text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace kerv_input::text {

namespace {

// Length of the white-space character that starts at `i`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
    return kerv_codec::text::white_space_at_front(s.substr(i));
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::vector<std::string_view> split_white_space(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (const std::size_t w = white_space_at(line, i); w != 0) {
            i += w;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && white_space_at(line, i) == 0)
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::vector<std::string_view> split_at(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<double> parse_decimal(std::string_view word) {
    bool negative = false;
    std::string_view body = word;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (kerv_codec::text::ascii_equal_ignoring_case(body, "inf") || kerv_codec::text::ascii_equal_ignoring_case(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (kerv_codec::text::ascii_equal_ignoring_case(body, "nan"))
        return std::numeric_limits<double>::quiet_NaN();

    // Check the grammar first: from_chars accepts forms (and rejects a leading "+") that this
    // text form does not.
    std::size_t i = 0;
    std::size_t int_digits = 0;
    std::size_t frac_digits = 0;
    // Decimal position of the first non-zero digit relative to the point, for range errors.
    long long first_nonzero = 0;
    bool seen_nonzero = false;
    while (i < body.size() && is_digit(body[i])) {
        if (!seen_nonzero && body[i] != '0') {
            seen_nonzero = true;
            first_nonzero = 0; // counted below
        }
        if (seen_nonzero)
            ++first_nonzero;
        ++i;
        ++int_digits;
    }
    if (i < body.size() && body[i] == '.') {
        ++i;
        long long place = 0;
        while (i < body.size() && is_digit(body[i])) {
            --place;
            if (!seen_nonzero && body[i] != '0') {
                seen_nonzero = true;
                first_nonzero = place + 1;
            }
            ++i;
            ++frac_digits;
        }
    }
    if (int_digits + frac_digits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            exp_negative = body[i] == '-';
            ++i;
        }
        std::size_t exp_digits = 0;
        while (i < body.size() && is_digit(body[i])) {
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (body[i] - '0');
            ++i;
            ++exp_digits;
        }
        if (exp_digits == 0)
            return std::nullopt;
        if (exp_negative)
            exponent = -exponent;
    }
    if (i != body.size())
        return std::nullopt;

    double value = 0;
    const auto result =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Past the range of doubles: the magnitude is above the largest or below the smallest.
        const bool huge = seen_nonzero && first_nonzero + exponent > 0;
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::string format_decimal(double value) {
    if (!std::isfinite(value))
        throw std::logic_error("format_decimal of a value that is not finite");
    // The longest plain form of a double: 309 integer digits, or "0." and 324 decimals plus
    // the shortest digits, with a sign.
    std::array<char, 512> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed);
    if (result.ec != std::errc())
        throw std::logic_error("format_decimal buffer too small");
    return std::string(buffer.data(), result.ptr);
}

namespace {

template <class T> std::optional<T> parse_integer(std::string_view word, bool allow_minus) {
    bool negative = false;
    if (!word.empty() && (word.front() == '+' || (allow_minus && word.front() == '-'))) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    if (word.empty())
        return std::nullopt;
    for (const char c : word)
        if (!is_digit(c))
            return std::nullopt;
    // Magnitude in 64 bits with overflow refused, then the sign and the type's range.
    std::uint64_t magnitude = 0;
    for (const char c : word) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + d;
    }
    if constexpr (std::is_signed_v<T>) {
        const auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (magnitude > max + (negative ? 1 : 0))
            return std::nullopt;
        const auto as_signed = static_cast<std::int64_t>(magnitude);
        return static_cast<T>(negative ? -as_signed : as_signed);
    } else {
        if (magnitude > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(magnitude);
    }
}

} // namespace

std::optional<std::int32_t> parse_i32(std::string_view word) {
    return parse_integer<std::int32_t>(word, true);
}

std::optional<std::uint64_t> parse_u64(std::string_view word) {
    return parse_integer<std::uint64_t>(word, false);
}

} // namespace kerv_input::text
