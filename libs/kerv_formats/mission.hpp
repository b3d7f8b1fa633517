#pragma once
// Retail missions, map layouts and airport scenes ("textFormat" texts): the object placements
// and side tables of a layout, and the metadata lines that describe the map itself (map and
// layer resources, clouds, wind, time of day and terrain-texture placements).

#include "kerv_formats/mission_text.hpp"
#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_formats::mission {

using mission_text::IntegerTriple;
using mission_text::ObjectField;

// ---------------------------------------------------------------------------------------------
// Layouts.

inline constexpr std::size_t kMaxSideTableEntries = 256;
inline constexpr std::size_t kMaxObjectPlacements = 16384;

// One "obj" record, checked.
struct ObjectPlacement {
    // The layout's name.
    std::string source;
    // Position in the layout's placements, from 0.
    std::uint32_t ordinal = 0;
    // The object's type file (a canonical resource name such as F18.PT).
    std::string type_name;
    // The record's other fields, unchecked, in file order.
    std::vector<ObjectField> extra_fields;
    // The comment in force when the record closed.
    std::optional<std::string> comment;
    std::optional<std::string> name;
    // From whichever of "nationality", "nationality2" and "nationality3" the record holds.
    std::optional<std::int32_t> nationality;
    // An 8-bit nationality code, present exactly when `nationality` is.
    std::optional<std::uint32_t> resolved_nationality;
    std::optional<std::int32_t> flags;
    std::optional<std::int32_t> speed;
    std::optional<std::int32_t> alias;
    // Retail units and axis order, as written.
    IntegerTriple pos{};
    // Zeros when the record has no angle.
    IntegerTriple angle{};
    bool has_nationality2 = false;
    bool has_nationality3 = false;

    bool operator==(const ObjectPlacement&) const = default;
};

struct MissionLayout {
    // The canonical resource name the layout was read under.
    std::string name;
    std::vector<std::int32_t> sides;
    std::vector<std::int32_t> sides2;
    std::vector<ObjectPlacement> placements;
    // The last "map" line's name.
    std::optional<std::string> map;

    bool operator==(const MissionLayout&) const = default;
};

// Reads a layout found under `resource_name`. Messages about a line or record begin with the
// canonical name and the line number ("UKR.MM:12: missing object type").
FormatResult<MissionLayout> read_mission_layout(std::string_view resource_name, Resource bytes);

// The 8-bit nationality code of a "nationality" value in the theater named by `theater` (a map
// or theater resource name, or none).
std::uint8_t resolve_nationality(std::int32_t value, std::optional<std::string_view> theater);

// ---------------------------------------------------------------------------------------------
// Metadata.

inline constexpr std::size_t kMaxTmapPlacements = 3500;

// A retail picture laid onto the ground at a map position.
struct TmapPlacement {
    // "<NAME>.PIC" for a named placement, none for a numbered one.
    std::optional<std::string> texture_name;
    // 0 to 299; 0 for a named placement.
    std::uint64_t texture_index = 0;
    // Map units, multiples of 4 from -4096 to 4096.
    std::int32_t x = 0;
    std::int32_t z = 0;
    // Quarter turns, 0 to 3; 0 for a named placement.
    std::uint8_t rotation = 0;

    bool operator==(const TmapPlacement&) const = default;
};

struct MissionMetadata {
    // Empty when the text has no "map" line.
    std::string map;
    // Empty when the text has no "layer" line.
    std::string layer;
    std::optional<std::int32_t> layer_value;
    std::optional<std::int32_t> clouds;
    // Keyed by (x, z); one placement per position, the last written.
    std::map<std::pair<std::int32_t, std::int32_t>, TmapPlacement> placements;
    std::optional<std::pair<std::int32_t, std::int32_t>> wind;
    // Hour 0 to 23, minute 0 to 59.
    std::optional<std::pair<std::int32_t, std::int32_t>> time;

    bool operator==(const MissionMetadata&) const = default;
};

// Reads the metadata lines of a "textFormat" text; object records and other lines are passed
// over. Messages carry no line context.
FormatResult<MissionMetadata> read_mission_metadata(Resource bytes);

// The decimal signed 32-bit integer of the word at `index`: "missing environment value" when
// there is no such word, "invalid environment integer" when it is no such integer.
FormatResult<std::int32_t> environment_integer(std::span<const std::string_view> words,
                                               std::size_t index);

// The picture resource of a placement in a theater: its own name, or the first three
// characters of the theater code, the texture index and ".PIC" (UKR12.PIC).
std::string theater_picture_name(const TmapPlacement& placement, std::string_view theater_code);

} // namespace kerv_formats::mission
