#include "kerv_formats/mission_text.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/codepage.hpp"

#include <algorithm>

namespace kerv_formats::mission_text {

namespace {

struct Decoded {
    char32_t c;
    std::size_t length;
};

constexpr char32_t kInvalid = U'\uFFFD';

// The character at the start of `text`; a malformed sequence is one invalid byte.
Decoded first_char(std::string_view text) {
    if (const auto c = codepage::decode_utf8_char(text))
        return {c->value, c->length};
    return {kInvalid, 1};
}

// The character that ends `text`; a malformed sequence is one invalid byte.
Decoded last_char(std::string_view text) {
    std::size_t start = text.size() - 1;
    for (std::size_t back = 0; back < 3 && start > 0; ++back) {
        if ((static_cast<std::uint8_t>(text[start]) & 0xC0) != 0x80)
            break;
        --start;
    }
    const Decoded d = first_char(text.substr(start));
    if (start + d.length != text.size())
        return {kInvalid, 1};
    return d;
}

std::string_view trim_char(std::string_view text, char32_t c) {
    while (!text.empty()) {
        const Decoded d = first_char(text);
        if (d.c != c)
            break;
        text.remove_prefix(d.length);
    }
    while (!text.empty()) {
        const Decoded d = last_char(text);
        if (d.c != c)
            break;
        text.remove_suffix(d.length);
    }
    return text;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::uint32_t hex_value(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint32_t>(c - 'a' + 10);
    return static_cast<std::uint32_t>(c - 'A' + 10);
}

bool is_ascii_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim_ascii_blanks(std::string_view text) {
    while (!text.empty() && is_ascii_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_ascii_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A section number: digits with one optional leading "+", 1 to 16.
std::optional<std::uint8_t> section_number(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), 1000);
    }
    if (value < 1 || value > kMaxMissionTextSection)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

} // namespace

bool starts_with_white_space(std::string_view text) {
    return !text.empty() && kerv_codec::text::is_unicode_white_space(first_char(text).c);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    std::size_t word_start = 0;
    bool in_word = false;
    while (i < text.size()) {
        const Decoded d = first_char(text.substr(i));
        if (kerv_codec::text::is_unicode_white_space(d.c)) {
            if (in_word)
                words.push_back(text.substr(word_start, i - word_start));
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            word_start = i;
        }
        i += d.length;
    }
    if (in_word)
        words.push_back(text.substr(word_start));
    return words;
}

std::optional<std::pair<std::string_view, std::string_view>>
split_field_line(std::string_view trimmed_line) {
    for (std::size_t i = 0; i < trimmed_line.size();) {
        const Decoded d = first_char(trimmed_line.substr(i));
        if (kerv_codec::text::is_unicode_white_space(d.c))
            return std::pair{trimmed_line.substr(0, i),
                             trim_white_space(trimmed_line.substr(i + d.length))};
        i += d.length;
    }
    return std::nullopt;
}

std::optional<std::string> comment_of_line(std::string_view trimmed_line) {
    std::string_view rest = trimmed_line;
    while (rest.starts_with(';'))
        rest.remove_prefix(1);
    while (rest.starts_with('-'))
        rest.remove_prefix(1);
    while (rest.ends_with('-'))
        rest.remove_suffix(1);
    rest = trim_white_space(rest);
    if (rest.empty())
        return std::nullopt;
    std::size_t end = 0;
    for (std::size_t count = 0; count < kMaxCommentChars && end < rest.size(); ++count)
        end += first_char(rest.substr(end)).length;
    return std::string(rest.substr(0, end));
}

FormatResult<std::string> decode_text_format(Resource bytes) {
    std::string text = codepage::decode_code_page_text(bytes);
    if (!std::string_view(text).starts_with("textFormat"))
        return resource::invalid_data("expected textFormat mission");
    return text;
}

std::string line_context(std::string_view mission_name, std::uint64_t line) {
    std::string context(mission_name);
    context += ':';
    context += std::to_string(line);
    return context;
}

FormatResult<std::string> canonical_resource_name(std::string_view text, std::string_view context) {
    std::string name(text);
    bool valid = !name.empty() && name.size() <= kMaxResourceNameBytes;
    for (char& c : name) {
        c = kerv_codec::text::ascii_upper(c);
        valid = valid && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
                          c == '.' || c == '_' || c == '~');
    }
    if (!valid)
        return std::unexpected(resource::with_context(context, ": invalid resource name"));
    return name;
}

std::optional<std::int32_t> parse_decimal_i32(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    // The magnitude saturates just above 2^31, so it never overflows.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = std::min<std::uint64_t>(magnitude * 10 + static_cast<std::uint64_t>(c - '0'),
                                            kLimit + 1);
    }
    if (magnitude > (negative ? kLimit : kLimit - 1))
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

