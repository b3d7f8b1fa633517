// Drives the field decoders of the simulation state codec over fuzzed streams and checks that
// every value a decoder accepts re-encodes, against the same baseline, to exactly the bits it
// consumed (the field forms are canonical), and that the end check never misbehaves.
//
// Input layout: byte 0 picks the field form; bit 0 of byte 1 asks for a baseline, which is
// decoded first (against none) from the stream; the rest of byte 1 is ignored; the rest of the
// input is the stream. Two forms go on after the decode: the airport state form runs the tower's
// per-tick landing rule and a posted reply on the decoded state, driven by the bits that follow
// it, and checks that the state stays codable; the record form checks the one-field-list helpers.

#include "kerv_codec/fuzz/stream_check.hpp"
#include "kerv_sim/checkpoint.hpp"
#include "kerv_sim/checkpoint/id_set.hpp"
#include "kerv_sim/checkpoint/messages.hpp"
#include "kerv_sim/checkpoint/native_rng.hpp"
#include "kerv_sim/checkpoint/serialize.hpp"
#include "kerv_sim/checkpoint/tuples.hpp"
#include "kerv_sim/native/runways.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace {

using namespace kerv_sim::checkpoint;

using kerv_codec::fuzz::bit_at;
using kerv_codec::fuzz::consumed_equals;

enum class Side : std::uint8_t { Blue, Red, Neutral };
enum class Skill : std::uint8_t { Rookie, Regular, Veteran, Ace };

// Decodes one value with `codec` (after an optional baseline), re-encodes it and compares.
template <class C>
void check(const C& codec, BitReader& reader, std::span<const std::uint8_t> data,
           bool with_baseline) {
    using T = typename C::value_type;
    std::optional<T> baseline;
    if (with_baseline) {
        auto base = codec.decode(reader, nullptr);
        if (!base.has_value())
            return;
        baseline.emplace(std::move(*base));
    }
    const T* base = baseline.has_value() ? &*baseline : nullptr;
    const std::uint64_t start = reader.bit_pos();
    auto value = codec.decode(reader, base);
    if (!value.has_value()) {
        // Every failure carries a message with the prefix.
        FUZZ_CHECK(checkpoint_error_message(value.error()).starts_with("checkpoint: "));
        return;
    }
    BitWriter writer;
    FUZZ_CHECK(codec.encode(*value, writer, base).has_value());
    FUZZ_CHECK(consumed_equals(data, start, reader.bit_pos(), writer));

    const std::uint64_t left = reader.remaining_bits();
    const auto end = checkpoint_expect_end(reader);
    if (!end.has_value())
        FUZZ_CHECK(end.error() ==
                   CheckpointError::message(std::to_string(left) + " bits left unread at the end"));
}

// The length and string readers have no baseline and no codec object of their own.
struct LenCodec {
    using value_type = std::uint64_t;
    CheckpointResult<void> encode(const std::uint64_t& v, BitWriter& w,
                                  const std::uint64_t*) const {
        return checkpoint_write_len(w, v);
    }
    CheckpointResult<std::uint64_t> decode(BitReader& r, const std::uint64_t*) const {
        auto count = checkpoint_read_len(r);
        if (count.has_value())
            FUZZ_CHECK(*count <= kMaxCheckpointLen && *count <= r.remaining_bits());
        return count;
    }
};

struct TagCodec {
    using value_type = std::optional<std::uint8_t>;
    EnumTag tag;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type*) const {
        return checkpoint_write_option_enum_tag(v, w);
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type*) const {
        auto value = checkpoint_read_option_enum_tag(r, tag);
        if (value.has_value() && value->has_value())
            FUZZ_CHECK(tag.accepts(**value));
        return value;
    }
};

struct OctantCodec {
    using value_type = std::optional<std::uint8_t>;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type*) const {
        return checkpoint_write_octant(v, w);
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type*) const {
        auto value = checkpoint_read_octant(r);
        if (value.has_value() && value->has_value())
            FUZZ_CHECK(**value < 8);
        return value;
    }
};

// A ring of at most 96 chained 3-vectors.
CheckpointError ring_too_long(std::uint64_t n) {
    return CheckpointError::not_coded(std::to_string(n));
}

