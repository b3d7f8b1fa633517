#pragma once
// Record codecs written once for both directions.
//
// A record's coding is one field list: a function template `serialize(stream, record,
// baseline)` that a WriteStream and a ReadStream both run. Each field call either writes the
// field (WriteStream) or reads it into the record (ReadStream) and returns the first error, so
// the encoder and the decoder of a record cannot drift apart. The field helpers below are thin
// wrappers over the field codecs of checkpoint.hpp: the bits are exactly theirs.
//
// Writing a record codec:
//
//   struct Clearance {
//       std::uint32_t airport = 0;
//       std::uint32_t runway = 0;
//       ApproachEnd end = ApproachEnd::Near;
//   };
//
//   inline constexpr EnumTag kApproachEndTag{"ApproachEnd", 2};
//
//   template <Stream S>
//   CheckpointResult<void> serialize(S& s, Io<S, Clearance> c, const Clearance* base) {
//       KERV_TRY_VOID(serialize_int(s, c.airport, baseline_of(base, &Clearance::airport)));
//       KERV_TRY_VOID(serialize_int(s, c.runway, baseline_of(base, &Clearance::runway)));
//       return serialize_enum(s, c.end, kApproachEndTag);
//   }
//
// `Io<S, T>` is `const T&` for a WriteStream and `T&` for a ReadStream. Inside the list,
// `if constexpr (S::IsReading)` holds what only one side does (sizing a list before its
// elements are read, checking a decoded value); keep it to that. A field that exists only in
// memory is not in the list; a decoded record starts from its default value, so it keeps that.
//
// A `serialize` found by argument-dependent lookup for (WriteStream&, const T&, const T*) and
// (ReadStream&, T&, const T*) makes T a field like any other: the generic forms (option,
// sequence, map, array) and `serialize_field` code it, and
//   checkpoint_encode(record, writer, baseline)      // CheckpointResult<void>
//   checkpoint_decode<Record>(reader, baseline)      // CheckpointResult<Record>
// are its encoder and decoder. A record whose field list lives in a source file declares the two
// plain overloads in its header and defines both from one template in the source; that template
// must have another name (the plain overloads would otherwise call themselves).
//
// Baselines: `baseline_of(base, &Record::member)` hands a member of the baseline record (or
// nullptr) to the member's field call; the generic forms hand element, inner and keyed
// baselines down as checkpoint.hpp describes. Fields that never use a baseline (bools, varints,
// strings, enum tags) take none.
//
// Record codecs whose callers expect a bare bit-level error (the raw form) run the same list and
// convert the result with `to_raw`; such a list uses only fields whose failures are bit-level.

#include "kerv_sim/checkpoint.hpp"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kerv_sim::checkpoint {

// ---------------------------------------------------------------------------------------------
// Streams

// Writes each field it is handed.
class WriteStream {
public:
    static constexpr bool IsWriting = true;
    static constexpr bool IsReading = false;

    explicit WriteStream(BitWriter& writer) : writer_(&writer) {}

    BitWriter& writer() const { return *writer_; }

    // Codes `value` with a codec object of checkpoint.hpp.
    template <class C>
    CheckpointResult<void> code(const C& codec, const typename C::value_type& value,
                                const typename C::value_type* baseline) const {
        return codec.encode(value, *writer_, baseline);
    }

private:
    BitWriter* writer_;
};

// Reads each field it is handed into the caller's value; on failure the value is unspecified
// and the caller abandons the record.
class ReadStream {
public:
    static constexpr bool IsWriting = false;
    static constexpr bool IsReading = true;

    explicit ReadStream(BitReader& reader) : reader_(&reader) {}

    BitReader& reader() const { return *reader_; }

    template <class C>
    CheckpointResult<void> code(const C& codec, typename C::value_type& value,
                                const typename C::value_type* baseline) const {
        KERV_TRY(value, codec.decode(*reader_, baseline));
        return {};
    }

private:
    BitReader* reader_;
};

template <class S>
concept Stream = std::same_as<S, WriteStream> || std::same_as<S, ReadStream>;

// A record or field as a stream sees it: read-only when writing, filled in when reading.
template <Stream S, class T> using Io = std::conditional_t<S::IsWriting, const T&, T&>;

namespace detail {
// Field calls deduce V from the caller's member: const when writing a const record.
template <class S, class V> constexpr void check_access() {
    static_assert(S::IsWriting || !std::is_const_v<V>, "a read stream fills in a mutable value");
}
} // namespace detail

// A record type with a field list of its own.
template <class T>
concept Serializable = requires(WriteStream& w, ReadStream& r, const T& c, T& m, const T* b) {
    { serialize(w, c, b) } -> std::same_as<CheckpointResult<void>>;
    { serialize(r, m, b) } -> std::same_as<CheckpointResult<void>>;
};

