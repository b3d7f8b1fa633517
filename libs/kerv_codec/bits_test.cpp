#include "kerv_codec/bits.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace kerv_codec::bits {
// Readable failure output for the error enumeration.
void PrintTo(CodecError error, std::ostream* os) {
    *os << "CodecError(" << static_cast<int>(error) << ", \"" << codec_error_message(error)
        << "\")";
}
} // namespace kerv_codec::bits

namespace {

using namespace kerv_codec::bits;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

Bytes repeat(std::uint8_t byte, std::size_t count, Bytes tail = {}) {
    Bytes out(count, byte);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// A small deterministic generator for mixed field streams.
struct Lcg {
    std::uint64_t state;
    std::uint64_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state ^ (state >> 29);
    }
};

// The writer's stream as an owned buffer, for comparisons.
Bytes stream_of(const BitWriter& writer) {
    return {writer.bytes().begin(), writer.bytes().end()};
}

// The stream as a string of '0'/'1' in stream order, for checking exact layouts.
std::string stream_bits(const BitWriter& writer) {
    std::string out;
    for (std::uint64_t i = 0; i < writer.bit_len(); ++i)
        out += ((writer.bytes()[i / 8] >> (i % 8)) & 1) != 0 ? '1' : '0';
    return out;
}

// The low `width` bits of `value` in stream order (least significant first).
std::string field_bits(std::uint64_t value, unsigned width) {
    std::string out;
    for (unsigned i = 0; i < width; ++i)
        out += ((value >> i) & 1) != 0 ? '1' : '0';
    return out;
}

// Bytes holding a stream given in stream order, zero-padded to a whole byte.
Bytes from_bits(const std::string& bits) {
    BitWriter w;
    for (char bit : bits)
        w.push_bool(bit == '1');
    return stream_of(w);
}

void expect_padding_zero(const BitWriter& writer) {
    ASSERT_EQ(writer.bytes().size(), (writer.bit_len() + 7) / 8);
    if (writer.bit_len() % 8 != 0) {
        const unsigned used = writer.bit_len() % 8;
        EXPECT_EQ(writer.bytes().back() >> used, 0) << "bits past bit_len must be zero";
    }
}

TEST(CodecErrorTest, CodesAndMessages) {
    EXPECT_EQ(static_cast<int>(CodecError::UnexpectedEnd), 0);
    EXPECT_EQ(static_cast<int>(CodecError::NonCanonical), 5);
    EXPECT_EQ(static_cast<int>(CodecError::BadXor), 10);
    EXPECT_EQ(sizeof(CodecError), 1u);
    EXPECT_EQ(codec_error_message(CodecError::UnexpectedEnd),
              "the data ended before the field did");
    EXPECT_EQ(codec_error_message(CodecError::BadXor), "exclusive-or record counts exceed 64 bits");
}

TEST(BitWriterTest, LayoutIsLeastSignificantBitFirst) {
    BitWriter empty;
    EXPECT_TRUE(empty.bytes().empty());
    EXPECT_EQ(empty.bit_len(), 0u);

    BitWriter one;
    one.push_bool(true);
    EXPECT_EQ(stream_of(one), Bytes{0x01});
    EXPECT_EQ(one.bit_len(), 1u);

    BitWriter w;
    ASSERT_TRUE(w.write_bits(5, 3));
    ASSERT_TRUE(w.write_bits(33, 6));
    EXPECT_EQ(stream_of(w), (Bytes{0x0D, 0x01}));
    EXPECT_EQ(w.bit_len(), 9u);

    // Only the low bits are taken, and the padding stays zero.
    BitWriter masked;
    ASSERT_TRUE(masked.write_bits(0xFF, 4));
    EXPECT_EQ(stream_of(masked), Bytes{0x0F});
    ASSERT_TRUE(masked.write_bits(kU64Max, 0));
    EXPECT_EQ(masked.bit_len(), 4u);
    expect_padding_zero(masked);
}

TEST(BitWriterTest, InvalidWidthLeavesWriterUnchanged) {
    BitWriter w;
    ASSERT_TRUE(w.write_bits(5, 3));
    EXPECT_EQ(w.write_bits(1, 65).error(), CodecError::InvalidWidth);
    EXPECT_EQ(w.write_signed_bits(0, 0).error(), CodecError::InvalidWidth);
    EXPECT_EQ(w.write_signed_bits(0, 65).error(), CodecError::InvalidWidth);
    EXPECT_EQ(w.write_signed_bits(1, 1).error(), CodecError::ValueOutOfRange);
    EXPECT_EQ(stream_of(w), Bytes{0x05});
    EXPECT_EQ(w.bit_len(), 3u);
}

TEST(BitWriterTest, WithCapacityAndTakeBytes) {
    BitWriter w = BitWriter::with_capacity(64);
    EXPECT_EQ(w.bit_len(), 0u);
    w.write_varint(300);
    EXPECT_EQ(w.take_bytes(), (Bytes{0xAC, 0x02}));
    EXPECT_TRUE(w.bytes().empty());
    EXPECT_EQ(w.bit_len(), 0u);

    // A writer that was taken from or moved from starts again empty.
    w.push_bool(true);
    BitWriter moved = std::move(w);
    EXPECT_EQ(stream_of(moved), Bytes{0x01});
    EXPECT_EQ(w.bit_len(), 0u);
    w.write_varint(2);
    EXPECT_EQ(stream_of(w), Bytes{0x02});
    moved = std::move(w);
    EXPECT_EQ(stream_of(moved), Bytes{0x02});
    EXPECT_TRUE(w.bytes().empty());

    // Moving a writer into itself keeps its stream (reached through a reference, as generic
    // code such as a swap does).
    BitWriter& same = moved;
    moved = std::move(same);
    EXPECT_EQ(moved.bit_len(), 8u);
    EXPECT_EQ(stream_of(moved), Bytes{0x02});
}

TEST(BitStreamTest, MixedWidthsRoundTripAtEveryAlignment) {
    // Fields of every width at every bit offset, long enough to use whole-word reads in the
    // middle of the buffer and the byte-wise path near its end.
    for (unsigned lead = 0; lead < 8; ++lead) {
        Lcg rng{lead + 1};
        BitWriter w;
        ASSERT_TRUE(w.write_bits(0, lead));
        std::vector<std::pair<std::uint64_t, unsigned>> fields;
        for (int i = 0; i < 300; ++i) {
            const unsigned width = 1 + static_cast<unsigned>(rng.next() % 64);
            const std::uint64_t value = rng.next();
            fields.emplace_back(value, width);
            ASSERT_TRUE(w.write_bits(value, width));
            expect_padding_zero(w);
        }
        // The stream equals the same fields laid down bit by bit.
        std::string expected(lead, '0');
        for (auto [value, width] : fields)
            expected += field_bits(value, width);
        ASSERT_EQ(stream_bits(w), expected) << "lead " << lead;

        BitReader r(w.bytes());
        ASSERT_EQ(r.read_bits(lead).value(), 0u);
        for (auto [value, width] : fields) {
            const std::uint64_t mask = width == 64 ? kU64Max : (std::uint64_t{1} << width) - 1;
            ASSERT_EQ(r.read_bits(width).value(), value & mask) << "width " << width;
        }
        EXPECT_EQ(r.bit_pos(), w.bit_len());
    }
}

TEST(BitReaderTest, WidthAndEndChecksComeFirst) {
    const Bytes data{0xFF};
    BitReader r(data);
    ASSERT_TRUE(r.read_bits(6));
    EXPECT_EQ(r.remaining_bits(), 2u);

    EXPECT_EQ(r.read_bits(3).error(), CodecError::UnexpectedEnd);
    EXPECT_EQ(r.read_signed_bits(3).error(), CodecError::UnexpectedEnd);
    EXPECT_EQ(r.read_bits(65).error(), CodecError::InvalidWidth);
    EXPECT_EQ(r.read_signed_bits(0).error(), CodecError::InvalidWidth);
    EXPECT_EQ(r.read_signed_bits(65).error(), CodecError::InvalidWidth);
    EXPECT_EQ(r.bit_pos(), 6u);

    ASSERT_EQ(r.read_bits(2).value(), 3u);
    EXPECT_EQ(r.read_bits(0).value(), 0u);
    EXPECT_EQ(r.read_bit().error(), CodecError::UnexpectedEnd);
    EXPECT_EQ(r.bit_pos(), 8u);

    BitReader none{std::span<const std::uint8_t>{}};
    EXPECT_EQ(none.read_bits(0).value(), 0u);
    EXPECT_EQ(none.read_bits(1).error(), CodecError::UnexpectedEnd);
}

TEST(SignedBitsTest, RangesAndSignExtension) {
    struct Case {
        std::int64_t value;
        unsigned width;
        bool fits;
    };
    const Case cases[] = {
        {-1, 1, true},
        {0, 1, true},
        {1, 1, false},
        {7, 4, true},
        {-8, 4, true},
        {8, 4, false},
        {-9, 4, false},
        {kI64Min, 64, true},
        {kI64Max, 64, true},
        {kI64Max, 63, false},
        {kI64Min, 63, false},
        {(std::int64_t{1} << 62) - 1, 63, true},
        {-(std::int64_t{1} << 62), 63, true},
    };
    for (const Case& c : cases) {
        BitWriter w;
        ASSERT_TRUE(w.write_bits(1, 3)); // straddle the byte boundary
        const auto written = w.write_signed_bits(c.value, c.width);
        if (!c.fits) {
            EXPECT_EQ(written.error(), CodecError::ValueOutOfRange) << c.value << "/" << c.width;
            EXPECT_EQ(w.bit_len(), 3u);
            continue;
        }
        ASSERT_TRUE(written) << c.value << "/" << c.width;
        EXPECT_EQ(w.bit_len(), 3u + c.width);
        BitReader r(w.bytes());
        ASSERT_TRUE(r.read_bits(3));
        EXPECT_EQ(r.read_signed_bits(c.width).value(), c.value) << c.width;
    }

    BitWriter one;
    ASSERT_TRUE(one.write_signed_bits(-1, 1));
    EXPECT_EQ(stream_of(one), Bytes{0x01});
    EXPECT_EQ(one.bit_len(), 1u);
}

TEST(BytesTest, AlignedAndUnalignedGiveTheSameStream) {
    const Bytes payload{0x00, 0xFF, 0xA5, 0x3C, 0x01, 0x80, 0x7E, 0x42, 0x99, 0x10, 0x20};
    for (unsigned lead = 0; lead < 8; ++lead) {
        BitWriter block;
        ASSERT_TRUE(block.write_bits(0x55, lead));
        block.write_bytes(payload);
        BitWriter fields;
        ASSERT_TRUE(fields.write_bits(0x55, lead));
        for (std::uint8_t b : payload)
            ASSERT_TRUE(fields.write_bits(b, 8));
        EXPECT_EQ(stream_of(block), stream_of(fields)) << "lead " << lead;
        EXPECT_EQ(block.bit_len(), fields.bit_len());

        BitReader r(block.bytes());
        ASSERT_TRUE(r.read_bits(lead));
        EXPECT_EQ(r.read_bytes(payload.size()).value(), payload) << "lead " << lead;
        EXPECT_EQ(r.bit_pos(), block.bit_len());
        EXPECT_EQ(r.read_bytes(0).value(), Bytes{});
    }
}

TEST(BytesTest, AppendingTheWritersOwnBytes) {
    // The source lies in the buffer that the append may reallocate.
    for (unsigned lead : {0u, 3u}) {
        BitWriter w;
        BitWriter reference;
        for (BitWriter* x : {&w, &reference}) {
            ASSERT_TRUE(x->write_bits(0, lead));
            x->write_bytes(std::vector<std::uint8_t>(40, 0xA5));
        }
        for (int round = 0; round < 4; ++round) {
            w.write_bytes(w.bytes());
            reference.write_bytes(stream_of(reference));
        }
        EXPECT_EQ(stream_of(w), stream_of(reference)) << "lead " << lead;
        EXPECT_EQ(w.bit_len(), reference.bit_len());
    }

    BitWriter s;
    ASSERT_TRUE(s.write_short_string("abcdefghijklmnop"));
    for (int round = 0; round < 4; ++round) {
        const auto view = s.bytes().subspan(1, 16);
        ASSERT_TRUE(
            s.write_short_string({reinterpret_cast<const char*>(view.data()), view.size()}));
    }
    BitReader r(s.bytes());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.read_short_string().value(), "abcdefghijklmnop");
}

