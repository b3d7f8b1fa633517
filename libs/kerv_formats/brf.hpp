#pragma once
// The retail record language: a signature line, then labelled blocks of typed one-line
// statements. One parser turns a resource into a document; the record readers fetch blocks by
// label and bind them to fixed schemas of field kinds and names.

#include "kerv_formats/resource.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::brf {

// The first line of every record.
inline constexpr std::string_view kBrfSignature = "[halvo's_relocatable_format]";
// Largest accepted input; exactly this many bytes pass.
inline constexpr std::size_t kBrfLimitBytes = 1'048'576;

struct BrfStatement {
    // One of "byte", "word", "dword", "ptr", "symbol", "string".
    std::string keyword;
    // The text between the quotes of a string; otherwise the operand as written (a number
    // keeps its spelling, a ptr names a label).
    std::string operand;
    // The operand was written with a leading "^" (not part of `operand`).
    bool caret = false;

    bool operator==(const BrfStatement&) const = default;
};

// Labels map to their statements in file order; iteration is in byte order of the labels. The
// unnamed block (empty label) is always present.
struct BrfDocument {
    std::map<std::string, std::vector<BrfStatement>, std::less<>> blocks;
};

// One entry of a schema: the expected keyword and the field name.
struct BrfField {
    std::string_view keyword;
    std::string_view name;
};

using BrfSchema = std::span<const BrfField>;

// A block (or a slice of one) bound to a schema: field name to a copy of its statement.
struct BrfRecord {
    std::map<std::string, BrfStatement, std::less<>> fields;

    // The statement bound to `name`, or null when the schema has no such name.
    const BrfStatement* find(std::string_view name) const;
    BrfStatement* find(std::string_view name);
    // The statement bound to `name`. A name outside the record's schema is a fault of the
    // reader, not of the data: throws std::logic_error.
    const BrfStatement& at(std::string_view name) const;
    // read_brf_number of the statement bound to `name` (same contract as `at`).
    FormatResult<std::int32_t> number(std::string_view name) const;

    bool empty() const { return fields.empty(); }
    std::size_t size() const { return fields.size(); }
};

FormatResult<BrfDocument> parse_brf(Resource bytes);

// The statements of the block with that label ("missing BRF block").
FormatResult<std::span<const BrfStatement>> brf_statements(const BrfDocument& document,
                                                           std::string_view label);

// The operands of a block of string statements, in file order.
FormatResult<std::vector<std::string>> brf_block(const BrfDocument& document,
                                                 std::string_view label);

// The value of a byte, word or dword statement, cut to its width: a byte reads 0..255, a word
// -32768..32767, a dword its 32 bits as a signed value.
FormatResult<std::int32_t> read_brf_number(const BrfStatement& statement);

// The number bound to `name` (same contract as `at`), refusing one written with the caret
// (scaled) prefix with `scaled_message`.
FormatResult<std::int32_t> read_unscaled_number(const BrfRecord& record, std::string_view name,
                                                std::string_view scaled_message);
// The same for a byte field: a value outside 0..255 (as 32 bits) fails with `range_message`.
FormatResult<std::uint8_t> read_unscaled_byte(const BrfRecord& record, std::string_view name,
                                              std::string_view scaled_message,
                                              std::string_view range_message);

// Binds statements to a schema of the same length. A "dword" reading 0 may stand where the
// schema expects "ptr" (the empty pointer).
FormatResult<BrfRecord> brf_record(std::span<const BrfStatement> statements, BrfSchema schema);

// Resource names read from records are used upper-cased (kerv_codec::text::ascii_upper); the
// language separates and trims with the Unicode white space
// (kerv_codec::text::is_unicode_white_space).

} // namespace kerv_formats::brf
