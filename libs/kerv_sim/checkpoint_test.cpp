#include "kerv_sim/checkpoint.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace kerv_sim::checkpoint;
using kerv_codec::bits::checkpoint_write_u64_delta;

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const BitWriter& writer) {
    const auto span = writer.bytes();
    return {span.begin(), span.end()};
}

// The stream's bits in order, for comparing short encodings bit by bit.
std::string bit_string(const BitWriter& writer) {
    std::string out;
    const auto data = writer.bytes();
    for (std::uint64_t i = 0; i < writer.bit_len(); ++i)
        out += ((data[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1) != 0 ? '1' : '0';
    return out;
}

// The bits of a `width`-bit field, least significant first, as the stream holds them.
std::string field_bits(std::uint64_t value, int width) {
    std::string out;
    for (int i = 0; i < width; ++i)
        out += ((value >> i) & 1) != 0 ? '1' : '0';
    return out;
}

CheckpointError bits_error(CodecError code) {
    return CheckpointError::bits(code);
}

template <class T> CheckpointError error_of(const CheckpointResult<T>& result) {
    EXPECT_FALSE(result.has_value());
    return result.has_value() ? CheckpointError{} : result.error();
}

// Encodes with the default form of T and decodes it back against the same baseline.
template <class T> void expect_round_trip(const T& value, const T* baseline) {
    BitWriter writer;
    ASSERT_TRUE(checkpoint_encode(value, writer, baseline).has_value());
    const Bytes data = bytes_of(writer);
    BitReader reader(data);
    const auto decoded = checkpoint_decode<T>(reader, baseline);
    ASSERT_TRUE(decoded.has_value()) << checkpoint_error_message(decoded.error());
    EXPECT_EQ(reader.bit_pos(), writer.bit_len());
    if constexpr (std::is_same_v<T, double>)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*decoded), std::bit_cast<std::uint64_t>(value));
    else
        EXPECT_EQ(*decoded, value);
}

// ---------------------------------------------------------------------------------------------
// Errors

TEST(CheckpointError, MessagesCarryThePrefixAndTheInnerText) {
    struct Case {
        CheckpointError error;
        std::string message;
    };
    const Case cases[] = {
        {CheckpointError::bits(CodecError::UnexpectedEnd),
         "checkpoint: the data ended before the field did"},
        {CheckpointError::bits(CodecError::BadXor),
         "checkpoint: exclusive-or record counts exceed 64 bits"},
        {CheckpointError::from_research(
             ResearchAdapterError::exact_state(CodecError::NonCanonical)),
         "checkpoint: exact flight state: non-canonical encoding"},
        {CheckpointError::from_research(ResearchAdapterError::not_coded()),
         "checkpoint: the native research adapter's state is not coded"},
        {CheckpointError::from_research(ResearchAdapterError::aircraft_mismatch("no engines")),
         "checkpoint: exact flight state does not fit its aircraft type: no engines"},
        {CheckpointError::not_coded("the tower queue"),
         "checkpoint: the tower queue is not coded yet"},
        {CheckpointError::message("map keys out of order"), "checkpoint: map keys out of order"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkpoint_error_message(c.error), c.message);
}

TEST(CheckpointError, EveryBitErrorKeepsItsOwnText) {
    const std::pair<CodecError, const char*> cases[] = {
        {CodecError::UnexpectedEnd, "the data ended before the field did"},
        {CodecError::InvalidWidth, "bit width out of range"},
        {CodecError::ValueOutOfRange, "value does not fit its field"},
        {CodecError::VarintTooLong, "variable-length integer is too long"},
        {CodecError::VarintOverflow, "variable-length integer overflows 64 bits"},
        {CodecError::NonCanonical, "non-canonical encoding"},
        {CodecError::InvalidLadder, "bucket ladder widths must ascend from 1 to 64"},
        {CodecError::BadBucket, "bucket index beyond the ladder"},
        {CodecError::StringTooLong, "string is longer than 255 bytes"},
        {CodecError::InvalidUtf8, "string is not valid UTF-8"},
        {CodecError::BadXor, "exclusive-or record counts exceed 64 bits"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(checkpoint_error_message(bits_error(code)), std::string("checkpoint: ") + text);
}

TEST(CheckpointError, RawResultsBecomeBitErrors) {
    EXPECT_EQ(from_raw(CodecResult<int>(std::unexpected(CodecError::InvalidUtf8))).error(),
              bits_error(CodecError::InvalidUtf8));
    EXPECT_EQ(*from_raw(CodecResult<int>(7)), 7);
}

// ---------------------------------------------------------------------------------------------
// Delta words and the integer forms

TEST(CheckpointDelta, LaysDownTheDocumentedBits) {
    {
        // Unchanged: a single 0 bit, read back as the baseline.
        BitWriter writer;
        const std::uint32_t base = 0xDEADBEEF;
        ASSERT_TRUE(checkpoint_write_u32(0xDEADBEEF, writer, &base));
        EXPECT_EQ(bit_string(writer), "0");
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(*checkpoint_read_u32(reader, &base), 0xDEADBEEFu);
    }
    {
        // 5 against 4: one differing bit at position 0 has L = 63 and a one-bit span.
        BitWriter writer;
        const std::uint64_t base = 4;
        ASSERT_TRUE(checkpoint_write_u64(5, writer, &base));
        EXPECT_EQ(bit_string(writer), "1" + field_bits(63, 6) + field_bits(0, 6) + "1");
    }
    {
        // 1 against nothing: 14 bits, the bytes 0x7F 0x20.
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_u64(1, writer));
        EXPECT_EQ(writer.bit_len(), 14u);
        EXPECT_EQ(bytes_of(writer), (Bytes{0x7F, 0x20}));
    }
    {
        // Only bits 63 and 0 differ: the widest span, 77 bits.
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_u64(0x8000000000000001ull, writer));
        EXPECT_EQ(writer.bit_len(), 77u);
    }
    {
        // An i32 of -1 sign-extends to all ones: L = 0 and a 64-bit span.
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_i32(-1, writer));
        EXPECT_EQ(bit_string(writer).substr(0, 13), "1" + field_bits(0, 6) + field_bits(63, 6));
        EXPECT_EQ(writer.bit_len(), 77u);
    }
    {
        // 1.0 (pattern 0x3FF0000000000000) has L = 2 and a ten-bit span: 23 bits.
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_f64(1.0, writer));
        EXPECT_EQ(writer.bit_len(), 23u);
    }
}

