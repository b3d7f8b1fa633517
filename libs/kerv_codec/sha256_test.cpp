#include "kerv_codec/sha256.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kerv_codec::sha256;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> out(size);
    std::uint32_t x = 0x2468ACE1u;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

TEST(Sha256Test, StandardVectors) {
    struct Case {
        std::string_view message;
        std::string_view digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits in the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sha256_hex(sha256_hash(as_bytes(c.message))), c.digest) << c.message;
}

TEST(Sha256Test, OneMillionLettersInPieces) {
    // Fed in uneven pieces so that buffered and direct block paths both run.
    const std::string piece(997, 'a');
    Sha256 hasher;
    std::size_t left = 1'000'000;
    while (left > 0) {
        const std::size_t n = std::min(left, piece.size());
        hasher.update(as_bytes(std::string_view(piece).substr(0, n)));
        left -= n;
    }
    EXPECT_EQ(sha256_hex(hasher.finish()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(sha256_hex(sha256_hash(as_bytes(std::string(1'000'000, 'a')))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Test, DigestDoesNotDependOnHowTheMessageIsSplit) {
    // Lengths around the padding and block boundaries, split at every chunk size.
    for (std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        const std::vector<std::uint8_t> message = pattern(size);
        const Sha256Digest whole = sha256_hash(message);
        for (std::size_t chunk : {1u, 3u, 63u, 64u, 65u}) {
            Sha256 hasher;
            for (std::size_t at = 0; at < size; at += chunk)
                hasher.update(std::span(message).subspan(at, std::min(chunk, size - at)));
            hasher.update({});
            EXPECT_EQ(hasher.finish(), whole) << size << " in pieces of " << chunk;
        }
    }
}

TEST(Sha256Test, FinishStartsANewMessage) {
    Sha256 hasher;
    hasher.update(as_bytes("first message"));
    (void)hasher.finish();
    hasher.update(as_bytes("abc"));
    EXPECT_EQ(sha256_hex(hasher.finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
