#pragma once
// Static object records (.OT): buildings, bridges, hangars, bunkers and other fixed targets and
// scenery, read from the object part that begins every object record. Also the built-in lists
// of surface units a generated surface group may use.

#include "kerv_formats/resource.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::static_object {

struct StaticObjectRecord {
    std::string short_name;
    std::string long_name;
    // The record's own resource, upper-cased.
    std::string resource_name;
    // The operand of every symbol statement of the record, in order; the first is utilProc's.
    std::vector<std::string> symbols;
    // The upper-cased main shape; absent for an empty pointer or an empty shape block.
    std::optional<std::string> shape;
    // Present only when greater than 0.
    std::optional<std::int32_t> hit_points;
    // Never negative.
    std::int32_t radar_signature = 0;
    std::int32_t infrared_signature = 0;
    std::int32_t object_flags = 0;
    // A signed 16-bit value.
    std::int32_t max_vis_dist = 0;
    std::uint16_t obj_class = 0;
    std::uint8_t exp_type = 0;
    std::uint8_t crater_size = 0;

    bool operator==(const StaticObjectRecord&) const = default;
};

// Reads one .OT resource. Only the object part is required, so an aircraft record (.PT) reads
// as well.
FormatResult<StaticObjectRecord> read_ot_static(Resource bytes);

// The kinds of surface group ("sam", "aaa", "tank", "afv", "vehicle", "small", "hovercraft",
// "destroyer", "cruiser", "carrier", "cargo", in kind order) and the rows of each.
inline constexpr std::size_t kSurfaceLayoutKindCount = 11;
inline constexpr std::size_t kSurfaceLayoutRowCount = 5;

// The .NT units of one cell of the layout table, in order; nothing for a kind or row outside
// the table.
std::optional<std::span<const std::string_view>> surface_layout_row(std::uint8_t kind,
                                                                    std::size_t row);

} // namespace kerv_formats::static_object