TEST(CheckpointDelta, EveryFormRoundTripsAgainstEveryKindOfBaseline) {
    const std::uint8_t u8b = 200;
    const std::int8_t i8b = -100;
    const std::int16_t i16b = 3;
    const std::int32_t i32b = std::numeric_limits<std::int32_t>::min();
    const std::int64_t i64b = -1;
    const std::uint16_t u16b = 65535;
    const double f64b = 2.5;
    for (const std::uint8_t v : {0, 1, 127, 128, 200, 255}) {
        expect_round_trip<std::uint8_t>(v, nullptr);
        expect_round_trip<std::uint8_t>(v, &u8b);
    }
    for (const std::int8_t v : {-128, -1, 0, 1, 127}) {
        expect_round_trip<std::int8_t>(v, nullptr);
        expect_round_trip<std::int8_t>(v, &i8b);
    }
    for (const std::int16_t v : {-32768, -1, 0, 32767}) {
        expect_round_trip<std::int16_t>(v, nullptr);
        expect_round_trip<std::int16_t>(v, &i16b);
    }
    for (const std::int32_t v : {std::numeric_limits<std::int32_t>::min(), -1, 0,
                                 std::numeric_limits<std::int32_t>::max()}) {
        expect_round_trip<std::int32_t>(v, nullptr);
        expect_round_trip<std::int32_t>(v, &i32b);
    }
    for (const std::int64_t v : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-5},
                                 std::numeric_limits<std::int64_t>::max()}) {
        expect_round_trip<std::int64_t>(v, nullptr);
        expect_round_trip<std::int64_t>(v, &i64b);
    }
    for (const std::uint16_t v : {0, 1, 65535}) {
        expect_round_trip<std::uint16_t>(v, nullptr);
        expect_round_trip<std::uint16_t>(v, &u16b);
    }
    for (const double v : {0.0, -0.0, 1.0, -2.5, std::numeric_limits<double>::infinity(),
                           std::bit_cast<double>(0x7FF8000000001234ull)}) {
        expect_round_trip<double>(v, nullptr);
        expect_round_trip<double>(v, &f64b);
    }
}

TEST(CheckpointDelta, NegativeZeroIsAChangeFromZero) {
    BitWriter writer;
    ASSERT_TRUE(checkpoint_write_f64(-0.0, writer));
    EXPECT_GT(writer.bit_len(), 1u);
}

// A stream holding one raw delta word of `value` against 0.
Bytes delta_word(std::uint64_t value) {
    BitWriter writer;
    checkpoint_write_u64_delta(writer, value, 0);
    return bytes_of(writer);
}

TEST(CheckpointDelta, ReadersRefuseWordsThatDoNotFitTheirField) {
    {
        const Bytes data = delta_word(256);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_u8(reader)), bits_error(CodecError::ValueOutOfRange));
    }
    {
        const Bytes data = delta_word(65536);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_u16(reader)), bits_error(CodecError::ValueOutOfRange));
    }
    {
        const Bytes data = delta_word(0x100000000ull);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_u32(reader)), bits_error(CodecError::ValueOutOfRange));
        BitReader raw(data);
        EXPECT_EQ(checkpoint_read_u32_raw(raw).error(), CodecError::ValueOutOfRange);
    }
    {
        // 2^31 is not the sign extension of any i32.
        const Bytes data = delta_word(0x80000000ull);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_i32(reader)), bits_error(CodecError::ValueOutOfRange));
    }
    {
        // The sign-extended word of -128 is an i8; the word 128 is not.
        const Bytes low = delta_word(static_cast<std::uint64_t>(std::int64_t{-128}));
        BitReader reader(low);
        EXPECT_EQ(*checkpoint_read_i8(reader), -128);
        const Bytes high = delta_word(128);
        BitReader refused(high);
        EXPECT_EQ(error_of(checkpoint_read_i8(refused)), bits_error(CodecError::ValueOutOfRange));
    }
    {
        const Bytes data = delta_word(static_cast<std::uint64_t>(std::int64_t{-40000}));
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_i16(reader)), bits_error(CodecError::ValueOutOfRange));
    }
}

