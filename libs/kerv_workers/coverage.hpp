#pragma once
// The coverage step: marks the cells of one row of a coverage mask that are mostly covered by
// the tiles a lookup reports as fully set.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace kerv_workers {

namespace detail {

// The lookup answers with a presence flag and a byte, either as std::optional<uint8_t> or as a
// pair-like (flag, byte); a sample counts when present with the byte 255.
template <class Answer> bool is_full_sample(const Answer& answer) {
    if constexpr (requires { answer.has_value(); }) {
        return answer.has_value() && *answer == 255;
    } else {
        const auto& [present, value] = answer;
        return static_cast<bool>(present) && value == 255;
    }
}

} // namespace detail

// Fills `row` (row index `row_index` of the mask) from k x k samples per cell, taken 128 units
// apart at the centres of the lookup's cells, starting at the mask's origin (origin1, origin2).
// A cell becomes 1 when at least three quarters of its samples are full, else 0; with k = 0
// every cell is 1. `lookup(first, second)` takes the two world coordinates; positions wrap in
// 64 bits rather than overflow.
template <class Lookup>
requires std::invocable<const Lookup&, std::int64_t, std::int64_t>
void coverage_row(std::size_t row_index, std::span<std::uint8_t> row, std::uint32_t k,
                  std::int64_t origin1, std::int64_t origin2, const Lookup& lookup) {
    const std::uint64_t side = k;
    const std::uint64_t samples = side * side;
    // 4 * count >= 3 * k^2 without overflow: count >= k^2 - floor(k^2 / 4).
    const std::uint64_t needed = samples - samples / 4;
    const auto o1 = static_cast<std::uint64_t>(origin1);
    const auto o2 = static_cast<std::uint64_t>(origin2);
    for (std::size_t column = 0; column < row.size(); ++column) {
        std::uint64_t count = 0;
        for (std::uint64_t i = 0; i < side; ++i) {
            const auto second =
                static_cast<std::int64_t>(o2 + 64 + 128 * (i + std::uint64_t{row_index} * side));
            for (std::uint64_t j = 0; j < side; ++j) {
                const auto first =
                    static_cast<std::int64_t>(o1 + 64 + 128 * (j + std::uint64_t{column} * side));
                if (detail::is_full_sample(lookup(first, second)))
                    ++count;
            }
        }
        row[column] = count >= needed ? 1 : 0;
    }
}

// The per-row step for executor_for_each over the rows of a coverage mask (any row type that
// converts to std::span<std::uint8_t>). The lookup is borrowed and must outlive the batch.
template <class Lookup>
auto coverage_step(std::uint32_t k, std::int64_t origin1, std::int64_t origin2,
                   const Lookup& lookup) {
    return [k, origin1, origin2, &lookup](std::size_t row_index, std::span<std::uint8_t> row) {
        coverage_row(row_index, row, k, origin1, origin2, lookup);
    };
}

} // namespace kerv_workers
