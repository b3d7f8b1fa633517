#include "kerv_formats/dcl.hpp"

#include "kerv_codec/try.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kerv_formats::dcl {

namespace {

using resource::invalid_data;

// The two fixed prefix codes of the format, in compact form.
constexpr std::array<std::uint8_t, 6> kLengthCompact{0x02, 0x23, 0x24, 0x35, 0x26, 0x17};
constexpr std::array<std::uint8_t, 7> kDistanceCompact{0x02, 0x14, 0x35, 0xE6, 0xF7, 0x97, 0xF8};

// Copy length of each length symbol: base plus the value of its extra bits. The 2-bit code
// (symbol 0) means length 3.
constexpr std::array<std::uint16_t, 16> kLengthBase{3,  2,  4,  5,  6,  7,  8,   9,
                                                    10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<std::uint8_t, 16> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
// The largest length is not a copy but the end of the stream.
constexpr std::uint32_t kEndLength = 519;

// Both codes fit in 8 bits, so the bulk path decodes each with one look-up of 8 stream bits.
constexpr unsigned kFastBits = 8;

struct FastCode {
    std::uint8_t symbol = 0;
    std::uint8_t bits = 0;
};

// A copy's flag and length code resolved at once: bits counts the flag, extra the bits that
// follow the code.
struct LengthCode {
    std::uint16_t base = 0;
    std::uint8_t bits = 0;
    std::uint8_t extra = 0;
};

// Flag, length code, extra bits, distance code and low distance bits at their longest (each
// code at most kFastBits, which building the tables checks).
constexpr unsigned kLongestCopyBits = 1 + kFastBits + 8 + kFastBits + 6;

struct Tables {
    DclCodeTable length;
    DclCodeTable distance;
    std::array<LengthCode, 1u << kFastBits> length_fast{};
    std::array<FastCode, 1u << kFastBits> distance_fast{};
};

// Every 8-bit pattern decoded by the bit-at-a-time decoder, so the two paths agree by
// construction.
std::array<FastCode, 1u << kFastBits> build_fast(const DclCodeTable& table) {
    std::array<FastCode, 1u << kFastBits> fast{};
    for (unsigned pattern = 0; pattern < fast.size(); ++pattern) {
        const std::array<std::uint8_t, 1> byte{static_cast<std::uint8_t>(pattern)};
        DclBitReader reader{Resource(byte), 0};
        auto symbol = decode_dcl_symbol(table, reader);
        if (!symbol || reader.position == 0 || reader.position > kFastBits)
            throw std::logic_error("DCL code does not fit the fast decoding table");
        fast[pattern] = {static_cast<std::uint8_t>(*symbol),
                         static_cast<std::uint8_t>(reader.position)};
    }
    return fast;
}

const Tables& tables() {
    static const Tables shared = [] {
        Tables t;
        t.length = build_dcl_code_table(kLengthCompact);
        t.distance = build_dcl_code_table(kDistanceCompact);
        const auto length_codes = build_fast(t.length);
        for (std::size_t i = 0; i < length_codes.size(); ++i) {
            const FastCode code = length_codes[i];
            t.length_fast[i] = {kLengthBase[code.symbol], static_cast<std::uint8_t>(code.bits + 1),
                                kLengthExtra[code.symbol]};
        }
        t.distance_fast = build_fast(t.distance);
        return t;
    }();
    return shared;
}

std::unexpected<FormatError> truncated() {
    return invalid_data("truncated DCL bitstream");
}
std::unexpected<FormatError> exceeds_declared() {
    return invalid_data("DCL output exceeds declared size");
}
std::unexpected<FormatError> outside_output() {
    return invalid_data("DCL back-reference outside output");
}
std::unexpected<FormatError> size_mismatch() {
    return invalid_data("DCL output size mismatch");
}

std::uint32_t read_bit(DclBitReader& reader) {
    const std::uint64_t at = reader.position++;
    return (reader.bytes[static_cast<std::size_t>(at >> 3)] >> (at & 7)) & 1u;
}

// Reads `count` bits (count < 32) least significant first; the caller checked they exist.
std::uint32_t read_bits(DclBitReader& reader, unsigned count) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value |= read_bit(reader) << i;
    return value;
}

// Room made in the output before decoding starts: enough for typical streams, proportional to
// the input rather than to the size the stream declares.
constexpr std::uint64_t kFirstOutputBytes = 1u << 16;
constexpr std::uint64_t kOutputBytesPerInputByte = 8;

std::size_t first_output_size(std::uint64_t stream_bytes, std::uint64_t declared) {
    const std::uint64_t guess =
        kFirstOutputBytes + std::min<std::uint64_t>(stream_bytes, std::uint64_t{1} << 40) *
                                kOutputBytesPerInputByte;
    return static_cast<std::size_t>(std::min(guess, declared));
}

// Grows `buffer` to hold at least `need` bytes (need <= declared), at least doubling it and
// never past `declared`, so a stream that ends early costs in proportion to what it produced
// rather than to the size it declared.
void make_room(std::vector<std::uint8_t>& buffer, std::uint64_t need, std::uint64_t declared) {
    if (need <= buffer.size())
        return;
    const std::uint64_t doubled = std::uint64_t{buffer.size()} * 2;
    buffer.resize(static_cast<std::size_t>(std::min(std::max(need, doubled), declared)));
}

// The output under construction: `buffer` grows as bytes are produced; `size` of them are
// written and at most `declared` may be.
struct Output {
    std::vector<std::uint8_t>& buffer;
    std::uint64_t size = 0;
    std::uint64_t declared = 0;
};

// Decodes tokens one bit at a time from the reader's position to the end mark.
FormatResult<void> explode_bits(const Tables& t, DclBitReader& reader, unsigned dict_bits,
                                Output& out) {
    for (;;) {
        if (reader.bits_left() == 0)
            return truncated();
        if (read_bit(reader) == 0) {
            if (out.size == out.declared)
                return exceeds_declared();
            if (reader.bits_left() < 8)
                return truncated();
            make_room(out.buffer, out.size + 1, out.declared);
            out.buffer[static_cast<std::size_t>(out.size++)] =
                static_cast<std::uint8_t>(read_bits(reader, 8));
            continue;
        }
        KERV_TRY(const std::uint16_t length_symbol, decode_dcl_symbol(t.length, reader));
        const unsigned extra = kLengthExtra[length_symbol];
        if (reader.bits_left() < extra)
            return truncated();
        const std::uint32_t length = kLengthBase[length_symbol] + read_bits(reader, extra);
        if (length == kEndLength) {
            if (out.size != out.declared)
                return size_mismatch();
            return {};
        }
        const unsigned low_bits = length == 2 ? 2 : dict_bits;
        KERV_TRY(const std::uint16_t distance_symbol, decode_dcl_symbol(t.distance, reader));
        if (reader.bits_left() < low_bits)
            return truncated();
        const std::uint64_t distance = (static_cast<std::uint64_t>(distance_symbol) << low_bits) +
                                       read_bits(reader, low_bits) + 1;
        if (distance > out.size || out.declared - out.size < length)
            return outside_output();
        make_room(out.buffer, out.size + length, out.declared);
        std::uint8_t* const data = out.buffer.data();
        for (std::uint32_t i = 0; i < length; ++i) {
            data[out.size] = data[out.size - distance];
            ++out.size;
        }
    }
}

std::uint64_t load_u64_le(const std::uint8_t* p) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return value;
}

