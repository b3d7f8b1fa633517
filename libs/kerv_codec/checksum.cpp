#include "kerv_codec/checksum.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace kerv_codec::checksum {

namespace {

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

// Slicing-by-8 tables: table 0 is the classic byte-wise table; table k advances a byte that
// lies k bytes further back in the block.
consteval CrcTables make_crc_tables() {
    CrcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}

constexpr CrcTables kCrcTables = make_crc_tables();

std::uint32_t load_le32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = std::byteswap(v);
    return v;
}

std::uint64_t load_le64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = std::byteswap(v);
    return v;
}

std::uint32_t crc32_advance(std::uint32_t crc, const std::uint8_t* p, std::size_t size) {
    const auto& t = kCrcTables;
    while (size >= 8) {
        const std::uint32_t lo = crc ^ load_le32(p);
        const std::uint32_t hi = load_le32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        size -= 8;
    }
    while (size > 0) {
        crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
        ++p;
        --size;
    }
    return crc;
}

} // namespace

std::uint32_t crc32_update(std::uint32_t& cell, std::span<const std::uint8_t> data) {
    cell = crc32_advance(cell, data.data(), data.size());
    return cell;
}

std::uint32_t crc32(std::span<const std::uint8_t> data) {
    return ~crc32_advance(0xFFFFFFFFu, data.data(), data.size());
}

std::uint64_t fnv1a_64(std::span<const std::uint8_t> data) {
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const std::uint8_t* p = data.data();
    std::size_t size = data.size();
    while (size >= 8) {
        const std::uint64_t word = load_le64(p);
        for (int k = 0; k < 8; ++k)
            hash = (hash ^ ((word >> (8 * k)) & 0xFF)) * kPrime;
        p += 8;
        size -= 8;
    }
    while (size > 0) {
        hash = (hash ^ *p) * kPrime;
        ++p;
        --size;
    }
    return hash;
}

} // namespace kerv_codec::checksum