TEST(CheckpointDelta, MalformedWordsFailWithTheirBitError) {
    struct Case {
        const char* what;
        std::uint64_t leading;
        std::uint64_t span_less_one;
        std::uint64_t span;
        CodecError error;
    };
    const Case cases[] = {
        {"leading zeros plus span above 64", 60, 4, 0b10001, CodecError::BadXor},
        {"span ending in a zero bit", 58, 4, 0b10010, CodecError::NonCanonical},
        {"span starting with a zero bit", 58, 4, 0b01001, CodecError::NonCanonical},
    };
    for (const Case& c : cases) {
        BitWriter writer;
        writer.push_bool(true);
        ASSERT_TRUE(writer.write_bits(c.leading, 6));
        ASSERT_TRUE(writer.write_bits(c.span_less_one, 6));
        ASSERT_TRUE(writer.write_bits(c.span, static_cast<std::uint32_t>(c.span_less_one + 1)));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_u64(reader)), bits_error(c.error)) << c.what;
        BitReader raw(data);
        EXPECT_EQ(checkpoint_read_f64_raw(raw).error(), c.error) << c.what;
    }
    BitReader empty(std::span<const std::uint8_t>{});
    EXPECT_EQ(error_of(checkpoint_read_f64(empty)), bits_error(CodecError::UnexpectedEnd));
    EXPECT_EQ(error_of(checkpoint_read_bool(empty)), bits_error(CodecError::UnexpectedEnd));
}

TEST(CheckpointVectors, ComponentsCodeAgainstTheBaselineComponents) {
    const Vec3 base{1.0, 2.0, 3.0};
    {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_vec3(base, writer, &base));
        EXPECT_EQ(bit_string(writer), "000");
        BitWriter zero;
        ASSERT_TRUE(checkpoint_write_vec3(Vec3{}, zero));
        EXPECT_EQ(bit_string(zero), "000");
    }
    {
        const Vec3 value{1.0, -7.25, 3.0};
        BitWriter field;
        BitWriter raw;
        ASSERT_TRUE(checkpoint_write_vec3(value, field, &base));
        ASSERT_TRUE(checkpoint_write_vec3_raw(value, raw, &base));
        EXPECT_EQ(bytes_of(field), bytes_of(raw));
        const Bytes data = bytes_of(field);
        BitReader reader(data);
        EXPECT_EQ(*checkpoint_read_f64x3(reader, &base), value);
        BitReader again(data);
        EXPECT_EQ(*checkpoint_read_vec3(again, &base), value);
    }
    {
        const Vec2 base2{4.0, 5.0};
        const Vec2 value{4.0, 6.0};
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_vec2(value, writer, &base2));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(*checkpoint_read_vec2(reader, &base2), value);
    }
    {
        const std::array<std::int32_t, 3> base3{1, -2, 3};
        const std::array<std::int32_t, 3> value{1, 5, -9};
        BitWriter writer;
        ASSERT_TRUE(checkpoint_encode(value, writer, &base3));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(*checkpoint_read_i32x3(reader, &base3), value);
    }
}

// ---------------------------------------------------------------------------------------------
// Lengths, strings and the end check

TEST(CheckpointLength, CountRuleBoundsByCeilingAndBitsLeft) {
    struct Case {
        const char* what;
        std::uint64_t count;
        std::uint64_t padding_bits; // zero bits after the varint
        bool accepted;
    };
    const Case cases[] = {
        {"ceiling exactly, enough bits", kMaxCheckpointLen, kMaxCheckpointLen, true},
        {"one above the ceiling", kMaxCheckpointLen + 1, kMaxCheckpointLen + 8, false},
        {"count equal to the bits left", 100, 100, true},
        {"one more than the bits left", 100, 99, false},
        {"ten with nine bits left", 10, 9, false},
        {"zero with nothing left", 0, 0, true},
    };
    for (const Case& c : cases) {
        // The reader sees whole bytes: a few leading bits, skipped before the count, make the
        // bits left after it exactly as planned.
        const auto lead = static_cast<std::uint32_t>((8 - c.padding_bits % 8) % 8);
        BitWriter writer;
        ASSERT_TRUE(writer.write_bits(0, lead));
        writer.write_varint(c.count); // the writer refuses counts above the ceiling
        for (std::uint64_t left = c.padding_bits; left > 0;) {
            const std::uint32_t w = left >= 64 ? 64 : static_cast<std::uint32_t>(left);
            ASSERT_TRUE(writer.write_bits(0, w));
            left -= w;
        }
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        ASSERT_TRUE(reader.read_bits(lead).has_value());
        const auto count = checkpoint_read_len(reader);
        if (c.accepted) {
            ASSERT_TRUE(count.has_value()) << c.what;
            EXPECT_EQ(*count, c.count) << c.what;
        } else {
            EXPECT_EQ(error_of(count), bits_error(CodecError::ValueOutOfRange)) << c.what;
        }
    }
}

