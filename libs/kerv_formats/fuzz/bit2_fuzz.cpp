// BIT2 theater files on arbitrary bytes; a grid that reads is then walked through every lookup
// at its edges and beyond them.
#include "kerv_formats/theater.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto grid = kerv_formats::theater::read_bit2_terrain(kerv_formats::Resource(data, size));
    if (!grid)
        return 0;
    using kerv_formats::theater::terrain_cell;
    using kerv_formats::theater::terrain_cell_for_step;
    if (grid->fine_cells.size() != grid->fine_width * grid->fine_height ||
        grid->coarse_cells.size() != grid->coarse_width * grid->coarse_height)
        __builtin_trap();
    const std::uint64_t columns[] = {0, grid->fine_width - 1, grid->fine_width, UINT64_MAX};
    for (std::uint64_t c : columns) {
        for (std::uint64_t r : columns)
            (void)terrain_cell(*grid, c, r);
    }
    const std::int32_t positions[] = {-1, 0, static_cast<std::int32_t>(grid->fine_width) - 1,
                                      static_cast<std::int32_t>(grid->fine_height), INT32_MAX};
    for (std::int32_t c : positions) {
        for (std::int32_t r : positions) {
            for (std::uint64_t step : {std::uint64_t{0}, std::uint64_t{1}, grid->scale, UINT64_MAX})
                (void)terrain_cell_for_step(*grid, c, r, step);
        }
    }
    return 0;
}
