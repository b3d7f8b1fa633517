#include "kerv_sim/checkpoint/native_rng.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace kerv_sim::checkpoint;
using namespace kerv_sim::checkpoint::native_rng;
using kerv_codec::bits::checkpoint_write_u64_delta;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const BitWriter& writer) {
    const auto span = writer.bytes();
    return {span.begin(), span.end()};
}

// A generator in mid-run: mixed signs and the extremes of i32.
NativeRng busy_rng() {
    NativeRng rng;
    for (std::size_t i = 0; i < rng.table.size(); ++i)
        rng.table[i] = static_cast<std::int32_t>(0x9E3779B9u * static_cast<std::uint32_t>(i + 1));
    rng.table[3] = std::numeric_limits<std::int32_t>::min();
    rng.table[4] = std::numeric_limits<std::int32_t>::max();
    rng.state = -1234567;
    rng.output = 2147483646;
    return rng;
}

std::uint64_t bits_of(const NativeRng& rng, const NativeRng* baseline) {
    BitWriter writer;
    EXPECT_TRUE(checkpoint_write_flight_substate(rng, writer, baseline).has_value());
    return writer.bit_len();
}

TEST(NativeRngCodec, RoundTripsWithAndWithoutBaseline) {
    const NativeRng rng = busy_rng();
    NativeRng moved = rng;
    moved.state = 77;
    moved.table[0] = -5;
    const NativeRng nearby = moved;
    const NativeRng zero{};
    for (const NativeRng* baseline : {static_cast<const NativeRng*>(nullptr), &zero, &nearby}) {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_flight_substate(rng, writer, baseline).has_value());
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        const auto decoded = checkpoint_read_flight_substate(reader, baseline);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, rng);
        EXPECT_EQ(reader.bit_pos(), writer.bit_len());
    }
    // No baseline and a zero baseline give the same bits.
    EXPECT_EQ(bits_of(rng, nullptr), bits_of(rng, &zero));
}

TEST(NativeRngCodec, FieldsTravelInTheirOrderAgainstTheBaselineFields) {
    const NativeRng rng = busy_rng();
    const NativeRng unchanged = rng;
    EXPECT_EQ(bits_of(rng, &unchanged), 34u);

    // Lay the stream down by hand: running value, last drawn value, then the table, each
    // against the baseline's same field.
    NativeRng base = busy_rng();
    base.state = 5;
    base.output = -9;
    base.table[31] = 100;
    const auto word = [](std::int32_t v) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    };
    BitWriter expected;
    checkpoint_write_u64_delta(expected, word(rng.state), word(base.state));
    checkpoint_write_u64_delta(expected, word(rng.output), word(base.output));
    for (std::size_t i = 0; i < rng.table.size(); ++i)
        checkpoint_write_u64_delta(expected, word(rng.table[i]), word(base.table[i]));
    BitWriter actual;
    ASSERT_TRUE(checkpoint_write_flight_substate(rng, actual, &base).has_value());
    EXPECT_EQ(actual.bit_len(), expected.bit_len());
    EXPECT_EQ(bytes_of(actual), bytes_of(expected));
}

TEST(NativeRngCodec, NegativeValuesCodeTheirSignExtension) {
    NativeRng rng;
    rng.state = -3;
    BitWriter expected;
    checkpoint_write_u64_delta(expected, 0xFFFFFFFFFFFFFFFDull, 0);
    expected.push_bool(false); // last drawn value: unchanged from zero
    for (int i = 0; i < 32; ++i)
        expected.push_bool(false);
    BitWriter actual;
    ASSERT_TRUE(checkpoint_write_flight_substate(rng, actual).has_value());
    EXPECT_EQ(bytes_of(actual), bytes_of(expected));

    const Bytes data = bytes_of(actual);
    BitReader reader(data);
    const auto decoded = checkpoint_read_flight_substate(reader);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->state, -3);
}

TEST(NativeRngCodec, EqualTableEntriesAreEachCodedInFull) {
    NativeRng rng;
    rng.table.fill(16807);
    BitWriter one;
    checkpoint_write_u64_delta(one, 16807, 0);
    EXPECT_EQ(bits_of(rng, nullptr), 2 + 32 * one.bit_len());
}

TEST(NativeRngCodec, AWordOutsideI32FailsAtAnyField) {
    // Field index 0 is the running value, 1 the last drawn value, 2.. the table.
    const std::uint64_t bad_words[] = {
        0x0000000080000000ull, // bit 31 set, high half clear
        0xFFFFFFFF7FFFFFFFull, // bit 31 clear, high half set
        0x0000000100000000ull,
    };
    for (const std::uint64_t bad : bad_words) {
        for (const std::size_t field :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{20}, std::size_t{33}}) {
            BitWriter writer;
            for (std::size_t i = 0; i < 34; ++i)
                checkpoint_write_u64_delta(writer, i == field ? bad : i, 0);
            const Bytes data = bytes_of(writer);
            BitReader reader(data);
            const auto decoded = checkpoint_read_flight_substate(reader);
            ASSERT_FALSE(decoded.has_value()) << bad << " at field " << field;
            EXPECT_EQ(decoded.error(), CodecError::ValueOutOfRange);
        }
    }
}

TEST(NativeRngCodec, TruncationAndMalformedDeltasKeepTheirCodes) {
    BitWriter writer;
    ASSERT_TRUE(checkpoint_write_flight_substate(busy_rng(), writer).has_value());
    Bytes data = bytes_of(writer);
    data.resize(data.size() / 2);
    BitReader reader(data);
    const auto truncated = checkpoint_read_flight_substate(reader);
    ASSERT_FALSE(truncated.has_value());
    EXPECT_EQ(truncated.error(), CodecError::UnexpectedEnd);

    // The codec object reports the same code as a checkpoint error.
    BitReader again(data);
    const auto wrapped = NativeRngCodec{}.decode(again, nullptr);
    ASSERT_FALSE(wrapped.has_value());
    EXPECT_EQ(wrapped.error(), CheckpointError::bits(CodecError::UnexpectedEnd));
}

} // namespace
