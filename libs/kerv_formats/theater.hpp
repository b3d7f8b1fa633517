#pragma once
// Theaters: the closed table of theater codes, the mapping of resource names to theaters, and
// the BIT2 theater files that carry a theater's display name, its map resource name and its
// terrain as a fine and a coarse grid of three-byte cells.

#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::theater {

// ---------------------------------------------------------------------------------------------
// Theater codes.

struct TheaterRow {
    std::string_view code;
    std::span<const std::string_view> aliases;
};

// The sixteen theaters in their fixed order (the order of `list_theaters`).
extern const std::array<TheaterRow, 16> theater_table;

// The theater a resource name belongs to (UKR.T2, UKR.MM, ~UKR2.MM, $UKR8 all give UKR), or
// none. Names are compared case-sensitively: lower-case names are never recognised. The answer
// is the table's own string, valid for the life of the program.
std::optional<std::string_view> theater_code_of(std::string_view name);

// One theater the imported data offers: a theater code, or a variant map stem such as ~UKR2.
struct Theater {
    std::string stem;
    // The theater file's name; for a variant, followed by " (UKR2)".
    std::string display_name;

    bool operator==(const Theater&) const = default;
};

// The theaters offered by a set of resources: every theater with a "<code>.T2" file, in table
// order, then every variant map "~<stem>.MM" of such a theater, in key order. A theater file
// that fails to read fails the whole call with its error.
FormatResult<std::vector<Theater>>
list_theaters(const std::map<std::string, std::vector<std::uint8_t>>& resources);
FormatResult<std::vector<Theater>> list_theaters(const std::map<std::string, Resource>& resources);

// Whether an archive resource belongs to the theater data of the selection (a theater code, or
// "ALL" for every theater). Both are compared in ASCII upper case.
bool is_theater_resource(std::string_view name, std::string_view selection);

// ---------------------------------------------------------------------------------------------
// BIT2 theater files.

inline constexpr std::uint64_t kBit2HeaderSize = 149;
inline constexpr std::uint64_t kMaxTerrainScale = 32;
inline constexpr std::uint64_t kMaxCoarseSide = 128;
inline constexpr std::uint64_t kMaxFineCells = 1024 * 1024;

struct TerrainCell {
    // Index of the ground colour in the theater's palette.
    std::uint8_t color = 0;
    // Terrain class; 1 is water.
    std::uint8_t terrain_class = 0;
    // Ground height in units of 256 ft.
    std::uint8_t elevation = 0;

    bool operator==(const TerrainCell&) const = default;
};

// A theater file read into its names and grids. Both grids are row-major (index row * width +
// column); columns run east, rows north. A grid from `read_bit2_terrain` always satisfies
// fine_width = scale * coarse_width, fine_height = scale * coarse_height, 1 <= scale <= 32,
// coarse sides of 1 to 128, at most 1024 * 1024 fine cells, and arrays of exactly their size.
struct TerrainGrid {
    std::string name;
    // The map resource name, upper case.
    std::string map_name;
    std::vector<TerrainCell> fine_cells;
    std::vector<TerrainCell> coarse_cells;
    std::uint64_t coarse_width = 0;
    std::uint64_t coarse_height = 0;
    std::uint64_t scale = 0;
    std::uint64_t fine_width = 0;
    std::uint64_t fine_height = 0;

    bool operator==(const TerrainGrid&) const = default;
};

FormatResult<TerrainGrid> read_bit2_terrain(Resource bytes);

// The fine cell at (column, row), each lowered to the last column or row when beyond it. The
// grid must come from `read_bit2_terrain` (it has at least one cell).
TerrainCell terrain_cell(const TerrainGrid& grid, std::uint64_t column, std::uint64_t row);

// The cell a map drawn with the given step shows at (column, row): the fine cell when the step
// is below the scale, else the coarse cell holding it; none outside the grid.
std::optional<TerrainCell> terrain_cell_for_step(const TerrainGrid& grid, std::int32_t column,
                                                 std::int32_t row, std::uint64_t step);

// A fixed text field of a theater file: cut at its first NUL, decoded from the retail code
// page; every character must be one the retail font draws.
FormatResult<std::string> decode_theater_text(std::span<const std::uint8_t> bytes);

// A map, layer or texture resource name: a theater text field in ASCII upper case, non-empty,
// of A-Z, 0-9, ".", "_", "$" and "~" only.
FormatResult<std::string> parse_map_resource_name(std::span<const std::uint8_t> bytes);

} // namespace kerv_formats::theater
