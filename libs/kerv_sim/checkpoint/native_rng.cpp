#include "kerv_sim/checkpoint/native_rng.hpp"

#include <cstddef>

namespace kerv_sim::checkpoint::native_rng {

namespace {

const std::int32_t* member(const NativeRng* base, std::int32_t NativeRng::*field) {
    return base == nullptr ? nullptr : &(base->*field);
}

const std::int32_t* table_entry(const NativeRng* base, std::size_t i) {
    return base == nullptr ? nullptr : &base->table[i];
}

} // namespace

CodecResult<void> checkpoint_write_flight_substate(const NativeRng& rng, BitWriter& writer,
                                                   const NativeRng* baseline) {
    KERV_TRY_VOID(checkpoint_write_i32_raw(rng.state, writer, member(baseline, &NativeRng::state)));
    KERV_TRY_VOID(
        checkpoint_write_i32_raw(rng.output, writer, member(baseline, &NativeRng::output)));
    for (std::size_t i = 0; i < rng.table.size(); ++i)
        KERV_TRY_VOID(checkpoint_write_i32_raw(rng.table[i], writer, table_entry(baseline, i)));
    return {};
}

CodecResult<NativeRng> checkpoint_read_flight_substate(BitReader& reader,
                                                       const NativeRng* baseline) {
    NativeRng rng;
    KERV_TRY(rng.state, checkpoint_read_i32_raw(reader, member(baseline, &NativeRng::state)));
    KERV_TRY(rng.output, checkpoint_read_i32_raw(reader, member(baseline, &NativeRng::output)));
    for (std::size_t i = 0; i < rng.table.size(); ++i) {
        KERV_TRY(rng.table[i], checkpoint_read_i32_raw(reader, table_entry(baseline, i)));
    }
    return rng;
}

} // namespace kerv_sim::checkpoint::native_rng
