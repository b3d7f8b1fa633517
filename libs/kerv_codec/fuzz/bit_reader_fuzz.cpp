// Drives every read operation of the bit reader over fuzzed streams and checks that each value
// it accepts re-encodes to exactly the bits it consumed (the encodings are canonical), and that
// a failing single-field read leaves the position unchanged.
//
// Input layout: byte 0 is the number of operations k; the next 2k bytes are the operations
// (a selector byte and a parameter byte each); the rest is the stream.

#include "kerv_codec/bits.hpp"
#include "kerv_codec/fuzz/stream_check.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using namespace kerv_codec::bits;

using kerv_codec::fuzz::bit_at;
using kerv_codec::fuzz::consumed_equals;

const std::vector<std::vector<std::uint32_t>>& ladders() {
    static const std::vector<std::vector<std::uint32_t>> all = [] {
        std::vector<std::vector<std::uint32_t>> l = {
            {}, {4, 8, 16}, {64}, {1, 2, 3, 4}, {7, 13, 33, 63}, {32, 64}, {8, 8}, {0, 8}, {8, 65},
        };
        std::vector<std::uint32_t> every;
        for (std::uint32_t w = 1; w <= 64; ++w)
            every.push_back(w);
        l.push_back(every);
        return l;
    }();
    return all;
}

bool ladder_valid(const std::vector<std::uint32_t>& ladder) {
    std::uint32_t previous = 0;
    for (std::uint32_t w : ladder) {
        if (w > 64 || w <= previous)
            return false;
        previous = w;
    }
    return true;
}

void run_op(BitReader& r, std::span<const std::uint8_t> data, std::uint8_t op, std::uint8_t param) {
    const std::uint64_t before = r.bit_pos();
    const std::uint64_t remaining = r.remaining_bits();
    BitWriter w;
    switch (op % 11) {
    case 0: {
        auto v = r.read_bit();
        if (v) {
            w.push_bool(*v);
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        } else {
            FUZZ_CHECK(v.error() == CodecError::UnexpectedEnd && remaining == 0);
            FUZZ_CHECK(r.bit_pos() == before);
        }
        break;
    }
    case 1: {
        const std::uint32_t width = param % 70;
        auto v = r.read_bits(width);
        if (v) {
            FUZZ_CHECK(w.write_bits(*v, width).has_value());
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        } else {
            FUZZ_CHECK(r.bit_pos() == before);
            FUZZ_CHECK(v.error() ==
                       (width > 64 ? CodecError::InvalidWidth : CodecError::UnexpectedEnd));
            FUZZ_CHECK(width > 64 || remaining < width);
        }
        break;
    }
    case 2: {
        const std::uint32_t width = param % 70;
        auto v = r.read_signed_bits(width);
        if (v) {
            FUZZ_CHECK(w.write_signed_bits(*v, width).has_value());
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        } else {
            FUZZ_CHECK(r.bit_pos() == before);
            const bool bad_width = width == 0 || width > 64;
            FUZZ_CHECK(v.error() ==
                       (bad_width ? CodecError::InvalidWidth : CodecError::UnexpectedEnd));
        }
        break;
    }
    case 3: {
        // Small counts, and hostile ones that no stream can satisfy.
        const std::uint64_t count = (param & 0x80) != 0
                                        ? std::rotr(std::uint64_t{param}, param & 0x3F)
                                        : std::uint64_t{param};
        auto v = r.read_bytes(count);
        if (v) {
            FUZZ_CHECK(v->size() == count);
            w.write_bytes(*v);
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        } else {
            FUZZ_CHECK(count > remaining / 8);
            FUZZ_CHECK(r.bit_pos() == before);
        }
        break;
    }
    case 4: {
        auto v = r.read_varint();
        if (v) {
            w.write_varint(*v);
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        }
        break;
    }
    case 5: {
        auto v = r.read_zigzag_varint();
        if (v) {
            w.write_zigzag_varint(*v);
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        }
        break;
    }
    case 6: {
        auto v = r.read_short_string();
        if (v) {
            FUZZ_CHECK(w.write_short_string(*v).has_value());
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        } else {
            FUZZ_CHECK(v.error() == CodecError::UnexpectedEnd ||
                       v.error() == CodecError::InvalidUtf8);
        }
        break;
    }
    case 7: {
        auto v = r.align_to_byte();
        FUZZ_CHECK(r.bit_pos() % 8 == 0);
        bool all_zero = true;
        for (std::uint64_t i = before; i < r.bit_pos(); ++i)
            all_zero = all_zero && !bit_at(data, i);
        FUZZ_CHECK(v.has_value() == all_zero);
        break;
    }
    case 8: {
        const std::uint64_t baseline = std::rotl(0x9E3779B97F4A7C15ull * param, param);
        auto v = checkpoint_read_u64_delta(r, baseline);
        if (v) {
            checkpoint_write_u64_delta(w, *v, baseline);
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        }
        break;
    }
    case 9: {
        const double baseline = param < 128 ? static_cast<double>(param) - 64.0
                                            : std::bit_cast<double>(0x7FF8000000000000ull | param);
        auto v = r.read_f64_delta(baseline);
        if (v) {
            w.write_f64_delta(*v, baseline);
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        }
        break;
    }
    case 10: {
        const auto& ladder = ladders()[param % ladders().size()];
        auto v = r.read_tiered(ladder);
        if (v) {
            FUZZ_CHECK(w.write_tiered(*v, ladder).has_value());
            FUZZ_CHECK(consumed_equals(data, before, r.bit_pos(), w));
        } else if (!ladder_valid(ladder)) {
            FUZZ_CHECK(v.error() == CodecError::InvalidLadder && r.bit_pos() == before);
        }
        break;
    }
    default:
        break;
    }
    FUZZ_CHECK(r.bit_pos() >= before);
    FUZZ_CHECK(r.bit_pos() <= 8 * static_cast<std::uint64_t>(data.size()));
    FUZZ_CHECK(r.remaining_bits() == 8 * static_cast<std::uint64_t>(data.size()) - r.bit_pos());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t wanted = std::size_t{input[0]} * 2;
    const std::size_t op_bytes = std::min(wanted, size - 1) & ~std::size_t{1};
    const std::uint8_t* ops = input + 1;
    const std::span<const std::uint8_t> stream(input + 1 + op_bytes, size - 1 - op_bytes);

    BitReader reader(stream);
    for (std::size_t i = 0; i < op_bytes; i += 2)
        run_op(reader, stream, ops[i], ops[i + 1]);
    return 0;
}
