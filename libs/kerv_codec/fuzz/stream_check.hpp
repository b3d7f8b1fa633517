#pragma once
// Checks shared by the fuzz targets of bit-level decoders: an abort that names the failed
// condition, and the comparison of the bits a decoder consumed with what the writer produces.

#include "kerv_codec/bits.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__);                 \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace kerv_codec::fuzz {

inline bool bit_at(std::span<const std::uint8_t> data, std::uint64_t index) {
    return ((data[static_cast<std::size_t>(index / 8)] >> (index % 8)) & 1) != 0;
}

// The bits consumed from `data` between `start` and `end` are exactly the writer's stream.
inline bool consumed_equals(std::span<const std::uint8_t> data, std::uint64_t start,
                            std::uint64_t end, const bits::BitWriter& writer) {
    if (end - start != writer.bit_len())
        return false;
    for (std::uint64_t i = 0; i < writer.bit_len(); ++i) {
        if (bit_at(data, start + i) != bit_at(writer.bytes(), i))
            return false;
    }
    return true;
}

} // namespace kerv_codec::fuzz
