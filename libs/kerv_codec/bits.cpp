#include "kerv_codec/bits.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_codec/utf8.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace kerv_codec::bits {

namespace {

using detail::low_mask;

// True when `value` lies in -2^(width-1) .. 2^(width-1) - 1; width is 1..64.
constexpr bool fits_signed(std::int64_t value, std::uint32_t width) {
    if (width >= 64)
        return true;
    const std::int64_t half = std::int64_t{1} << (width - 1);
    return value >= -half && value < half;
}

// The ladder must be strictly increasing within 1..64 (which also bounds it to 64 widths).
bool ladder_is_valid(std::span<const std::uint32_t> ladder) {
    std::uint32_t previous = 0;
    for (const std::uint32_t width : ladder) {
        if (width > 64 || width <= previous)
            return false;
        previous = width;
    }
    return true;
}

// The bucket of the first width that holds `value`, or the escape bucket (the ladder's size).
std::size_t first_bucket(std::int64_t value, std::span<const std::uint32_t> ladder) {
    for (std::size_t k = 0; k < ladder.size(); ++k) {
        if (fits_signed(value, ladder[k]))
            return k;
    }
    return ladder.size();
}

std::uint32_t bucket_bits(std::size_t ladder_size) {
    return static_cast<std::uint32_t>(std::bit_width(ladder_size));
}

} // namespace

std::string_view codec_error_message(CodecError error) {
    switch (error) {
    case CodecError::UnexpectedEnd:
        return "the data ended before the field did";
    case CodecError::InvalidWidth:
        return "bit width out of range";
    case CodecError::ValueOutOfRange:
        return "value does not fit its field";
    case CodecError::VarintTooLong:
        return "variable-length integer is too long";
    case CodecError::VarintOverflow:
        return "variable-length integer overflows 64 bits";
    case CodecError::NonCanonical:
        return "non-canonical encoding";
    case CodecError::InvalidLadder:
        return "bucket ladder widths must ascend from 1 to 64";
    case CodecError::BadBucket:
        return "bucket index beyond the ladder";
    case CodecError::StringTooLong:
        return "string is longer than 255 bytes";
    case CodecError::InvalidUtf8:
        return "string is not valid UTF-8";
    case CodecError::BadXor:
        return "exclusive-or record counts exceed 64 bits";
    }
    return "unknown codec error";
}

// ---- BitWriter ----

BitWriter BitWriter::with_capacity(std::size_t capacity) {
    BitWriter writer;
    writer.buf_.reserve(capacity + kSlack);
    return writer;
}

void BitWriter::grow(std::vector<std::uint8_t>& buffer, std::size_t size) {
    // Doubling keeps appends amortised constant; new bytes are zero, as the slack must be.
    buffer.resize(std::max(size, 2 * buffer.size()));
}

CodecResult<void> BitWriter::write_signed_bits(std::int64_t value, std::uint32_t width) {
    if (width == 0 || width > 64)
        return std::unexpected(CodecError::InvalidWidth);
    if (!fits_signed(value, width))
        return std::unexpected(CodecError::ValueOutOfRange);
    append(static_cast<std::uint64_t>(value) & low_mask(width), width);
    return {};
}

bool BitWriter::aliases_buffer(std::span<const std::uint8_t> data) const {
    const std::uint8_t* begin = buf_.data();
    const std::uint8_t* end = begin + buf_.size();
    return !data.empty() && std::less_equal<>{}(begin, data.data()) &&
           std::less<>{}(data.data(), end);
}

void BitWriter::write_bytes(std::span<const std::uint8_t> data) {
    if (data.empty())
        return;
    if (aliases_buffer(data)) {
        // Growing would move the bytes being copied: copy them out first.
        const std::vector<std::uint8_t> copy(data.begin(), data.end());
        write_bytes(copy);
        return;
    }
    if ((bit_len_ & 7) == 0) {
        const std::size_t index = static_cast<std::size_t>(bit_len_ >> 3);
        if (buf_.size() < index + data.size() + kSlack)
            grow(buf_, index + data.size() + kSlack);
        std::memcpy(buf_.data() + index, data.data(), data.size());
        bit_len_ += 8 * static_cast<std::uint64_t>(data.size());
        reload_word();
        return;
    }
    for (const std::uint8_t byte : data)
        append(byte, 8);
}

