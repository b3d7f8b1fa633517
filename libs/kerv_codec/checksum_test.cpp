#include "kerv_codec/checksum.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace {

using namespace kerv_codec::checksum;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bit-at-a-time references, independent of the tables and the unrolling.
std::uint32_t crc32_bitwise(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::uint64_t fnv1a_bytewise(std::span<const std::uint8_t> data) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint8_t byte : data)
        hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> out(size);
    std::uint32_t x = 0x12345678u;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

TEST(Crc32Test, KnownValues) {
    EXPECT_EQ(crc32({}), 0u);
    EXPECT_EQ(crc32(as_bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(as_bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(Crc32Test, MatchesBitwiseReferenceAtEveryLengthAndOffset) {
    // Covers the eight-byte blocks, the byte tail and unaligned starts.
    const auto data = pattern(80);
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t size = 0; offset + size <= data.size(); ++size) {
            const std::span<const std::uint8_t> slice(data.data() + offset, size);
            ASSERT_EQ(crc32(slice), crc32_bitwise(slice)) << offset << "+" << size;
        }
    }
}

TEST(Crc32Test, UpdateInPiecesEqualsOneShot) {
    const auto data = pattern(1000);
    const std::uint32_t whole = crc32(data);
    for (std::size_t piece : {1u, 7u, 8u, 9u, 1000u}) {
        std::uint32_t cell = 0xFFFFFFFFu;
        std::uint32_t returned = 0;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            const std::size_t n = std::min(piece, data.size() - at);
            returned = crc32_update(cell, {data.data() + at, n});
            ASSERT_EQ(returned, cell);
        }
        EXPECT_EQ(~cell, whole) << "pieces of " << piece;
    }

    std::uint32_t cell = 0xDEADBEEFu;
    EXPECT_EQ(crc32_update(cell, {}), 0xDEADBEEFu);
    EXPECT_EQ(cell, 0xDEADBEEFu);
}

TEST(Fnv1aTest, KnownValuesAndUnrolling) {
    EXPECT_EQ(fnv1a_64({}), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a_64(as_bytes("a")), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a_64(as_bytes("foobar")), 0x85944171f73967e8ull);
    const auto data = pattern(40);
    for (std::size_t size = 0; size <= data.size(); ++size) {
        const std::span<const std::uint8_t> slice(data.data(), size);
        ASSERT_EQ(fnv1a_64(slice), fnv1a_bytewise(slice)) << size;
    }
}

} // namespace
