#include "kerv_sim/aircraft_systems/generator_codec.hpp"

#include "kerv_sim/checkpoint/native_rng.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace kerv_sim::aircraft_systems::generator_codec;
using kerv_codec::bits::BitReader;
using kerv_codec::bits::BitWriter;
using kerv_codec::bits::CodecError;

NativeRng sample() {
    NativeRng rng;
    for (std::size_t i = 0; i < rng.table.size(); ++i)
        rng.table[i] = static_cast<std::int32_t>(i * 104729u) - 1000000;
    rng.state = -530511967;
    rng.output = 784558821;
    return rng;
}

TEST(GeneratorCodec, CodesTheBitsOfTheFlightStateGeneratorCodec) {
    const NativeRng rng = sample();
    NativeRng base = rng;
    base.table[7] = 1;
    base.state = 5;
    const std::array<const NativeRng*, 3> baselines{nullptr, &base, &rng};
    for (const NativeRng* baseline : baselines) {
        BitWriter ours;
        EXPECT_EQ(encode_generator_state(ours, rng, baseline), kSectionContinue);
        BitWriter reference;
        ASSERT_TRUE(kerv_sim::checkpoint::native_rng::checkpoint_write_flight_substate(
                        rng, reference, baseline)
                        .has_value());
        EXPECT_EQ(ours.bit_len(), reference.bit_len());
        EXPECT_TRUE(std::ranges::equal(ours.bytes(), reference.bytes()));

        BitReader reader(ours.bytes());
        const auto decoded = decode_generator_state(reader, baseline);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, rng);
    }
    // Against itself: one bit per scalar and per table entry.
    BitWriter same;
    encode_generator_state(same, rng, &rng);
    EXPECT_EQ(same.bit_len(), 34u);
}

TEST(GeneratorCodec, LayoutIsSeedLastThenTheTable) {
    // Without a baseline each word is the sign-extended value against zero.
    const NativeRng rng = sample();
    BitWriter writer;
    encode_generator_state(writer, rng);
    BitReader reader(writer.bytes());
    const auto word = [&reader] { return kerv_codec::bits::checkpoint_read_u64_delta(reader, 0); };
    EXPECT_EQ(word(), static_cast<std::uint64_t>(std::int64_t{rng.state}));
    EXPECT_EQ(word(), static_cast<std::uint64_t>(std::int64_t{rng.output}));
    for (const std::int32_t entry : rng.table)
        EXPECT_EQ(word(), static_cast<std::uint64_t>(std::int64_t{entry}));
    EXPECT_EQ(reader.bit_pos(), writer.bit_len());
}

TEST(GeneratorCodec, ASeedOutsideI32IsCode2) {
    // The running value's delta decodes to 2^31, which is not a sign-extended i32.
    BitWriter writer;
    kerv_codec::bits::checkpoint_write_u64_delta(writer, std::uint64_t{1} << 31, 0);
    BitReader reader(writer.bytes());
    const auto decoded = decode_generator_state(reader);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), CodecError::ValueOutOfRange);
    EXPECT_EQ(static_cast<int>(decoded.error()), 2);
}

TEST(GeneratorCodec, EveryCutStreamFailsAsEnded) {
    BitWriter writer;
    encode_generator_state(writer, sample());
    const std::vector<std::uint8_t> bytes(writer.bytes().begin(), writer.bytes().end());
    for (std::size_t length = 0; length + 1 < bytes.size(); ++length) {
        BitReader reader(std::span(bytes.data(), length));
        const auto decoded = decode_generator_state(reader);
        ASSERT_FALSE(decoded.has_value()) << length;
        EXPECT_EQ(decoded.error(), CodecError::UnexpectedEnd) << length;
    }
}

} // namespace
