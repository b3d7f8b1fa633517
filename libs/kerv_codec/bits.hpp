#pragma once
// The bit writer and reader under every compact binary encoding (checkpoints, session messages,
// packets, replays), with the canonical compound forms built on them: varints, zigzag varints,
// short strings, baseline deltas and tiered integers.
//
// Bit order: stream bit i is bit (i mod 8) of byte i / 8, and a field of n bits is laid down
// least significant bit first, straddling bytes wherever it falls. Every encoding is canonical:
// the reader accepts only the bit pattern the writer produces for the decoded value.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_codec::bits {

// The error of every bit-level operation; the numeric codes are part of the wire vocabulary.
enum class CodecError : std::uint8_t {
    UnexpectedEnd = 0,   // fewer bits remain than the field needs
    InvalidWidth = 1,    // a field width outside the allowed range
    ValueOutOfRange = 2, // a value does not fit its field
    VarintTooLong = 3,   // the tenth varint group still announces another
    VarintOverflow = 4,  // the tenth varint group carries more than bit 63
    NonCanonical = 5,    // a bit pattern the writer never produces
    InvalidLadder = 6,   // a width ladder that is not strictly increasing within 1..64
    BadBucket = 7,       // a bucket index beyond the escape bucket
    StringTooLong = 8,   // a short string of more than 255 bytes
    InvalidUtf8 = 9,     // a short string that is not valid UTF-8
    BadXor = 10,         // a baseline delta whose leading zeros plus span exceed 64 bits
};

// The fixed English text of an error, as shown to users and wrapped by higher layers.
std::string_view codec_error_message(CodecError error);

template <class T> using CodecResult = std::expected<T, CodecError>;

namespace detail {
inline std::uint64_t load_le64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = std::byteswap(v);
    return v;
}
inline void store_le64(std::uint8_t* p, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big)
        v = std::byteswap(v);
    std::memcpy(p, &v, sizeof v);
}
constexpr std::uint64_t low_mask(std::uint32_t width) {
    return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
}
} // namespace detail

// Appends fields to an owned, growing byte buffer. `bytes()` always holds exactly
// ceil(bit_len / 8) bytes and every bit at or after bit_len is zero, so the stream can be handed
// on as it stands at any time.
class BitWriter {
public:
    BitWriter() = default;
    BitWriter(const BitWriter&) = default;
    BitWriter& operator=(const BitWriter&) = default;
    BitWriter(BitWriter&& other) noexcept
        : buf_(std::move(other.buf_)), bit_len_(std::exchange(other.bit_len_, 0)),
          word_(std::exchange(other.word_, 0)) {
        other.buf_.clear();
    }
    BitWriter& operator=(BitWriter&& other) noexcept {
        // A self-move would empty the buffer and keep the bit count.
        if (this == &other)
            return *this;
        buf_ = std::move(other.buf_);
        other.buf_.clear();
        bit_len_ = std::exchange(other.bit_len_, 0);
        word_ = std::exchange(other.word_, 0);
        return *this;
    }

    // An empty writer with `capacity` bytes reserved.
    static BitWriter with_capacity(std::size_t capacity);

    std::span<const std::uint8_t> bytes() const {
        return {buf_.data(), static_cast<std::size_t>((bit_len_ + 7) / 8)};
    }
    std::uint64_t bit_len() const { return bit_len_; }
    // Hands the stream's bytes over and leaves the writer empty.
    std::vector<std::uint8_t> take_bytes() {
        buf_.resize(static_cast<std::size_t>((bit_len_ + 7) / 8));
        bit_len_ = 0;
        word_ = 0;
        return std::exchange(buf_, {});
    }