struct ChainCodec {
    using value_type = std::deque<Vec3>;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type*) const {
        return checkpoint_write_chained_sequence(v, w, 96, ring_too_long);
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type*) const {
        auto ring = checkpoint_read_chained_sequence<value_type>(r, 96, ring_too_long);
        if (ring.has_value())
            FUZZ_CHECK(ring->size() <= 96);
        return ring;
    }
};

// A varint tag with a phrase of its own, re-encoded as a plain varint.
struct PhraseTagCodec {
    using value_type = std::uint64_t;
    CheckpointResult<void> encode(const std::uint64_t& v, BitWriter& w,
                                  const std::uint64_t*) const {
        w.write_varint(v);
        return {};
    }
    CheckpointResult<std::uint64_t> decode(BitReader& r, const std::uint64_t*) const {
        return checkpoint_read_tag_below(r, 3, "a gun impact has no kind ");
    }
};

// The sample triple's reader; its writer is the generic tuple form.
struct SampleCodec {
    using value_type = tuples::Sample;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type* b) const {
        return checkpoint_encode(v, w, b);
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type* b) const {
        return tuples::checkpoint_read_sample(r, b);
    }
};

// The tower reply has no baseline; the airport state codes against one.
struct TowerReplyCodec {
    using value_type = kerv_sim::native::runways::TowerReply;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type*) const {
        return kerv_sim::native::runways::encode_tower_reply(v, w);
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type*) const {
        return kerv_sim::native::runways::decode_tower_reply(r);
    }
};

struct AirportStateCodec {
    using value_type = kerv_sim::native::runways::AirportState;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type* b) const {
        return kerv_sim::native::runways::encode_airport_state(v, w, b);
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type* b) const {
        return kerv_sim::native::runways::decode_airport_state(r, b);
    }
};

// The vector readers of the field codec, each against its own writer.
struct Vec2Codec {
    using value_type = Vec2;
    CheckpointResult<void> encode(const Vec2& v, BitWriter& w, const Vec2* b) const {
        return checkpoint_write_vec2(v, w, b);
    }
    CheckpointResult<Vec2> decode(BitReader& r, const Vec2* b) const {
        return checkpoint_read_vec2(r, b);
    }
};

struct Vec3Codec {
    using value_type = Vec3;
    CheckpointResult<void> encode(const Vec3& v, BitWriter& w, const Vec3* b) const {
        return checkpoint_write_vec3(v, w, b);
    }
    CheckpointResult<Vec3> decode(BitReader& r, const Vec3* b) const {
        return checkpoint_read_vec3(r, b);
    }
};

struct RawVec3Codec {
    using value_type = Vec3;
    CheckpointResult<void> encode(const Vec3& v, BitWriter& w, const Vec3* b) const {
        return from_raw(checkpoint_write_vec3_raw(v, w, b));
    }
    CheckpointResult<Vec3> decode(BitReader& r, const Vec3* b) const {
        return from_raw(checkpoint_read_f64x3(r, b));
    }
};

struct I32x3Codec {
    using value_type = std::array<std::int32_t, 3>;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type* b) const {
        return checkpoint_write_array(v, w, b);
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type* b) const {
        return checkpoint_read_i32x3(r, b);
    }
};

// The raw-form fixed arrays of the flight-state records.
template <class T, std::size_t N> struct FixedArrayCodec {
    using value_type = std::array<T, N>;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type* b) const {
        return from_raw(encode_fixed_array(v, w, b));
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type* b) const {
        return from_raw(decode_fixed_array<T, N>(r, b));
    }
};

struct MessageListCodec {
    using value_type = messages::MessageList;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type* b) const {
        return from_raw(messages::checkpoint_write_message_list(v, w, b));
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type* b) const {
        auto list = from_raw(messages::checkpoint_read_message_list(r, b));
        if (list.has_value())
            FUZZ_CHECK(list->size() <= messages::kMaxMessages);
        return list;
    }
};

// A record that uses the field helpers only the one-field-list form has.
enum class Side8 : std::uint8_t { A, B, C };

