#pragma once
// The field codec of the simulation state. Every simulated value is written as bits against an
// optional baseline: a value of the same type that the reader already holds. An unchanged field
// costs one bit; without a baseline each field is coded against its zero value.
//
// Baselines are passed as pointers: nullptr means "no baseline", and a baseline that does not
// reach a field (an absent optional, a shorter list, a map without the key) is handed down as
// nullptr too. Decoders read untrusted bytes: every count is bounded by the bits left before
// anything is reserved, the first failure is returned unchanged and no partial value escapes.
//
// Field forms, as they appear in the stream:
//   bool             one bit, never against the baseline
//   integers, f64    the 64-bit delta word of the (sign- or zero-extended) value against the
//                    baseline's word; decoders refuse a word that does not fit the field
//   length, string   a varint count (at most 0x1000000 and at most the bits left); strings are
//                    the raw bytes and must be UTF-8
//   fixed array      N elements, element i against the baseline's element i
//   sequence         count, then element i against the baseline's element i while it has one
//   option           presence bit, then the value against the baseline's value when present
//   ordered map      count, then ascending keys against zero, each value against the baseline
//                    map's value under the same key
//   enum tag         varint form (index as a varint, named failure) or delta form (index as a
//                    delta word against the baseline's index)

#include "kerv_codec/bits.hpp"
#include "kerv_codec/try.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kerv_sim::checkpoint {

using kerv_codec::bits::BitReader;
using kerv_codec::bits::BitWriter;
using kerv_codec::bits::CodecError;
using kerv_codec::bits::CodecResult;

// ---------------------------------------------------------------------------------------------
// Errors

// The error of the per-aircraft flight state codec, carried by CheckpointError::Research.
struct ResearchAdapterError {
    enum class Kind : std::uint8_t {
        ExactState,       // a bit-level failure of the exact flight state
        NotCoded,         // the state runs the research adapter, which has no codec
        AircraftMismatch, // the decoded state does not fit its aircraft type
    };

    Kind kind = Kind::NotCoded;
    CodecError code = CodecError::UnexpectedEnd; // ExactState only
    std::string text;                            // AircraftMismatch only

    static ResearchAdapterError exact_state(CodecError code);
    static ResearchAdapterError not_coded();
    static ResearchAdapterError aircraft_mismatch(std::string text);

    bool operator==(const ResearchAdapterError&) const = default;
};

std::string research_adapter_error_message(const ResearchAdapterError& error);

// The error of every field and record codec of the simulation state.
struct CheckpointError {
    enum class Kind : std::uint8_t {
        Bits,     // a bit-level failure
        Research, // a failure of the flight state codec
        NotCoded, // a part of the state that has no codec; `text` names it
        Message,  // a structural failure described by `text`
    };

    Kind kind = Kind::Message;
    CodecError code = CodecError::UnexpectedEnd; // Bits only
    ResearchAdapterError research;               // Research only
    std::string text;                            // NotCoded and Message

    static CheckpointError bits(CodecError code);
    static CheckpointError from_research(ResearchAdapterError error);
    static CheckpointError not_coded(std::string_view name);
    static CheckpointError message(std::string text);

    bool operator==(const CheckpointError&) const = default;
};

// "checkpoint: " followed by the error's own text.
std::string checkpoint_error_message(const CheckpointError& error);

template <class T> using CheckpointResult = std::expected<T, CheckpointError>;

// Turns a raw bit-level result into a field result (a CodecError e becomes Bits(e)).
template <class T> CheckpointResult<T> from_raw(CodecResult<T> raw) {
    if (!raw.has_value())
        return std::unexpected(CheckpointError::bits(raw.error()));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(raw).value();
}

// ---------------------------------------------------------------------------------------------
// Baselines

// The baseline of one member: &base->*member, or nullptr without a baseline record.
template <class R, class F> const F* baseline_of(const R* base, F R::*member) {
    return base == nullptr ? nullptr : &(base->*member);
}

// The inner baseline of an optional field: its value when the baseline is given and present.
template <class T> const T* baseline_inner(const std::optional<T>* base) {
    return base != nullptr && base->has_value() ? &**base : nullptr;
}

