#include "kerv_formats/dcl.hpp"

#include "kerv_test_support/archives.hpp"
#include "kerv_test_support/resource_usage.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace kerv_formats;
using namespace kerv_formats::dcl;
using kerv_test_support::dcl_implode;
using kerv_test_support::DclStreamBuilder;

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
using Bytes = std::vector<std::uint8_t>;

std::string as_text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Both decoders must give the same bytes or the same error.
void expect_same_result(Resource stream, std::uint64_t declared, std::uint64_t limit) {
    const auto fast = dcl_explode(stream, declared, limit);
    const auto reference = dcl_explode_reference(stream, declared, limit);
    ASSERT_EQ(fast.has_value(), reference.has_value())
        << (fast ? reference.error().text() : fast.error().text());
    if (fast)
        ASSERT_EQ(*fast, *reference);
    else
        ASSERT_EQ(fast.error(), reference.error());
}

// Runs both decoders and checks they agree; returns the result.
FormatResult<Bytes> explode_both(Resource stream, std::uint64_t declared,
                                 std::uint64_t limit = kNoLimit) {
    expect_same_result(stream, declared, limit);
    return dcl_explode(stream, declared, limit);
}

void expect_error(const FormatResult<Bytes>& result, const std::string& message) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(result.error().text(), message);
}

TEST(DclExplode, PublishedCheckVector) {
    const Bytes stream{0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F};
    auto out = explode_both(stream, 13);
    ASSERT_TRUE(out.has_value()) << out.error().text();
    EXPECT_EQ(as_text(*out), "AIAIAIAIAIAIA");
}

TEST(DclExplode, BuilderMatchesCheckVector) {
    // The fixture encoder writes the check vector's tokens bit for bit.
    const Bytes built = DclStreamBuilder(4).literals("AI").copy(11, 2).end().take();
    EXPECT_EQ(built, (Bytes{0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}));
}

struct ErrorCase {
    const char* what;
    Bytes stream;
    std::uint64_t declared;
    std::uint64_t limit;
    const char* message;
};

Bytes tokens(std::uint8_t dict_code, void (*write)(DclStreamBuilder&)) {
    DclStreamBuilder b(dict_code);
    write(b);
    return b.take();
}