TEST(CheckpointLength, WritersRefuseCountsTheReaderWouldRefuse) {
    {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_len(writer, kMaxCheckpointLen));
        EXPECT_EQ(error_of(checkpoint_write_len(writer, kMaxCheckpointLen + 1)),
                  bits_error(CodecError::ValueOutOfRange));
    }
    // The collections and texts stop at the count, before any element.
    const std::vector<bool> flags(kMaxCheckpointLen + 1, false);
    const std::string text(kMaxCheckpointLen + 1, 'a');
    BitWriter sequence;
    EXPECT_EQ(error_of(checkpoint_encode(flags, sequence)),
              bits_error(CodecError::ValueOutOfRange));
    EXPECT_EQ(sequence.bit_len(), 0u);
    BitWriter string;
    EXPECT_EQ(error_of(checkpoint_write_bytes(text, string)),
              bits_error(CodecError::ValueOutOfRange));
    EXPECT_EQ(string.bit_len(), 0u);
}

TEST(CheckpointLength, EveryCountedFormRefusesACountAboveTheCeilingBeforeItsElements) {
    // One above the ceiling, with more than enough zero bits after it: each element would decode
    // from a single zero bit, so only the ceiling stops the read.
    BitWriter writer;
    writer.write_varint(kMaxCheckpointLen + 1);
    for (std::uint64_t words = kMaxCheckpointLen / 8 + 2; words > 0; --words)
        ASSERT_TRUE(writer.write_bits(0, 64));
    const Bytes data = bytes_of(writer);
    const auto refuse = [](std::uint64_t n) {
        return CheckpointError::not_coded(std::to_string(n));
    };
    const std::function<CheckpointError(BitReader&)> readers[] = {
        [](BitReader& r) { return error_of(checkpoint_read_sequence<std::vector<bool>>(r)); },
        [](BitReader& r) {
            return error_of(checkpoint_read_sequence<std::deque<std::uint8_t>>(r));
        },
        [](BitReader& r) { return error_of(checkpoint_read_ordered_map<std::uint32_t, bool>(r)); },
        [](BitReader& r) { return error_of(checkpoint_read_string(r)); },
        [&](BitReader& r) {
            return error_of(checkpoint_read_chained_sequence<std::vector<std::uint8_t>>(
                r, ~std::uint64_t{0}, refuse));
        },
    };
    for (const auto& read : readers) {
        BitReader reader(data);
        EXPECT_EQ(read(reader), bits_error(CodecError::ValueOutOfRange));
        EXPECT_LE(reader.bit_pos(), 32u); // the count alone was read
    }
}

TEST(CheckpointLength, VarintStrictnessSurfacesAsBitErrors) {
    struct Case {
        Bytes data;
        CodecError error;
    };
    const Case cases[] = {
        {{0x80, 0x00}, CodecError::NonCanonical},
        {{0x80, 0x80, 0x00}, CodecError::NonCanonical},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, CodecError::VarintOverflow},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81}, CodecError::VarintTooLong},
        {{0x80}, CodecError::UnexpectedEnd},
    };
    for (const Case& c : cases) {
        BitReader reader(c.data);
        EXPECT_EQ(error_of(checkpoint_read_len(reader)), bits_error(c.error));
    }
    // The varint 300 is 0xAC 0x02.
    BitWriter writer;
    ASSERT_TRUE(checkpoint_write_len(writer, 300));
    EXPECT_EQ(bytes_of(writer), (Bytes{0xAC, 0x02}));
}

TEST(CheckpointString, RoundTripsAndRefusesBadInput) {
    {
        // Off a byte boundary, with multi-byte characters.
        BitWriter writer;
        writer.push_bool(true);
        const std::string text = "Kr\xC3\xA4he \xE2\x82\xAC \xF0\x9F\x9B\xA9";
        ASSERT_TRUE(checkpoint_write_bytes(text, writer));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        ASSERT_TRUE(*reader.read_bit());
        EXPECT_EQ(*checkpoint_read_string(reader), text);
    }
    {
        // Three bytes announced with 20 bits left: passes the count rule, then runs out.
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_len(writer, 3));
        ASSERT_TRUE(writer.write_bits(0x4142, 16));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_string(reader)), bits_error(CodecError::UnexpectedEnd));
    }
    for (const std::string& bad : {std::string("\xC0\x80"), std::string("\xED\xA0\x80"),
                                   std::string("ab\xF4\x90\x80\x80"), std::string("\xE2\x82")}) {
        // The writer refuses what the reader would refuse, and writes nothing.
        BitWriter refused;
        EXPECT_EQ(error_of(checkpoint_write_bytes(bad, refused)),
                  bits_error(CodecError::InvalidUtf8));
        EXPECT_EQ(refused.bit_len(), 0u);

        BitWriter writer;
        writer.write_varint(bad.size());
        writer.write_bytes({reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()});
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_string(reader)), bits_error(CodecError::InvalidUtf8));
    }
    {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_len(writer, 200));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_string(reader)),
                  bits_error(CodecError::ValueOutOfRange));
    }
}