TEST(BytesTest, ShortOrHostileCountsConsumeAndAllocateNothing) {
    const Bytes data{1, 2, 3, 4};
    BitReader r(data);
    ASSERT_TRUE(r.read_bits(1));
    // 31 bits left: three whole bytes, not four.
    EXPECT_FALSE(r.read_bytes(4).has_value());
    const std::uint64_t hostile[] = {kU64Max, std::uint64_t{1} << 61, (kU64Max / 8) + 1};
    for (std::uint64_t count : hostile)
        EXPECT_FALSE(r.read_bytes(count).has_value()) << count;
    EXPECT_EQ(r.bit_pos(), 1u);
    EXPECT_EQ(r.read_bytes(3).value().size(), 3u);
    EXPECT_EQ(r.bit_pos(), 25u);
}

TEST(VarintTest, WriterForms) {
    struct Case {
        std::uint64_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {std::uint64_t{1} << 63, repeat(0x80, 9, {0x01})},
        {kU64Max, repeat(0xFF, 9, {0x01})},
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.write_varint(c.value);
        EXPECT_EQ(stream_of(w), c.bytes) << c.value;
        EXPECT_EQ(w.bit_len(), 8 * c.bytes.size());
        BitReader r(w.bytes());
        EXPECT_EQ(r.read_varint().value(), c.value);
    }
}