struct Form {
    std::uint16_t narrow = 0; // 11 bits
    std::uint32_t count = 0;  // varint
    std::string label;        // short string
    std::variant<std::uint8_t, double, Vec2> choice;
    std::unique_ptr<Form> nested; // a box, at most one level deep
    std::optional<std::unique_ptr<std::int64_t>> boxed;
    Side8 side = Side8::A;

    Form() = default;
    Form(const Form& other)
        : narrow(other.narrow), count(other.count), label(other.label), choice(other.choice),
          nested(other.nested == nullptr ? nullptr : std::make_unique<Form>(*other.nested)),
          side(other.side) {
        if (other.boxed.has_value())
            boxed.emplace(*other.boxed == nullptr ? nullptr
                                                  : std::make_unique<std::int64_t>(**other.boxed));
    }
    Form& operator=(Form other) {
        narrow = other.narrow;
        count = other.count;
        label = std::move(other.label);
        choice = std::move(other.choice);
        nested = std::move(other.nested);
        boxed = std::move(other.boxed);
        side = other.side;
        return *this;
    }
};

template <Stream S>
CheckpointResult<void> serialize_form(S& s, Io<S, Form> form, const Form* base, bool inner) {
    KERV_TRY_VOID(serialize_bits(s, form.narrow, 11));
    KERV_TRY_VOID(serialize_varint(s, form.count));
    KERV_TRY_VOID(serialize_short_string(s, form.label));
    KERV_TRY_VOID(serialize_variant_tag(s, form.choice, "a choice has no variant "));
    KERV_TRY_VOID(std::visit(
        [&](auto& value) -> CheckpointResult<void> {
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<T, double>)
                return serialize_f64(s, value);
            else if constexpr (std::is_same_v<T, Vec2>)
                return serialize_array(s, value);
            else
                return serialize_int(s, value);
        },
        form.choice));
    KERV_TRY_VOID(serialize_enum_delta(s, form.side, 3, baseline_of(base, &Form::side)));
    if (!inner) {
        bool has_nested = form.nested != nullptr;
        KERV_TRY_VOID(serialize_bool(s, has_nested));
        if (has_nested) {
            KERV_TRY_VOID(serialize_box(s, form.nested, nullptr,
                                        [](auto& ns, auto& nested, const Form* nested_base) {
                                            return serialize_form(ns, nested, nested_base, true);
                                        }));
        }
    }
    return serialize_optional(s, form.boxed, nullptr,
                              [](auto& bs, auto& box, const std::unique_ptr<std::int64_t>* b) {
                                  return serialize_box(bs, box, b);
                              });
}

struct FormCodec {
    using value_type = Form;
    CheckpointResult<void> encode(const Form& v, BitWriter& w, const Form* b) const {
        WriteStream s(w);
        return serialize_form(s, v, b, false);
    }
    CheckpointResult<Form> decode(BitReader& r, const Form* b) const {
        ReadStream s(r);
        Form form;
        KERV_TRY_VOID(serialize_form(s, form, b, false));
        if (form.nested != nullptr)
            FUZZ_CHECK(form.nested->nested == nullptr);
        return form;
    }
};

// The airfields the airport state form runs against: three objects, two runways (one short),
// one airport, one alias.
kerv_sim::native::runways::RunwaySet fuzz_runway_set() {
    using namespace kerv_sim::native::runways;
    RunwaySet set;
    for (const std::uint32_t id : {10u, 20u, 30u}) {
        AirfieldObject object;
        object.id = id;
        object.points = 100;
        object.box.half = {10, 5, 10};
        set.objects.push_back(object);
    }
    for (const auto& [id, x, length] : {std::tuple{10u, 0.0, 6000.0}, {20u, 1000.0, 1999.0}}) {
        Runway runway;
        runway.object = id;
        runway.airport = 1;
        runway.surface.center = {x, 100, 0};
        runway.surface.half = {75, 1, length / 2};
        runway.approach_center = {x, 100, 0};
        runway.elevation_ft = 100;
        runway.length_ft = length;
        set.runways.push_back(runway);
    }
    set.airports = {Airport{1, {10, 20}}};
    set.aliases = {{30, 10}};
    return set;
}

