#include "kerv_sim/checkpoint.hpp"

#include "kerv_codec/utf8.hpp"

#include <bit>
#include <limits>

namespace kerv_sim::checkpoint {

using kerv_codec::bits::checkpoint_read_u64_delta;
using kerv_codec::bits::checkpoint_write_u64_delta;
using kerv_codec::bits::codec_error_message;

// ---------------------------------------------------------------------------------------------
// Errors

ResearchAdapterError ResearchAdapterError::exact_state(CodecError code) {
    ResearchAdapterError e;
    e.kind = Kind::ExactState;
    e.code = code;
    return e;
}

ResearchAdapterError ResearchAdapterError::not_coded() {
    ResearchAdapterError e;
    e.kind = Kind::NotCoded;
    return e;
}

ResearchAdapterError ResearchAdapterError::aircraft_mismatch(std::string text) {
    ResearchAdapterError e;
    e.kind = Kind::AircraftMismatch;
    e.text = std::move(text);
    return e;
}

std::string research_adapter_error_message(const ResearchAdapterError& error) {
    switch (error.kind) {
    case ResearchAdapterError::Kind::ExactState:
        return "exact flight state: " + std::string(codec_error_message(error.code));
    case ResearchAdapterError::Kind::NotCoded:
        return "the native research adapter's state is not coded";
    case ResearchAdapterError::Kind::AircraftMismatch:
        return "exact flight state does not fit its aircraft type: " + error.text;
    }
    return {};
}

CheckpointError CheckpointError::bits(CodecError code) {
    CheckpointError e;
    e.kind = Kind::Bits;
    e.code = code;
    return e;
}

CheckpointError CheckpointError::from_research(ResearchAdapterError error) {
    CheckpointError e;
    e.kind = Kind::Research;
    e.research = std::move(error);
    return e;
}

CheckpointError CheckpointError::not_coded(std::string_view name) {
    CheckpointError e;
    e.kind = Kind::NotCoded;
    e.text = std::string(name);
    return e;
}

CheckpointError CheckpointError::message(std::string text) {
    CheckpointError e;
    e.kind = Kind::Message;
    e.text = std::move(text);
    return e;
}

std::string checkpoint_error_message(const CheckpointError& error) {
    std::string out = "checkpoint: ";
    switch (error.kind) {
    case CheckpointError::Kind::Bits:
        out += codec_error_message(error.code);
        break;
    case CheckpointError::Kind::Research:
        out += research_adapter_error_message(error.research);
        break;
    case CheckpointError::Kind::NotCoded:
        out += error.text;
        out += " is not coded yet";
        break;
    case CheckpointError::Kind::Message:
        out += error.text;
        break;
    }
    return out;
}

CheckpointError no_variant_error(std::string_view name, std::uint64_t number) {
    std::string text(name);
    text += " has no variant ";
    text += std::to_string(number);
    return CheckpointError::message(std::move(text));
}

CheckpointError map_keys_out_of_order() {
    return CheckpointError::message("map keys out of order");
}

// ---------------------------------------------------------------------------------------------
// Integer and float deltas

namespace {

template <class T> std::uint64_t widen(T value) {
    if constexpr (std::is_signed_v<T>)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    else
        return static_cast<std::uint64_t>(value);
}

template <class T> std::uint64_t widen_baseline(const T* baseline) {
    return baseline == nullptr ? 0 : widen(*baseline);
}

// Narrows a decoded 64-bit word to T: an unsigned value must be below 2^width, a signed one must
// be the sign extension of its own low width bits.
template <class T> CodecResult<T> narrow(std::uint64_t word) {
    if constexpr (std::is_same_v<T, std::uint64_t>) {
        return word;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return static_cast<std::int64_t>(word);
    } else if constexpr (std::is_unsigned_v<T>) {
        if (word > std::numeric_limits<T>::max())
            return std::unexpected(CodecError::ValueOutOfRange);
        return static_cast<T>(word);
    } else {
        const auto value = static_cast<std::int64_t>(word);
        if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
            return std::unexpected(CodecError::ValueOutOfRange);
        return static_cast<T>(value);
    }
}

template <class T> void write_delta(T value, BitWriter& writer, const T* baseline) {
    checkpoint_write_u64_delta(writer, widen(value), widen_baseline(baseline));
}

template <class T> CodecResult<T> read_delta(BitReader& reader, const T* baseline) {
    const auto word = checkpoint_read_u64_delta(reader, widen_baseline(baseline));
    if (!word.has_value())
        return std::unexpected(word.error());
    return narrow<T>(*word);
}

std::uint64_t f64_bits(const double* value) {
    return value == nullptr ? 0 : std::bit_cast<std::uint64_t>(*value);
}

} // namespace

CheckpointResult<void> checkpoint_write_bool(bool value, BitWriter& writer, const bool*) {
    writer.push_bool(value);
    return {};
}

CheckpointResult<bool> checkpoint_read_bool(BitReader& reader, const bool*) {
    return from_raw(reader.read_bit());
}

CheckpointResult<void> checkpoint_write_u8(std::uint8_t value, BitWriter& writer,
                                           const std::uint8_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CheckpointResult<void> checkpoint_write_u16(std::uint16_t value, BitWriter& writer,
                                            const std::uint16_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CheckpointResult<void> checkpoint_write_u32(std::uint32_t value, BitWriter& writer,
                                            const std::uint32_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CheckpointResult<void> checkpoint_write_u64(std::uint64_t value, BitWriter& writer,
                                            const std::uint64_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CheckpointResult<void> checkpoint_write_i8(std::int8_t value, BitWriter& writer,
                                           const std::int8_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CheckpointResult<void> checkpoint_write_i16(std::int16_t value, BitWriter& writer,
                                            const std::int16_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CheckpointResult<void> checkpoint_write_i32(std::int32_t value, BitWriter& writer,
                                            const std::int32_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CheckpointResult<void> checkpoint_write_i64(std::int64_t value, BitWriter& writer,
                                            const std::int64_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CheckpointResult<void> checkpoint_write_f64(double value, BitWriter& writer,
                                            const double* baseline) {
    checkpoint_write_u64_delta(writer, std::bit_cast<std::uint64_t>(value), f64_bits(baseline));
    return {};
}

CheckpointResult<std::uint8_t> checkpoint_read_u8(BitReader& reader, const std::uint8_t* baseline) {
    return from_raw(read_delta(reader, baseline));
}
CheckpointResult<std::uint16_t> checkpoint_read_u16(BitReader& reader,
                                                    const std::uint16_t* baseline) {
    return from_raw(read_delta(reader, baseline));
}
CheckpointResult<std::uint32_t> checkpoint_read_u32(BitReader& reader,
                                                    const std::uint32_t* baseline) {
    return from_raw(read_delta(reader, baseline));
}
CheckpointResult<std::uint64_t> checkpoint_read_u64(BitReader& reader,
                                                    const std::uint64_t* baseline) {
    return from_raw(read_delta(reader, baseline));
}
CheckpointResult<std::int8_t> checkpoint_read_i8(BitReader& reader, const std::int8_t* baseline) {
    return from_raw(read_delta(reader, baseline));
}
CheckpointResult<std::int16_t> checkpoint_read_i16(BitReader& reader,
                                                   const std::int16_t* baseline) {
    return from_raw(read_delta(reader, baseline));
}
CheckpointResult<std::int32_t> checkpoint_read_i32(BitReader& reader,
                                                   const std::int32_t* baseline) {
    return from_raw(read_delta(reader, baseline));
}
CheckpointResult<std::int64_t> checkpoint_read_i64(BitReader& reader,
                                                   const std::int64_t* baseline) {
    return from_raw(read_delta(reader, baseline));
}
CheckpointResult<double> checkpoint_read_f64(BitReader& reader, const double* baseline) {
    return from_raw(checkpoint_read_f64_raw(reader, baseline));
}

CodecResult<void> checkpoint_write_u8_raw(std::uint8_t value, BitWriter& writer,
                                          const std::uint8_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CodecResult<void> checkpoint_write_i32_raw(std::int32_t value, BitWriter& writer,
                                           const std::int32_t* baseline) {
    write_delta(value, writer, baseline);
    return {};
}
CodecResult<void> checkpoint_write_f64_raw(double value, BitWriter& writer,
                                           const double* baseline) {
    checkpoint_write_u64_delta(writer, std::bit_cast<std::uint64_t>(value), f64_bits(baseline));
    return {};
}
CodecResult<void> checkpoint_write_bool_raw(bool value, BitWriter& writer) {
    writer.push_bool(value);
    return {};
}
CodecResult<std::uint8_t> checkpoint_read_u8_raw(BitReader& reader, const std::uint8_t* baseline) {
    return read_delta(reader, baseline);
}
CodecResult<std::uint32_t> checkpoint_read_u32_raw(BitReader& reader,
                                                   const std::uint32_t* baseline) {
    return read_delta(reader, baseline);
}
CodecResult<std::int32_t> checkpoint_read_i32_raw(BitReader& reader, const std::int32_t* baseline) {
    return read_delta(reader, baseline);
}
CodecResult<double> checkpoint_read_f64_raw(BitReader& reader, const double* baseline) {
    const auto word = checkpoint_read_u64_delta(reader, f64_bits(baseline));
    if (!word.has_value())
        return std::unexpected(word.error());
    return std::bit_cast<double>(*word);
}
CodecResult<bool> checkpoint_read_bool_raw(BitReader& reader) {
    return reader.read_bit();
}

// ---------------------------------------------------------------------------------------------
// Vectors

CheckpointResult<void> checkpoint_write_vec2(const Vec2& value, BitWriter& writer,
                                             const Vec2* baseline) {
    return checkpoint_write_array(value, writer, baseline);
}

CheckpointResult<void> checkpoint_write_vec3(const Vec3& value, BitWriter& writer,
                                             const Vec3* baseline) {
    return checkpoint_write_array(value, writer, baseline);
}

CodecResult<void> checkpoint_write_vec3_raw(const Vec3& value, BitWriter& writer,
                                            const Vec3* baseline) {
    for (std::size_t i = 0; i < 3; ++i)
        checkpoint_write_u64_delta(
            writer, std::bit_cast<std::uint64_t>(value[i]),
            baseline == nullptr ? 0 : std::bit_cast<std::uint64_t>((*baseline)[i]));
    return {};
}

CheckpointResult<Vec2> checkpoint_read_vec2(BitReader& reader, const Vec2* baseline) {
    return checkpoint_read_array<double, 2>(reader, baseline);
}

CheckpointResult<Vec3> checkpoint_read_vec3(BitReader& reader, const Vec3* baseline) {
    return checkpoint_read_array<double, 3>(reader, baseline);
}

CodecResult<Vec3> checkpoint_read_f64x3(BitReader& reader, const Vec3* baseline) {
    Vec3 value{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto component =
            checkpoint_read_f64_raw(reader, baseline == nullptr ? nullptr : &(*baseline)[i]);
        if (!component.has_value())
            return std::unexpected(component.error());
        value[i] = *component;
    }
    return value;
}

CheckpointResult<std::array<std::int32_t, 3>>
checkpoint_read_i32x3(BitReader& reader, const std::array<std::int32_t, 3>* baseline) {
    return checkpoint_read_array<std::int32_t, 3>(reader, baseline);
}

// ---------------------------------------------------------------------------------------------
// Lengths, strings and the end check

CheckpointResult<void> checkpoint_write_len(BitWriter& writer, std::uint64_t count) {
    // A count no reader accepts would make a stream that cannot be restored.
    if (count > kMaxCheckpointLen)
        return std::unexpected(CheckpointError::bits(CodecError::ValueOutOfRange));
    writer.write_varint(count);
    return {};
}

CheckpointResult<std::uint64_t> checkpoint_read_len(BitReader& reader) {
    KERV_TRY(const std::uint64_t count, from_raw(reader.read_varint()));
    if (count > kMaxCheckpointLen || count > reader.remaining_bits())
        return std::unexpected(CheckpointError::bits(CodecError::ValueOutOfRange));
    return count;
}

CheckpointResult<void> checkpoint_write_bytes(std::string_view text, BitWriter& writer) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    if (!kerv_codec::is_valid_utf8(bytes))
        return std::unexpected(CheckpointError::bits(CodecError::InvalidUtf8));
    KERV_TRY_VOID(checkpoint_write_len(writer, text.size()));
    writer.write_bytes(bytes);
    return {};
}

CheckpointResult<std::string> checkpoint_read_string(BitReader& reader) {
    KERV_TRY(const std::uint64_t length, checkpoint_read_len(reader));
    auto bytes = reader.read_bytes(length);
    if (!bytes.has_value())
        return std::unexpected(CheckpointError::bits(CodecError::UnexpectedEnd));
    if (!kerv_codec::is_valid_utf8(*bytes))
        return std::unexpected(CheckpointError::bits(CodecError::InvalidUtf8));
    return std::string(bytes->begin(), bytes->end());
}

CheckpointResult<void> checkpoint_expect_end(BitReader& reader) {
    const std::uint64_t left = reader.remaining_bits();
    std::uint64_t rest = left;
    bool clean = true;
    while (rest > 0 && clean) {
        const std::uint32_t width = rest >= 64 ? 64 : static_cast<std::uint32_t>(rest);
        const auto chunk = reader.read_bits(width);
        clean = chunk.has_value() && *chunk == 0;
        rest -= width;
    }
    if (clean)
        return {};
    return std::unexpected(
        CheckpointError::message(std::to_string(left) + " bits left unread at the end"));
}

// ---------------------------------------------------------------------------------------------
// Enum tags

CheckpointResult<void> checkpoint_write_enum_tag(std::uint8_t number, BitWriter& writer) {
    writer.write_varint(number);
    return {};
}

CheckpointResult<std::uint8_t> checkpoint_read_enum_tag(BitReader& reader, const EnumTag& tag) {
    KERV_TRY(const std::uint64_t number, from_raw(reader.read_varint()));
    if (!tag.accepts(number))
        return std::unexpected(no_variant_error(tag.name, number));
    return static_cast<std::uint8_t>(number);
}

CheckpointResult<std::uint64_t> checkpoint_read_tag_below(BitReader& reader, std::uint64_t count,
                                                          std::string_view refusal) {
    KERV_TRY(const std::uint64_t number, from_raw(reader.read_varint()));
    if (number >= count)
        return std::unexpected(
            CheckpointError::message(std::string(refusal) + std::to_string(number)));
    return number;
}

CheckpointResult<void> checkpoint_write_option_enum_tag(std::optional<std::uint8_t> number,
                                                        BitWriter& writer) {
    writer.push_bool(number.has_value());
    if (number.has_value())
        writer.write_varint(*number);
    return {};
}

CheckpointResult<std::optional<std::uint8_t>> checkpoint_read_option_enum_tag(BitReader& reader,
                                                                              const EnumTag& tag) {
    KERV_TRY(const bool present, from_raw(reader.read_bit()));
    if (!present)
        return std::optional<std::uint8_t>{};
    KERV_TRY(const std::uint8_t number, checkpoint_read_enum_tag(reader, tag));
    return std::optional<std::uint8_t>{number};
}

CheckpointResult<void> checkpoint_write_enum_delta(std::uint8_t index, BitWriter& writer,
                                                   const std::uint8_t* baseline) {
    write_delta(index, writer, baseline);
    return {};
}

CodecResult<void> checkpoint_write_enum_delta_raw(std::uint8_t index, BitWriter& writer,
                                                  const std::uint8_t* baseline) {
    write_delta(index, writer, baseline);
    return {};
}

CodecResult<std::uint8_t> checkpoint_read_enum_delta_raw(BitReader& reader, std::uint8_t count,
                                                         const std::uint8_t* baseline) {
    const auto word = checkpoint_read_u64_delta(reader, widen_baseline(baseline));
    if (!word.has_value())
        return std::unexpected(word.error());
    if (*word >= count)
        return std::unexpected(CodecError::ValueOutOfRange);
    return static_cast<std::uint8_t>(*word);
}

CheckpointResult<std::uint8_t> checkpoint_read_enum_delta(BitReader& reader, std::uint8_t count,
                                                          const std::uint8_t* baseline) {
    return from_raw(checkpoint_read_enum_delta_raw(reader, count, baseline));
}

namespace {
CheckpointError octant_outside(std::uint64_t value) {
    return CheckpointError::message("octant " + std::to_string(value) + " is outside 0..8");
}
} // namespace

CheckpointResult<void> checkpoint_write_octant(std::optional<std::uint8_t> octant,
                                               BitWriter& writer) {
    if (octant.has_value() && *octant >= 8)
        return std::unexpected(octant_outside(*octant));
    writer.push_bool(octant.has_value());
    if (octant.has_value())
        write_delta<std::uint8_t>(*octant, writer, nullptr);
    return {};
}

CheckpointResult<std::optional<std::uint8_t>> checkpoint_read_octant(BitReader& reader) {
    KERV_TRY(const bool present, from_raw(reader.read_bit()));
    if (!present)
        return std::optional<std::uint8_t>{};
    KERV_TRY(const std::uint8_t value, checkpoint_read_u8(reader));
    if (value >= 8)
        return std::unexpected(octant_outside(value));
    return std::optional<std::uint8_t>{value};
}

} // namespace kerv_sim::checkpoint