TEST(CheckpointEnd, OnlyZeroBitsMayFollowTheLastField) {
    {
        const Bytes data{0x01, 0x00};
        BitReader reader(data);
        ASSERT_TRUE(*reader.read_bit());
        EXPECT_TRUE(checkpoint_expect_end(reader).has_value());
    }
    {
        // A 1 bit at the very end: the count is every bit that was left, zeros included.
        Bytes data(12, 0x00);
        data[0] = 0x01;
        data[11] = 0x80;
        BitReader reader(data);
        ASSERT_TRUE(*reader.read_bit());
        EXPECT_EQ(checkpoint_error_message(error_of(checkpoint_expect_end(reader))),
                  "checkpoint: 95 bits left unread at the end");
    }
    {
        const Bytes data{0x03, 0x00};
        BitReader reader(data);
        ASSERT_TRUE(*reader.read_bits(1));
        EXPECT_EQ(error_of(checkpoint_expect_end(reader)),
                  CheckpointError::message("15 bits left unread at the end"));
    }
    BitReader empty(std::span<const std::uint8_t>{});
    EXPECT_TRUE(checkpoint_expect_end(empty).has_value());
}

// ---------------------------------------------------------------------------------------------
// Composite values

// A record of a u32, an optional f64 and a byte vector.
using SmallRecord = std::tuple<std::uint32_t, std::optional<double>, std::vector<std::uint8_t>>;

TEST(CheckpointComposite, RecordCostsMatchTheWorkedExample) {
    const SmallRecord value{5, std::nullopt, {1, 2}};
    {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_encode(value, writer));
        EXPECT_EQ(writer.bit_len(), 53u);
        EXPECT_EQ(bytes_of(writer), (Bytes{0x7B, 0xA1, 0x04, 0xFE, 0xC0, 0x3E, 0x10}));
        expect_round_trip<SmallRecord>(value, nullptr);
    }
    {
        const SmallRecord base{5, 2.5, {1, 3, 7}};
        BitWriter writer;
        ASSERT_TRUE(checkpoint_encode(value, writer, &base));
        EXPECT_EQ(writer.bit_len(), 25u);
        EXPECT_EQ(bytes_of(writer), (Bytes{0x08, 0xF8, 0x03, 0x01}));
        expect_round_trip<SmallRecord>(value, &base);
    }
}

TEST(CheckpointOption, PresenceAndInnerBaseline) {
    using OptU64 = std::optional<std::uint64_t>;
    const OptU64 absent;
    const OptU64 five = 5;
    struct Case {
        const char* what;
        OptU64 value;
        const OptU64* baseline;
        std::uint64_t bits;
    };
    const Case cases[] = {
        {"absent against nothing", std::nullopt, nullptr, 1},
        {"absent against a present baseline", std::nullopt, &five, 1},
        {"present against an absent baseline: coded in full", 5, &absent, 17},
        {"present against nothing", 5, nullptr, 17},
        {"present and equal to the baseline", 5, &five, 2},
    };
    for (const Case& c : cases) {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_option(c.value, writer, c.baseline));
        EXPECT_EQ(writer.bit_len(), c.bits) << c.what;
        expect_round_trip<OptU64>(c.value, c.baseline);
    }
    {
        // An always-against-zero u8 ignores a baseline that holds the same value.
        const std::optional<std::uint8_t> seven = 7;
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_option(seven, writer, &seven,
                                            AgainstZero<FieldCodec<std::uint8_t>>{}));
        EXPECT_EQ(writer.bit_len(), 17u);
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        const std::optional<std::uint8_t> other = 3;
        EXPECT_EQ(*checkpoint_read_option(reader, &other, AgainstZero<FieldCodec<std::uint8_t>>{}),
                  seven);
    }
    {
        // An optional optional u32, present with an absent inner value: 1 then 0.
        const std::optional<std::optional<std::uint32_t>> value = std::optional<std::uint32_t>{};
        BitWriter writer;
        ASSERT_TRUE(checkpoint_encode(value, writer));
        EXPECT_EQ(bit_string(writer), "10");
        expect_round_trip(value, &value);
    }
    {
        BitReader empty(std::span<const std::uint8_t>{});
        EXPECT_EQ(error_of(checkpoint_read_option<double>(empty)),
                  bits_error(CodecError::UnexpectedEnd));
    }
}

TEST(CheckpointOption, BoxedRecordsCodeLikeOptionalRecords) {
    using Inner = std::tuple<std::uint64_t, double>;
    const std::unique_ptr<Inner> base = std::make_unique<Inner>(3, 1.5);
    const std::unique_ptr<Inner> value = std::make_unique<Inner>(3, 2.5);
    const std::optional<Inner> base_opt = *base;
    BitWriter boxed;
    BitWriter plain;
    ASSERT_TRUE(checkpoint_encode(value, boxed, &base));
    ASSERT_TRUE(checkpoint_write_option(std::optional<Inner>{*value}, plain, &base_opt));
    EXPECT_EQ(bytes_of(boxed), bytes_of(plain));
    const Bytes data = bytes_of(boxed);
    BitReader reader(data);
    const auto decoded = checkpoint_decode<std::unique_ptr<Inner>>(reader, &base);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_NE(*decoded, nullptr);
    EXPECT_EQ(**decoded, *value);
    BitWriter absent;
    ASSERT_TRUE(checkpoint_encode(std::unique_ptr<Inner>{}, absent, &base));
    EXPECT_EQ(bit_string(absent), "0");
}

