#include "kerv_sim/checkpoint/id_set.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace kerv_sim::checkpoint;
using namespace kerv_sim::checkpoint::id_set;
using kerv_codec::bits::checkpoint_write_u64_delta;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const BitWriter& writer) {
    const auto span = writer.bytes();
    return {span.begin(), span.end()};
}

Bytes encode(const IdSet& set, const IdSet* baseline) {
    BitWriter writer;
    EXPECT_TRUE(checkpoint_write_id_set(set, writer, baseline).has_value());
    return bytes_of(writer);
}

// A stream holding a count and then raw id words, as a hostile peer might send it.
Bytes raw_stream(std::uint64_t count, const std::vector<std::uint64_t>& ids) {
    BitWriter writer;
    writer.write_varint(count);
    for (const std::uint64_t id : ids)
        checkpoint_write_u64_delta(writer, id, 0);
    return bytes_of(writer);
}

TEST(IdSetCodec, RoundTripsAndIgnoresBaselinesOnBothSides) {
    const IdSet empty;
    const IdSet other{1, 2, 3};
    const std::vector<IdSet> sets = {{}, {0}, {0, 7}, {3, 900, 0xFFFFFFFFu}, other};
    for (const IdSet& set : sets) {
        const Bytes plain = encode(set, nullptr);
        IdSet superset = set;
        superset.insert({11, 12});
        EXPECT_EQ(encode(set, &superset), plain);
        EXPECT_EQ(encode(set, &empty), plain);
        for (const IdSet* baseline : {static_cast<const IdSet*>(nullptr), &empty, &other}) {
            BitReader reader(plain);
            const auto decoded = checkpoint_read_id_set(reader, baseline);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(*decoded, set);
            EXPECT_TRUE(checkpoint_expect_end(reader).has_value());
        }
    }
}

TEST(IdSetCodec, IdsAreWrittenInFullInAscendingOrder) {
    // {0, 7}: the count, one bit for the id 0, then 16 bits for 7: a 1, 61 in 6 bits, 2 in 6
    // bits and the three bits of 7.
    BitWriter expected;
    expected.write_varint(2);
    expected.push_bool(false);
    expected.push_bool(true);
    ASSERT_TRUE(expected.write_bits(61, 6).has_value());
    ASSERT_TRUE(expected.write_bits(2, 6).has_value());
    ASSERT_TRUE(expected.write_bits(7, 3).has_value());
    BitWriter actual;
    ASSERT_TRUE(checkpoint_write_id_set({7, 0}, actual).has_value());
    EXPECT_EQ(actual.bit_len(), expected.bit_len());
    EXPECT_EQ(bytes_of(actual), bytes_of(expected));

    BitWriter empty;
    ASSERT_TRUE(checkpoint_write_id_set({}, empty).has_value());
    BitWriter zero_count;
    zero_count.write_varint(0);
    EXPECT_EQ(empty.bit_len(), zero_count.bit_len());
}

TEST(IdSetCodec, ReaderRefusesWhatTheWriterNeverProduces) {
    const CheckpointError out_of_range = CheckpointError::bits(CodecError::ValueOutOfRange);
    Bytes cut_short = raw_stream(2, {1, 0xFFFFFFFFu});
    cut_short.pop_back();
    struct Case {
        const char* what;
        Bytes stream;
        CheckpointError error;
    };
    const Case cases[] = {
        {"repeated id", raw_stream(2, {5, 5}), set_items_out_of_order()},
        {"descending ids", raw_stream(2, {5, 3}), set_items_out_of_order()},
        {"disorder after a good pair", raw_stream(3, {1, 9, 4}), set_items_out_of_order()},
        {"id above 32 bits", raw_stream(1, {0x100000000ull}), out_of_range},
        {"count above the ceiling", raw_stream(0x1000001, std::vector<std::uint64_t>(4, 0)),
         out_of_range},
        {"count above the bits left", raw_stream(40, {1, 2}), out_of_range},
        {"ids cut short", cut_short, CheckpointError::bits(CodecError::UnexpectedEnd)},
    };
    for (const Case& c : cases) {
        BitReader reader(c.stream);
        const auto decoded = checkpoint_read_id_set(reader);
        ASSERT_FALSE(decoded.has_value()) << c.what;
        EXPECT_EQ(decoded.error(), c.error) << c.what;
    }
    EXPECT_EQ(checkpoint_error_message(set_items_out_of_order()),
              "checkpoint: set items out of order");
}

} // namespace