TEST(VarintTest, ReaderRefusesEveryOtherForm) {
    struct Case {
        Bytes input;
        std::expected<std::uint64_t, CodecError> result;
        std::uint64_t bits_consumed;
    };
    const Case cases[] = {
        {{0x00}, 0, 8},
        {repeat(0xFF, 9, {0x01}), kU64Max, 80},
        {{0x80, 0x00}, std::unexpected(CodecError::NonCanonical), 16},
        {repeat(0x80, 9, {0x00}), std::unexpected(CodecError::NonCanonical), 80},
        {repeat(0xFF, 9, {0x02}), std::unexpected(CodecError::VarintOverflow), 80},
        // The overflow check comes before the continuation check.
        {repeat(0xFF, 9, {0x82}), std::unexpected(CodecError::VarintOverflow), 80},
        {repeat(0xFF, 9, {0x81}), std::unexpected(CodecError::VarintTooLong), 80},
        {repeat(0xFF, 9, {0x80}), std::unexpected(CodecError::VarintTooLong), 80},
        {{}, std::unexpected(CodecError::UnexpectedEnd), 0},
        {{0x80}, std::unexpected(CodecError::UnexpectedEnd), 8},
        {repeat(0xFF, 9), std::unexpected(CodecError::UnexpectedEnd), 72},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        BitReader r(c.input);
        EXPECT_EQ(r.read_varint(), c.result) << "case " << i;
        EXPECT_EQ(r.bit_pos(), c.bits_consumed) << "case " << i;
    }
}