TEST(CheckpointFixedArray, ElementIAgainstBaselineElementI) {
    // Five optional store slots against a baseline whose slot 2 is absent.
    using Slots = std::array<std::optional<std::uint32_t>, 5>;
    const Slots base{10, 11, std::nullopt, 13, std::nullopt};
    const Slots value{10, 11, 12, 13, std::nullopt};
    BitWriter writer;
    ASSERT_TRUE(checkpoint_encode(value, writer, &base));
    // Slots 0, 1, 3: presence + unchanged; slot 2: presence + 12 against 0 (two-bit span);
    // slot 4: absent.
    EXPECT_EQ(writer.bit_len(), 2u + 2u + (1u + 14u + 1u) + 2u + 1u);
    expect_round_trip(value, &base);

    // The first failing element ends the read with its error.
    const Bytes data = delta_word(300);
    BitReader reader(data);
    EXPECT_EQ(error_of(checkpoint_read_array<std::uint8_t, 2>(reader)),
              bits_error(CodecError::ValueOutOfRange));
}

TEST(CheckpointSequence, CountThenElementsAgainstTheBaselinePrefix) {
    using U8s = std::vector<std::uint8_t>;
    {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_encode(U8s{}, writer));
        EXPECT_EQ(bit_string(writer), "00000000");
    }
    {
        // Equal to the baseline: the count and one bit per byte.
        const U8s value{9, 8, 7, 6};
        BitWriter writer;
        ASSERT_TRUE(checkpoint_encode(value, writer, &value));
        EXPECT_EQ(writer.bit_len(), 8u + 4u);
    }
    {
        // Grown from two to three: the third element codes against none.
        const std::vector<std::uint64_t> base{1, 2};
        const std::vector<std::uint64_t> value{1, 2, 1};
        BitWriter writer;
        ASSERT_TRUE(checkpoint_encode(value, writer, &base));
        EXPECT_EQ(writer.bit_len(), 8u + 1u + 1u + 14u);
        expect_round_trip(value, &base);
        // Shrunk: the baseline's extra elements cost nothing.
        BitWriter shrunk;
        ASSERT_TRUE(checkpoint_encode(std::vector<std::uint64_t>{1}, shrunk, &base));
        EXPECT_EQ(shrunk.bit_len(), 9u);
    }
    {
        const std::deque<double> base{1.5, -3.0};
        const std::deque<double> value{1.5, 4.0, 8.0};
        expect_round_trip(value, &base);
    }
    {
        // A count that the bits left cannot hold fails before any element is read.
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_len(writer, 10));
        ASSERT_TRUE(writer.write_bits(0, 8));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_sequence<std::vector<bool>>(reader)),
                  bits_error(CodecError::ValueOutOfRange));
    }
    {
        // An element's own failure comes back unchanged.
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_len(writer, 2));
        ASSERT_TRUE(checkpoint_write_enum_tag(1, writer));
        ASSERT_TRUE(checkpoint_write_enum_tag(9, writer));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        enum class Side : std::uint8_t { Blue, Red, Neutral };
        const auto decoded = checkpoint_read_sequence<std::vector<Side>>(
            reader, nullptr, VarintEnumCodec<Side>{{"Side", 3}});
        EXPECT_EQ(error_of(decoded), CheckpointError::message("Side has no variant 9"));
    }
}