    void push_bool(bool bit) { append(bit ? 1 : 0, 1); }
    // The low `width` bits of `value`; width 0 appends nothing, over 64 is InvalidWidth.
    CodecResult<void> write_bits(std::uint64_t value, std::uint32_t width) {
        if (width > 64)
            return std::unexpected(CodecError::InvalidWidth);
        if (width != 0)
            append(value & detail::low_mask(width), width);
        return {};
    }
    // Two's complement in `width` bits (1..64); a value that does not fit is ValueOutOfRange.
    CodecResult<void> write_signed_bits(std::int64_t value, std::uint32_t width);
    // Each byte as an 8-bit field (a block copy when byte-aligned).
    void write_bytes(std::span<const std::uint8_t> data);
    // 7-bit groups, least significant first, each as an 8-bit field with bit 7 announcing
    // another group; 1 to 10 groups.
    void write_varint(std::uint64_t value);
    void write_zigzag_varint(std::int64_t value);
    // An 8-bit byte count, then the bytes. More than 255 bytes is StringTooLong and text that
    // is not UTF-8 is InvalidUtf8 (the reader would refuse it); nothing is written then.
    CodecResult<void> write_short_string(std::string_view text);
    // The delta of the values' bit patterns (see checkpoint_write_u64_delta).
    void write_f64_delta(double value, double baseline);
    // `value` in the first width of `ladder` that holds it, announced by a bucket index, or as
    // a zigzag varint behind the escape bucket. An invalid ladder is InvalidLadder and nothing
    // is written.
    CodecResult<void> write_tiered(std::int64_t value, std::span<const std::uint32_t> ladder);

private:
    // Zero bytes kept past the stream so that a field is ORed in with whole-word stores.
    static constexpr std::size_t kSlack = 16;

    // Appends the low `width` bits of `value`; width is 1..64 and `value` has no bits above it.
    // The stream's last 64-bit word (from bit 64 * floor(bit_len / 64)) is kept in word_ and
    // stored whole after each field, so the buffer is never read back: reading bytes just
    // stored at another offset would stall on every field.
    void append(std::uint64_t value, std::uint32_t width) {
        const std::uint32_t used = static_cast<std::uint32_t>(bit_len_ & 63);
        const std::size_t index = static_cast<std::size_t>(bit_len_ >> 6) * 8;
        if (buf_.size() < index + kSlack) [[unlikely]]
            grow(buf_, index + kSlack);
        std::uint8_t* p = buf_.data() + index;
        word_ |= value << used;
        detail::store_le64(p, word_);
        if (used + width >= 64) {
            // The bits that did not fit start the next word (none when the field ended on
            // the word's last bit).
            word_ = used == 0 ? 0 : value >> (64 - used);
            detail::store_le64(p + 8, word_);
        }
        bit_len_ += width;
    }
    // Reloads word_ from the buffer after bytes were copied in directly.
    void reload_word() {
        word_ = detail::load_le64(buf_.data() + static_cast<std::size_t>(bit_len_ >> 6) * 8) &
                detail::low_mask(static_cast<std::uint32_t>(bit_len_ & 63));
    }
    // Enlarges the buffer (zero-filled) to at least `size` bytes. Static, like everything the
    // field loop calls, so that the writer's own members can stay in registers.
    static void grow(std::vector<std::uint8_t>& buffer, std::size_t size);
    // True when `data` points into the writer's own buffer (which growing would move).
    bool aliases_buffer(std::span<const std::uint8_t> data) const;

    // The stream's bytes followed by zero slack; only the first ceil(bit_len / 8) are the stream.
    std::vector<std::uint8_t> buf_;
    std::uint64_t bit_len_ = 0;
    // The bits of the stream's last, partly filled 64-bit word; zero above bit_len mod 64.
    std::uint64_t word_ = 0;
};

