#include "kerv_workers/coverage.hpp"
#include "kerv_workers/executor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace kerv_workers;

// Tiles of 128 units; a tile is full (present, 255) when listed, present with 254 when listed
// as partial, absent otherwise.
struct TileMap {
    std::set<std::pair<std::int64_t, std::int64_t>> full;
    std::set<std::pair<std::int64_t, std::int64_t>> partial;

    std::pair<bool, std::uint8_t> operator()(std::int64_t first, std::int64_t second) const {
        const std::pair tile{first / 128, second / 128};
        if (full.contains(tile))
            return {true, 255};
        if (partial.contains(tile))
            return {true, 254};
        return {false, 255};
    }
};

TEST(Coverage, ThreeQuartersOfSamplesMarkACell) {
    // k = 2: each cell covers 2x2 tiles; cell (r, c) spans tiles (2c..2c+1, 2r..2r+1).
    TileMap map;
    // Row 0, cell 0: all four full. Cell 1: three full, one partial (3 of 4 counts).
    // Cell 2: two full, one partial, one absent (2 of 4 does not).
    for (const auto& tile : {std::pair<std::int64_t, std::int64_t>{0, 0},
                             {1, 0},
                             {0, 1},
                             {1, 1},
                             {2, 0},
                             {3, 0},
                             {2, 1},
                             {4, 0},
                             {5, 1}})
        map.full.insert(tile);
    map.partial.insert({3, 1});
    map.partial.insert({4, 1});
    // Row 1, cell 0: only the second row of its samples is full (2 of 4).
    map.full.insert({0, 3});
    map.full.insert({1, 3});

    std::vector<std::vector<std::uint8_t>> rows(2, std::vector<std::uint8_t>(3, 7));
    executor_for_each(Executor::serial(), rows, 2, coverage_step(2, 0, 0, map));
    EXPECT_EQ(rows[0], (std::vector<std::uint8_t>{1, 1, 0}));
    EXPECT_EQ(rows[1], (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(Coverage, SamplePositionsFollowOriginRowAndColumn) {
    std::vector<std::pair<std::int64_t, std::int64_t>> asked;
    const auto record = [&asked](std::int64_t first, std::int64_t second) {
        asked.emplace_back(first, second);
        return std::optional<std::uint8_t>(255);
    };
    std::vector<std::uint8_t> row(2, 0);
    coverage_row(3, row, 2, -1000, 500, record);
    const std::vector<std::pair<std::int64_t, std::int64_t>> want{
        // column 0: second = 500 + 64 + 128 * (i + 3 * 2), first = -1000 + 64 + 128 * j
        {-936, 1332},
        {-808, 1332},
        {-936, 1460},
        {-808, 1460},
        // column 1: first = -1000 + 64 + 128 * (j + 2)
        {-680, 1332},
        {-552, 1332},
        {-680, 1460},
        {-552, 1460},
    };
    EXPECT_EQ(asked, want);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{1, 1}));
}

TEST(Coverage, EdgeCountsAndOddSampleCounts) {
    struct Case {
        std::uint32_t k;
        int full_samples; // the first n samples of the cell answer 255, the rest 0
        std::uint8_t cell;
    };
    const std::vector<Case> cases{
        {0, 0, 1},                                    // no samples: every cell is set
        {1, 0, 0},  {1, 1, 1},  {3, 6, 0}, {3, 7, 1}, // 4 * 7 = 28 >= 27
        {5, 18, 0}, {5, 19, 1},                       // 76 >= 75
    };
    for (const auto& c : cases) {
        int calls = 0;
        const auto lookup = [&](std::int64_t, std::int64_t) {
            const bool full = calls++ < c.full_samples;
            return std::optional<std::uint8_t>(full ? std::uint8_t{255} : std::uint8_t{0});
        };
        std::vector<std::uint8_t> row(1, 9);
        coverage_row(0, row, c.k, 0, 0, lookup);
        EXPECT_EQ(row[0], c.cell) << "k=" << c.k << " full=" << c.full_samples;
        EXPECT_EQ(calls, static_cast<int>(c.k * c.k));
    }
}

TEST(Coverage, ExtremeOriginsWrapInsteadOfOverflowing) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    std::vector<std::int64_t> firsts;
    const auto lookup = [&](std::int64_t first, std::int64_t) {
        firsts.push_back(first);
        return std::pair<bool, std::uint8_t>{false, 0};
    };
    std::vector<std::uint8_t> row(1, 9);
    coverage_row(0, row, 1, kMax, kMax, lookup);
    ASSERT_EQ(firsts.size(), 1u);
    EXPECT_EQ(firsts[0], std::numeric_limits<std::int64_t>::min() + 63);
    EXPECT_EQ(row[0], 0);
}

TEST(Coverage, PooledRowsMatchSerialRows) {
    TileMap map;
    for (std::int64_t x = 0; x < 200; ++x)
        for (std::int64_t z = 0; z < 200; ++z)
            if (((x * 2654435761u) ^ (z * 40503u)) % 16 >= 4) // about three quarters
                map.full.insert({x, z});
    std::vector<std::vector<std::uint8_t>> serial(50, std::vector<std::uint8_t>(50, 0));
    std::vector<std::vector<std::uint8_t>> pooled = serial;
    executor_for_each(Executor::serial(), serial, 2, coverage_step(4, 0, 0, map));
    executor_for_each(Executor::pooled(4), pooled, 2, coverage_step(4, 0, 0, map));
    EXPECT_EQ(serial, pooled);
    std::size_t set = 0;
    for (const auto& row : serial)
        for (const auto cell : row)
            set += cell;
    EXPECT_GT(set, 0u);
    EXPECT_LT(set, 2500u);
}

} // namespace