TEST(DclExplode, FailuresCarryTheirMessages) {
    const char* header = "unsupported DCL header (only raw literals supported)";
    const Bytes valid = DclStreamBuilder(6).literals("abc").end().take();
    const Bytes damaged{0x00, 0x06, 0xFF};
    const std::vector<ErrorCase> cases{
        {"empty stream", {}, 0, kNoLimit, header},
        {"one byte", {0x00}, 0, kNoLimit, header},
        {"coded literals", {0x01, 0x06, 0x00, 0x00}, 0, kNoLimit, header},
        {"dictionary code 3", {0x00, 0x03, 0x00, 0x00}, 0, kNoLimit, header},
        {"dictionary code 7", {0x00, 0x07, 0x00, 0x00}, 0, kNoLimit, header},
        {"header before limit", {0x01, 0x06}, 100, 10, header},
        {"limit before damage", damaged, 11, 10, "DCL output exceeds configured byte limit"},
        {"header alone, size 0", {0x00, 0x06}, 0, kNoLimit, "truncated DCL bitstream"},
        {"header alone, size 5", {0x00, 0x06}, 5, kNoLimit, "truncated DCL bitstream"},
        {"literal into size 0", valid, 0, kNoLimit, "DCL output exceeds declared size"},
        {"literal past size", valid, 2, kNoLimit, "DCL output exceeds declared size"},
        {"end mark too early", valid, 4, kNoLimit, "DCL output size mismatch"},
        {"copy past size", tokens(6, [](DclStreamBuilder& b) { b.literal('x').copy(10, 1).end(); }),
         5, kNoLimit, "DCL back-reference outside output"},
        {"copy before start",
         tokens(6, [](DclStreamBuilder& b) { b.literals("xy").copy(3, 3).end(); }), 5, kNoLimit,
         "DCL back-reference outside output"},
        {"copy from empty output", tokens(4, [](DclStreamBuilder& b) { b.copy(2, 1).end(); }), 2,
         kNoLimit, "DCL back-reference outside output"},
        // Eight literals end on a byte boundary: the output is complete, the next flag missing.
        {"no end mark after full output",
         tokens(6, [](DclStreamBuilder& b) { b.literals("abcdefgh"); }), 8, kNoLimit,
         "truncated DCL bitstream"},
        {"ends inside a literal",
         tokens(6, [](DclStreamBuilder& b) { b.literal('a').bits(0, 1).bits(0x5, 4); }), 2,
         kNoLimit, "truncated DCL bitstream"},
        // Six literals, then flag 1 and one code bit at the end of a byte: every length code is
        // at least two bits.
        {"ends inside a length code",
         tokens(6, [](DclStreamBuilder& b) { b.literals("abcdef").bits(3, 2); }), 10, kNoLimit,
         "truncated DCL bitstream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_error(explode_both(c.stream, c.declared, c.limit), c.message);
    }
}

TEST(DclExplode, EveryCutIsTruncation) {
    // Leading literals (9 bits each) move the tokens after them through every bit alignment,
    // so cuts at byte boundaries land inside every field: flag, literal, length code, extra
    // bits, distance code and low distance bits, and inside the end mark.
    for (unsigned lead = 0; lead < 8; ++lead) {
        SCOPED_TRACE(lead);
        DclStreamBuilder b(6);
        b.literals(std::string(lead, '.')).literals("0123456789abcdefghij");
        b.copy(20, 20).copy(2, 3).literal('!').copy(300, 7).end();
        const Bytes full = b.take();
        const std::uint64_t size = lead + 20 + 20 + 2 + 1 + 300;
        ASSERT_TRUE(explode_both(full, size).has_value());
        for (std::size_t n = 2; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            expect_error(explode_both(Resource(full).first(n), size), "truncated DCL bitstream");
        }
    }
}

TEST(DclExplode, EmptyOutputAndRuns) {
    const auto empty = explode_both(DclStreamBuilder(6).end().take(), 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    const auto run = explode_both(DclStreamBuilder(5).literal('z').copy(10, 1).end().take(), 11);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(as_text(*run), std::string(11, 'z'));
}

TEST(DclExplode, CostFollowsTheOutputNotTheDeclaredSize) {
    // A few dozen bytes that declare 256 MiB and end early: each decoder may touch memory in
    // proportion to what the stream produced, not to what it declared.
    constexpr std::uint64_t kDeclared = std::uint64_t{256} << 20;
    DclStreamBuilder short_stream(6);
    short_stream.literals("header").copy(400, 6).copy(518, 1);
    const Bytes cut = short_stream.take();
    const std::uint64_t limit_pages = (std::uint64_t{4} << 20) / kerv_test_support::page_bytes();
    for (const auto decoder : {&dcl_explode, &dcl_explode_reference}) {
        const std::uint64_t pages = kerv_test_support::page_faults_during([&] {
            expect_error(decoder(cut, kDeclared, kNoLimit), "truncated DCL bitstream");
        });
        EXPECT_LT(pages, limit_pages);
    }

    // Output far larger than the room first made, from a small stream, grows as it is written.
    DclStreamBuilder long_stream(6);
    long_stream.literals("0123456789");
    std::uint64_t size = 10;
    while (size < (std::uint64_t{3} << 20)) {
        long_stream.copy(518, 10).literal(static_cast<char>('a' + size % 26));
        size += 519;
    }
    const Bytes grown = long_stream.end().take();
    const auto out = explode_both(grown, size);
    ASSERT_TRUE(out.has_value()) << out.error().text();
    ASSERT_EQ(out->size(), size);
    EXPECT_EQ(as_text(Bytes(out->begin(), out->begin() + 20)), "01234567890123456789");
    expect_error(explode_both(grown, size + 1), "DCL output size mismatch");
    expect_error(explode_both(grown, size - 1), "DCL output exceeds declared size");
}

TEST(DclExplode, DistancesAtTheEdgeOfEachDictionary) {
    for (std::uint8_t code : {4, 5, 6}) {
        SCOPED_TRACE(int{code});
        const std::uint32_t window = 64u << code;
        Bytes prefix(window);
        for (std::uint32_t i = 0; i < window; ++i)
            prefix[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        // A length-2 copy takes two low distance bits whatever the dictionary: 256 is its
        // farthest reach; longer copies reach the whole dictionary.
        DclStreamBuilder b(code);
        b.literals(prefix).copy(2, 256).copy(3, window).copy(518, window);
        const Bytes stream = b.end().take();
        const auto out = explode_both(stream, window + 2 + 3 + 518);
        ASSERT_TRUE(out.has_value()) << out.error().text();
        Bytes expected = prefix;
        for (auto [length, distance] : {std::pair{2u, 256u}, {3u, window}, {518u, window}})
            for (std::uint32_t i = 0; i < length; ++i)
                expected.push_back(expected[expected.size() - distance]);
        EXPECT_EQ(*out, expected);
        EXPECT_THROW(DclStreamBuilder(code).copy(2, 257), std::invalid_argument);
        EXPECT_THROW(DclStreamBuilder(code).copy(3, window + 1), std::invalid_argument);
    }
}

TEST(DclExplode, RoundTripsTextAndBinary) {
    std::mt19937 rng(7);
    std::string text;
    const std::array<const char*, 6> words{"wing ", "fuel ", "runway ", "RADAR ", "\r\n", "0x1F "};
    while (text.size() < 20000)
        text += words[rng() % words.size()];
    Bytes binary(30000);
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] =
            (i % 97 < 40) ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>(i / 64);
    for (std::uint8_t code : {4, 5, 6}) {
        SCOPED_TRACE(int{code});
        const auto text_out = explode_both(dcl_implode(text, code), text.size());
        ASSERT_TRUE(text_out.has_value()) << text_out.error().text();
        EXPECT_EQ(as_text(*text_out), text);
        const auto bin_out = explode_both(dcl_implode(binary, code), binary.size());
        ASSERT_TRUE(bin_out.has_value()) << bin_out.error().text();
        EXPECT_EQ(*bin_out, binary);
    }
}

TEST(DclSymbol, ReportsTruncationAndUnmatchedCodes) {
    const std::array<std::uint8_t, 6> length_compact{0x02, 0x23, 0x24, 0x35, 0x26, 0x17};
    const DclCodeTable length = build_dcl_code_table(length_compact);
    // One bit left: no length code is that short.
    const std::array<std::uint8_t, 1> byte{0xFF};
    DclBitReader one_bit{byte, 7};
    auto truncated = decode_dcl_symbol(length, one_bit);
    ASSERT_FALSE(truncated.has_value());
    EXPECT_EQ(truncated.error().text(), "truncated DCL bitstream");

    // A code with a single one-bit symbol leaves every other pattern unmatched.
    const std::array<std::uint8_t, 1> single{0x01};
    const DclCodeTable sparse = build_dcl_code_table(single);
    const std::array<std::uint8_t, 2> zeros{0x00, 0x00};
    DclBitReader reader{zeros, 0};
    auto unmatched = decode_dcl_symbol(sparse, reader);
    ASSERT_FALSE(unmatched.has_value());
    EXPECT_EQ(unmatched.error().text(), "invalid DCL Huffman code");
    EXPECT_EQ(reader.position, 13u);
}

// ---- The bulk decoder against the bit-at-a-time decoder --------------------------------------

Bytes random_data(std::mt19937& rng, std::size_t size) {
    Bytes data(size);
    const unsigned style = rng() % 3;
    for (std::size_t i = 0; i < size; ++i) {
        switch (style) {
        case 0: // noise
            data[i] = static_cast<std::uint8_t>(rng());
            break;
        case 1: // few symbols, many repeats
            data[i] = static_cast<std::uint8_t>('a' + rng() % 4);
            break;
        default: // runs and short periods
            data[i] = i > 8 && rng() % 8 != 0 ? data[i - 1 - rng() % 7]
                                              : static_cast<std::uint8_t>(rng());
        }
    }
    return data;
}

// A stream of random tokens, valid or not: distances may reach before the output and the
// declared size may be anything.
Bytes random_tokens(std::mt19937& rng, std::uint64_t& produced) {
    const std::uint8_t code = static_cast<std::uint8_t>(4 + rng() % 3);
    DclStreamBuilder b(code);
    produced = 0;
    const unsigned count = rng() % 300;
    for (unsigned i = 0; i < count; ++i) {
        if (rng() % 3 == 0) {
            b.literal(static_cast<std::uint8_t>(rng()));
            ++produced;
        } else {
            const std::uint32_t length = 2 + rng() % 517;
            const std::uint32_t reach = length == 2 ? 256 : (64u << code);
            const std::uint32_t distance = 1 + rng() % (rng() % 2 ? reach : 16);
            b.copy(length, distance);
            produced += length;
        }
    }
    if (rng() % 4 != 0)
        b.end();
    return b.take();
}

TEST(DclDifferential, BulkAndReferenceDecodersAgree) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE(round);
        Bytes stream;
        std::uint64_t size = 0;
        if (round % 2 == 0) {
            const Bytes data = random_data(rng, rng() % 5000);
            stream = dcl_implode(data, static_cast<std::uint8_t>(4 + rng() % 3));
            size = data.size();
        } else {
            stream = random_tokens(rng, size);
        }
        // The true size, sizes around it and a limit at the declared size.
        for (std::uint64_t declared : {size, size + 1, size - (size > 0 ? 1 : 0), size / 2})
            expect_same_result(stream, declared, rng() % 2 ? kNoLimit : declared);

        // Damage: cut the stream, flip bits, overwrite bytes.
        Bytes cut(stream.begin(),
                  stream.begin() + static_cast<std::ptrdiff_t>(rng() % (stream.size() + 1)));
        expect_same_result(cut, size, kNoLimit);
        Bytes flipped = stream;
        for (unsigned flips = 1 + rng() % 4; flips > 0 && flipped.size() > 2; --flips)
            flipped[2 + rng() % (flipped.size() - 2)] ^=
                static_cast<std::uint8_t>(1u << (rng() % 8));
        expect_same_result(flipped, size, kNoLimit);
        Bytes garbage = stream;
        for (std::size_t i = 2; i < garbage.size(); ++i)
            if (rng() % 16 == 0)
                garbage[i] = static_cast<std::uint8_t>(rng());
        expect_same_result(garbage, size, kNoLimit);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(DclDifferential, EveryPrefixOfAStream) {
    std::mt19937 rng(5);
    const Bytes data = random_data(rng, 3000);
    const Bytes stream = dcl_implode(data, 5);
    for (std::size_t n = 0; n <= stream.size(); ++n) {
        SCOPED_TRACE(n);
        expect_same_result(Resource(stream).first(n), data.size(), kNoLimit);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