TEST(VarintTest, UnalignedVarintsStraddleBytes) {
    const std::uint64_t values[] = {0, 1, 127, 128, 300, 1u << 21, kU64Max, 0x0123456789ABCDEF};
    BitWriter w;
    w.push_bool(true);
    for (std::uint64_t v : values)
        w.write_varint(v);
    BitReader r(w.bytes());
    ASSERT_TRUE(r.read_bit().value());
    for (std::uint64_t v : values)
        EXPECT_EQ(r.read_varint().value(), v);
    EXPECT_EQ(r.bit_pos(), w.bit_len());
}

TEST(ZigzagTest, MappingAndExtremes) {
    const std::pair<std::int64_t, std::uint64_t> map[] = {
        {0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {2, 4}, {kI64Max, kU64Max - 1}, {kI64Min, kU64Max},
    };
    for (auto [value, code] : map) {
        EXPECT_EQ(zigzag_encode(value), code) << value;
        EXPECT_EQ(zigzag_decode(code), value) << code;
    }

    BitWriter minus_one;
    minus_one.write_zigzag_varint(-1);
    EXPECT_EQ(stream_of(minus_one), Bytes{0x01});

    BitWriter w;
    w.write_zigzag_varint(kI64Min);
    EXPECT_EQ(stream_of(w), repeat(0xFF, 9, {0x01}));
    w.write_zigzag_varint(kI64Max);
    BitReader r(w.bytes());
    EXPECT_EQ(r.read_zigzag_varint().value(), kI64Min);
    EXPECT_EQ(r.read_zigzag_varint().value(), kI64Max);

    const Bytes bad = repeat(0x80, 9, {0x00});
    BitReader refused(bad);
    EXPECT_EQ(refused.read_zigzag_varint().error(), CodecError::NonCanonical);
}

TEST(ShortStringTest, LengthLimits) {
    const std::string longest(255, 'x');
    BitWriter w;
    w.push_bool(false);
    ASSERT_TRUE(w.write_short_string(longest));
    ASSERT_TRUE(w.write_short_string(""));
    ASSERT_TRUE(w.write_short_string("h\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E"));
    EXPECT_EQ(w.bit_len(), 1u + 8 + 255 * 8 + 8 + 8 + 12 * 8);
    BitReader r(w.bytes());
    ASSERT_TRUE(r.read_bit());
    EXPECT_EQ(r.read_short_string().value(), longest);
    EXPECT_EQ(r.read_short_string().value(), "");
    EXPECT_EQ(r.read_short_string().value(), "h\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E");

    BitWriter empty;
    ASSERT_TRUE(empty.write_short_string(""));
    EXPECT_EQ(stream_of(empty), Bytes{0x00});

    BitWriter refused;
    EXPECT_EQ(refused.write_short_string(std::string(256, 'x')).error(), CodecError::StringTooLong);
    EXPECT_EQ(refused.bit_len(), 0u);
    EXPECT_TRUE(refused.bytes().empty());
}

TEST(ShortStringTest, Utf8IsValidatedOnBothSides) {
    const std::string invalid[] = {
        "\xC3\x28",         // bad continuation
        "\xC0\x80",         // overlong NUL
        "\xE0\x80\xAF",     // overlong three-byte form
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80", // no such lead byte
        "\xE2\x82",         // truncated sequence
        "\x80",             // stray continuation
        std::string("ok\xFF", 3),
    };
    for (const std::string& text : invalid) {
        BitWriter writer;
        EXPECT_EQ(writer.write_short_string(text).error(), CodecError::InvalidUtf8);
        EXPECT_EQ(writer.bit_len(), 0u);

        // The same bytes, laid down by hand, are refused by the reader.
        BitWriter raw;
        ASSERT_TRUE(raw.write_bits(text.size(), 8));
        raw.write_bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        BitReader r(raw.bytes());
        EXPECT_EQ(r.read_short_string().error(), CodecError::InvalidUtf8);
    }
    const std::string valid[] = {
        "\x7F",
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        std::string("\0", 1),
    };
    for (const std::string& text : valid) {
        BitWriter w;
        ASSERT_TRUE(w.write_short_string(text));
        BitReader r(w.bytes());
        EXPECT_EQ(r.read_short_string().value(), text);
    }
}

TEST(ShortStringTest, TruncationKeepsTheCountConsumed) {
    const Bytes data{0x05, 'a', 'b'};
    BitReader r(data);
    EXPECT_EQ(r.read_short_string().error(), CodecError::UnexpectedEnd);
    EXPECT_EQ(r.bit_pos(), 8u);

    const Bytes nibble{0x05};
    BitReader no_count(nibble);
    ASSERT_TRUE(no_count.read_bits(4));
    EXPECT_EQ(no_count.read_short_string().error(), CodecError::UnexpectedEnd);
    EXPECT_EQ(no_count.bit_pos(), 4u);
}

TEST(AlignTest, PaddingMustBeZero) {
    const Bytes data{0x05, 0x00};
    BitReader r(data);
    ASSERT_TRUE(r.align_to_byte());
    EXPECT_EQ(r.bit_pos(), 0u);
    ASSERT_EQ(r.read_bits(3).value(), 5u);
    ASSERT_TRUE(r.align_to_byte());
    EXPECT_EQ(r.bit_pos(), 8u);

    for (unsigned bit = 3; bit < 8; ++bit) {
        const Bytes dirty{static_cast<std::uint8_t>(0x05 | (1u << bit))};
        BitReader d(dirty);
        ASSERT_EQ(d.read_bits(3).value(), 5u);
        EXPECT_EQ(d.align_to_byte().error(), CodecError::NonCanonical) << bit;
        EXPECT_EQ(d.bit_pos(), 8u);
    }

    // A decoder that must consume everything aligns and compares with the end.
    BitReader at_end(data);
    ASSERT_TRUE(at_end.read_bits(16));
    ASSERT_TRUE(at_end.align_to_byte());
    EXPECT_EQ(at_end.remaining_bits(), 0u);
}

// ---- Baseline deltas ----

TEST(DeltaTest, ExactLayouts) {
    BitWriter w;
    checkpoint_write_u64_delta(w, 5, 4);
    EXPECT_EQ(stream_bits(w), "1" + field_bits(63, 6) + field_bits(0, 6) + "1");

    BitWriter f;
    f.write_f64_delta(1.0, -1.0);
    EXPECT_EQ(stream_bits(f), "1" + field_bits(0, 6) + field_bits(0, 6) + "1");

    struct Case {
        std::uint64_t value;
        std::uint64_t baseline;
        std::uint64_t bits;
    };
    const Case sizes[] = {
        {42, 42, 1},      {std::uint64_t{1} << 63, 0, 14}, {(std::uint64_t{1} << 63) | 1, 0, 77},
        {kU64Max, 0, 77}, {0x00F0, 0x0010, 1 + 12 + 3},
    };
    for (const Case& c : sizes) {
        BitWriter s;
        checkpoint_write_u64_delta(s, c.value, c.baseline);
        EXPECT_EQ(s.bit_len(), c.bits) << c.value;
        BitReader r(s.bytes());
        EXPECT_EQ(checkpoint_read_u64_delta(r, c.baseline).value(), c.value);
        EXPECT_EQ(r.bit_pos(), c.bits);
    }
}

TEST(DeltaTest, ReaderRefusesMalformedRecords) {
    // Streams are whole bytes, so no padding can stand in for a missing field. The reader
    // keeps the fields it consumed before the failing one.
    struct Case {
        const char* name;
        std::string bits; // stream order, a multiple of 8 bits
        std::uint32_t skip;
        CodecError error;
        std::uint64_t pos_after;
    };
    const Case cases[] = {
        {"empty", "", 0, CodecError::UnexpectedEnd, 0},
        {"cut in the leading count",
         "0000"
         "1"
         "000",
         4, CodecError::UnexpectedEnd, 5},
        {"cut in the span", "1" + field_bits(3, 6) + "0", 0, CodecError::UnexpectedEnd, 7},
        {"leading 1, span 64",
         "1" + field_bits(1, 6) + field_bits(63, 6) + std::string(64, '1') + "000", 0,
         CodecError::BadXor, 13},
        {"leading 63, span 2", "1" + field_bits(63, 6) + field_bits(1, 6) + "11" + "0", 0,
         CodecError::BadXor, 13},
        {"low payload bit 0", "1" + field_bits(10, 6) + field_bits(2, 6) + "011", 0,
         CodecError::NonCanonical, 16},
        {"high payload bit 0", "1" + field_bits(10, 6) + field_bits(2, 6) + "110", 0,
         CodecError::NonCanonical, 16},
        {"cut in the payload", "1" + field_bits(0, 6) + field_bits(9, 6) + "111", 0,
         CodecError::UnexpectedEnd, 13},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.bits.size() % 8, 0u) << c.name;
        const Bytes data = from_bits(c.bits);
        BitReader r(data);
        ASSERT_TRUE(r.read_bits(c.skip));
        EXPECT_EQ(checkpoint_read_u64_delta(r, 0).error(), c.error) << c.name;
        EXPECT_EQ(r.bit_pos(), c.pos_after) << c.name;
    }
}