// Element i of a baseline sequence, or nullptr when there is none or it is too short. A packed
// bool vector has no addressable elements; bools never use a baseline anyway.
template <class Seq> const typename Seq::value_type* baseline_at(const Seq* base, std::size_t i) {
    if constexpr (std::is_same_v<Seq, std::vector<bool>>)
        return nullptr;
    else
        return base != nullptr && i < base->size() ? &(*base)[i] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Primitive fields

// The largest count or byte length a decoder accepts.
inline constexpr std::uint64_t kMaxCheckpointLen = 0x1000000;

CheckpointResult<void> checkpoint_write_bool(bool value, BitWriter& writer,
                                             const bool* baseline = nullptr);
CheckpointResult<bool> checkpoint_read_bool(BitReader& reader, const bool* baseline = nullptr);

CheckpointResult<void> checkpoint_write_u8(std::uint8_t value, BitWriter& writer,
                                           const std::uint8_t* baseline = nullptr);
CheckpointResult<void> checkpoint_write_u16(std::uint16_t value, BitWriter& writer,
                                            const std::uint16_t* baseline = nullptr);
CheckpointResult<void> checkpoint_write_u32(std::uint32_t value, BitWriter& writer,
                                            const std::uint32_t* baseline = nullptr);
CheckpointResult<void> checkpoint_write_u64(std::uint64_t value, BitWriter& writer,
                                            const std::uint64_t* baseline = nullptr);
CheckpointResult<void> checkpoint_write_i8(std::int8_t value, BitWriter& writer,
                                           const std::int8_t* baseline = nullptr);
CheckpointResult<void> checkpoint_write_i16(std::int16_t value, BitWriter& writer,
                                            const std::int16_t* baseline = nullptr);
CheckpointResult<void> checkpoint_write_i32(std::int32_t value, BitWriter& writer,
                                            const std::int32_t* baseline = nullptr);
CheckpointResult<void> checkpoint_write_i64(std::int64_t value, BitWriter& writer,
                                            const std::int64_t* baseline = nullptr);
CheckpointResult<void> checkpoint_write_f64(double value, BitWriter& writer,
                                            const double* baseline = nullptr);

CheckpointResult<std::uint8_t> checkpoint_read_u8(BitReader& reader,
                                                  const std::uint8_t* baseline = nullptr);
CheckpointResult<std::uint16_t> checkpoint_read_u16(BitReader& reader,
                                                    const std::uint16_t* baseline = nullptr);
CheckpointResult<std::uint32_t> checkpoint_read_u32(BitReader& reader,
                                                    const std::uint32_t* baseline = nullptr);
CheckpointResult<std::uint64_t> checkpoint_read_u64(BitReader& reader,
                                                    const std::uint64_t* baseline = nullptr);
CheckpointResult<std::int8_t> checkpoint_read_i8(BitReader& reader,
                                                 const std::int8_t* baseline = nullptr);
CheckpointResult<std::int16_t> checkpoint_read_i16(BitReader& reader,
                                                   const std::int16_t* baseline = nullptr);
CheckpointResult<std::int32_t> checkpoint_read_i32(BitReader& reader,
                                                   const std::int32_t* baseline = nullptr);
CheckpointResult<std::int64_t> checkpoint_read_i64(BitReader& reader,
                                                   const std::int64_t* baseline = nullptr);
CheckpointResult<double> checkpoint_read_f64(BitReader& reader, const double* baseline = nullptr);

// Raw forms: the same bits, with the bare bit-level error.
CodecResult<void> checkpoint_write_u8_raw(std::uint8_t value, BitWriter& writer,
                                          const std::uint8_t* baseline = nullptr);
CodecResult<void> checkpoint_write_i32_raw(std::int32_t value, BitWriter& writer,
                                           const std::int32_t* baseline = nullptr);
CodecResult<void> checkpoint_write_f64_raw(double value, BitWriter& writer,
                                           const double* baseline = nullptr);
CodecResult<void> checkpoint_write_bool_raw(bool value, BitWriter& writer);
CodecResult<std::uint8_t> checkpoint_read_u8_raw(BitReader& reader,
                                                 const std::uint8_t* baseline = nullptr);
CodecResult<std::uint32_t> checkpoint_read_u32_raw(BitReader& reader,
                                                   const std::uint32_t* baseline = nullptr);
CodecResult<std::int32_t> checkpoint_read_i32_raw(BitReader& reader,
                                                  const std::int32_t* baseline = nullptr);
CodecResult<double> checkpoint_read_f64_raw(BitReader& reader, const double* baseline = nullptr);
CodecResult<bool> checkpoint_read_bool_raw(BitReader& reader);

using Vec2 = std::array<double, 2>;
using Vec3 = std::array<double, 3>;

// Two or three float deltas, component i against the baseline's component i.
CheckpointResult<void> checkpoint_write_vec2(const Vec2& value, BitWriter& writer,
                                             const Vec2* baseline = nullptr);
CheckpointResult<void> checkpoint_write_vec3(const Vec3& value, BitWriter& writer,
                                             const Vec3* baseline = nullptr);
CodecResult<void> checkpoint_write_vec3_raw(const Vec3& value, BitWriter& writer,
                                            const Vec3* baseline = nullptr);
CheckpointResult<Vec2> checkpoint_read_vec2(BitReader& reader, const Vec2* baseline = nullptr);
CheckpointResult<Vec3> checkpoint_read_vec3(BitReader& reader, const Vec3* baseline = nullptr);
CodecResult<Vec3> checkpoint_read_f64x3(BitReader& reader, const Vec3* baseline = nullptr);
CheckpointResult<std::array<std::int32_t, 3>>
checkpoint_read_i32x3(BitReader& reader, const std::array<std::int32_t, 3>* baseline = nullptr);

// A count or byte length: a varint, refused (ValueOutOfRange) above kMaxCheckpointLen or above
// the bits left in the reader, before anything is reserved for it. The writer refuses a count
// above kMaxCheckpointLen too, writing nothing.
CheckpointResult<void> checkpoint_write_len(BitWriter& writer, std::uint64_t count);
CheckpointResult<std::uint64_t> checkpoint_read_len(BitReader& reader);

// A text: its byte length as a varint, then the bytes. Never against a baseline; both sides
// refuse bytes that are not UTF-8 (InvalidUtf8), the writer before writing anything.
CheckpointResult<void> checkpoint_write_bytes(std::string_view text, BitWriter& writer);
CheckpointResult<std::string> checkpoint_read_string(BitReader& reader);

// The end check of a whole stream or shared record: every bit from the position to the end of
// the data must be 0; otherwise "<n> bits left unread at the end", n counting all bits left.
CheckpointResult<void> checkpoint_expect_end(BitReader& reader);

// ---------------------------------------------------------------------------------------------
// Enum tags

// A fieldless enum in the varint form: the stored number travels as a varint, valid numbers are
// first .. first + count - 1, and a decoder meeting any other fails with the Message
// "<name> has no variant <n>".
struct EnumTag {
    std::string_view name;
    std::uint8_t count = 0;
    std::uint8_t first = 0;

    bool accepts(std::uint64_t number) const { return number >= first && number - first < count; }
};

// The varint-form enums of the simulation state, with the names their failures carry.
inline constexpr EnumTag kGuidanceClassTag{"GuidanceClass", 3};
inline constexpr EnumTag kFormationTag{"Formation", 3};
inline constexpr EnumTag kSightRequestTag{"crate::combat::gunship::SightRequest", 3};
inline constexpr EnumTag kMaskTag{"Mask", 3};
inline constexpr EnumTag kWingControlTag{"WingControl", 3, 1}; // 0 stands for "absent"
inline constexpr EnumTag kSensorModeTag{"Mode", 5};
inline constexpr EnumTag kFuelStateTag{"FuelState", 6};
inline constexpr EnumTag kScriptReasonTag{"ScriptReason", 6};
inline constexpr EnumTag kControllerPhaseTag{"Phase", 7};
inline constexpr EnumTag kActorReasonTag{"Reason", 8};
inline constexpr EnumTag kStoreKindTag{"StoreKind", 9};
inline constexpr EnumTag kPassTag{"Pass", 9};
inline constexpr EnumTag kActivityTag{"Activity", 19};

// "<name> has no variant <number>".
CheckpointError no_variant_error(std::string_view name, std::uint64_t number);

// A varint tag below `count` whose refusal is a phrase of the record's own followed by the
// number ("a sound has no kind 7"): the reader fails with the Message `refusal` + number.
CheckpointResult<std::uint64_t> checkpoint_read_tag_below(BitReader& reader, std::uint64_t count,
                                                          std::string_view refusal);

CheckpointResult<void> checkpoint_write_enum_tag(std::uint8_t number, BitWriter& writer);
CheckpointResult<std::uint8_t> checkpoint_read_enum_tag(BitReader& reader, const EnumTag& tag);
// The optional instances: a presence bit, then the tag. Enums that keep "absent" as a spare
// number in memory hand that state over as an empty optional.
CheckpointResult<void> checkpoint_write_option_enum_tag(std::optional<std::uint8_t> number,
                                                        BitWriter& writer);
CheckpointResult<std::optional<std::uint8_t>> checkpoint_read_option_enum_tag(BitReader& reader,
                                                                              const EnumTag& tag);

// A fieldless enum in the delta form: its index as a delta word against the baseline's index
// (0 without one); a decoded index not below `count` is ValueOutOfRange.
CheckpointResult<void> checkpoint_write_enum_delta(std::uint8_t index, BitWriter& writer,
                                                   const std::uint8_t* baseline = nullptr);
CodecResult<void> checkpoint_write_enum_delta_raw(std::uint8_t index, BitWriter& writer,
                                                  const std::uint8_t* baseline = nullptr);
CheckpointResult<std::uint8_t> checkpoint_read_enum_delta(BitReader& reader, std::uint8_t count,
                                                          const std::uint8_t* baseline = nullptr);
CodecResult<std::uint8_t> checkpoint_read_enum_delta_raw(BitReader& reader, std::uint8_t count,
                                                         const std::uint8_t* baseline = nullptr);

// The six-variant byte enum of the world's state records, in both result conventions.
inline constexpr std::uint8_t kSixVariantCount = 6;

// `octant`: an optional u8 always coded against zero whatever the baseline; the decoder refuses
// a value above 255 (ValueOutOfRange) and 8 to 255 ("octant <n> is outside 0..8"), and the
// encoder refuses 8 to 255 with the same text.
CheckpointResult<void> checkpoint_write_octant(std::optional<std::uint8_t> octant,
                                               BitWriter& writer);
CheckpointResult<std::optional<std::uint8_t>> checkpoint_read_octant(BitReader& reader);

// ---------------------------------------------------------------------------------------------
// Codec objects
//
// A codec for T is a value with
//   CheckpointResult<void> encode(const T& value, BitWriter&, const T* baseline) const;
//   CheckpointResult<T>    decode(BitReader&, const T* baseline) const;
// FieldCodec<T> is the default form of T; the generic forms below take any codec for their
// elements, so a record codec composes them field by field.

template <class T> struct FieldCodec;

template <class T, CheckpointResult<void> (*Write)(T, BitWriter&, const T*),
          CheckpointResult<T> (*Read)(BitReader&, const T*)>
struct ScalarCodec {
    using value_type = T;
    CheckpointResult<void> encode(const T& value, BitWriter& writer, const T* baseline) const {
        return Write(value, writer, baseline);
    }
    CheckpointResult<T> decode(BitReader& reader, const T* baseline) const {
        return Read(reader, baseline);
    }
};

template <>
struct FieldCodec<bool> : ScalarCodec<bool, checkpoint_write_bool, checkpoint_read_bool> {};
template <>
struct FieldCodec<std::uint8_t>
    : ScalarCodec<std::uint8_t, checkpoint_write_u8, checkpoint_read_u8> {};
template <>
struct FieldCodec<std::uint16_t>
    : ScalarCodec<std::uint16_t, checkpoint_write_u16, checkpoint_read_u16> {};
template <>
struct FieldCodec<std::uint32_t>
    : ScalarCodec<std::uint32_t, checkpoint_write_u32, checkpoint_read_u32> {};
template <>
struct FieldCodec<std::uint64_t>
    : ScalarCodec<std::uint64_t, checkpoint_write_u64, checkpoint_read_u64> {};
template <>
struct FieldCodec<std::int8_t> : ScalarCodec<std::int8_t, checkpoint_write_i8, checkpoint_read_i8> {
};
template <>
struct FieldCodec<std::int16_t>
    : ScalarCodec<std::int16_t, checkpoint_write_i16, checkpoint_read_i16> {};
template <>
struct FieldCodec<std::int32_t>
    : ScalarCodec<std::int32_t, checkpoint_write_i32, checkpoint_read_i32> {};
template <>
struct FieldCodec<std::int64_t>
    : ScalarCodec<std::int64_t, checkpoint_write_i64, checkpoint_read_i64> {};
template <>
struct FieldCodec<double> : ScalarCodec<double, checkpoint_write_f64, checkpoint_read_f64> {};

template <> struct FieldCodec<std::string> {
    using value_type = std::string;
    CheckpointResult<void> encode(const std::string& value, BitWriter& writer,
                                  const std::string*) const {
        return checkpoint_write_bytes(value, writer);
    }
    CheckpointResult<std::string> decode(BitReader& reader, const std::string*) const {
        return checkpoint_read_string(reader);
    }
};

// Codes the inner codec's value against zero (no baseline) whatever the caller holds.
template <class C> struct AgainstZero {
    using value_type = typename C::value_type;
    C inner{};
    CheckpointResult<void> encode(const value_type& value, BitWriter& writer,
                                  const value_type*) const {
        return inner.encode(value, writer, nullptr);
    }
    CheckpointResult<value_type> decode(BitReader& reader, const value_type*) const {
        return inner.decode(reader, nullptr);
    }
};

// A fieldless enum E in the varint form.
template <class E> struct VarintEnumCodec {
    using value_type = E;
    EnumTag tag;
    CheckpointResult<void> encode(const E& value, BitWriter& writer, const E*) const {
        return checkpoint_write_enum_tag(static_cast<std::uint8_t>(value), writer);
    }
    CheckpointResult<E> decode(BitReader& reader, const E*) const {
        KERV_TRY(const std::uint8_t number, checkpoint_read_enum_tag(reader, tag));
        return static_cast<E>(number);
    }
};

// A fieldless enum E in the delta form with `count` variants.
template <class E> struct DeltaEnumCodec {
    using value_type = E;
    std::uint8_t count = 0;
    CheckpointResult<void> encode(const E& value, BitWriter& writer, const E* baseline) const {
        const std::uint8_t base = baseline == nullptr ? 0 : static_cast<std::uint8_t>(*baseline);
        return checkpoint_write_enum_delta(static_cast<std::uint8_t>(value), writer, &base);
    }
    CheckpointResult<E> decode(BitReader& reader, const E* baseline) const {
        const std::uint8_t base = baseline == nullptr ? 0 : static_cast<std::uint8_t>(*baseline);
        KERV_TRY(const std::uint8_t index, checkpoint_read_enum_delta(reader, count, &base));
        return static_cast<E>(index);
    }
};

// ---------------------------------------------------------------------------------------------
// Option of T: a presence bit, then the value against the baseline's value when both are present.

template <class T, class C = FieldCodec<T>>
CheckpointResult<void> checkpoint_write_option(const std::optional<T>& value, BitWriter& writer,
                                               const std::optional<T>* baseline = nullptr,
                                               const C& codec = C{}) {
    writer.push_bool(value.has_value());
    if (!value.has_value())
        return {};
    return codec.encode(*value, writer, baseline_inner(baseline));
}

template <class T, class C = FieldCodec<T>>
CheckpointResult<std::optional<T>>
checkpoint_read_option(BitReader& reader, const std::optional<T>* baseline = nullptr,
                       const C& codec = C{}) {
    KERV_TRY(const bool present, from_raw(reader.read_bit()));
    if (!present)
        return std::optional<T>{};
    KERV_TRY(T inner, codec.decode(reader, baseline_inner(baseline)));
    return std::optional<T>{std::move(inner)};
}

template <class C> struct OptionCodec {
    using value_type = std::optional<typename C::value_type>;
    C inner{};
    CheckpointResult<void> encode(const value_type& value, BitWriter& writer,
                                  const value_type* baseline) const {
        return checkpoint_write_option(value, writer, baseline, inner);
    }
    CheckpointResult<value_type> decode(BitReader& reader, const value_type* baseline) const {
        return checkpoint_read_option(reader, baseline, inner);
    }
};

template <class T> struct FieldCodec<std::optional<T>> : OptionCodec<FieldCodec<T>> {};

// An optional record kept behind a pointer: coded exactly like an optional of the record.
template <class C> struct BoxedOptionCodec {
    using inner_type = typename C::value_type;
    using value_type = std::unique_ptr<inner_type>;
    C inner{};
    CheckpointResult<void> encode(const value_type& value, BitWriter& writer,
                                  const value_type* baseline) const {
        writer.push_bool(value != nullptr);
        if (value == nullptr)
            return {};
        return inner.encode(*value, writer, baseline != nullptr ? baseline->get() : nullptr);
    }
    CheckpointResult<value_type> decode(BitReader& reader, const value_type* baseline) const {
        KERV_TRY(const bool present, from_raw(reader.read_bit()));
        if (!present)
            return value_type{};
        KERV_TRY(inner_type decoded,
                 inner.decode(reader, baseline != nullptr ? baseline->get() : nullptr));
        return std::make_unique<inner_type>(std::move(decoded));
    }
};

template <class T> struct FieldCodec<std::unique_ptr<T>> : BoxedOptionCodec<FieldCodec<T>> {};

// ---------------------------------------------------------------------------------------------
// Fixed array of N: the elements in index order, no count.

template <class T, std::size_t N, class C = FieldCodec<T>>
CheckpointResult<void> checkpoint_write_array(const std::array<T, N>& value, BitWriter& writer,
                                              const std::array<T, N>* baseline = nullptr,
                                              const C& codec = C{}) {
    for (std::size_t i = 0; i < N; ++i)
        KERV_TRY_VOID(
            codec.encode(value[i], writer, baseline == nullptr ? nullptr : &(*baseline)[i]));
    return {};
}

template <class T, std::size_t N, class C = FieldCodec<T>>
CheckpointResult<std::array<T, N>> checkpoint_read_array(BitReader& reader,
                                                         const std::array<T, N>* baseline = nullptr,
                                                         const C& codec = C{}) {
    std::array<T, N> value{};
    for (std::size_t i = 0; i < N; ++i) {
        KERV_TRY(value[i], codec.decode(reader, baseline == nullptr ? nullptr : &(*baseline)[i]));
    }
    return value;
}

template <class C, std::size_t N> struct ArrayCodec {
    using value_type = std::array<typename C::value_type, N>;
    C inner{};
    CheckpointResult<void> encode(const value_type& value, BitWriter& writer,
                                  const value_type* baseline) const {
        return checkpoint_write_array(value, writer, baseline, inner);
    }
    CheckpointResult<value_type> decode(BitReader& reader, const value_type* baseline) const {
        return checkpoint_read_array<typename C::value_type, N>(reader, baseline, inner);
    }
};

template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>> : ArrayCodec<FieldCodec<T>, N> {};

// ---------------------------------------------------------------------------------------------
// Sequence (vector or deque): the count, then element i against the baseline's element i while
// the baseline holds one, later elements against none.

// The most elements a sequence decoder reserves before it has decoded any.
inline constexpr std::uint64_t kMaxSequenceReserve = 4096;

template <class Seq, class C = FieldCodec<typename Seq::value_type>>
CheckpointResult<void> checkpoint_write_sequence(const Seq& value, BitWriter& writer,
                                                 const Seq* baseline = nullptr,
                                                 const C& codec = C{}) {
    KERV_TRY_VOID(checkpoint_write_len(writer, value.size()));
    for (std::size_t i = 0; i < value.size(); ++i)
        KERV_TRY_VOID(codec.encode(value[i], writer, baseline_at(baseline, i)));
    return {};
}

template <class Seq, class C = FieldCodec<typename Seq::value_type>>
CheckpointResult<Seq> checkpoint_read_sequence(BitReader& reader, const Seq* baseline = nullptr,
                                               const C& codec = C{}) {
    KERV_TRY(const std::uint64_t count, checkpoint_read_len(reader));
    Seq value;
    // The count rule ties the count to the bits left, but an element in memory may be far
    // larger than its bits: reserve a bounded head start and let the rest grow as elements
    // actually decode.
    if constexpr (requires { value.reserve(std::size_t{}); })
        value.reserve(static_cast<std::size_t>(std::min(count, kMaxSequenceReserve)));
    for (std::size_t i = 0; i < count; ++i) {
        KERV_TRY(auto element, codec.decode(reader, baseline_at(baseline, i)));
        value.push_back(std::move(element));
    }
    return value;
}

template <class Seq, class C> struct SequenceCodec {
    using value_type = Seq;
    C inner{};
    CheckpointResult<void> encode(const Seq& value, BitWriter& writer, const Seq* baseline) const {
        return checkpoint_write_sequence(value, writer, baseline, inner);
    }
    CheckpointResult<Seq> decode(BitReader& reader, const Seq* baseline) const {
        return checkpoint_read_sequence<Seq>(reader, baseline, inner);
    }
};

// Chained sequence (the rings of decoys and smoke puffs, history frames): the count, then the
// elements oldest first, element 0 against none and element i against element i - 1 of the same
// sequence. The caller's baseline is never consulted. Both sides refuse a count above `limit`
// with `refuse(count)`, the reader before anything is reserved, the writer before anything is
// written.
template <class Seq, class Refuse, class C = FieldCodec<typename Seq::value_type>>
CheckpointResult<void> checkpoint_write_chained_sequence(const Seq& value, BitWriter& writer,
                                                         std::uint64_t limit, const Refuse& refuse,
                                                         const C& codec = C{}) {
    if (value.size() > limit)
        return std::unexpected(refuse(static_cast<std::uint64_t>(value.size())));
    KERV_TRY_VOID(checkpoint_write_len(writer, value.size()));
    const typename Seq::value_type* previous = nullptr;
    for (const auto& element : value) {
        KERV_TRY_VOID(codec.encode(element, writer, previous));
        previous = &element;
    }
    return {};
}

template <class Seq, class Refuse, class C = FieldCodec<typename Seq::value_type>>
CheckpointResult<Seq> checkpoint_read_chained_sequence(BitReader& reader, std::uint64_t limit,
                                                       const Refuse& refuse, const C& codec = C{}) {
    KERV_TRY(const std::uint64_t count, checkpoint_read_len(reader));
    if (count > limit)
        return std::unexpected(refuse(count));
    Seq value;
    if constexpr (requires { value.reserve(std::size_t{}); })
        value.reserve(static_cast<std::size_t>(std::min(count, kMaxSequenceReserve)));
    for (std::uint64_t i = 0; i < count; ++i) {
        KERV_TRY(auto element, codec.decode(reader, value.empty() ? nullptr : &value.back()));
        value.push_back(std::move(element));
    }
    return value;
}

template <class T>
struct FieldCodec<std::vector<T>> : SequenceCodec<std::vector<T>, FieldCodec<T>> {};
template <class T>
struct FieldCodec<std::deque<T>> : SequenceCodec<std::deque<T>, FieldCodec<T>> {};

// ---------------------------------------------------------------------------------------------
// Ordered map: the entry count, then each entry in ascending key order, the key against zero
// and the value against the baseline map's value under the same key. A decoder refuses a key
// that is not greater than the one before ("map keys out of order") before reading its value.

// Key forms: u8, u32 and u64 as a delta word against zero (range-checked), a pair of u32 as
// two such keys, the first checked before the second is read.
template <class K> struct MapKeyCodec;

template <> struct MapKeyCodec<std::uint8_t> : AgainstZero<FieldCodec<std::uint8_t>> {};
template <> struct MapKeyCodec<std::uint32_t> : AgainstZero<FieldCodec<std::uint32_t>> {};
template <> struct MapKeyCodec<std::uint64_t> : AgainstZero<FieldCodec<std::uint64_t>> {};
template <> struct MapKeyCodec<std::pair<std::uint32_t, std::uint32_t>> {
    using value_type = std::pair<std::uint32_t, std::uint32_t>;
    CheckpointResult<void> encode(const value_type& key, BitWriter& writer,
                                  const value_type*) const {
        KERV_TRY_VOID(checkpoint_write_u32(key.first, writer));
        return checkpoint_write_u32(key.second, writer);
    }
    CheckpointResult<value_type> decode(BitReader& reader, const value_type*) const {
        KERV_TRY(const std::uint32_t first, checkpoint_read_u32(reader));
        KERV_TRY(const std::uint32_t second, checkpoint_read_u32(reader));
        return value_type{first, second};
    }
};

CheckpointError map_keys_out_of_order();

template <class K, class V, class VC = FieldCodec<V>, class KC = MapKeyCodec<K>>
CheckpointResult<void> checkpoint_write_ordered_map(const std::map<K, V>& value, BitWriter& writer,
                                                    const std::map<K, V>* baseline = nullptr,
                                                    const VC& value_codec = VC{},
                                                    const KC& key_codec = KC{}) {
    KERV_TRY_VOID(checkpoint_write_len(writer, value.size()));
    for (const auto& [key, item] : value) {
        KERV_TRY_VOID(key_codec.encode(key, writer, nullptr));
        const V* base = nullptr;
        if (baseline != nullptr) {
            if (const auto found = baseline->find(key); found != baseline->end())
                base = &found->second;
        }
        KERV_TRY_VOID(value_codec.encode(item, writer, base));
    }
    return {};
}

template <class K, class V, class VC = FieldCodec<V>, class KC = MapKeyCodec<K>>
CheckpointResult<std::map<K, V>>
checkpoint_read_ordered_map(BitReader& reader, const std::map<K, V>* baseline = nullptr,
                            const VC& value_codec = VC{}, const KC& key_codec = KC{}) {
    KERV_TRY(const std::uint64_t count, checkpoint_read_len(reader));
    std::map<K, V> value;
    for (std::uint64_t i = 0; i < count; ++i) {
        KERV_TRY(K key, key_codec.decode(reader, nullptr));
        if (!value.empty() && !(value.rbegin()->first < key))
            return std::unexpected(map_keys_out_of_order());
        const V* base = nullptr;
        if (baseline != nullptr) {
            if (const auto found = baseline->find(key); found != baseline->end())
                base = &found->second;
        }
        KERV_TRY(V item, value_codec.decode(reader, base));
        value.emplace_hint(value.end(), std::move(key), std::move(item));
    }
    return value;
}

template <class K, class VC, class KC = MapKeyCodec<K>> struct MapCodec {
    using value_type = std::map<K, typename VC::value_type>;
    VC values{};
    KC keys{};
    CheckpointResult<void> encode(const value_type& value, BitWriter& writer,
                                  const value_type* baseline) const {
        return checkpoint_write_ordered_map(value, writer, baseline, values, keys);
    }
    CheckpointResult<value_type> decode(BitReader& reader, const value_type* baseline) const {
        return checkpoint_read_ordered_map(reader, baseline, values, keys);
    }
};

template <class K, class V> struct FieldCodec<std::map<K, V>> : MapCodec<K, FieldCodec<V>> {};

// ---------------------------------------------------------------------------------------------
// Tuples: the members in order, member i against the baseline's member i. Used for the short
// records that optional fields and sequences carry in place.

template <class... Cs> struct TupleCodec {
    using value_type = std::tuple<typename Cs::value_type...>;
    std::tuple<Cs...> members{};

    CheckpointResult<void> encode(const value_type& value, BitWriter& writer,
                                  const value_type* baseline) const {
        return encode_from<0>(value, writer, baseline);
    }
    CheckpointResult<value_type> decode(BitReader& reader, const value_type* baseline) const {
        value_type value{};
        KERV_TRY_VOID(decode_from<0>(value, reader, baseline));
        return value;
    }

private:
    template <std::size_t I>
    CheckpointResult<void> encode_from(const value_type& value, BitWriter& writer,
                                       const value_type* baseline) const {
        if constexpr (I == sizeof...(Cs)) {
            return {};
        } else {
            KERV_TRY_VOID(std::get<I>(members).encode(
                std::get<I>(value), writer,
                baseline == nullptr ? nullptr : &std::get<I>(*baseline)));
            return encode_from<I + 1>(value, writer, baseline);
        }
    }
    template <std::size_t I>
    CheckpointResult<void> decode_from(value_type& value, BitReader& reader,
                                       const value_type* baseline) const {
        if constexpr (I == sizeof...(Cs)) {
            return {};
        } else {
            KERV_TRY(std::get<I>(value),
                     std::get<I>(members).decode(
                         reader, baseline == nullptr ? nullptr : &std::get<I>(*baseline)));
            return decode_from<I + 1>(value, reader, baseline);
        }
    }
};

template <class... Ts> struct FieldCodec<std::tuple<Ts...>> : TupleCodec<FieldCodec<Ts>...> {};

// ---------------------------------------------------------------------------------------------
// The default form of a value, for record codecs that code a member in its plain form:
//   KERV_TRY_VOID(checkpoint_encode(value.ticks, writer, baseline_of(base, &Rec::ticks)));

template <class T>
CheckpointResult<void> checkpoint_encode(const T& value, BitWriter& writer,
                                         const T* baseline = nullptr) {
    return FieldCodec<T>{}.encode(value, writer, baseline);
}

template <class T>
CheckpointResult<T> checkpoint_decode(BitReader& reader, const T* baseline = nullptr) {
    return FieldCodec<T>{}.decode(reader, baseline);
}

} // namespace kerv_sim::checkpoint
