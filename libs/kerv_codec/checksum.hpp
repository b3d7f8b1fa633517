#pragma once
// CRC-32 (the reflected 0xEDB88320 polynomial of IEEE 802.3 and zlib) and 64-bit FNV-1a.

#include <cstdint>
#include <span>

namespace kerv_codec::checksum {

// Advances the CRC-32 register held in `cell` over `data` and returns the new register, also
// stored in `cell`. No complement is applied at either end, so a message can be checksummed in
// pieces: start the cell at 0xFFFFFFFF and complement the final register.
std::uint32_t crc32_update(std::uint32_t& cell, std::span<const std::uint8_t> data);

// The standard CRC-32 of `data` ("123456789" gives 0xCBF43926; empty input gives 0).
std::uint32_t crc32(std::span<const std::uint8_t> data);

// The 64-bit FNV-1a hash of `data` (empty input gives the offset basis 0xcbf29ce484222325).
std::uint64_t fnv1a_64(std::span<const std::uint8_t> data);

} // namespace kerv_codec::checksum

namespace kerv_codec {
using checksum::crc32;
using checksum::crc32_update;
using checksum::fnv1a_64;
} // namespace kerv_codec
