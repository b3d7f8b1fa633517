#include "kerv_formats/flight_model.hpp"

#include "kerv_test_support/native_tables.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kerv_formats::flight_model;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

using kerv_test_support::error_of;

TEST(NativeNumbers, ToFixed8RoundsHalfAwayFromZeroAndRefusesOutOfRange) {
    const struct {
        double x;
        std::int32_t expected;
    } cases[] = {
        {1.5, 384},           {-1.5, -384},      {0.5 / 256.0, 1},
        {-0.5 / 256.0, -1},   {0.49 / 256.0, 0}, {8388607.99609375, kMax32},
        {-8388608.0, kMin32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_native_fixed8(c.x), c.expected) << c.x;

    for (const double bad : {8388608.0, -8388608.01, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        const auto result = to_native_fixed8(bad);
        ASSERT_FALSE(result.has_value()) << bad;
        EXPECT_EQ(result.error().kind, ErrorKind::Other);
        EXPECT_EQ(result.error().message, "native fixed8 input outside range");
    }
}

TEST(NativeNumbers, QuotientTruncatesAndGuardsItsTwoFaults) {
    EXPECT_EQ(native_quotient(7, -2), -3);
    EXPECT_EQ(native_quotient(-7, 2), -3);
    EXPECT_EQ(native_quotient(kMin32, 1), kMin32);
    EXPECT_EQ(error_of(native_quotient(5, 0)), "native flight division by zero");
    EXPECT_EQ(error_of(native_quotient(kMin32, -1)), "native flight quotient overflow");
}

TEST(NativeNumbers, AngleUnitsUseTheRetailRounding) {
    const struct {
        std::int32_t degrees_f8;
        std::uint16_t expected;
    } cases[] = {
        {0, 0},          {23040, 16387}, // 90 degrees: not 16384
        {-1, 0},                         // the offset makes small negatives round toward zero
        {46080, 32774},                  // 180 degrees
        {-23040, 49150},                 // (-23040000 + 703) / 1406 = -16386
        {4294968, 1},                    // d * 1000 wraps to 704 in 32 bits
        {256, 182},                      // one degree
        {92160, 12},                     // a full turn lands just past zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(native_angle_units(c.degrees_f8), c.expected) << c.degrees_f8;
    // The negated form goes through the product, not through the angle.
    EXPECT_EQ(native_negated_angle_units(23040), 49150);
    EXPECT_NE(native_negated_angle_units(23040),
              static_cast<std::uint16_t>(0u - native_angle_units(23040)));
    EXPECT_EQ(native_negated_angle_units(-1), 1); // (1000 + 703) / 1406
}

TEST(NativeTables, ChecksRefuseWrongSizesAndReadLittleEndianWords) {
    for (const std::size_t size : {0u, 641u, 643u, 1028u}) {
        EXPECT_EQ(error_of(native_sine_table_check(std::vector<std::uint8_t>(size))),
                  "native sine table must be 321 little-endian words")
            << size;
    }
    for (const std::size_t size : {0u, 642u, 1027u, 1029u}) {
        EXPECT_EQ(error_of(native_atan_table_check(std::vector<std::uint8_t>(size))),
                  "native atan table must be 514 words")
            << size;
    }

    std::vector<std::uint8_t> sine(642);
    sine[0] = 0x34;
    sine[1] = 0x12;
    sine[640] = 0xFF;
    sine[641] = 0xFF;
    const auto sine_table = native_sine_table_check(sine);
    ASSERT_TRUE(sine_table.has_value());
    EXPECT_EQ(sine_table->words[0], 0x1234);
    EXPECT_EQ(sine_table->words[320], -1);

    std::vector<std::uint8_t> atan(1028);
    atan[1026] = 0xFF;
    atan[1027] = 0xFF;
    const auto atan_table = native_atan_table_check(atan);
    ASSERT_TRUE(atan_table.has_value());
    EXPECT_EQ(atan_table->words[513], 0xFFFF); // read unsigned
}

NativeSineTable ramp_sine_table() {
    NativeSineTable table;
    for (std::size_t k = 0; k < table.words.size(); ++k)
        table.words[k] = static_cast<std::int16_t>(10 * k);
    return table;
}

TEST(NativeTables, SinCosInterpolatesWithinAStep) {
    const NativeSineTable ramp = ramp_sine_table();
    EXPECT_EQ(native_sin_cos(ramp, 0), (SinCos{0, 640}));
    EXPECT_EQ(native_sin_cos(ramp, 0x0180), (SinCos{15, 655}));
    // The last angle reads entries 255/256 and 319/320.
    EXPECT_EQ(native_sin_cos(ramp, 0xFFFF), (SinCos{2559, 3199}));

    // A falling step interpolates with an arithmetic shift: -3 * 1 >> 8 is -1, not 0.
    NativeSineTable falling;
    falling.words[1] = 0;
    falling.words[2] = -3;
    EXPECT_EQ(native_sin_cos(falling, 0x0101).sin, -1);

    const NativeTables tables = kerv_test_support::native_test_tables();
    EXPECT_EQ(native_sin_cos(tables.sine, 16384), (SinCos{32767, 0}));
    EXPECT_EQ(native_sin_cos(tables.sine, 32768).cos, -32767);
}

TEST(NativeNumbers, SpeedOfSoundFallsToTheTropopause) {
    EXPECT_EQ(native_speed_of_sound(0), 1115);
    EXPECT_EQ(native_speed_of_sound(18000 * 256), 1041);
    EXPECT_EQ(native_speed_of_sound(36000 * 256), 967);
    EXPECT_EQ(native_speed_of_sound(50000 * 256), 967);
    EXPECT_EQ(native_speed_of_sound(-1000 * 256), 1119);
}

TEST(NativeNumbers, UpperSpeedBoundAppliesTheTransonicCorrection) {
    const struct {
        std::int32_t speed_fps;
        std::int16_t upper;
        std::int32_t expected;
    } cases[] = {
        {150, 300, 50},    // limit below 367: plain percentage
        {300, 1500, 14},   // k < 0: 70 percent of 20
        {400, 1500, 18},   // k = 3: 26 * 73 / 100
        {1000, 1500, 77},  // k = 63: 66 + 33 * 34 / 100
        {1400, 1500, 96},  // k capped at 75: 93 + 45 * 7 / 100
        {-1000, 1500, 46}, // k uses the signed speed, the percentage its magnitude
    };
    for (const auto& c : cases) {
        EXPECT_EQ(native_upper_speed_bound(c.speed_fps * 256, 0, c.upper), c.expected)
            << c.speed_fps << " of " << c.upper;
    }
    for (const std::int16_t upper : {0, -5}) {
        EXPECT_EQ(error_of(native_upper_speed_bound(256, 0, upper)),
                  "native upper speed must be positive");
    }
}

TEST(NativeNumbers, ControlSlewMovesTowardTheCommandedPosition) {
    const struct {
        const char* what;
        std::int32_t current, upper, centre, lower, rate, centring, deflection;
        std::int16_t dt;
        std::int32_t expected;
    } cases[] = {
        {"centring off keeps the value", 1000, 5000, 0, -5000, 10, 0, 0, 256, 1000},
        {"centring returns toward the centre", 5000, 5000, 0, -5000, 10, 4, 0, 256, 3976},
        {"centring stops at the centre", 1000, 5000, 0, -5000, 10, 4, 0, 256, 0},
        {"a centre above the range targets the upper limit", 0, 5000, 9000, -5000, 10, 4, 0, 256,
         1024},
        {"full deflection", 0, 5000, 0, -5000, 10, 4, 256, 256, 2560},
        {"full deflection with half time", 0, 5000, 0, -5000, 10, 4, 256, 128, 1280},
        {"crossing the centre adds half the centring rate", 1000, 5000, 0, -5000, 10, 4, -128, 256,
         -536},
        {"a slow rate moves one unit per 1/256", 0, 5000, 0, -5000, 3, 0, 64, 100, 100},
        {"never passes the target", 4900, 5000, 0, -5000, 10, 4, 256, 256, 5000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(native_control_slew(c.current, c.upper, c.centre, c.lower, c.rate, c.centring,
                                      c.deflection, c.dt),
                  c.expected)
            << c.what;
    }
    EXPECT_EQ(error_of(native_control_slew(0, -1, 0, 1, 1, 1, 0, 256)),
              "native control range reversed");
    EXPECT_EQ(error_of(native_control_slew(0, 2000000000, 0, 0, 1, 1, 1 << 30, 256)),
              "native flight quotient overflow");
}

TEST(NativeNumbers, StepTowardNeverPassesTheTarget) {
    EXPECT_EQ(step_toward_fixed8(10, 1000, 0, 256), 10);
    EXPECT_EQ(step_toward_fixed8(0, 1000, 512, 256), 512);
    EXPECT_EQ(step_toward_fixed8(0, 100, 512, 256), 100);
    EXPECT_EQ(step_toward_fixed8(1000, 0, 512, 128), 744);
    EXPECT_EQ(step_toward_fixed8(1000, 0, -512, 128), 1000 - (-256)); // a negative step is kept
}

TEST(NativeNumbers, RateOverSpeedReadsTheDivisorAsSixteenBits) {
    EXPECT_EQ(native_rate_over_speed(256, 100), 5120); // speed floored at 125
    EXPECT_EQ(native_rate_over_speed(32767, 125), 10240);
    EXPECT_EQ(native_rate_over_speed(-32768, 125), -10240);
    EXPECT_EQ(native_rate_over_speed(256, 65536 + 125), 5120);
    EXPECT_EQ(native_rate_over_speed(256, 40000), -25); // 40000 reads as -25536
    EXPECT_EQ(error_of(native_rate_over_speed(256, 65536)), "native flight division by zero");
}

TEST(NativeNumbers, LoadFollowTracksExcessLoadAndDecaysOtherwise) {
    const struct {
        std::int32_t current, load;
        std::int16_t gain, dt;
        std::int32_t expected;
    } cases[] = {
        {0, 512, 1, 1, 10},          // 2 g: target 256 / 9 = 28, step 10
        {25, 512, 1, 1, 28},         // stops at the target
        {28, 512, 1, 1, 28},         //
        {0, -256, 1, 1, -10},        // negative load: target -28
        {0, 264, 1, 256, 0},         // load term 8 is small: 0 stays 0
        {2048, 256, 1, 256, 0},      // k = 3413 > 2048
        {10000, 256, 1, 16, 8959},   // k = 16666, step 1041
        {-5000, 256, 1, 256, -3976}, // a negative value always uses 1024
        {-500, 128, 5, 256, 0},      // between 0 and 1 g there is no excess
    };
    for (const auto& c : cases) {
        EXPECT_EQ(native_load_follow(c.current, c.load, c.gain, c.dt), c.expected)
            << c.current << " at load " << c.load;
    }
}

std::int32_t pair_word(std::int16_t low, std::int16_t high) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}

TEST(NativeNumbers, PackedPairMidpointShiftsArithmetically) {
    const std::uint64_t packed =
        packed_pair_midpoint(pair_word(-4, 10), pair_word(-5, 0), pair_word(-32768, -32768));
    EXPECT_EQ(packed & 0xFFFF, 3u);
    EXPECT_EQ(static_cast<std::int16_t>((packed >> 16) & 0xFFFF), -3);
    EXPECT_EQ(static_cast<std::int16_t>((packed >> 32) & 0xFFFF), -32768);
    EXPECT_EQ(packed >> 48, 0u);
    EXPECT_EQ(packed_pair_midpoint(pair_word(32767, 32767), 0, 0), 32767u);
}

std::uint64_t vec(std::int16_t x, std::int16_t y, std::int16_t z) {
    return std::uint64_t{static_cast<std::uint16_t>(x)} |
           (std::uint64_t{static_cast<std::uint16_t>(y)} << 16) |
           (std::uint64_t{static_cast<std::uint16_t>(z)} << 32);
}

TEST(NativeShading, DotAndLevel) {
    EXPECT_EQ(shade_dot(vec(32767, 0, 0), vec(32767, 0, 0)), 255);
    EXPECT_EQ(shade_dot(vec(32767, 32767, 32767), vec(32767, 32767, 32767)), 255);
    EXPECT_EQ(shade_dot(vec(32767, 32767, 32767), vec(-32767, -32767, -32767)), -255);
    EXPECT_EQ(shade_dot(vec(16384, 0, 0), vec(-16384, 0, 0)), -64);
    EXPECT_EQ(shade_dot(vec(0, 0, 16384), vec(0, 0, 16384)), 64);

    const ShadePair pair{512, 64};
    EXPECT_EQ(shade_level(pair, 100), (ShadeLevel{false, 200}));
    EXPECT_EQ(shade_level(pair, -100), (ShadeLevel{false, 0}));
    EXPECT_EQ(shade_level(pair, -192), (ShadeLevel{false, 0}));
    EXPECT_EQ(shade_level(pair, -200), (ShadeLevel{true, 8}));
    EXPECT_EQ(shade_level(pair, -300), (ShadeLevel{true, 63})); // clamped to -255
    EXPECT_EQ(shade_level(pair, 1000), (ShadeLevel{false, 510}));
}

// ---------------------------------------------------------------------------------------------
// Random generator: the published worked sequences of the shuffled minimal standard generator.

constexpr std::array<std::int32_t, 10> kSeedOneDraws = {
    893351816, 197493099,  1624379149, 1137522503, 1998097157,
    823564440, 1404280278, 143542612,  1551901393, 1441282327};

std::vector<std::int32_t> draws(NativeRng& rng, std::int32_t count, int n) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(*native_rng_shuffle(rng, count));
    return out;
}

TEST(NativeRng, SeedDomain) {
    for (const std::uint32_t bad : {0u, 2147483647u, 0xFFFFFFFFu})
        EXPECT_EQ(error_of(native_rng_seed_check(bad)), "native RNG seed outside reviewed domain");
    const auto rng = native_rng_seed_check(1);
    ASSERT_TRUE(rng.has_value());
    EXPECT_EQ(rng->state, -1);
    EXPECT_EQ(rng->output, 0);
    EXPECT_EQ(rng->table, (std::array<std::int32_t, 32>{}));
    EXPECT_EQ(native_rng_seed_check(2147483646)->state, -2147483646);
}

TEST(NativeRng, DrawsFollowTheShuffledMinimalStandardSequence) {
    // A count above every output returns the output itself.
    NativeRng one = *native_rng_seed_check(1);
    EXPECT_EQ(native_rng_shuffle(one, kMax32), kSeedOneDraws[0]);
    EXPECT_EQ(one.state, 530511967);
    EXPECT_EQ((std::array<std::int32_t, 4>{one.table[0], one.table[1], one.table[2], one.table[3]}),
              (std::array<std::int32_t, 4>{784558821, 2128236579, 1624379149, 1358580979}));
    const auto rest = draws(one, kMax32, 9);
    EXPECT_EQ(rest, std::vector<std::int32_t>(kSeedOneDraws.begin() + 1, kSeedOneDraws.end()));

    NativeRng other = *native_rng_seed_check(12345);
    EXPECT_EQ(draws(other, kMax32, 8),
              (std::vector<std::int32_t>{1982386332, 715426902, 424962143, 2038867620, 1683198519,
                                         2112876142, 1963079340, 1252591377}));
    NativeRng last = *native_rng_seed_check(2147483646);
    EXPECT_EQ(draws(last, kMax32, 8),
              (std::vector<std::int32_t>{2003941035, 1323919207, 1250939344, 672650478, 641688312,
                                         192584550, 523104498, 1583870135}));
}

TEST(NativeRng, ShuffleReducesTheDrawModuloTheCount) {
    const struct {
        std::int32_t count;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {100, {16, 99, 49, 3, 57, 40, 78, 12, 93, 27}},
        {256, {136, 107, 13, 71, 5, 152, 214, 84, 209, 23}},
        {10, {6, 9, 9, 3, 7, 0, 8, 2, 3, 7}},
    };
    for (const auto& c : cases) {
        NativeRng rng = *native_rng_seed_check(1);
        EXPECT_EQ(draws(rng, c.count, 10), c.expected) << c.count;
    }
}

TEST(NativeRng, PercentRollsOfSeed42) {
    NativeRng rng = *native_rng_seed_check(42);
    std::vector<int> rolls;
    for (int i = 0; i < 16; ++i)
        rolls.push_back(*native_rng_percent_roll(rng, 50) ? 1 : 0);
    EXPECT_EQ(rolls, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0}));
}

