#pragma once
// Builds quick-mission template texts for tests, statement by statement, on top of TextBuilder:
// object records, "quickpos" lines and "waypoint2" route blocks. Anything the helpers cannot
// express (a damaged or unusual line) goes in through `line`.

#include "kerv_test_support/theaters.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_test_support {

// "key value" lines of a record or a waypoint, in order; an empty value writes the key alone.
using TemplateFields = std::vector<std::pair<std::string, std::string>>;

class QuickTemplateBuilder {
public:
    // One line taken byte for byte.
    QuickTemplateBuilder& line(std::string_view text);
    QuickTemplateBuilder& quickpos(std::string_view value);
    // An "obj" record with exactly these fields, then ".".
    QuickTemplateBuilder& obj(const TemplateFields& fields, std::string_view indent = "  ");
    // An object that reads: "type", "pos" and "nationality 1", followed by `more`.
    QuickTemplateBuilder& unit(std::string_view type, const TemplateFields& more = {},
                               std::string_view pos = "100 0 200");
    // A "waypoint2" block declaring as many waypoints as it holds: "w_for <alias>", then for
    // waypoint i "w_index i" and its fields, then ".".
    QuickTemplateBuilder& route(std::string_view alias,
                                const std::vector<TemplateFields>& waypoints);
    QuickTemplateBuilder& crlf(bool on = true);

    std::vector<std::uint8_t> bytes() const;
    std::string text() const;

private:
    QuickTemplateBuilder& field(std::string_view indent, const std::string& key,
                                const std::string& value);

    TextBuilder text_;
};

// A template using every statement and field kind the reader interprets: a header line, a
// comment, "quickpos", a placeholder object with a route, a fixed-type object with every
// optional field and an extra one, and a second route after the objects.
QuickTemplateBuilder sample_quick_template();

} // namespace kerv_test_support
