#include "kerv_formats/brf.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_codec/utf8.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kerv_formats::brf {

namespace {

using resource::invalid_data;

// Position and byte length of the first whitespace code point, or npos.
std::size_t find_whitespace(std::string_view text, std::size_t& length) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The text is valid UTF-8 here; a stray byte would count as one character.
        const auto c = kerv_codec::utf8::decode_first(text.substr(pos));
        length = c ? c->length : 1;
        if (c && kerv_codec::text::is_unicode_white_space(c->value))
            return pos;
        pos += length;
    }
    return std::string_view::npos;
}

bool is_label_name(std::string_view name) {
    if (name.empty())
        return false;
    for (const char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

int digit_value(char c, unsigned radix) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (radix == 16 && c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (radix == 16 && c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value;
}

// A signed 64-bit integer with one optional sign, in the given radix.
bool parse_i64(std::string_view text, unsigned radix, std::int64_t& out) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    // Magnitude limit: 2^63 - 1 for positive values, 2^63 for negative ones.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        const int digit = digit_value(c, radix);
        if (digit < 0)
            return false;
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / radix)
            return false;
        magnitude = magnitude * radix + static_cast<std::uint64_t>(digit);
    }
    // Two's complement negation on unsigned values keeps 2^63 well defined.
    out = static_cast<std::int64_t>(negative ? ~magnitude + 1 : magnitude);
    return true;
}

bool is_numeric_keyword(std::string_view keyword) {
    return keyword == "byte" || keyword == "word" || keyword == "dword";
}

} // namespace

