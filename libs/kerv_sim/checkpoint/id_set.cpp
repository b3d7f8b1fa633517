#include "kerv_sim/checkpoint/id_set.hpp"

namespace kerv_sim::checkpoint::id_set {

CheckpointError set_items_out_of_order() {
    return CheckpointError::message("set items out of order");
}

namespace {

// The count, then the ids in ascending order against zero. A set has no index to hand a
// baseline element to, so the reader builds the set from the ids as they come, each above the
// one before.
template <Stream S> CheckpointResult<void> serialize_set(S& s, Io<S, IdSet> set, const IdSet*) {
    std::uint64_t count = set.size();
    KERV_TRY_VOID(serialize_len(s, count));
    if constexpr (S::IsWriting) {
        for (const std::uint32_t id : set)
            KERV_TRY_VOID(serialize_int(s, id));
    } else {
        set.clear();
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint32_t id = 0;
            KERV_TRY_VOID(serialize_int(s, id));
            if (!set.empty() && *set.rbegin() >= id)
                return std::unexpected(set_items_out_of_order());
            set.emplace_hint(set.end(), id);
        }
    }
    return {};
}

} // namespace

CheckpointResult<void> serialize_id_set(WriteStream& s, const IdSet& set, const IdSet* baseline) {
    return serialize_set(s, set, baseline);
}

CheckpointResult<void> serialize_id_set(ReadStream& s, IdSet& set, const IdSet* baseline) {
    return serialize_set(s, set, baseline);
}

CheckpointResult<void> checkpoint_write_id_set(const IdSet& set, BitWriter& writer,
                                               const IdSet* baseline) {
    WriteStream s(writer);
    return serialize_id_set(s, set, baseline);
}

CheckpointResult<IdSet> checkpoint_read_id_set(BitReader& reader, const IdSet* baseline) {
    ReadStream s(reader);
    IdSet set;
    KERV_TRY_VOID(serialize_id_set(s, set, baseline));
    return set;
}

} // namespace kerv_sim::checkpoint::id_set
