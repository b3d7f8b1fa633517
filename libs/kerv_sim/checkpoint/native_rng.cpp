#include "kerv_sim/checkpoint/native_rng.hpp"

namespace kerv_sim::checkpoint::native_rng {

namespace {

template <Stream S>
CheckpointResult<void> serialize_rng(S& s, Io<S, NativeRng> rng, const NativeRng* base) {
    KERV_TRY_VOID(serialize_int(s, rng.state, baseline_of(base, &NativeRng::state)));
    KERV_TRY_VOID(serialize_int(s, rng.output, baseline_of(base, &NativeRng::output)));
    return serialize_array(s, rng.table, baseline_of(base, &NativeRng::table));
}

} // namespace

CheckpointResult<void> serialize_native_rng(WriteStream& s, const NativeRng& rng,
                                            const NativeRng* baseline) {
    return serialize_rng(s, rng, baseline);
}

CheckpointResult<void> serialize_native_rng(ReadStream& s, NativeRng& rng,
                                            const NativeRng* baseline) {
    return serialize_rng(s, rng, baseline);
}

CodecResult<void> checkpoint_write_flight_substate(const NativeRng& rng, BitWriter& writer,
                                                   const NativeRng* baseline) {
    WriteStream s(writer);
    return to_raw(serialize_native_rng(s, rng, baseline));
}

CodecResult<NativeRng> checkpoint_read_flight_substate(BitReader& reader,
                                                       const NativeRng* baseline) {
    ReadStream s(reader);
    NativeRng rng;
    KERV_TRY_VOID(to_raw(serialize_native_rng(s, rng, baseline)));
    return rng;
}

} // namespace kerv_sim::checkpoint::native_rng
