#pragma once
// Small reads that other retail readers repeat over a range or a list: the light-remap tables
// of a weather module (named through a table of pointers in its CODE section), the names of a
// numbered family of resources, and white-space separated lists of retail integers. Each
// stops at the first error and returns nothing partial.

#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::module_tables {

inline constexpr std::size_t kLightRemapBytes = 256;

// One palette index for each palette index 0 to 255.
using LightRemapTable = std::array<std::uint8_t, kLightRemapBytes>;

// Reads `count` light-remap tables through the pointer table at `table_offset` in `code`: each
// pointer is a little-endian u32 absolute address in the module, which lies `code_base` above
// CODE offset 0. Tables come back in pointer-table order. Errors: "offset overflow", "resource
// truncated", "light remap before CODE".
FormatResult<std::vector<LightRemapTable>> read_light_remap_tables(Resource code,
                                                                   std::uint64_t code_base,
                                                                   std::uint64_t table_offset,
                                                                   std::uint32_t count);

// prefix + n + suffix for every n from `first` to `last`, both included, in rising order, n in
// decimal without leading zeros. Empty when `first` is above `last`.
std::vector<std::string> expand_numbered_names(std::string_view prefix, std::uint32_t first,
                                               std::uint32_t last, std::string_view suffix);

// The retail integers of the text's white-space separated words, each read as a retail
// integer whose messages begin with `label`; the first bad word's error. An empty or blank text
// gives an empty list.
FormatResult<std::vector<std::int32_t>> parse_integer_list(std::string_view text,
                                                           std::string_view label);

} // namespace kerv_formats::module_tables
