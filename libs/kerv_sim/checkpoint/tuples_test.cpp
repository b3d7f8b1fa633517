#include "kerv_sim/checkpoint/tuples.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace {

using namespace kerv_sim::checkpoint;
using namespace kerv_sim::checkpoint::tuples;
using kerv_codec::bits::checkpoint_write_u64_delta;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const BitWriter& writer) {
    const auto span = writer.bytes();
    return {span.begin(), span.end()};
}

std::uint64_t f64_word(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

TEST(F64U16Pair, MembersCodeAgainstTheBaselineMembers) {
    const F64U16Pair pair{12.25, 40000};
    const F64U16Pair near{12.25, 3};
    const F64U16Pair zero{0.0, 0};
    for (const F64U16Pair* baseline : {static_cast<const F64U16Pair*>(nullptr), &near, &zero}) {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_f64_u16_pair(pair, writer, baseline).has_value());
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        const auto decoded = checkpoint_read_f64_u16_pair(reader, baseline);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, pair);
        EXPECT_EQ(reader.bit_pos(), writer.bit_len());
    }

    // Unchanged members cost a bit each, and zero without a baseline is unchanged.
    BitWriter same;
    ASSERT_TRUE(checkpoint_write_f64_u16_pair(pair, same, &pair).has_value());
    EXPECT_EQ(same.bit_len(), 2u);
    BitWriter zeros;
    ASSERT_TRUE(checkpoint_write_f64_u16_pair(zero, zeros).has_value());
    EXPECT_EQ(zeros.bit_len(), 2u);

    // The float comes first: only the second member changed from `near`.
    BitWriter expected;
    expected.push_bool(false);
    checkpoint_write_u64_delta(expected, 40000, 3);
    BitWriter actual;
    ASSERT_TRUE(checkpoint_write_f64_u16_pair(pair, actual, &near).has_value());
    EXPECT_EQ(bytes_of(actual), bytes_of(expected));
}

TEST(F64U16Pair, ReaderRefusesASecondMemberAboveU16) {
    BitWriter writer;
    checkpoint_write_u64_delta(writer, f64_word(1.0), 0);
    checkpoint_write_u64_delta(writer, 65536, 0);
    const Bytes data = bytes_of(writer);
    BitReader reader(data);
    const auto decoded = checkpoint_read_f64_u16_pair(reader);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), CheckpointError::bits(CodecError::ValueOutOfRange));

    const Bytes cut(data.begin(), data.begin() + 2);
    BitReader short_reader(cut);
    const auto truncated = checkpoint_read_f64_u16_pair(short_reader);
    ASSERT_FALSE(truncated.has_value());
    EXPECT_EQ(truncated.error(), CheckpointError::bits(CodecError::UnexpectedEnd));
}

TEST(Sample, ReadsTheTupleFormInMemberOrder) {
    const Sample sample{900000000001ull, -3.5, 1e300};
    const Sample base{900000000000ull, -3.5, 0.0};
    BitWriter expected;
    checkpoint_write_u64_delta(expected, std::get<0>(sample), std::get<0>(base));
    expected.push_bool(false);
    checkpoint_write_u64_delta(expected, f64_word(1e300), 0);
    BitWriter generic;
    ASSERT_TRUE(checkpoint_encode(sample, generic, &base).has_value());
    ASSERT_EQ(bytes_of(generic), bytes_of(expected));

    for (const Sample* baseline : {static_cast<const Sample*>(nullptr), &base}) {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_encode(sample, writer, baseline).has_value());
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        const auto decoded = checkpoint_read_sample(reader, baseline);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, sample);
        EXPECT_EQ(reader.bit_pos(), writer.bit_len());

        const Bytes cut(data.begin(), data.end() - 1);
        BitReader short_reader(cut);
        const auto truncated = checkpoint_read_sample(short_reader, baseline);
        ASSERT_FALSE(truncated.has_value());
        EXPECT_EQ(truncated.error(), CheckpointError::bits(CodecError::UnexpectedEnd));
    }
}

TEST(TwoFloatRecord, NumberLeadsThenTheFloatsThenTheFlag) {
    const TwoFloatRecord record{1.5, 2.5, 7, true};
    BitWriter expected;
    checkpoint_write_u64_delta(expected, 7, 0);
    checkpoint_write_u64_delta(expected, f64_word(1.5), 0);
    checkpoint_write_u64_delta(expected, f64_word(2.5), 0);
    expected.push_bool(true);
    BitWriter actual;
    ASSERT_TRUE(checkpoint_write_two_float_record(record, actual).has_value());
    EXPECT_EQ(actual.bit_len(), expected.bit_len());
    EXPECT_EQ(bytes_of(actual), bytes_of(expected));

    // Against a baseline every member but the flag is a delta; the flag is still a plain bit.
    const TwoFloatRecord base{1.5, -2.0, 7, true};
    BitWriter against;
    ASSERT_TRUE(checkpoint_write_two_float_record(record, against, &base).has_value());
    BitWriter expected_against;
    expected_against.push_bool(false);
    expected_against.push_bool(false);
    expected_against.write_f64_delta(2.5, -2.0);
    expected_against.push_bool(true);
    EXPECT_EQ(bytes_of(against), bytes_of(expected_against));

    for (const TwoFloatRecord* baseline : {static_cast<const TwoFloatRecord*>(nullptr), &base}) {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_two_float_record(record, writer, baseline).has_value());
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        const auto decoded = checkpoint_read_two_float_record(reader, baseline);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, record);
        EXPECT_EQ(reader.bit_pos(), writer.bit_len());
    }
}

TEST(TwoFloatRecord, ReaderRefusesANumberAboveU32AndStopsThere) {
    BitWriter writer;
    checkpoint_write_u64_delta(writer, 0x100000000ull, 0);
    const Bytes data = bytes_of(writer);
    BitReader reader(data);
    const auto decoded = checkpoint_read_two_float_record(reader);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), CheckpointError::bits(CodecError::ValueOutOfRange));

    // Three unchanged members, then the stream ends where the flag should be: skip five of
    // the eight zero bits of one byte.
    const Bytes one_byte = {0};
    BitReader end_reader(one_byte);
    ASSERT_TRUE(end_reader.read_bits(5).has_value());
    const auto truncated = checkpoint_read_two_float_record(end_reader);
    ASSERT_FALSE(truncated.has_value());
    EXPECT_EQ(truncated.error(), CheckpointError::bits(CodecError::UnexpectedEnd));
}

TEST(AiRuleError, DisplaysItsPrefixDirectlyFollowedByItsText) {
    EXPECT_EQ(ai_rule_error_message({AiRuleError::Kind::InvalidInput, "wing has no leader"}),
              "invalid AI input: wing has no leader");
    EXPECT_EQ(ai_rule_error_message({AiRuleError::Kind::Unspecified, "rule 4"}),
              "unspecified AI rule: rule 4");
    std::string out = "wing 3: ";
    fmt_two_state({AiRuleError::Kind::InvalidInput, ""}, out);
    EXPECT_EQ(out, "wing 3: invalid AI input: ");
}

} // namespace