TEST(NativeRng, StateMatchesThePublishedCheckValue) {
    // From seed 1 the 10000th value of the minimal standard generator is 1043618065; the
    // first draw makes 41 steps and each later draw one.
    NativeRng rng = *native_rng_seed_check(1);
    for (int i = 0; i < 10000 - 40; ++i)
        ASSERT_TRUE(native_rng_shuffle(rng, 10).has_value());
    EXPECT_EQ(rng.state, 1043618065);
}

TEST(NativeRng, EmptyShufflesAndCertainRolls) {
    NativeRng rng = *native_rng_seed_check(7);
    const NativeRng before = rng;
    EXPECT_EQ(native_rng_shuffle(rng, 0), 0);
    EXPECT_EQ(native_rng_shuffle(rng, -3), 0);
    EXPECT_EQ(rng, before);

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(native_rng_percent_roll(rng, 0), false);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(native_rng_percent_roll(rng, 100), true);
    // Each roll draws once, like a shuffle of 100.
    NativeRng rolled = *native_rng_seed_check(1);
    NativeRng shuffled = *native_rng_seed_check(1);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(*native_rng_percent_roll(rolled, 37), *native_rng_shuffle(shuffled, 100) < 37);
    EXPECT_EQ(rolled, shuffled);
}

TEST(NativeRng, InitialisesWhenStateOrOutputSaySo) {
    const std::int32_t first_from_one = kSeedOneDraws[0];

    // A positive state with no output initialises from 1, not from the state.
    NativeRng rng;
    rng.state = 5;
    rng.output = 0;
    EXPECT_EQ(native_rng_shuffle(rng, kMax32), first_from_one);

    // Re-arming with 1, 0 and -32768.
    EXPECT_EQ(set_negated_abs16(rng, 1), -1);
    EXPECT_EQ(draws(rng, kMax32, 10),
              std::vector<std::int32_t>(kSeedOneDraws.begin(), kSeedOneDraws.end()));
    EXPECT_EQ(set_negated_abs16(rng, 0), 0);
    EXPECT_EQ(native_rng_shuffle(rng, kMax32), first_from_one);
    EXPECT_EQ(set_negated_abs16(rng, -32768), -32768);
    EXPECT_EQ(native_rng_shuffle(rng, kMax32), 1085639621); // the first draw of seed 32768
    EXPECT_EQ(set_negated_abs16(rng, 300), -300);
    EXPECT_EQ(native_rng_shuffle(rng, kMax32), 527835025); // the first draw of seed 300
}

TEST(NativeRng, AnOutputNoSeedingProducesFailsAfterAdvancing) {
    NativeRng rng;
    rng.state = 100;
    rng.output = -2 * 67108864; // index -2 (-1 would truncate to index 0)
    EXPECT_EQ(error_of(native_rng_shuffle(rng, 10)), "native RNG shuffle index outside table");
    EXPECT_EQ(rng.state, 100 * 16807);
    EXPECT_EQ(rng.output, -2 * 67108864);
    EXPECT_EQ(error_of(native_rng_percent_roll(rng, 50)), "native RNG shuffle index outside table");

    // A damaged state at the bottom of the range neither traps nor leaves the modulus.
    NativeRng damaged;
    damaged.state = kMin32;
    damaged.output = 1;
    const auto drawn = native_rng_shuffle(damaged, 1000);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_GE(damaged.state, 0);
}

} // namespace