void BitWriter::write_varint(std::uint64_t value) {
    while (value >= 0x80) {
        append((value & 0x7F) | 0x80, 8);
        value >>= 7;
    }
    append(value, 8);
}

void BitWriter::write_zigzag_varint(std::int64_t value) {
    write_varint(zigzag_encode(value));
}

CodecResult<void> BitWriter::write_short_string(std::string_view text) {
    if (text.size() > 255)
        return std::unexpected(CodecError::StringTooLong);
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!is_valid_utf8(std::span<const std::uint8_t>(p, text.size())))
        return std::unexpected(CodecError::InvalidUtf8);
    if (aliases_buffer({p, text.size()})) {
        const std::string copy(text);
        return write_short_string(copy);
    }
    append(text.size(), 8);
    write_bytes({p, text.size()});
    return {};
}

void BitWriter::write_f64_delta(double value, double baseline) {
    checkpoint_write_u64_delta(*this, std::bit_cast<std::uint64_t>(value),
                               std::bit_cast<std::uint64_t>(baseline));
}

CodecResult<void> BitWriter::write_tiered(std::int64_t value,
                                          std::span<const std::uint32_t> ladder) {
    if (!ladder_is_valid(ladder))
        return std::unexpected(CodecError::InvalidLadder);
    if (ladder.empty()) {
        write_zigzag_varint(value);
        return {};
    }
    const std::size_t bucket = first_bucket(value, ladder);
    append(bucket, bucket_bits(ladder.size()));
    if (bucket < ladder.size()) {
        const std::uint32_t width = ladder[bucket];
        append(static_cast<std::uint64_t>(value) & low_mask(width), width);
    } else {
        write_zigzag_varint(value);
    }
    return {};
}

// ---- BitReader ----

std::uint64_t BitReader::gather(const std::uint8_t* p, std::uint64_t pos, std::uint32_t width) {
    std::uint64_t result = 0;
    std::uint32_t gathered = 0;
    while (gathered < width) {
        const std::uint32_t offset = static_cast<std::uint32_t>(pos & 7);
        const std::uint32_t m = std::min(width - gathered, 8 - offset);
        const std::uint64_t chunk =
            (static_cast<std::uint64_t>(p[pos >> 3]) >> offset) & low_mask(m);
        result |= chunk << gathered;
        gathered += m;
        pos += m;
    }
    return result;
}

CodecResult<std::int64_t> BitReader::read_signed_bits(std::uint32_t width) {
    if (width == 0 || width > 64)
        return std::unexpected(CodecError::InvalidWidth);
    if (remaining_bits() < width)
        return std::unexpected(CodecError::UnexpectedEnd);
    const std::uint64_t raw = take(width);
    if (width == 64)
        return static_cast<std::int64_t>(raw);
    const std::uint64_t sign = std::uint64_t{1} << (width - 1);
    return static_cast<std::int64_t>((raw ^ sign) - sign);
}

std::optional<std::vector<std::uint8_t>> BitReader::read_bytes(std::uint64_t count) {
    // Compared against whole bytes remaining so that 8 * count never has to be formed.
    if (count > remaining_bits() / 8)
        return std::nullopt;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
    if ((bit_pos_ & 7) == 0) {
        if (count != 0)
            std::memcpy(out.data(), data_.data() + (bit_pos_ >> 3), out.size());
        bit_pos_ += 8 * count;
    } else {
        for (std::uint8_t& byte : out)
            byte = static_cast<std::uint8_t>(take(8));
    }
    return out;
}

CodecResult<std::uint64_t> BitReader::read_varint() {
    std::uint64_t result = 0;
    for (std::uint32_t group = 0; group < 9; ++group) {
        if (remaining_bits() < 8)
            return std::unexpected(CodecError::UnexpectedEnd);
        const std::uint64_t field = take(8);
        const std::uint64_t value = field & 0x7F;
        result |= value << (7 * group);
        if ((field & 0x80) != 0)
            continue;
        // A final group of zero after another group is a longer form of a shorter varint.
        if (group != 0 && value == 0)
            return std::unexpected(CodecError::NonCanonical);
        return result;
    }
    // The tenth group may only supply bit 63.
    if (remaining_bits() < 8)
        return std::unexpected(CodecError::UnexpectedEnd);
    const std::uint64_t field = take(8);
    const std::uint64_t value = field & 0x7F;
    if (value > 1)
        return std::unexpected(CodecError::VarintOverflow);
    if ((field & 0x80) != 0)
        return std::unexpected(CodecError::VarintTooLong);
    if (value == 0)
        return std::unexpected(CodecError::NonCanonical);
    return result | (std::uint64_t{1} << 63);
}