// ---------------------------------------------------------------------------------------------
// Bridges between field lists and codec objects

// A codec object that runs `fn(stream, value, baseline)`; lets the generic forms of
// checkpoint.hpp code elements, inner values and map values given as field lists.
template <class T, class F> struct StreamCodec {
    using value_type = T;
    F fn{};
    CheckpointResult<void> encode(const T& value, BitWriter& writer, const T* baseline) const {
        WriteStream s(writer);
        return fn(s, value, baseline);
    }
    CheckpointResult<T> decode(BitReader& reader, const T* baseline) const {
        ReadStream s(reader);
        T value{};
        KERV_TRY_VOID(fn(s, value, baseline));
        return value;
    }
};

// The default form of a field: its own `serialize` when it has one, else its FieldCodec.
template <Stream S, class V>
CheckpointResult<void> serialize_field(S& s, V& value,
                                       const std::remove_const_t<V>* baseline = nullptr);

// `serialize_field` as a function object, the default element form of the generic fields.
struct DefaultField {
    template <Stream S, class V>
    CheckpointResult<void> operator()(S& s, V& value,
                                      const std::remove_const_t<V>* baseline) const {
        return serialize_field(s, value, baseline);
    }
};

// Records with a field list are fields of every generic form of checkpoint.hpp.
template <Serializable T> struct FieldCodec<T> {
    using value_type = T;
    CheckpointResult<void> encode(const T& value, BitWriter& writer, const T* baseline) const {
        WriteStream s(writer);
        return serialize(s, value, baseline);
    }
    CheckpointResult<T> decode(BitReader& reader, const T* baseline) const {
        ReadStream s(reader);
        T value{};
        KERV_TRY_VOID(serialize(s, value, baseline));
        return value;
    }
};

template <Stream S, class V>
CheckpointResult<void> serialize_field(S& s, V& value, const std::remove_const_t<V>* baseline) {
    detail::check_access<S, V>();
    using T = std::remove_const_t<V>;
    if constexpr (Serializable<T>)
        return serialize(s, value, baseline);
    else
        return s.code(FieldCodec<T>{}, value, baseline);
}

// ---------------------------------------------------------------------------------------------
// Scalars

// One bit, 1 = true; never against a baseline.
template <Stream S, class V> CheckpointResult<void> serialize_bool(S& s, V& value) {
    detail::check_access<S, V>();
    static_assert(std::is_same_v<std::remove_const_t<V>, bool>);
    return s.code(FieldCodec<bool>{}, value, nullptr);
}

// An integer of any width (u8 … i64) as the delta word of its zero- or sign-extended value
// against the baseline's; the reader refuses a word that does not fit (ValueOutOfRange).
template <Stream S, class V>
CheckpointResult<void> serialize_int(S& s, V& value,
                                     const std::remove_const_t<V>* baseline = nullptr) {
    detail::check_access<S, V>();
    using T = std::remove_const_t<V>;
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    return s.code(FieldCodec<T>{}, value, baseline);
}

// An f64 as the delta word of its bit pattern against the baseline's.
template <Stream S, class V>
CheckpointResult<void> serialize_f64(S& s, V& value, const double* baseline = nullptr) {
    detail::check_access<S, V>();
    static_assert(std::is_same_v<std::remove_const_t<V>, double>);
    return s.code(FieldCodec<double>{}, value, baseline);
}

// An unsigned integer in a fixed number of bits (1..64); the writer refuses a value that does
// not fit the width and the reader one that does not fit the type (ValueOutOfRange).
template <Stream S, class V>
CheckpointResult<void> serialize_bits(S& s, V& value, std::uint32_t width) {
    detail::check_access<S, V>();
    using T = std::remove_const_t<V>;
    static_assert(std::is_unsigned_v<T> && !std::is_same_v<T, bool>);
    if (width == 0 || width > 64)
        return std::unexpected(CheckpointError::bits(CodecError::InvalidWidth));
    if constexpr (S::IsWriting) {
        if (width < 64 && static_cast<std::uint64_t>(value) >> width != 0)
            return std::unexpected(CheckpointError::bits(CodecError::ValueOutOfRange));
        return from_raw(s.writer().write_bits(value, width));
    } else {
        KERV_TRY(const std::uint64_t word, from_raw(s.reader().read_bits(width)));
        if (word > std::numeric_limits<T>::max())
            return std::unexpected(CheckpointError::bits(CodecError::ValueOutOfRange));
        value = static_cast<T>(word);
        return {};
    }
}