TEST(CheckpointSequence, ChainedElementsCodeAgainstTheOneBefore) {
    using Ring = std::deque<Vec3>;
    const auto refuse = [](std::uint64_t n) {
        return CheckpointError::message("a ring of " + std::to_string(n) + " puffs is too long");
    };
    const Ring ring{{1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, {1.0, 2.5, 3.0}};
    BitWriter writer;
    ASSERT_TRUE(checkpoint_write_chained_sequence(ring, writer, 3, refuse));
    BitWriter first;
    ASSERT_TRUE(checkpoint_write_vec3(ring[0], first));
    BitWriter third;
    ASSERT_TRUE(checkpoint_write_vec3(ring[2], third, &ring[1]));
    // The second element repeats the first: three unchanged components.
    EXPECT_EQ(writer.bit_len(), 8u + first.bit_len() + 3u + third.bit_len());
    const Bytes data = bytes_of(writer);
    BitReader reader(data);
    EXPECT_EQ(*checkpoint_read_chained_sequence<Ring>(reader, 3, refuse), ring);
    BitReader limited(data);
    EXPECT_EQ(error_of(checkpoint_read_chained_sequence<Ring>(limited, 2, refuse)),
              CheckpointError::message("a ring of 3 puffs is too long"));
    // The writer refuses the same ring under the same limit, writing nothing.
    BitWriter refused;
    EXPECT_EQ(error_of(checkpoint_write_chained_sequence(ring, refused, 2, refuse)),
              CheckpointError::message("a ring of 3 puffs is too long"));
    EXPECT_EQ(refused.bit_len(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Enum tags

TEST(CheckpointEnumTag, RecordPhrasesRefuseWithTheirOwnText) {
    BitWriter writer;
    writer.write_varint(2);
    writer.write_varint(3);
    const Bytes data = bytes_of(writer);
    BitReader reader(data);
    EXPECT_EQ(*checkpoint_read_tag_below(reader, 3, "a sound has no kind "), 2u);
    EXPECT_EQ(error_of(checkpoint_read_tag_below(reader, 3, "a sound has no kind ")),
              CheckpointError::message("a sound has no kind 3"));
}

TEST(CheckpointEnumTag, VarintFormNamesTheEnumWhenRefusing) {
    struct Case {
        EnumTag tag;
        std::uint64_t number;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        {kWingControlTag, 0, "WingControl has no variant 0"},
        {kWingControlTag, 1, std::nullopt},
        {kWingControlTag, 3, std::nullopt},
        {kWingControlTag, 4, "WingControl has no variant 4"},
        {kStoreKindTag, 8, std::nullopt},
        {kStoreKindTag, 9, "StoreKind has no variant 9"},
        {kActivityTag, 18, std::nullopt},
        {kActivityTag, 300, "Activity has no variant 300"},
        {kSightRequestTag, 3, "crate::combat::gunship::SightRequest has no variant 3"},
    };
    for (const Case& c : cases) {
        BitWriter writer;
        writer.write_varint(c.number);
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        const auto read = checkpoint_read_enum_tag(reader, c.tag);
        if (c.failure) {
            EXPECT_EQ(error_of(read), CheckpointError::message(*c.failure));
        } else {
            ASSERT_TRUE(read.has_value()) << c.tag.name << " " << c.number;
            EXPECT_EQ(*read, c.number);
        }
    }
}

TEST(CheckpointEnumTag, OptionalVarintFormIgnoresTheBaseline) {
    BitWriter writer;
    ASSERT_TRUE(checkpoint_write_option_enum_tag(std::nullopt, writer));
    ASSERT_TRUE(checkpoint_write_option_enum_tag(2, writer));
    EXPECT_EQ(bit_string(writer), "0"
                                  "1" +
                                      field_bits(2, 8));
    const Bytes data = bytes_of(writer);
    BitReader reader(data);
    EXPECT_EQ(*checkpoint_read_option_enum_tag(reader, kFormationTag), std::nullopt);
    EXPECT_EQ(*checkpoint_read_option_enum_tag(reader, kFormationTag), 2);
}

TEST(CheckpointEnumTag, DeltaFormCodesAgainstTheBaselineIndex) {
    const std::uint8_t five = 5;
    {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_enum_delta(5, writer, &five));
        EXPECT_EQ(writer.bit_len(), 1u);
    }
    {
        // 0 against 5: the difference 101 has L = 61 and a three-bit span.
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_enum_delta(0, writer, &five));
        EXPECT_EQ(writer.bit_len(), 1u + 6u + 6u + 3u);
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(*checkpoint_read_enum_delta(reader, kSixVariantCount, &five), 0);
    }
    {
        // An optional five-variant enum, 0 against an absent baseline: the bits 1 and 0.
        using Mode = std::optional<std::uint8_t>;
        const Mode absent;
        BitWriter writer;
        ASSERT_TRUE(
            checkpoint_write_option(Mode{0}, writer, &absent, DeltaEnumCodec<std::uint8_t>{5}));
        EXPECT_EQ(bit_string(writer), "10");
    }
    {
        // The index equal to the count: ValueOutOfRange in the delta form, named in the other.
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_enum_delta(6, writer));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_enum_delta(reader, kSixVariantCount)),
                  bits_error(CodecError::ValueOutOfRange));
        BitReader raw(data);
        EXPECT_EQ(checkpoint_read_enum_delta_raw(raw, kSixVariantCount).error(),
                  CodecError::ValueOutOfRange);
    }
    {
        enum class Skill : std::uint8_t { Rookie, Regular, Veteran, Ace };
        const Skill base = Skill::Veteran;
        BitWriter writer;
        const DeltaEnumCodec<Skill> codec{4};
        ASSERT_TRUE(codec.encode(Skill::Ace, writer, &base));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(*codec.decode(reader, &base), Skill::Ace);
    }
}

TEST(CheckpointEnumTag, OctantIsCodedAgainstZeroAndBoundedToEight) {
    {
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_octant(7, writer));
        ASSERT_TRUE(checkpoint_write_octant(std::nullopt, writer));
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(*checkpoint_read_octant(reader), 7);
        EXPECT_EQ(*checkpoint_read_octant(reader), std::nullopt);
    }
    struct Case {
        std::uint64_t word;
        CheckpointError error;
    };
    const Case cases[] = {
        {8, CheckpointError::message("octant 8 is outside 0..8")},
        {255, CheckpointError::message("octant 255 is outside 0..8")},
        {256, bits_error(CodecError::ValueOutOfRange)},
    };
    for (const Case& c : cases) {
        BitWriter writer;
        writer.push_bool(true);
        checkpoint_write_u64_delta(writer, c.word, 0);
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_octant(reader)), c.error);
        // The writer refuses what the reader refuses.
        if (c.word < 256) {
            BitWriter refused;
            EXPECT_EQ(error_of(checkpoint_write_octant(static_cast<std::uint8_t>(c.word), refused)),
                      c.error);
            EXPECT_EQ(refused.bit_len(), 0u);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Ordered maps

TEST(CheckpointOrderedMap, ValuesMatchTheBaselineByKey) {
    using Map = std::map<std::uint32_t, std::uint64_t>;
    {
        const Map base{{1, 100}, {2, 200}};
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_ordered_map(Map{}, writer, &base));
        EXPECT_EQ(bit_string(writer), "00000000");
    }
    {
        // Keys cost the same with or without a baseline: 0 is one bit, 1 is fourteen.
        const Map value{{0, 7}, {1, 9}};
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_ordered_map(value, writer, &value));
        EXPECT_EQ(writer.bit_len(), 8u + (1u + 1u) + (14u + 1u));
        expect_round_trip(value, &value);
    }
    {
        // Key 3 is new: its value is coded in full even though the baseline holds an entry at
        // the same position; the baseline's key 2 is dropped at no cost.
        const Map base{{1, 5}, {2, 9}};
        const Map value{{1, 5}, {3, 9}};
        BitWriter writer;
        ASSERT_TRUE(checkpoint_write_ordered_map(value, writer, &base));
        BitWriter full_value;
        ASSERT_TRUE(checkpoint_write_u64(9, full_value));
        EXPECT_EQ(writer.bit_len(), 8u + (14u + 1u) + (1u + 6u + 6u + 2u) + full_value.bit_len());
        expect_round_trip(value, &base);
    }
    {
        using Nested = std::map<std::uint8_t, std::vector<std::optional<std::int32_t>>>;
        const Nested base{{2, {1, std::nullopt}}, {9, {}}};
        const Nested value{{2, {1, -4, 3}}, {250, {std::nullopt}}};
        expect_round_trip(value, &base);
        expect_round_trip(value, static_cast<const Nested*>(nullptr));
    }
}

