#pragma once
// Carrier decks and HUD panels: the flight deck found in a carrier shape's drawn geometry (the
// largest horizontal area at one height, as a convex outline), the built-in layouts of the
// carriers with their deck props, and the panel name and values kept in an aircraft's HUD data
// module.

#include "kerv_formats/resource.hpp"
#include "kerv_formats/shape.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::carrier {

// A point in the shape's first two coordinates.
using DeckPoint = std::array<float, 2>;

struct CarrierDeck {
    // Convex hull of the deck's vertices, counter-clockwise, without collinear points.
    std::vector<DeckPoint> outline;
    // The shape's third coordinate of the deck, in thousandths as grouped.
    float height = 0;
    // Summed area of the deck's polygons.
    float area = 0;
    bool operator==(const CarrierDeck&) const = default;
};

// The deck of a carrier shape: of the polygons whose vertices share one third coordinate (within
// 0.001), grouped by that height in thousandths, the group of largest area; none when no polygon
// is horizontal.
std::optional<CarrierDeck> build_carrier_deck(const shape::ShapeGeometry& geometry);

// Monotone-chain convex hull: counter-clockwise from the lowest point in (x, y) order, without
// repeated or collinear points. Up to two distinct points come back sorted.
std::vector<DeckPoint> convex_hull(std::vector<DeckPoint> points);

// Whether `point` lies inside a counter-clockwise outline or on its edge; never for an outline
// of fewer than three points.
bool deck_contains(std::span<const DeckPoint> outline, DeckPoint point);

// A prop standing on a carrier deck; the scenery build gives the values their units.
struct DeckProp {
    std::string_view shape;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::int16_t heading = 0;
    bool operator==(const DeckProp&) const = default;
};

struct CarrierLayout {
    std::string_view shape;
    std::string_view alternate_shape;
    std::string_view unit;
    std::string_view display_name;
    std::span<const DeckProp> deck_props;
};

// The built-in carrier layouts, in table order.
std::span<const CarrierLayout> carrier_layouts();

// The layout whose shape is `shape_name` (ASCII letters compared without regard to case).
std::optional<CarrierLayout> carrier_layout(std::string_view shape_name);

// Where the HUD module keeps its values, as offsets into its CODE section.
inline constexpr std::size_t kHudPrimaryPaletteOffset = 114;
inline constexpr std::size_t kHudPanelNameOffset = 629;
inline constexpr std::size_t kHudPanelNameField = 13;
inline constexpr std::size_t kHudWordOffset = 680;
inline constexpr std::size_t kHudByteOffset = 682;
inline constexpr std::size_t kHudMinCodeBytes = 690;

struct HudPanel {
    // None when the name field is empty.
    std::optional<std::string> panel_name;
    std::uint8_t primary_palette_index = 0;
    std::int16_t hud_word = 0;
    std::uint8_t hud_byte = 0;
    bool operator==(const HudPanel&) const = default;
};

// Reads the panel name and values of an aircraft's HUD data module. The name is 0 to 12
// printable ASCII bytes (no space) ended by a zero byte inside its 13-byte field.
FormatResult<HudPanel> read_hud_panel_name(Resource module);

// The shape interpreter's read of three parallel word tables, also offered here.
using shape::read_shape_table_words;

} // namespace kerv_formats::carrier
