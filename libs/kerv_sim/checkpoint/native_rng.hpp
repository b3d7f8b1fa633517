#pragma once
// The coded state of the retail random generator. Every record that carries a generator (the
// flight state and its sub-records, the mission model's plane state) codes it through here, with
// the generator of its own baseline record as baseline, so a generator that has not drawn since
// the baseline costs 34 bits.
//
// Coded order: the running value, the last drawn value, then the 32 table entries; each a delta
// i32 against the baseline's same field (0 without a baseline). Table entries never refer to
// their neighbours.

#include "kerv_formats/flight_model.hpp"
#include "kerv_sim/checkpoint.hpp"
#include "kerv_sim/checkpoint/serialize.hpp"

namespace kerv_sim::checkpoint::native_rng {

using kerv_formats::flight_model::NativeRng;

// The generator's field list, for records that hold one:
//   KERV_TRY_VOID(native_rng::serialize_native_rng(s, state.rng, baseline_of(base, &State::rng)));
// Failures are always Bits errors.
CheckpointResult<void> serialize_native_rng(WriteStream& s, const NativeRng& rng,
                                            const NativeRng* baseline = nullptr);
CheckpointResult<void> serialize_native_rng(ReadStream& s, NativeRng& rng,
                                            const NativeRng* baseline = nullptr);

// Always succeeds.
CodecResult<void> checkpoint_write_flight_substate(const NativeRng& rng, BitWriter& writer,
                                                   const NativeRng* baseline = nullptr);

// Stops at the first failing field and returns its bit-level code: a truncated or malformed
// delta keeps its own code, a word that is not the sign extension of its low 32 bits is
// ValueOutOfRange. Record codecs wrap the code in their own error.
CodecResult<NativeRng> checkpoint_read_flight_substate(BitReader& reader,
                                                       const NativeRng* baseline = nullptr);

// The codec object, for record codecs that hold a generator as a plain field; a failure comes
// back as CheckpointError::Bits.
struct NativeRngCodec {
    using value_type = NativeRng;
    CheckpointResult<void> encode(const NativeRng& value, BitWriter& writer,
                                  const NativeRng* baseline) const {
        return from_raw(checkpoint_write_flight_substate(value, writer, baseline));
    }
    CheckpointResult<NativeRng> decode(BitReader& reader, const NativeRng* baseline) const {
        return from_raw(checkpoint_read_flight_substate(reader, baseline));
    }
};

} // namespace kerv_sim::checkpoint::native_rng

namespace kerv_sim::checkpoint {
template <> struct FieldCodec<native_rng::NativeRng> : native_rng::NativeRngCodec {};
} // namespace kerv_sim::checkpoint