// A map stream with the given count followed by the given raw key words, each with a value of
// one zero bit after it.
Bytes map_stream(std::uint64_t count, std::initializer_list<std::uint64_t> key_words) {
    BitWriter writer;
    writer.write_varint(count);
    for (const std::uint64_t key : key_words) {
        checkpoint_write_u64_delta(writer, key, 0);
        writer.push_bool(false);
    }
    return bytes_of(writer);
}

TEST(CheckpointOrderedMap, DecoderRefusesDisorderAndOversizedKeys) {
    const CheckpointError disorder = CheckpointError::message("map keys out of order");
    const CheckpointError range = bits_error(CodecError::ValueOutOfRange);
    {
        using Map = std::map<std::uint32_t, bool>;
        const Bytes repeated = map_stream(2, {3, 3});
        BitReader r1(repeated);
        EXPECT_EQ(error_of(checkpoint_read_ordered_map<std::uint32_t, bool>(r1)), disorder);
        const Bytes falling = map_stream(2, {5, 4});
        BitReader r2(falling);
        EXPECT_EQ(error_of(checkpoint_read_ordered_map<std::uint32_t, bool>(r2)), disorder);
        const Bytes wide = map_stream(1, {0x100000000ull});
        BitReader r3(wide);
        EXPECT_EQ(error_of(checkpoint_read_ordered_map<std::uint32_t, bool>(r3)), range);
        const Bytes rising = map_stream(2, {4, 5});
        BitReader r4(rising);
        EXPECT_EQ((*checkpoint_read_ordered_map<std::uint32_t, bool>(r4)),
                  (Map{{4, false}, {5, false}}));
    }
    {
        // The offending entry's value is not read: a disordered key followed by nothing at all
        // still reports the disorder.
        BitWriter writer;
        writer.write_varint(2);
        checkpoint_write_u64_delta(writer, 3, 0);
        writer.push_bool(false);
        checkpoint_write_u64_delta(writer, 3, 0);
        const Bytes data = bytes_of(writer);
        BitReader reader(data);
        EXPECT_EQ(error_of(checkpoint_read_ordered_map<std::uint32_t, std::uint64_t>(reader)),
                  disorder);
    }
    {
        const Bytes wide = map_stream(1, {256});
        BitReader reader(wide);
        EXPECT_EQ(error_of(checkpoint_read_ordered_map<std::uint8_t, bool>(reader)), range);
        const Bytes any = map_stream(1, {~std::uint64_t{0}});
        BitReader r64(any);
        EXPECT_TRUE((checkpoint_read_ordered_map<std::uint64_t, bool>(r64).has_value()));
    }
    {
        // Pair keys order by the first member, then the second.
        using Pair = std::pair<std::uint32_t, std::uint32_t>;
        struct Case {
            std::initializer_list<std::uint64_t> words;
            bool accepted;
        };
        const Case cases[] = {
            {{1, 9, 2, 0}, true},
            {{1, 9, 1, 9}, false},
            {{1, 9, 1, 8}, false},
            {{1, 8, 1, 9}, true},
        };
        for (const Case& c : cases) {
            BitWriter writer;
            writer.write_varint(2);
            auto it = c.words.begin();
            for (int entry = 0; entry < 2; ++entry) {
                checkpoint_write_u64_delta(writer, *it++, 0);
                checkpoint_write_u64_delta(writer, *it++, 0);
                writer.push_bool(true);
            }
            const Bytes data = bytes_of(writer);
            BitReader reader(data);
            const auto map = checkpoint_read_ordered_map<Pair, bool>(reader);
            if (c.accepted)
                EXPECT_TRUE(map.has_value());
            else
                EXPECT_EQ(error_of(map), disorder);
        }
    }
    {
        const Bytes huge = map_stream(kMaxCheckpointLen + 1, {});
        BitReader reader(huge);
        EXPECT_EQ(error_of(checkpoint_read_ordered_map<std::uint32_t, bool>(reader)), range);
    }
}

} // namespace