// Decodes an airport state, then runs the tower on it: a reply decoded from the next bits is
// posted, and the landing rule runs for up to 255 ticks of a sample chosen by the bits after
// that. Whatever happens, the state must still encode, and decode to itself.
void check_airport(BitReader& r, std::span<const std::uint8_t> data) {
    using namespace kerv_sim::native::runways;
    const std::uint64_t state_start = r.bit_pos();
    auto decoded = decode_airport_state(r);
    if (!decoded.has_value())
        return;
    AirportState state = std::move(*decoded);
    {
        BitWriter same;
        FUZZ_CHECK(encode_airport_state(state, same).has_value());
        FUZZ_CHECK(consumed_equals(data, state_start, r.bit_pos(), same));
    }
    static const RunwaySet set = fuzz_runway_set();

    const std::uint64_t reply_start = r.bit_pos();
    if (auto reply = decode_tower_reply(r); reply.has_value()) {
        BitWriter same;
        FUZZ_CHECK(encode_tower_reply(*reply, same).has_value());
        FUZZ_CHECK(consumed_equals(data, reply_start, r.bit_pos(), same));
        const auto events = post_tower_reply(state, *reply);
        FUZZ_CHECK(events.size() == 1);
        const auto* posted = std::get_if<TowerEvent::Reply>(&events[0].value);
        FUZZ_CHECK(posted != nullptr && state.reply == posted->reply);
        if (const auto* outer = std::get_if<ReplyRepeated>(&state.reply->value))
            FUZZ_CHECK(!std::holds_alternative<ReplyRepeated>(outer->inner->value));
    }

    static constexpr std::array<Vec3, 4> kPositions{
        {{0, 100, 0}, {75, 100, 3000}, {1000, 100, 0}, {500, 100, 0}}};
    static constexpr std::array<double, 4> kSpeeds{0.0, 50.0, 50.63433333333334, 400.0};
    const auto controls = r.read_bits(14);
    if (controls.has_value()) {
        LandingSample sample;
        sample.position = kPositions[*controls & 3];
        sample.ground_speed_fps = kSpeeds[(*controls >> 2) & 3];
        sample.on_runway_ground = ((*controls >> 4) & 1) != 0;
        sample.alive = ((*controls >> 5) & 1) != 0;
        const std::uint64_t ticks = *controls >> 6;
        for (std::uint64_t i = 0; i < ticks; ++i) {
            const auto events = airport_state_update(state, set, sample);
            FUZZ_CHECK(events.size() <= 1);
            FUZZ_CHECK(state.landing_ticks < kLandingTicks);
            if (!events.empty() &&
                std::holds_alternative<TowerEvent::LandingComplete>(events[0].value))
                FUZZ_CHECK(!state.clearance.has_value() && state.reply.has_value() &&
                           std::holds_alternative<ReplyLanded>(state.reply->value));
        }
    }

    BitWriter writer;
    FUZZ_CHECK(encode_airport_state(state, writer).has_value());
    BitReader again(writer.bytes());
    const auto back = decode_airport_state(again);
    FUZZ_CHECK(back.has_value() && *back == state);
    FUZZ_CHECK(checkpoint_expect_end(again).has_value());
}

using PairKey = std::pair<std::uint32_t, std::uint32_t>;
using Record = std::tuple<std::uint32_t, std::optional<double>, std::vector<std::uint8_t>>;