FormatResult<std::int32_t> parse_retail_integer(std::string_view text, std::string_view context) {
    if (text.starts_with('$')) {
        std::string_view digits = text.substr(1);
        if (digits.starts_with('+'))
            digits.remove_prefix(1);
        std::uint64_t value = 0;
        bool valid = !digits.empty();
        for (char c : digits) {
            if (!valid || !is_hex_digit(c)) {
                valid = false;
                break;
            }
            value = value << 4 | hex_value(c);
            valid = value <= 0xFFFFFFFFu;
        }
        if (!valid)
            return std::unexpected(
                resource::with_context(context, ": invalid 32-bit hexadecimal integer"));
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    const auto value = parse_decimal_i32(text);
    if (!value)
        return std::unexpected(resource::with_context(context, ": integer outside i32"));
    return *value;
}

FormatResult<IntegerTriple> parse_integer_triple(std::string_view text, std::string_view context) {
    IntegerTriple triple{};
    std::size_t count = 0;
    for (std::string_view word : split_white_space(text)) {
        KERV_TRY(const std::int32_t value, parse_retail_integer(word, context));
        if (count < triple.size())
            triple[count] = value;
        ++count;
    }
    if (count != triple.size())
        return std::unexpected(resource::with_context(context, ": expected three integers"));
    return triple;
}

FormatResult<std::string> parse_object_name(std::string_view text, std::string_view context) {
    const std::string_view name = trim_char(trim_white_space(text), U'\u0001');
    bool valid = !name.empty() && name.size() <= kMaxObjectNameBytes;
    for (std::size_t i = 0; valid && i < name.size();) {
        const Decoded d = first_char(name.substr(i));
        valid = d.c >= 0x20 && !(d.c >= 0x7F && d.c <= 0x9F);
        i += d.length;
    }
    if (!valid)
        return std::unexpected(resource::with_context(context, ": invalid object name"));
    return std::string(name);
}

std::optional<std::string_view> find_object_field(std::span<const ObjectField> fields,
                                                  std::string_view key) {
    for (const ObjectField& field : fields) {
        if (field.key == key)
            return field.value;
    }
    return std::nullopt;
}

FormatResult<std::optional<std::int32_t>> object_field_integer(std::span<const ObjectField> fields,
                                                               std::string_view key,
                                                               std::string_view context) {
    const auto value = find_object_field(fields, key);
    if (!value)
        return std::optional<std::int32_t>{};
    KERV_TRY(const std::int32_t number, parse_retail_integer(*value, context));
    return std::optional<std::int32_t>{number};
}

FormatResult<MissionTextSections> read_mission_text(Resource bytes) {
    if (bytes.size() > kMaxMissionTextBytes)
        return resource::invalid_data("mission text too large");
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.ends_with('\n'))
        text.remove_suffix(1);

    MissionTextSections sections;
    std::vector<std::string>* current = nullptr;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);

        if (line.size() > kMaxMissionTextLineBytes)
            return resource::invalid_data("mission text line too long");
        for (char c : line) {
            if (c != '\t' && (c < 0x20 || c > 0x7E))
                return resource::invalid_data("mission text is not printable ASCII");
        }
        // Only tabs and spaces can be white space in a printable line.
        const std::string_view trimmed = trim_ascii_blanks(line);
        if (trimmed.size() >= 9 && trimmed.starts_with(".section ")) {
            const auto number = section_number(trim_ascii_blanks(trimmed.substr(9)));
            if (!number)
                return resource::invalid_data("invalid mission text section");
            const auto [at, added] = sections.try_emplace(*number);
            if (!added)
                return resource::invalid_data("duplicate mission text section");
            current = &at->second;
        } else if (current) {
            current->emplace_back(line);
        } else if (!trimmed.empty()) {
            return resource::invalid_data("mission text before first section");
        }

        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return sections;
}

std::optional<std::span<const std::string>> debrief_section(const MissionTextSections& sections,
                                                            bool succeeded) {
    const auto found = sections.find(succeeded ? 3 : 4);
    if (found == sections.end())
        return std::nullopt;
    return std::span<const std::string>(found->second);
}

std::optional<std::string> hud_panel_picture_name(std::optional<std::string_view> panel) {
    if (!panel)
        return std::nullopt;
    return kerv_codec::text::ascii_upper(*panel) + ".PIC";
}

} // namespace kerv_formats::mission_text
