#pragma once
// Decompression of DCL implode streams in the binary-literal mode.

#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kerv_formats::dcl {

// The longest code of either fixed prefix code fits well below this many bits.
inline constexpr unsigned kMaxCodeBits = 13;

// A canonical prefix code for decoding: the count of codes of each length and the symbols
// ordered by code length, then by symbol.
struct DclCodeTable {
    std::array<std::uint16_t, kMaxCodeBits + 1> counts{};
    std::array<std::uint8_t, 256> symbols{};
    std::uint16_t symbol_count = 0;
};

// Expands a code in compact form (each byte: high nibble + 1 symbols whose code length is the
// low nibble) into its decoding table. Throws std::logic_error on a malformed compact form.
DclCodeTable build_dcl_code_table(std::span<const std::uint8_t> compact);

// The bit position within a stream; bits are taken from each byte least significant first.
struct DclBitReader {
    Resource bytes;
    std::uint64_t position = 0;

    std::uint64_t bits_left() const {
        const std::uint64_t total = static_cast<std::uint64_t>(bytes.size()) * 8;
        return position < total ? total - position : 0;
    }
};

// Decodes one symbol, one bit at a time (each bit inverted, first bit most significant).
FormatResult<std::uint16_t> decode_dcl_symbol(const DclCodeTable& table, DclBitReader& reader);

// Twice `limit` plus `slack`, saturating: the most stored bytes a container lets a DCL entry
// of at most `limit` output bytes take.
constexpr std::uint64_t dcl_stored_allowance(std::uint64_t limit, std::uint64_t slack) {
    constexpr std::uint64_t kMax = ~std::uint64_t{0};
    if (limit > (kMax - slack) / 2)
        return kMax;
    return 2 * limit + slack;
}

// Decompresses `stream` (its two header bytes included) into exactly `declared_size` bytes.
FormatResult<std::vector<std::uint8_t>> dcl_explode(Resource stream, std::uint64_t declared_size,
                                                    std::uint64_t byte_limit);

// The same decoder run one bit at a time from the first token to the last, without the bulk
// path. It defines the result that dcl_explode must give on every input.
FormatResult<std::vector<std::uint8_t>>
dcl_explode_reference(Resource stream, std::uint64_t declared_size, std::uint64_t byte_limit);

} // namespace kerv_formats::dcl