void run(std::uint8_t selector, BitReader& r, std::span<const std::uint8_t> data, bool base) {
    switch (selector % 50) {
    case 0:
        return check(FieldCodec<bool>{}, r, data, base);
    case 1:
        return check(FieldCodec<std::uint8_t>{}, r, data, base);
    case 2:
        return check(FieldCodec<std::int8_t>{}, r, data, base);
    case 3:
        return check(FieldCodec<std::uint16_t>{}, r, data, base);
    case 4:
        return check(FieldCodec<std::int16_t>{}, r, data, base);
    case 5:
        return check(FieldCodec<std::uint32_t>{}, r, data, base);
    case 6:
        return check(FieldCodec<std::int32_t>{}, r, data, base);
    case 7:
        return check(FieldCodec<std::uint64_t>{}, r, data, base);
    case 8:
        return check(FieldCodec<std::int64_t>{}, r, data, base);
    case 9:
        return check(FieldCodec<double>{}, r, data, base);
    case 10:
        return check(FieldCodec<Vec3>{}, r, data, base);
    case 11:
        return check(FieldCodec<std::string>{}, r, data, base);
    case 12:
        return check(LenCodec{}, r, data, base);
    case 13:
        return check(FieldCodec<std::optional<std::uint64_t>>{}, r, data, base);
    case 14:
        return check(FieldCodec<std::array<std::optional<std::uint32_t>, 5>>{}, r, data, base);
    case 15:
        return check(FieldCodec<std::vector<std::uint8_t>>{}, r, data, base);
    case 16:
        return check(FieldCodec<std::deque<double>>{}, r, data, base);
    case 17:
        return check(
            FieldCodec<std::map<std::uint32_t, std::tuple<std::uint16_t, std::optional<double>>>>{},
            r, data, base);
    case 18:
        return check(FieldCodec<std::map<PairKey, std::uint8_t>>{}, r, data, base);
    case 19:
        return check(FieldCodec<std::map<std::uint8_t, std::vector<std::int32_t>>>{}, r, data,
                     base);
    case 20:
        return check(TagCodec{kActivityTag}, r, data, base);
    case 21:
        return check(TagCodec{kWingControlTag}, r, data, base);
    case 22:
        return check(DeltaEnumCodec<Skill>{4}, r, data, base);
    case 23:
        return check(OctantCodec{}, r, data, base);
    case 24:
        return check(FieldCodec<Record>{}, r, data, base);
    case 25:
        return check(FieldCodec<std::vector<std::map<std::uint64_t, std::string>>>{}, r, data,
                     base);
    case 26:
        return check(SequenceCodec<std::vector<Side>, VarintEnumCodec<Side>>{{{"Side", 3}}}, r,
                     data, base);
    case 27:
        return check(TupleCodec<AgainstZero<FieldCodec<std::uint8_t>>, FieldCodec<std::string>,
                                OptionCodec<DeltaEnumCodec<Skill>>>{},
                     r, data, base);
    case 28:
        return check(ChainCodec{}, r, data, base);
    case 29:
        return check(PhraseTagCodec{}, r, data, base);
    case 30:
        return check(native_rng::NativeRngCodec{}, r, data, base);
    case 31:
        return check(id_set::IdSetCodec{}, r, data, base);
    case 32:
        return check(tuples::F64U16PairCodec{}, r, data, base);
    case 33:
        return check(SampleCodec{}, r, data, base);
    case 34:
        return check(FieldCodec<tuples::TwoFloatRecord>{}, r, data, base);
    case 35:
        return check(TowerReplyCodec{}, r, data, base);
    case 36:
        return check(AirportStateCodec{}, r, data, base);
    case 37:
        return check(Vec2Codec{}, r, data, base);
    case 38:
        return check(Vec3Codec{}, r, data, base);
    case 39:
        return check(RawVec3Codec{}, r, data, base);
    case 40:
        return check(I32x3Codec{}, r, data, base);
    case 41:
        return check(MessageListCodec{}, r, data, base);
    case 42:
        return check(FixedArrayCodec<std::int32_t, 32>{}, r, data, base);
    case 43:
        return check(FixedArrayCodec<std::uint8_t, 45>{}, r, data, base);
    case 44:
        return check(FixedArrayCodec<double, 9>{}, r, data, base);
    case 45:
        return check(FormCodec{}, r, data, base);
    case 46:
        return check_airport(r, data);
    case 47:
        return check(FieldCodec<std::vector<kerv_sim::native::runways::AirportState>>{}, r, data,
                     base);
    case 48:
        return check(FieldCodec<std::optional<tuples::TwoFloatRecord>>{}, r, data, base);
    case 49:
        return check(FieldCodec<std::array<std::array<std::uint8_t, 3>, 31>>{}, r, data, base);
    default:
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::span<const std::uint8_t> stream(data + 2, size - 2);
    BitReader reader(stream);
    run(data[0], reader, stream, (data[1] & 1) != 0);
    return 0;
}
