#pragma once
// Retail menus: a data module whose CODE section holds a tree of menu rows linked by absolute
// addresses (next sibling, first row of the submenu), each with a label. The tree is followed
// with a nesting limit, a row limit and detection of rows reached twice.

#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kerv_formats::ui {

// Submenu depths 0 to 8 are read.
inline constexpr std::uint32_t kMaxMenuDepth = 8;
// Rows of one menu at most.
inline constexpr std::size_t kMaxMenuRows = 256;
inline constexpr std::size_t kMaxMenuLabel = 160;

struct MenuRow {
    // The caption, each 0x1D shown as "->".
    std::string label;
    // The text after the first 0x01 of the label (a key hint), without 0x7F bytes and trimmed.
    std::string detail;
    std::vector<MenuRow> children;

    bool operator==(const MenuRow&) const = default;
};

// Validates a menu module and reads the tree from the row at the start of CODE.
FormatResult<std::vector<MenuRow>> load_menu(Resource resource);

// Reads the row at `offset` of `code` (loaded at `base`) and its following siblings, at
// submenu `depth`. `visited` holds the offsets of the rows read so far and is shared by all
// calls for one menu.
FormatResult<std::vector<MenuRow>> read_menu(Resource code, std::uint64_t base,
                                             std::uint64_t offset, std::uint32_t depth,
                                             std::set<std::uint64_t>& visited);

} // namespace kerv_formats::ui
