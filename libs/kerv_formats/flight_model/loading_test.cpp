#include "kerv_formats/flight_model/loading.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kerv_formats::flight_model;
using namespace kerv_formats::flight_model::loading;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::Envelope;

using kerv_test_support::error_of;

TEST(NativeWeightClamp, PercentagesOfTheUsefulLoad) {
    // Empty 10000, maximum 20000: fuel 3000 lb and payload 2000 make half the useful load.
    EXPECT_EQ(native_weight_clamp(10000, 20000, 3000 * 256, 2000, 1000, false),
              (WeightClamp{16000, 50, 10}));
    EXPECT_EQ(native_weight_clamp(10000, 20000, 3000 * 256, 2000, 5000, false),
              (WeightClamp{20000, 50, 50})); // exactly the maximum: computed
    EXPECT_EQ(native_weight_clamp(10000, 20000, 3000 * 256, 2000, 5001, false),
              (WeightClamp{20000, 50, 50})); // over it: clamped, 50 and 50
    EXPECT_EQ(native_weight_clamp(10000, 20000, 9000 * 256, 0, 0, false),
              (WeightClamp{19000, 90, 0}));
    EXPECT_EQ(native_weight_clamp(10000, 20000, 30000 * 256, 0, 0, true),
              (WeightClamp{10000, 0, 0}));
    EXPECT_EQ(error_of(native_weight_clamp(10000, 10000, 0, 0, 0, false)),
              "invalid native weight range");
}

std::uint64_t split_word(bool pooled, std::uint8_t p1, std::uint8_t p2, bool keep_first,
                         std::int16_t n) {
    return std::uint64_t{pooled} | (std::uint64_t{p1} << 8) | (std::uint64_t{p2} << 16) |
           (std::uint64_t{keep_first} << 24) | (std::uint64_t{static_cast<std::uint16_t>(n)} << 32);
}

TEST(NativeLoadingSplit, NarrowsTheFirstTwoAxes) {
    const std::array<LoadedAxis, 3> axes{LoadedAxis{-400, 400, 10, 20}, LoadedAxis{-1, 1, 30, 40},
                                         LoadedAxis{-7, 7, 1, 2}};
    const std::int32_t pair = static_cast<std::int32_t>(
        static_cast<std::uint16_t>(std::int16_t{-768}) | (std::uint32_t{1792} << 16));

    // Percentages: the second axis loses p1 percent, the first p2 percent.
    auto got = native_loading_split(axes, pair, split_word(false, 25, 10, false, 0), 0, 0);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ((*got)[1], (LoadedAxis{-576, 1344, 30, 40}));
    EXPECT_EQ((*got)[0], (LoadedAxis{-360, 360, 10, 20}));
    EXPECT_EQ((*got)[2], axes[2]);
    // Bit 24 zeroes the first axis; the loading factor scales what is left.
    got = native_loading_split(axes, pair, split_word(false, 25, 10, true, 0), 0, 0);
    EXPECT_EQ((*got)[0], (LoadedAxis{0, 0, 10, 20}));
    got = native_loading_split(axes, pair, split_word(false, 0, 0, false, 0), 50, 40);
    EXPECT_EQ((*got)[0], (LoadedAxis{-320, 320, 10, 20})); // k = 80

    // Pooled: m (bits 16-31, here 0x0A00 | p2) against half the count n.
    got = native_loading_split(axes, pair, split_word(true, 0, 1, false, 0), 0, 0); // m = 1 > 0
    EXPECT_EQ((*got)[0], (LoadedAxis{-400, 400, 10, 20}));
    EXPECT_EQ((*got)[1], (LoadedAxis{-768, 1792, 30, 40}));
    got = native_loading_split(axes, pair, split_word(true, 0, 1, false, 4), 0, 0); // h 50
    EXPECT_EQ((*got)[1], (LoadedAxis{-384, 896, 30, 40}));
    EXPECT_EQ((*got)[0], (LoadedAxis{-200, 200, 10, 20}));
    for (const std::int16_t n : {-1, 0, 1})
        EXPECT_EQ(
            error_of(native_loading_split(axes, pair, split_word(true, 0, 0, false, n), 0, 0)),
            "native flight division by zero");
}

// A row whose speeds at sea level run from `lower` to `upper`.
Envelope row(std::int32_t g, double lower, double upper) {
    return Envelope{g, {{lower, 0}, {lower + 1, 40000}, {upper, 0}}};
}

std::vector<Envelope> rows() {
    return {row(-1, 200, 600), row(0, 100, 800), row(1, 150, 700), row(2, 200, 650),
            row(3, 300, 600)};
}

GRowInputs g_inputs(std::int32_t fps) {
    GRowInputs in;
    in.from = -1;
    in.to = 3;
    in.speed_f8 = fps * 256;
    in.structural_pair = 1000u | (1000u << 16);
    return in;
}

std::pair<std::int32_t, std::int32_t> unpack(std::int32_t pair) {
    return {static_cast<std::int16_t>(pair & 0xFFFF),
            static_cast<std::int16_t>(static_cast<std::uint32_t>(pair) >> 16)};
}

TEST(NativeLoadedGRows, LimitsInterpolateTowardTheNextRow) {
    const std::vector<Envelope> envs = rows();
    // At 250 ft/s rows -1..2 admit the speed; the highest moves halfway from 2 g toward 3 g.
    auto got = native_loaded_g_rows(envs, g_inputs(250));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(unpack(*got), std::make_pair(-256, 640));

    GRowInputs in = g_inputs(250);
    in.percent = 50;
    in.factor = 100; // halves both, then the highest is kept at 2 g at least
    EXPECT_EQ(unpack(*native_loaded_g_rows(envs, in)), std::make_pair(-128, 512));

    in = g_inputs(250);
    in.extend = true;
    in.extend_enabled = true;
    EXPECT_EQ(unpack(*native_loaded_g_rows(envs, in)), std::make_pair(-256, 768));
    in.extend = false;
    in.shrink = true;
    EXPECT_EQ(unpack(*native_loaded_g_rows(envs, in)), std::make_pair(-512, 512));

    // Too slow for any row: 0 and 2 g, after the refinement toward -1 g and 1 g.
    got = native_loaded_g_rows(envs, g_inputs(50));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(unpack(*got).second, 512);
}

TEST(NativeLoadedGRows, Errors) {
    std::vector<Envelope> envs = rows();
    GRowInputs in = g_inputs(250);
    in.from = 3;
    in.to = 2;
    EXPECT_EQ(error_of(native_loaded_g_rows(envs, in)), "invalid diagnostic G envelope range");
    in.from = -300;
    in.to = 0;
    EXPECT_EQ(error_of(native_loaded_g_rows(envs, in)), "invalid diagnostic G envelope range");
    envs.erase(envs.begin() + 2); // no 1 g row
    EXPECT_EQ(error_of(native_loaded_g_rows(envs, g_inputs(250))), "missing loaded G row");
    // A row missing only beyond the range is needed by the refinement.
    envs = rows();
    envs.pop_back();
    in = g_inputs(250);
    in.to = 2;
    EXPECT_EQ(unpack(*native_loaded_g_rows(envs, in)).second, 512);
    in.to = 2;
    in.from = -1;
    envs = rows();
    envs.erase(envs.begin() + 4);
    in.to = 2;
    in.speed_f8 = 180 * 256; // highest at 1 g wants the 2 g row, which exists
    EXPECT_TRUE(native_loaded_g_rows(envs, in).has_value());
}

} // namespace