// An unsigned integer as a varint, never against a baseline; the reader refuses a value above
// the type's range (ValueOutOfRange).
template <Stream S, class V> CheckpointResult<void> serialize_varint(S& s, V& value) {
    detail::check_access<S, V>();
    using T = std::remove_const_t<V>;
    static_assert(std::is_unsigned_v<T> && !std::is_same_v<T, bool>);
    if constexpr (S::IsWriting) {
        s.writer().write_varint(value);
        return {};
    } else {
        KERV_TRY(const std::uint64_t word, from_raw(s.reader().read_varint()));
        if (word > std::numeric_limits<T>::max())
            return std::unexpected(CheckpointError::bits(CodecError::ValueOutOfRange));
        value = static_cast<T>(word);
        return {};
    }
}

// A count or byte length under the count rule: a varint of at most kMaxCheckpointLen, and, when
// reading, at most the bits left. Both sides refuse a larger count (ValueOutOfRange) before
// anything follows it.
template <Stream S, class V> CheckpointResult<void> serialize_len(S& s, V& count) {
    detail::check_access<S, V>();
    static_assert(std::is_same_v<std::remove_const_t<V>, std::uint64_t>);
    if constexpr (S::IsWriting) {
        return checkpoint_write_len(s.writer(), count);
    } else {
        KERV_TRY(count, checkpoint_read_len(s.reader()));
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Texts

// A text: its byte length under the count rule, then the bytes; must be UTF-8 on both sides
// (InvalidUtf8). Never against a baseline.
template <Stream S, class V> CheckpointResult<void> serialize_string(S& s, V& text) {
    detail::check_access<S, V>();
    static_assert(std::is_same_v<std::remove_const_t<V>, std::string>);
    return s.code(FieldCodec<std::string>{}, text, nullptr);
}

// A short text: 8 bits of byte length, then the bytes. The writer refuses more than 255 bytes
// (StringTooLong) and text that is not UTF-8 (InvalidUtf8), writing nothing; the reader refuses
// the same (InvalidUtf8; UnexpectedEnd when the data ends inside).
template <Stream S, class V> CheckpointResult<void> serialize_short_string(S& s, V& text) {
    detail::check_access<S, V>();
    static_assert(std::is_same_v<std::remove_const_t<V>, std::string>);
    if constexpr (S::IsWriting) {
        return from_raw(s.writer().write_short_string(text));
    } else {
        KERV_TRY(text, from_raw(s.reader().read_short_string()));
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Enum tags

// A fieldless enum in the varint form: its number as a varint; the reader refuses a number the
// tag does not accept with "<name> has no variant <n>".
template <Stream S, class V>
CheckpointResult<void> serialize_enum(S& s, V& value, const EnumTag& tag) {
    detail::check_access<S, V>();
    using E = std::remove_const_t<V>;
    static_assert(std::is_enum_v<E>);
    return s.code(VarintEnumCodec<E>{tag}, value, nullptr);
}

// A fieldless enum in the delta form: its index as a delta word against the baseline's index;
// the reader refuses an index not below `count` (ValueOutOfRange).
template <Stream S, class V>
CheckpointResult<void> serialize_enum_delta(S& s, V& value, std::uint8_t count,
                                            const std::remove_const_t<V>* baseline = nullptr) {
    detail::check_access<S, V>();
    using E = std::remove_const_t<V>;
    static_assert(std::is_enum_v<E>);
    return s.code(DeltaEnumCodec<E>{count}, value, baseline);
}

// The tag of an enum with data held as a std::variant: its alternative index as a varint. The
// reader refuses an index with no alternative with the Message `refusal` + index, and otherwise
// leaves a default-constructed alternative of that index for the payload's fields to fill.
template <Stream S, class V>
CheckpointResult<void> serialize_variant_tag(S& s, V& value, std::string_view refusal) {
    detail::check_access<S, V>();
    using Var = std::remove_const_t<V>;
    constexpr std::size_t count = std::variant_size_v<Var>;
    if constexpr (S::IsWriting) {
        s.writer().write_varint(value.index());
        return {};
    } else {
        KERV_TRY(const std::uint64_t index, checkpoint_read_tag_below(s.reader(), count, refusal));
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((index == I ? (void)value.template emplace<I>() : (void)0), ...);
        }
        (std::make_index_sequence<count>{});
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Option and box

// A presence bit, then the value (by `inner`, default its own form) against the baseline's value
// when the baseline is given and present, else against none.
template <Stream S, class V, class F = DefaultField>
CheckpointResult<void> serialize_optional(S& s, V& value,
                                          const std::remove_const_t<V>* baseline = nullptr,
                                          const F& inner = F{}) {
    detail::check_access<S, V>();
    using T = typename std::remove_const_t<V>::value_type;
    return s.code(OptionCodec<StreamCodec<T, F>>{{inner}}, value, baseline);
}

// A boxed value, coded exactly as the value it holds. A writer handed an empty box meets a
// programming error (std::logic_error); a reader fills a new box.
template <Stream S, class V, class F = DefaultField>
CheckpointResult<void> serialize_box(S& s, V& box, const std::remove_const_t<V>* baseline = nullptr,
                                     const F& inner = F{}) {
    detail::check_access<S, V>();
    using T = typename std::remove_const_t<V>::element_type;
    const T* base = baseline != nullptr ? baseline->get() : nullptr;
    if constexpr (S::IsWriting) {
        if (box == nullptr)
            throw std::logic_error("a boxed checkpoint field holds no value");
        return inner(s, std::as_const(*box), base);
    } else {
        auto fresh = std::make_unique<T>();
        KERV_TRY_VOID(inner(s, *fresh, base));
        box = std::move(fresh);
        return {};
    }
}

// An optional box: a presence bit, then the boxed value as above.
template <Stream S, class V, class F = DefaultField>
CheckpointResult<void> serialize_optional_box(S& s, V& box,
                                              const std::remove_const_t<V>* baseline = nullptr,
                                              const F& inner = F{}) {
    detail::check_access<S, V>();
    using T = typename std::remove_const_t<V>::element_type;
    return s.code(BoxedOptionCodec<StreamCodec<T, F>>{{inner}}, box, baseline);
}

// ---------------------------------------------------------------------------------------------
// Collections

// A fixed array of N: the elements in index order, no count, element i against the baseline's
// element i.
template <Stream S, class V, class F = DefaultField>
CheckpointResult<void> serialize_array(S& s, V& value,
                                       const std::remove_const_t<V>* baseline = nullptr,
                                       const F& element = F{}) {
    detail::check_access<S, V>();
    using A = std::remove_const_t<V>;
    using T = typename A::value_type;
    return s.code(ArrayCodec<StreamCodec<T, F>, std::tuple_size_v<A>>{{element}}, value, baseline);
}

// A vector or deque: the count under the count rule, then element i against the baseline's
// element i while the baseline has one, later elements against none.
template <Stream S, class V, class F = DefaultField>
CheckpointResult<void> serialize_sequence(S& s, V& value,
                                          const std::remove_const_t<V>* baseline = nullptr,
                                          const F& element = F{}) {
    detail::check_access<S, V>();
    using Seq = std::remove_const_t<V>;
    using T = typename Seq::value_type;
    return s.code(SequenceCodec<Seq, StreamCodec<T, F>>{{element}}, value, baseline);
}

// An ordered map: the count under the count rule, then each entry in ascending key order, the
// key against zero and the value against the baseline map's value under the same key. The
// reader refuses a key not above the one before ("map keys out of order") before its value.
template <Stream S, class V, class F = DefaultField>
CheckpointResult<void> serialize_map(S& s, V& value,
                                     const std::remove_const_t<V>* baseline = nullptr,
                                     const F& element = F{}) {
    detail::check_access<S, V>();
    using M = std::remove_const_t<V>;
    using K = typename M::key_type;
    using T = typename M::mapped_type;
    return s.code(MapCodec<K, StreamCodec<T, F>>{{element}}, value, baseline);
}

// ---------------------------------------------------------------------------------------------
// The raw form

// A field result as a bare bit-level result. Only Bits errors convert; any other error means a
// raw-form record used a field whose failure is not bit-level, a programming error
// (std::logic_error).
template <class T> CodecResult<T> to_raw(CheckpointResult<T> result) {
    if (!result.has_value()) {
        if (result.error().kind != CheckpointError::Kind::Bits)
            throw std::logic_error("a raw-form checkpoint codec met a structural error: " +
                                   checkpoint_error_message(result.error()));
        return std::unexpected(result.error().code);
    }
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(result).value();
}

// The fixed arrays of the flight-state records (i32 × 3 and × 32, u8 × 45, f64 × 2, 3, 4, 6, 9):
// element i against the baseline's element i, or against zero without one; the first failing
// element ends the read with its bit-level error.
template <class T, std::size_t N>
CodecResult<void> encode_fixed_array(const std::array<T, N>& value, BitWriter& writer,
                                     const std::array<T, N>* baseline = nullptr) {
    WriteStream s(writer);
    return to_raw(serialize_array(s, value, baseline));
}

template <class T, std::size_t N>
CodecResult<std::array<T, N>> decode_fixed_array(BitReader& reader,
                                                 const std::array<T, N>* baseline = nullptr) {
    ReadStream s(reader);
    std::array<T, N> value{};
    KERV_TRY_VOID(to_raw(serialize_array(s, value, baseline)));
    return value;
}

} // namespace kerv_sim::checkpoint
