#pragma once
// Ordered sets of object ids (crashed aircraft, armed lasers, known friendlies, uncredited
// kills). A set is never coded against a baseline: the count as a length, then every id in
// ascending order as a delta u32 against zero. The baseline parameter exists so that record
// codecs call every field the same way; it is not read, and the bits never depend on it.
//
// The reader accepts only what the writer produces: strictly ascending ids, no repeats.

#include "kerv_sim/checkpoint.hpp"
#include "kerv_sim/checkpoint/serialize.hpp"

#include <cstdint>
#include <set>

namespace kerv_sim::checkpoint::id_set {

using IdSet = std::set<std::uint32_t>;

// The set's field list, for records that hold one:
//   KERV_TRY_VOID(id_set::serialize_id_set(s, state.crashed, baseline_of(base, &State::crashed)));
// The writer refuses only a set of more than kMaxCheckpointLen ids.
CheckpointResult<void> serialize_id_set(WriteStream& s, const IdSet& set,
                                        const IdSet* baseline = nullptr);
CheckpointResult<void> serialize_id_set(ReadStream& s, IdSet& set, const IdSet* baseline = nullptr);

// Refuses only a set of more than kMaxCheckpointLen ids.
CheckpointResult<void> checkpoint_write_id_set(const IdSet& set, BitWriter& writer,
                                               const IdSet* baseline = nullptr);

// A count above kMaxCheckpointLen or above the bits left, or an id of 2^32 or more, is
// Bits(ValueOutOfRange); an id not above the one before is "set items out of order".
CheckpointResult<IdSet> checkpoint_read_id_set(BitReader& reader, const IdSet* baseline = nullptr);

CheckpointError set_items_out_of_order();

struct IdSetCodec {
    using value_type = IdSet;
    CheckpointResult<void> encode(const IdSet& value, BitWriter& writer,
                                  const IdSet* baseline) const {
        return checkpoint_write_id_set(value, writer, baseline);
    }
    CheckpointResult<IdSet> decode(BitReader& reader, const IdSet* baseline) const {
        return checkpoint_read_id_set(reader, baseline);
    }
};

} // namespace kerv_sim::checkpoint::id_set

namespace kerv_sim::checkpoint {
template <> struct FieldCodec<id_set::IdSet> : id_set::IdSetCodec {};
} // namespace kerv_sim::checkpoint