// Copies `length` bytes from `distance` bytes back; the caller checked both bounds.
inline void copy_match(std::uint8_t* out, std::uint8_t* out_end, std::size_t distance,
                       std::size_t length) {
    const std::uint8_t* src = out - distance;
    if (distance >= 8 && static_cast<std::size_t>(out_end - out) >= length + 8) {
        // Whole 8-byte chunks; each chunk's source lies wholly before its destination. The
        // last chunk may write up to 7 bytes past the copy, which later output overwrites.
        std::uint8_t* dst = out;
        std::uint8_t* const stop = out + length;
        do {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        } while (dst < stop);
    } else if (distance == 1) {
        std::memset(out, *src, length);
    } else {
        for (std::size_t i = 0; i < length; ++i)
            out[i] = src[i];
    }
}

FormatResult<unsigned> check_header(Resource stream, std::uint64_t declared_size,
                                    std::uint64_t byte_limit) {
    if (stream.size() < 2 || stream[0] != 0 || stream[1] < 4 || stream[1] > 6)
        return invalid_data("unsupported DCL header (only raw literals supported)");
    if (declared_size > byte_limit)
        return invalid_data("DCL output exceeds configured byte limit");
    return stream[1];
}

} // namespace

DclCodeTable build_dcl_code_table(std::span<const std::uint8_t> compact) {
    std::array<std::uint8_t, 256> lengths{};
    std::size_t symbol_count = 0;
    for (std::uint8_t byte : compact) {
        const unsigned run = (byte >> 4) + 1u;
        const std::uint8_t bits = byte & 0x0F;
        if (bits == 0 || bits > kMaxCodeBits || symbol_count + run > lengths.size())
            throw std::logic_error("malformed compact prefix code");
        for (unsigned i = 0; i < run; ++i)
            lengths[symbol_count++] = bits;
    }
    DclCodeTable table;
    table.symbol_count = static_cast<std::uint16_t>(symbol_count);
    for (std::size_t s = 0; s < symbol_count; ++s)
        ++table.counts[lengths[s]];
    std::size_t next = 0;
    for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits)
        for (std::size_t s = 0; s < symbol_count; ++s)
            if (lengths[s] == bits)
                table.symbols[next++] = static_cast<std::uint8_t>(s);
    return table;
}

