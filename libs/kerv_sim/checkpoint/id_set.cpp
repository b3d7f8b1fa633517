#include "kerv_sim/checkpoint/id_set.hpp"

namespace kerv_sim::checkpoint::id_set {

CheckpointError set_items_out_of_order() {
    return CheckpointError::message("set items out of order");
}

CheckpointResult<void> checkpoint_write_id_set(const IdSet& set, BitWriter& writer,
                                               const IdSet* /*baseline*/) {
    KERV_TRY_VOID(checkpoint_write_len(writer, set.size()));
    for (const std::uint32_t id : set)
        KERV_TRY_VOID(checkpoint_write_u32(id, writer));
    return {};
}

CheckpointResult<IdSet> checkpoint_read_id_set(BitReader& reader, const IdSet* /*baseline*/) {
    KERV_TRY(const std::uint64_t count, checkpoint_read_len(reader));
    IdSet set;
    for (std::uint64_t i = 0; i < count; ++i) {
        KERV_TRY(const std::uint32_t id, checkpoint_read_u32(reader));
        if (!set.empty() && *set.rbegin() >= id)
            return std::unexpected(set_items_out_of_order());
        set.emplace_hint(set.end(), id);
    }
    return set;
}

} // namespace kerv_sim::checkpoint::id_set
