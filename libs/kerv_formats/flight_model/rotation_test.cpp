#include "kerv_formats/flight_model/rotation.hpp"

#include "kerv_test_support/native_tables.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace kerv_formats::flight_model;
using namespace kerv_formats::flight_model::rotation;

const NativeTables& tables() {
    static const NativeTables t = kerv_test_support::native_test_tables();
    return t;
}

// atan[i] = 16 i: interpolation results are easy to follow by hand.
NativeAtanTable ramp_atan_table() {
    NativeAtanTable table;
    for (std::size_t i = 0; i < table.words.size(); ++i)
        table.words[i] = static_cast<std::uint16_t>(16 * i);
    return table;
}

TEST(NativeAtan2, QuadrantsUseTheRetailConstants) {
    const NativeAtanTable ramp = ramp_atan_table();
    const struct {
        std::int16_t y, x;
        std::uint16_t expected;
    } cases[] = {
        {0, 0, 0},
        {0, 5, 0},
        {0, -5, 32760},
        {5, 0, 16380},  // 16380 - T(0)
        {-5, 0, 49139}, // 65519 - 16380
        {1, 1, 8192},   // entry 512
        {1, -1, 32760 - 8192},
        {-1, 1, 65519 - 8192},
        {-1, -1, 32760 + 8192},
        {1, 3, 2730}, // t = 43690: entry 170 plus 170/256 of a step
        {3, 1, 16380 - 2730},
        {-32768, -32768, 32760 + 8192}, // the full magnitudes divide without overflow
        {-32768, 32767, 65519 - (16380 - 8191)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(native_atan2(ramp, c.y, c.x), c.expected) << c.y << ", " << c.x;
}

TEST(NativeRotationMatrix, ZeroAnglesReadNoTable) {
    NativeSineTable garbage;
    garbage.words.fill(12345);
    EXPECT_EQ(native_rotation_matrix(garbage, 0, 0, 0),
              (RotationMatrix{32767, 0, 0, 0, 32767, 0, 0, 0, 32767}));
}

TEST(NativeRotationMatrix, SingleAxisTurns) {
    const NativeSineTable& sine = tables().sine;
    // Any pitch passes the bank entries through the product with 0x7fff.
    EXPECT_EQ(native_rotation_matrix(sine, 0, 1000, 0)[0], 32766);
    EXPECT_EQ(native_rotation_matrix(sine, 0, 1000, 0)[1], 0);
    EXPECT_EQ(native_rotation_matrix(sine, 0, 1000, 0)[2], 0);
    EXPECT_EQ(native_rotation_matrix(sine, 0, 16384, 0),
              (RotationMatrix{32766, 0, 0, 0, 0, -32767, 0, 32766, 0}));
    EXPECT_EQ(native_rotation_matrix(sine, 16384, 0, 0),
              (RotationMatrix{0, 0, -32767, 0, 32766, 0, 32766, 0, 0}));
    // Bank alone: the first two rows turn about the third axis, the third row is untouched.
    const RotationMatrix bank = native_rotation_matrix(sine, 0, 0, 16384);
    EXPECT_EQ(bank[0], 0);
    EXPECT_EQ(bank[3], -32767);
    EXPECT_EQ(bank[8], 32767);
}

TEST(NativeRotationMatrix, SaturatesTheRetailWay) {
    // Every sine and cosine -32768: products of two full magnitudes reach 32768 and 2^31 and
    // must be capped, clamped or wrapped exactly where the retail code does.
    NativeSineTable extreme;
    extreme.words.fill(-32768);
    EXPECT_EQ(native_rotation_matrix(extreme, 1, 1, 1),
              (RotationMatrix{-1, 32766, 32767, -1, 32766, 32767, -32767, -32767, 32767}));
}

TEST(NativeRotateVector, TurnsBodyAxesAndRefusesOverflow) {
    const NativeSineTable& sine = tables().sine;
    const auto level = native_rotate_vector(sine, {1000, 2000, 3000}, NativeAttitude{}, 0);
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(*level, (std::array<std::int32_t, 3>{1999, -3000, 999}));

    constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
    const auto overflow =
        native_rotate_vector(sine, {kMax32, kMax32, kMax32}, NativeAttitude{0, 0, 45 * 256}, 0);
    ASSERT_FALSE(overflow.has_value());
    EXPECT_EQ(overflow.error().message, "native matrix output overflow");
}

TEST(NativeRotation, ZeroIncrementsKeepTheAttitudeBitForBit) {
    const std::uint64_t attitude = 0xABCD'1234'5678'9ABCull;
    EXPECT_EQ(native_rotation(tables().sine, tables().atan, attitude, 0, 0), attitude);
}

int angle_distance(std::uint16_t a, std::uint16_t b) {
    const auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
    return d < 0 ? -d : d;
}

TEST(NativeRotation, IncrementsFromLevelFlightLandOnTheirAxes) {
    const NativeSineTable& sine = tables().sine;
    const NativeAtanTable& atan = tables().atan;
    for (const std::uint16_t turn :
         {std::uint16_t{1000}, std::uint16_t{16384}, std::uint16_t{40000}}) {
        const std::uint64_t turned = native_rotation(sine, atan, pack_attitude(0, 0, 0), turn, 0);
        EXPECT_LE(angle_distance(packed_heading(turned), turn), 64) << turn;
        EXPECT_LE(angle_distance(packed_pitch(turned), 0), 64) << turn;
        EXPECT_LE(angle_distance(packed_bank(turned), 0), 64) << turn;
        EXPECT_EQ(turned >> 48, 0u);
    }
    const std::uint64_t climbed = native_rotation(sine, atan, pack_attitude(0, 0, 0), 0, 3000);
    EXPECT_LE(angle_distance(packed_pitch(climbed), 3000), 64);
    EXPECT_LE(angle_distance(packed_heading(climbed), 0), 64);
}

} // namespace
