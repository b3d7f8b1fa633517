#pragma once
// Record-language fixtures: whole aircraft, weapon, sensor, countermeasure and tank records
// built from a table of named statements, so that a test can change one field (its operand or
// its keyword) or one block and see what the reader makes of it.
//
// Every numeric field starts with a value that no other field of the record shares (see
// `default_brf_operand`), so a reader that takes a value from the wrong statement is caught.

#include "kerv_formats/aircraft.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_test_support {

// One statement of the unnamed block. `part` and `name` address it; neither is written.
struct BrfLine {
    std::string part;
    std::string keyword;
    std::string name;
    std::string operand;
    bool caret = false;
};

struct BrfBlockText {
    std::string label;
    // Whole statement lines ("string \"F18.SH\"", "word 5").
    std::vector<std::string> lines;
};

class BrfRecordText {
public:
    std::vector<BrfLine> statements;
    std::vector<BrfBlockText> blocks;

    // The one statement with that name (and part); throws std::logic_error when there is none
    // or, without a part, when the name is not unique.
    BrfLine& field(std::string_view name);
    BrfLine& field(std::string_view part, std::string_view name);
    const BrfLine& field(std::string_view part, std::string_view name) const;

    BrfRecordText& set(std::string_view name, std::string_view operand);
    BrfRecordText& set(std::string_view part, std::string_view name, std::string_view operand);
    BrfRecordText& set(std::string_view name, std::int64_t value);
    BrfRecordText& set(std::string_view part, std::string_view name, std::int64_t value);
    // Rewrites keyword and operand of a statement.
    BrfRecordText& set_statement(std::string_view part, std::string_view name,
                                 std::string_view keyword, std::string_view operand);

    // Adds a labelled block or replaces the lines of an existing one.
    BrfRecordText& set_block(std::string_view label, std::vector<std::string> lines);
    // A block of string statements holding these texts.
    BrfRecordText& set_strings(std::string_view label, const std::vector<std::string>& strings);
    BrfRecordText& remove_block(std::string_view label);
    std::vector<std::string>& block(std::string_view label);

    // The decimal value of a numeric statement as written by the builder.
    std::int64_t number(std::string_view part, std::string_view name) const;

    // The record text: signature, the unnamed block, the labelled blocks, "end".
    std::string text() const;
    std::vector<std::uint8_t> bytes() const;
};

// The operand a builder writes first for a numeric field at `position` in the unnamed block:
// bytes 1..250, words 1000 + position, dwords 100000 + position.
std::string default_brf_operand(std::string_view keyword, std::size_t position);

// Appends the statements of a schema with their first operands: numbers from their position,
// pointers as the empty pointer, symbols as a placeholder name.
void append_part(BrfRecordText& record, std::string_view part,
                 std::span<const kerv_formats::brf::BrfField> schema);

// A string statement line.
std::string brf_string_line(std::string_view text);

// An aircraft record that reads for `id`: its reviewed names, type size and PT resource, one
// hardpoint, load factors -1 to 1 with four envelope points each, a shape and two sounds.
BrfRecordText pt_record(kerv_formats::aircraft::AircraftId id);

// Replaces the hardpoint block (and numHards) by these hardpoints; default types go into
// blocks of their own.
void pt_set_hardpoints(BrfRecordText& record,
                       std::span<const kerv_formats::aircraft::Hardpoint> hardpoints);

// One envelope row: the load factor and its (speed, altitude) points; up to 20.
struct EnvelopeRowText {
    std::int32_t g = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> points;
};
// Replaces envMin, envMax and the envelope block by these rows (envMin is the first row's g).
void pt_set_envelopes(BrfRecordText& record, std::span<const EnvelopeRowText> rows);

// A weapon record: object header (part "header") and projectile part (part "projectile"),
// with a shape, a fire sound and a name block.
BrfRecordText jt_record();
// A seeker sensor record (part "see").
BrfRecordText see_record();
// A countermeasure set record (part "ecm").
BrfRecordText ecm_record();
// A fuel tank record (part "gas"; names structType, si_names, emptyWeight, flags, fuelWeight).
BrfRecordText gas_record();

} // namespace kerv_test_support