TEST(DeltaTest, FloatsCompareByBitPattern) {
    const double quiet_nan = std::bit_cast<double>(std::uint64_t{0x7FF8000000000001});
    const double other_nan = std::bit_cast<double>(std::uint64_t{0x7FF8000000000002});
    struct Case {
        double value;
        double baseline;
        std::uint64_t bits;
    };
    const Case cases[] = {
        {0.0, -0.0, 14},           {-0.0, 0.0, 14}, {quiet_nan, other_nan, 1 + 12 + 2},
        {quiet_nan, quiet_nan, 1}, {1.5, 1.5, 1},   {1e300, -1e-300, 0}, // 0: length not checked
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.write_f64_delta(c.value, c.baseline);
        if (c.bits != 0) {
            EXPECT_EQ(w.bit_len(), c.bits);
        }
        BitReader r(w.bytes());
        const double back = r.read_f64_delta(c.baseline).value();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(c.value));
    }
}

// ---- Tiered integers ----

constexpr std::array<std::uint32_t, 3> kLadder{4, 8, 16};

TEST(TieredTest, WorkedExamples) {
    BitWriter five;
    ASSERT_TRUE(five.write_tiered(5, kLadder));
    EXPECT_EQ(stream_bits(five), field_bits(0, 2) + field_bits(5, 4));

    BitWriter minus_nine;
    ASSERT_TRUE(minus_nine.write_tiered(-9, kLadder));
    EXPECT_EQ(stream_bits(minus_nine), field_bits(1, 2) + field_bits(0xF7, 8));

    BitWriter big;
    ASSERT_TRUE(big.write_tiered(40000, kLadder));
    EXPECT_EQ(stream_bits(big),
              field_bits(3, 2) + field_bits(0x80, 8) + field_bits(0xF1, 8) + field_bits(0x04, 8));
}