// Consumes fields from a borrowed byte buffer that outlives the reader. A failing operation on
// a single field leaves the position unchanged; an operation made of several fields (varint,
// short string, alignment, delta, tiered) keeps what it consumed before the failure.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data)
        : data_(data),
          // A buffer of 2^61 bytes or more has more bits than a u64 counts: treat it as
          // unlimited.
          total_bits_(data.size() >= (std::uint64_t{1} << 61)
                          ? ~std::uint64_t{0}
                          : 8 * static_cast<std::uint64_t>(data.size())) {}

    std::span<const std::uint8_t> data() const { return data_; }
    std::uint64_t bit_pos() const { return bit_pos_; }
    std::uint64_t remaining_bits() const { return total_bits_ - bit_pos_; }

    CodecResult<bool> read_bit() {
        if (bit_pos_ >= total_bits_)
            return std::unexpected(CodecError::UnexpectedEnd);
        return take(1) != 0;
    }
    // `width` bits (0..64) in the low bits of the result; width 0 gives 0 even at the end.
    CodecResult<std::uint64_t> read_bits(std::uint32_t width) {
        // With nine bytes left from the current one, any width from 1 to 64 is there.
        if (width - 1 < 64 && data_.size() - static_cast<std::size_t>(bit_pos_ >> 3) >= 9)
            [[likely]] return take_word(width);
        if (width > 64)
            return std::unexpected(CodecError::InvalidWidth);
        if (width == 0)
            return std::uint64_t{0};
        if (remaining_bits() < width)
            return std::unexpected(CodecError::UnexpectedEnd);
        return take(width);
    }
    // `width` bits (1..64) sign-extended from bit width - 1.
    CodecResult<std::int64_t> read_signed_bits(std::uint32_t width);
    // `count` whole bytes, or nothing (and nothing consumed) when fewer than 8 bits per byte
    // remain. The count may come from the stream: nothing is allocated for one that cannot be
    // satisfied.
    std::optional<std::vector<std::uint8_t>> read_bytes(std::uint64_t count);
    CodecResult<std::uint64_t> read_varint();
    CodecResult<std::int64_t> read_zigzag_varint();
    CodecResult<std::string> read_short_string();
    // Skips to the next byte boundary; the skipped bits must be zero (NonCanonical otherwise,
    // with the bits consumed).
    CodecResult<void> align_to_byte();
    CodecResult<double> read_f64_delta(double baseline);
    CodecResult<std::int64_t> read_tiered(std::span<const std::uint32_t> ladder);

private:
    // Reads `width` (1..64) bits that are known to be there.
    std::uint64_t take(std::uint32_t width) {
        if (data_.size() - static_cast<std::size_t>(bit_pos_ >> 3) < 9)
        {
            const std::uint64_t result = gather(data_.data(), bit_pos_, width);
            bit_pos_ += width;
            return result;
        }
        return take_word(width);
    }
    // The same with at least nine bytes left from the current one.
    std::uint64_t take_word(std::uint32_t width) {
        // One word covers the field unless it reaches into a ninth byte.
        const std::uint32_t shift = static_cast<std::uint32_t>(bit_pos_ & 7);
        const std::uint8_t* p = data_.data() + static_cast<std::size_t>(bit_pos_ >> 3);
        // The ninth byte's bits land above bit 63 - shift; shifting in two steps keeps the
        // shift below 64 when shift is 0 (and the ninth byte is then shifted out).
        const std::uint64_t result = (detail::load_le64(p) >> shift) |
                                     ((static_cast<std::uint64_t>(p[8]) << 1) << (63 - shift));
        bit_pos_ += width;
        return result & detail::low_mask(width);
    }
    // The `width` bits from bit `pos` of `p`, one byte's bits at a time (for the last eight
    // bytes). Static, so that the reader's position can stay in a register.
    static std::uint64_t gather(const std::uint8_t* p, std::uint64_t pos, std::uint32_t width);

    std::span<const std::uint8_t> data_;
    std::uint64_t total_bits_ = 0;
    std::uint64_t bit_pos_ = 0;
};

// The baseline delta of a 64-bit value: a 0 bit when value equals baseline; otherwise a 1 bit,
// the leading-zero count of x = value XOR baseline in 6 bits, its span (lowest to highest set
// bit) less one in 6 bits, and x shifted down to its lowest set bit in span bits.
void checkpoint_write_u64_delta(BitWriter& writer, std::uint64_t value, std::uint64_t baseline);
CodecResult<std::uint64_t> checkpoint_read_u64_delta(BitReader& reader, std::uint64_t baseline);

// The zigzag map between signed values and unsigned codes: 0, -1, 1, -2 map to 0, 1, 2, 3.
constexpr std::uint64_t zigzag_encode(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    return (bits << 1) ^ (0 - (bits >> 63));
}
constexpr std::int64_t zigzag_decode(std::uint64_t code) {
    return static_cast<std::int64_t>((code >> 1) ^ (0 - (code & 1)));
}

} // namespace kerv_codec::bits

namespace kerv_codec {
using bits::BitReader;
using bits::BitWriter;
using bits::CodecError;
using bits::CodecResult;
} // namespace kerv_codec