CodecResult<std::int64_t> BitReader::read_zigzag_varint() {
    KERV_TRY(const std::uint64_t code, read_varint());
    return zigzag_decode(code);
}

CodecResult<std::string> BitReader::read_short_string() {
    if (remaining_bits() < 8)
        return std::unexpected(CodecError::UnexpectedEnd);
    const std::uint64_t count = take(8);
    auto bytes = read_bytes(count);
    if (!bytes)
        return std::unexpected(CodecError::UnexpectedEnd);
    if (!is_valid_utf8(*bytes))
        return std::unexpected(CodecError::InvalidUtf8);
    return std::string(bytes->begin(), bytes->end());
}

CodecResult<void> BitReader::align_to_byte() {
    const std::uint32_t offset = static_cast<std::uint32_t>(bit_pos_ & 7);
    if (offset == 0)
        return {};
    const std::uint32_t padding = 8 - offset;
    if (remaining_bits() < padding)
        return std::unexpected(CodecError::UnexpectedEnd);
    if (take(padding) != 0)
        return std::unexpected(CodecError::NonCanonical);
    return {};
}

CodecResult<double> BitReader::read_f64_delta(double baseline) {
    KERV_TRY(const std::uint64_t bits,
             checkpoint_read_u64_delta(*this, std::bit_cast<std::uint64_t>(baseline)));
    return std::bit_cast<double>(bits);
}

CodecResult<std::int64_t> BitReader::read_tiered(std::span<const std::uint32_t> ladder) {
    if (!ladder_is_valid(ladder))
        return std::unexpected(CodecError::InvalidLadder);
    if (ladder.empty())
        return read_zigzag_varint();
    const std::size_t n = ladder.size();
    KERV_TRY(const std::uint64_t bucket, read_bits(bucket_bits(n)));
    std::int64_t value = 0;
    if (bucket < n) {
        KERV_TRY(value, read_signed_bits(ladder[static_cast<std::size_t>(bucket)]));
    } else if (bucket == n) {
        KERV_TRY(value, read_zigzag_varint());
    } else {
        return std::unexpected(CodecError::BadBucket);
    }
    if (first_bucket(value, ladder) != bucket)
        return std::unexpected(CodecError::NonCanonical);
    return value;
}

// ---- Baseline deltas ----

void checkpoint_write_u64_delta(BitWriter& writer, std::uint64_t value, std::uint64_t baseline) {
    if (value == baseline) {
        writer.push_bool(false);
        return;
    }
    const std::uint64_t x = value ^ baseline;
    const auto leading = static_cast<std::uint32_t>(std::countl_zero(x));
    const auto trailing = static_cast<std::uint32_t>(std::countr_zero(x));
    const std::uint32_t span = 64 - leading - trailing;
    writer.push_bool(true);
    // Widths of 6 and 1..64 bits cannot fail.
    (void)writer.write_bits(leading, 6);
    (void)writer.write_bits(span - 1, 6);
    (void)writer.write_bits(x >> trailing, span);
}

CodecResult<std::uint64_t> checkpoint_read_u64_delta(BitReader& reader, std::uint64_t baseline) {
    KERV_TRY(const bool changed, reader.read_bit());
    if (!changed)
        return baseline;
    KERV_TRY(const std::uint64_t leading, reader.read_bits(6));
    KERV_TRY(const std::uint64_t span_less_one, reader.read_bits(6));
    const std::uint64_t span = span_less_one + 1;
    if (leading + span > 64)
        return std::unexpected(CodecError::BadXor);
    KERV_TRY(const std::uint64_t payload, reader.read_bits(static_cast<std::uint32_t>(span)));
    if ((payload & 1) == 0 || ((payload >> (span - 1)) & 1) == 0)
        return std::unexpected(CodecError::NonCanonical);
    return baseline ^ (payload << (64 - leading - span));
}

} // namespace kerv_codec::bits