TEST(TieredTest, FirstHoldingBucketAndRoundTrip) {
    struct Case {
        std::int64_t value;
        std::uint64_t bucket;
    };
    const Case cases[] = {
        {0, 0},   {7, 0},     {-8, 0},     {8, 1},     {-9, 1},     {127, 1},     {-128, 1},
        {128, 2}, {32767, 2}, {-32768, 2}, {32768, 3}, {-32769, 3}, {kI64Max, 3}, {kI64Min, 3},
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.push_bool(true);
        ASSERT_TRUE(w.write_tiered(c.value, kLadder));
        BitReader peek(w.bytes());
        ASSERT_TRUE(peek.read_bit());
        EXPECT_EQ(peek.read_bits(2).value(), c.bucket) << c.value;
        BitReader r(w.bytes());
        ASSERT_TRUE(r.read_bit());
        EXPECT_EQ(r.read_tiered(kLadder).value(), c.value);
        EXPECT_EQ(r.bit_pos(), w.bit_len());
    }
}

TEST(TieredTest, LadderShapes) {
    // No ladder: exactly the zigzag varint.
    for (std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{40000}, kI64Min}) {
        BitWriter tiered;
        ASSERT_TRUE(tiered.write_tiered(v, {}));
        BitWriter zigzag;
        zigzag.write_zigzag_varint(v);
        EXPECT_EQ(stream_of(tiered), stream_of(zigzag));
        BitReader r(tiered.bytes());
        EXPECT_EQ(r.read_tiered({}).value(), v);
    }

    // A single width of 64 holds everything: a 1-bit bucket plus 64 bits.
    const std::array<std::uint32_t, 1> full{64};
    for (std::int64_t v : {kI64Min, std::int64_t{-1}, kI64Max}) {
        BitWriter w;
        ASSERT_TRUE(w.write_tiered(v, full));
        EXPECT_EQ(w.bit_len(), 65u);
        BitReader r(w.bytes());
        EXPECT_EQ(r.read_tiered(full).value(), v);
    }

    // Every width 1..64: a 7-bit bucket index.
    std::array<std::uint32_t, 64> every{};
    for (std::uint32_t i = 0; i < 64; ++i)
        every[i] = i + 1;
    for (std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1}, kI64Min, kI64Max,
                           std::int64_t{1} << 40}) {
        BitWriter w;
        ASSERT_TRUE(w.write_tiered(v, every));
        BitReader r(w.bytes());
        EXPECT_EQ(r.read_tiered(every).value(), v);
        EXPECT_EQ(r.bit_pos(), w.bit_len());
    }
}

