// Drives the field decoders of the simulation state codec over fuzzed streams and checks that
// every value a decoder accepts re-encodes, against the same baseline, to exactly the bits it
// consumed (the field forms are canonical), and that the end check never misbehaves.
//
// Input layout: byte 0 picks the field form; bit 0 of byte 1 asks for a baseline, which is
// decoded first (against none) from the stream; the rest of byte 1 is ignored; the rest of the
// input is the stream.

#include "kerv_codec/fuzz/stream_check.hpp"
#include "kerv_sim/checkpoint.hpp"
#include "kerv_sim/checkpoint/id_set.hpp"
#include "kerv_sim/checkpoint/native_rng.hpp"
#include "kerv_sim/checkpoint/tuples.hpp"
#include "kerv_sim/native/runways.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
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
struct ChainCodec {
    using value_type = std::deque<Vec3>;
    CheckpointResult<void> encode(const value_type& v, BitWriter& w, const value_type*) const {
        return checkpoint_write_chained_sequence(v, w);
    }
    CheckpointResult<value_type> decode(BitReader& r, const value_type*) const {
        auto ring = checkpoint_read_chained_sequence<value_type>(
            r, 96, [](std::uint64_t n) { return CheckpointError::not_coded(std::to_string(n)); });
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

using PairKey = std::pair<std::uint32_t, std::uint32_t>;
using Record = std::tuple<std::uint32_t, std::optional<double>, std::vector<std::uint8_t>>;

void run(std::uint8_t selector, BitReader& r, std::span<const std::uint8_t> data, bool base) {
    switch (selector % 37) {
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
