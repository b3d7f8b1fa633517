#pragma once
// SHA-256 (FIPS 180-4): incremental hashing of a message given in pieces, and one-shot helpers.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kerv_codec::sha256 {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Hashes a message fed in any number of pieces; the digest does not depend on how the message
// was split.
class Sha256 {
public:
    Sha256();

    void update(std::span<const std::uint8_t> data);
    // Pads the message, returns its digest and starts a new, empty message.
    Sha256Digest finish();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_{};
    std::array<std::uint8_t, 64> block_{};
    std::size_t block_used_ = 0;
    std::uint64_t length_bytes_ = 0;
};

Sha256Digest sha256_hash(std::span<const std::uint8_t> data);

// The digest as 64 lowercase hexadecimal characters, first byte first.
std::string sha256_hex(const Sha256Digest& digest);

} // namespace kerv_codec::sha256

namespace kerv_codec {
using sha256::Sha256;
using sha256::sha256_hash;
using sha256::sha256_hex;
using sha256::Sha256Digest;
} // namespace kerv_codec
