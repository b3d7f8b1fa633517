#pragma once
// Tests' FNV-1a hash over the bit patterns of doubles, for golden values that must hold run to
// run and in every build.

#include "kerv_codec/checksum.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace kerv_sim::flight::test {

struct BitHash {
    std::vector<std::uint8_t> bytes;

    void add(double v) {
        const auto word = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    void add(const std::array<double, 3>& v) {
        for (const double x : v)
            add(x);
    }
    void add(bool flag) { bytes.push_back(flag ? 1 : 0); }
    std::uint64_t value() const { return kerv_codec::fnv1a_64(bytes); }
};

} // namespace kerv_sim::flight::test