TEST(TieredTest, ReaderRefusesNonCanonicalAndBadBuckets) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> ladder;
        std::string bits;
        CodecError error;
    };
    BitWriter escape_small;
    escape_small.write_zigzag_varint(1000);
    std::string small_varint = stream_bits(escape_small);
    BitWriter escape_any;
    escape_any.write_zigzag_varint(-5);

    std::vector<Case> cases = {
        {"bucket 1 holding 3",
         {4, 8, 16},
         field_bits(1, 2) + field_bits(3, 8),
         CodecError::NonCanonical},
        {"escape holding a 16-bit value",
         {4, 8, 16},
         field_bits(3, 2) + small_varint,
         CodecError::NonCanonical},
        {"escape behind a 64-bit width",
         {64},
         "1" + stream_bits(escape_any),
         CodecError::NonCanonical},
        {"no bucket", {4, 8, 16}, "", CodecError::UnexpectedEnd},
        {"cut in the value",
         {4, 8, 16},
         field_bits(2, 2) + field_bits(0, 6),
         CodecError::UnexpectedEnd},
        {"escape varint too long", {4}, "1" + std::string(90, '1'), CodecError::VarintOverflow},
    };
    for (std::uint64_t bucket = 5; bucket < 8; ++bucket)
        cases.push_back({"bucket past the escape",
                         {1, 2, 3, 4},
                         field_bits(bucket, 3) + field_bits(0, 8),
                         CodecError::BadBucket});
    for (const Case& c : cases) {
        const Bytes data = from_bits(c.bits);
        BitReader r(data);
        EXPECT_EQ(r.read_tiered(c.ladder).error(), c.error) << c.name;
    }
}

TEST(TieredTest, InvalidLaddersTouchNothing) {
    const std::vector<std::vector<std::uint32_t>> ladders = {
        {8, 8}, {16, 8}, {0, 8}, {8, 65}, {0}, {65}, {1, 2, 3, 2},
    };
    const Bytes data(16, 0x00);
    for (const auto& ladder : ladders) {
        BitWriter w;
        EXPECT_EQ(w.write_tiered(0, ladder).error(), CodecError::InvalidLadder);
        EXPECT_EQ(w.bit_len(), 0u);
        EXPECT_TRUE(w.bytes().empty());
        BitReader r(data);
        EXPECT_EQ(r.read_tiered(ladder).error(), CodecError::InvalidLadder);
        EXPECT_EQ(r.bit_pos(), 0u);
    }
}

} // namespace