const BrfStatement* BrfRecord::find(std::string_view name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

BrfStatement* BrfRecord::find(std::string_view name) {
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

const BrfStatement& BrfRecord::at(std::string_view name) const {
    const BrfStatement* statement = find(name);
    if (statement == nullptr)
        throw std::logic_error("record field outside its schema: " + std::string(name));
    return *statement;
}

FormatResult<std::int32_t> BrfRecord::number(std::string_view name) const {
    return read_brf_number(at(name));
}

FormatResult<std::int32_t> read_unscaled_number(const BrfRecord& record, std::string_view name,
                                                std::string_view scaled_message) {
    const BrfStatement& statement = record.at(name);
    if (statement.caret)
        return invalid_data(scaled_message);
    return read_brf_number(statement);
}

FormatResult<std::uint8_t> read_unscaled_byte(const BrfRecord& record, std::string_view name,
                                              std::string_view scaled_message,
                                              std::string_view range_message) {
    KERV_TRY(const std::int32_t value, read_unscaled_number(record, name, scaled_message));
    const auto bits = static_cast<std::uint32_t>(value);
    if (bits >= 256)
        return invalid_data(range_message);
    return static_cast<std::uint8_t>(bits);
}

FormatResult<std::int32_t> read_brf_number(const BrfStatement& statement) {
    unsigned width = 0;
    if (statement.keyword == "byte")
        width = 8;
    else if (statement.keyword == "word")
        width = 16;
    else if (statement.keyword == "dword")
        width = 32;
    else
        return invalid_data("expected numeric BRF field");

    std::string_view text = statement.operand;
    unsigned radix = 10;
    if (!text.empty() && text.front() == '$') {
        radix = 16;
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    if (!parse_i64(text, radix, value))
        return invalid_data("invalid BRF number");
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
        return invalid_data("BRF number exceeds 32 bits");

    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
    switch (width) {
    case 8:
        return static_cast<std::int32_t>(bits & 0xFFu);
    case 16:
        return static_cast<std::int32_t>(static_cast<std::int16_t>(bits & 0xFFFFu));
    default:
        return static_cast<std::int32_t>(bits);
    }
}

FormatResult<BrfDocument> parse_brf(Resource bytes) {
    if (bytes.size() > kBrfLimitBytes)
        return invalid_data("BRF exceeds limit");
    if (!kerv_codec::is_valid_utf8(bytes))
        return invalid_data("non-UTF8 BRF");
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text.starts_with(kBrfSignature))
        return invalid_data("not BRF data");

    BrfDocument document;
    std::vector<BrfStatement>* current = &document.blocks[std::string()];
    bool ended = false;

    // The signature line is skipped whole.
    std::size_t pos = text.find('\n');
    pos = pos == std::string_view::npos ? text.size() : pos + 1;
    while (pos < text.size()) {
        std::size_t stop = text.find('\n', pos);
        std::string_view line;
        if (stop == std::string_view::npos) {
            line = text.substr(pos);
            pos = text.size();
        } else {
            line = text.substr(pos, stop - pos);
            pos = stop + 1;
            if (line.ends_with('\r'))
                line.remove_suffix(1);
        }

        if (const std::size_t comment = line.find(';'); comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = kerv_codec::text::trim_white_space(line);
        if (line.empty())
            continue;
        if (ended)
            return invalid_data("BRF data after end");
        if (line == "end") {
            ended = true;
            continue;
        }
        if (line.front() == ':') {
            const std::string_view name = line.substr(1);
            if (!is_label_name(name) || document.blocks.contains(name))
                return invalid_data("invalid/duplicate BRF label");
            current = &document.blocks[std::string(name)];
            continue;
        }

        std::size_t space_length = 0;
        const std::size_t space = find_whitespace(line, space_length);
        if (space == std::string_view::npos)
            return invalid_data("invalid BRF statement");
        BrfStatement statement;
        statement.keyword = std::string(line.substr(0, space));
        std::string_view operand =
            kerv_codec::text::trim_white_space(line.substr(space + space_length));
        if (!operand.empty() && operand.front() == '^') {
            statement.caret = true;
            operand.remove_prefix(1);
        }
        if (statement.keyword == "string") {
            if (operand.size() < 2 || operand.front() != '"' || operand.back() != '"')
                return invalid_data("invalid BRF string");
            statement.operand = std::string(operand.substr(1, operand.size() - 2));
        } else {
            std::size_t ignored = 0;
            if (operand.empty() || find_whitespace(operand, ignored) != std::string_view::npos)
                return invalid_data("invalid BRF operand");
            statement.operand = std::string(operand);
            if (is_numeric_keyword(statement.keyword)) {
                KERV_TRY_VOID(read_brf_number(statement));
            } else if (statement.keyword != "ptr" && statement.keyword != "symbol") {
                return invalid_data("unknown BRF statement");
            }
        }
        current->push_back(std::move(statement));
    }
    if (!ended)
        return invalid_data("unterminated BRF");

    for (const auto& [label, statements] : document.blocks) {
        for (const BrfStatement& statement : statements) {
            if (statement.keyword == "ptr" && !document.blocks.contains(statement.operand))
                return invalid_data("unresolved BRF pointer");
        }
    }
    return document;
}

FormatResult<std::span<const BrfStatement>> brf_statements(const BrfDocument& document,
                                                           std::string_view label) {
    const auto it = document.blocks.find(label);
    if (it == document.blocks.end())
        return invalid_data("missing BRF block");
    return std::span<const BrfStatement>(it->second);
}

FormatResult<std::vector<std::string>> brf_block(const BrfDocument& document,
                                                 std::string_view label) {
    KERV_TRY(const auto statements, brf_statements(document, label));
    std::vector<std::string> strings;
    strings.reserve(statements.size());
    for (const BrfStatement& statement : statements) {
        if (statement.keyword != "string")
            return invalid_data("expected BRF string block");
        strings.push_back(statement.operand);
    }
    return strings;
}

FormatResult<BrfRecord> brf_record(std::span<const BrfStatement> statements, BrfSchema schema) {
    if (statements.size() != schema.size())
        return invalid_data("BRF schema length mismatch");
    BrfRecord record;
    for (std::size_t i = 0; i < schema.size(); ++i) {
        const BrfStatement& statement = statements[i];
        const BrfField& field = schema[i];
        if (statement.keyword != field.keyword) {
            bool empty_pointer = false;
            if (field.keyword == "ptr" && statement.keyword == "dword") {
                KERV_TRY(const std::int32_t value, read_brf_number(statement));
                empty_pointer = value == 0;
            }
            if (!empty_pointer)
                return std::unexpected(make_format_error_owned(
                    ErrorKind::InvalidData, "BRF kind mismatch for " + std::string(field.name)));
        }
        record.fields.insert_or_assign(std::string(field.name), statement);
    }
    return record;
}

} // namespace kerv_formats::brf
