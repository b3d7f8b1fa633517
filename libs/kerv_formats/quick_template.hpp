#pragma once
// Quick-mission ground-target templates: the small retail texts "~Q<theater><target>.M" that
// lay out one ground target for the quick-mission creator. Each places objects (a fixed unit
// type or a category of unit to be chosen later), with their side and behaviour values, an
// optional "quickpos" position, and waypoint routes attached to objects by alias.
//
// The text shares the value syntaxes of retail missions (retail integers, integer triples,
// resource and object names) but has its own statements and line rules: no "textFormat" header
// is needed, the text ends at the first NUL or 0x1A byte, and a field may have an empty value.
// Messages about a line begin with the template's stem, a colon and the line number
// ("QTAAA:12: missing object type").

#include "kerv_formats/mission_text.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kerv_formats::quick_template {

using mission_text::IntegerTriple;
using mission_text::ObjectField;

inline constexpr std::size_t kMaxTemplateBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxTemplateLineBytes = 4096;
inline constexpr std::size_t kMaxTemplateObjects = 512;
inline constexpr std::size_t kMaxTemplateObjectFields = 128;
inline constexpr std::int32_t kMaxRouteWaypoints = 10;

// A category of unit that a template object stands for, written "<sam>" and so on in its
// "type" field (any ASCII case). The numbers are the retail category numbers.
enum class TemplatePlaceholder : std::uint8_t {
    Sam = 0,
    Aaa = 1,
    Tank = 2,
    Afv = 3,
    Vehicle = 4,
    Small = 5,
    Hovercraft = 6,
    Destroyer = 7,
    Cruiser = 8,
    Carrier = 9,
    Cargo = 10,
    Nothing = 11,
};

// One waypoint of a route. Fields a line never set stay 0 (or empty); a later line for the same
// key replaces an earlier one.
struct TemplateWaypoint {
    // The waypoint's position in its route, from 0.
    std::int32_t index = 0;
    std::string name;
    std::array<std::int32_t, 4> wng{};
    std::int32_t goal = 0;
    std::int32_t next = 0;
    std::array<std::int32_t, 5> pos2{};
    std::int32_t flags = 0;
    // Never negative.
    std::int32_t speed = 0;
    IntegerTriple react{};
    std::int32_t search_dist = 0;
    // Set by "w_preferredTargetId" and "w_preferredTargetId2" alike.
    std::int32_t preferred_target_id = 0;

    bool operator==(const TemplateWaypoint&) const = default;
};

// A "waypoint2" block: the alias of the object it belongs to and its 1 to 10 waypoints.
struct TemplateRoute {
    std::int32_t alias = 0;
    std::vector<TemplateWaypoint> waypoints;

    bool operator==(const TemplateRoute&) const = default;
};

// A unit category or a canonical resource name such as T72.NT.
using TemplateObjectType = std::variant<TemplatePlaceholder, std::string>;

// One "obj" record, checked.
struct TemplateObject {
    // Position in the template's objects, from 0.
    std::uint32_t ordinal = 0;
    TemplateObjectType type;
    IntegerTriple pos{};
    // Zeros when the record has no angle.
    IntegerTriple angle{};
    // The value of whichever nationality key the record holds: 0 for "nationality", 1 for
    // "nationality2", 2 for "nationality3".
    std::int32_t nationality = 0;
    std::uint8_t nationality_key = 0;
    // 0 when absent.
    std::int32_t flags = 0;
    std::int32_t speed = 0;
    std::int32_t alias = 0;
    std::optional<std::int32_t> skill;
    std::optional<IntegerTriple> react;
    std::optional<std::int32_t> search_dist;
    std::optional<std::int32_t> start_time;
    // The record's other fields, unchecked, in file order.
    std::vector<ObjectField> extra_fields;
    // The route whose "w_for" names this object's alias.
    std::optional<TemplateRoute> route;

    bool operator==(const TemplateObject&) const = default;
};

struct QuickTemplate {
    // The canonical name without its leading "~" and trailing ".M" (QTAAA for ~QTAAA.M).
    std::string stem;
    std::optional<IntegerTriple> quickpos;
    // In file order, at most 512.
    std::vector<TemplateObject> objects;

    bool operator==(const QuickTemplate&) const = default;
};

// Reads the template found under `resource_name`, which must look like ~Q<theater><target>.M
// in any ASCII case. Returns the whole template or the first error.
FormatResult<QuickTemplate> read_quick_template(std::string_view resource_name, Resource bytes);

// The resource name of a template stem: "~" + stem + ".M".
std::string quick_template_resource_name(std::string_view stem);

// The 8-bit nationality code of a template object in a theater (a theater code such as UKR or
// a map name; none or empty for no theater). A "nationality2" or "nationality3" value is the
// code itself; a "nationality" value keeps its top bit, moves codes from 8 on up by one, and in
// the theaters whose code begins with K, T or U moves five codes to the theater's own sides.
std::uint8_t template_nationality(const TemplateObject& object,
                                  std::optional<std::string_view> theater);

// The category of a "type" value "<name>" (the name in any ASCII case); none for any other
// value.
std::optional<TemplatePlaceholder> template_placeholder(std::string_view value);

// The lower-case name of a category, as written between angle brackets.
std::string_view placeholder_name(TemplatePlaceholder placeholder);

// Exactly `count` retail integers between runs of white space, else the first bad word's error
// or "<context>: expected <count> integers".
FormatResult<std::vector<std::int32_t>>
parse_integer_list(std::string_view value, std::size_t count, std::string_view context);

} // namespace kerv_formats::quick_template