FormatResult<std::uint16_t> decode_dcl_symbol(const DclCodeTable& table, DclBitReader& reader) {
    unsigned code = 0;
    unsigned first = 0;
    unsigned index = 0;
    for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits) {
        if (reader.bits_left() == 0)
            return truncated();
        code |= read_bit(reader) ^ 1u;
        const unsigned count = table.counts[bits];
        if (code >= first && code < first + count)
            return table.symbols[index + (code - first)];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return invalid_data("invalid DCL Huffman code");
}

FormatResult<std::vector<std::uint8_t>>
dcl_explode_reference(Resource stream, std::uint64_t declared_size, std::uint64_t byte_limit) {
    KERV_TRY(const unsigned dict_bits, check_header(stream, declared_size, byte_limit));
    const Tables& t = tables();
    std::vector<std::uint8_t> result(first_output_size(stream.size(), declared_size));
    Output out{result, 0, declared_size};
    DclBitReader reader{stream, 16};
    KERV_TRY_VOID(explode_bits(t, reader, dict_bits, out));
    return result;
}

FormatResult<std::vector<std::uint8_t>> dcl_explode(Resource stream, std::uint64_t declared_size,
                                                    std::uint64_t byte_limit) {
    KERV_TRY(const unsigned dict_bits, check_header(stream, declared_size, byte_limit));
    const Tables& t = tables();
    std::vector<std::uint8_t> result(first_output_size(stream.size(), declared_size));

    std::uint8_t* out_begin = result.data();
    std::uint8_t* out_end = out_begin + result.size();
    std::uint8_t* out = out_begin;
    // Grows the output to at least `need` bytes and moves the pointers with it.
    const auto grow = [&](std::uint64_t need) {
        const auto written = static_cast<std::size_t>(out - out_begin);
        make_room(result, need, declared_size);
        out_begin = result.data();
        out = out_begin + written;
        out_end = out_begin + result.size();
    };
    const std::uint8_t* const in_begin = stream.data();
    const std::uint8_t* const in_end = in_begin + stream.size();
    const std::uint8_t* in = in_begin + 2;
    std::uint64_t bits = 0;
    unsigned count = 0;

    // The bulk of the stream: while 8 whole bytes remain to load, each refill leaves at least
    // 56 bits in the buffer, and tokens are decoded from it while it holds the longest form of
    // the next one (9 bits for a literal, 30 for a copy). The last few bytes are left to the
    // bit-at-a-time decoder, which also owns every end-of-stream case.
    while (in_end - in >= 8) {
        bits |= load_u64_le(in) << count;
        in += (63 - count) >> 3;
        count |= 56;

        for (;;) {
            if ((bits & 1) == 0) {
                if (count < 9)
                    break;
                if (out == out_end) {
                    const auto written = static_cast<std::uint64_t>(out - out_begin);
                    if (written == declared_size)
                        return exceeds_declared();
                    grow(written + 1);
                }
                *out++ = static_cast<std::uint8_t>(bits >> 1);
                bits >>= 9;
                count -= 9;
                continue;
            }
            if (count < kLongestCopyBits)
                break;
            const LengthCode lc = t.length_fast[(bits >> 1) & 0xFF];
            bits >>= lc.bits;
            const std::uint32_t length =
                lc.base + static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << lc.extra) - 1));
            bits >>= lc.extra;
            count -= lc.bits + lc.extra;
            if (length == kEndLength) {
                if (static_cast<std::uint64_t>(out - out_begin) != declared_size)
                    return size_mismatch();
                return result;
            }
            const FastCode dc = t.distance_fast[bits & 0xFF];
            bits >>= dc.bits;
            const unsigned low_bits = length == 2 ? 2 : dict_bits;
            const std::size_t distance = (static_cast<std::size_t>(dc.symbol) << low_bits) +
                                         static_cast<std::size_t>(bits & ((1u << low_bits) - 1)) +
                                         1;
            bits >>= low_bits;
            count -= dc.bits + low_bits;
            const auto written = static_cast<std::uint64_t>(out - out_begin);
            if (distance > written || declared_size - written < length)
                return outside_output();
            if (static_cast<std::uint64_t>(out_end - out) < length + 8 &&
                result.size() < declared_size)
                grow(written + length + 8);
            copy_match(out, out_end, distance, length);
            out += length;
        }
    }

    Output rest{result, static_cast<std::uint64_t>(out - out_begin), declared_size};
    DclBitReader reader{stream, static_cast<std::uint64_t>(in - in_begin) * 8 - count};
    KERV_TRY_VOID(explode_bits(t, reader, dict_bits, rest));
    return result;
}

} // namespace kerv_formats::dcl
