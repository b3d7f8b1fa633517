#pragma once
// The checkpoint coding of the systems record (its sub-records in place), one field list for both
// directions. Each value is coded against the same value of a baseline record (against zero, or
// an absent value, without one), in declared order:
//   f64              float delta (one bit when unchanged, else the XOR delta of its bits)
//   u8, loss cause   unsigned delta; the reader refuses a u8 above 255 and a loss cause other
//                    than 0 or 1 (ValueOutOfRange)
//   bool             one bit
//   optional         presence bit, then the value against the baseline's (0 when it has none)
//   arrays           element by element, no count
//   messages         last, in their own coding (count at most 64, short strings, no baseline)
// A record equal to its baseline costs one bit per value plus the presence bits and the message
// list. The record codec is a raw-form codec: it returns the bare bit-level error of its first
// failing field, and nothing partial.

#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/checkpoint/serialize.hpp"

namespace kerv_sim::aircraft_systems {

using checkpoint::CheckpointResult;
using checkpoint::ReadStream;
using checkpoint::WriteStream;

CheckpointResult<void> serialize(WriteStream& s, const AircraftSystems& systems,
                                 const AircraftSystems* baseline);
CheckpointResult<void> serialize(ReadStream& s, AircraftSystems& systems,
                                 const AircraftSystems* baseline);

// The sub-records' own field lists, the same bits the whole record codes them with: engines,
// fluids, controls, structure and pilot. The structure codes its loss cause (absent, or 0/1 as
// an unsigned delta) second and its overload time last; the engine codes its severe-damage flag
// after the shutdown flags.
CheckpointResult<void> serialize(WriteStream& s, const EngineState& engine,
                                 const EngineState* baseline);
CheckpointResult<void> serialize(ReadStream& s, EngineState& engine, const EngineState* baseline);
CheckpointResult<void> serialize(WriteStream& s, const FluidState& fluids,
                                 const FluidState* baseline);
CheckpointResult<void> serialize(ReadStream& s, FluidState& fluids, const FluidState* baseline);
CheckpointResult<void> serialize(WriteStream& s, const ControlDamage& controls,
                                 const ControlDamage* baseline);
CheckpointResult<void> serialize(ReadStream& s, ControlDamage& controls,
                                 const ControlDamage* baseline);
CheckpointResult<void> serialize(WriteStream& s, const StructureState& structure,
                                 const StructureState* baseline);
CheckpointResult<void> serialize(ReadStream& s, StructureState& structure,
                                 const StructureState* baseline);
CheckpointResult<void> serialize(WriteStream& s, const PilotState& pilot,
                                 const PilotState* baseline);
CheckpointResult<void> serialize(ReadStream& s, PilotState& pilot, const PilotState* baseline);

// The raw-form encoder and decoder of the whole record. The writer fails only for a message the
// reader would refuse (over 255 bytes: StringTooLong; not UTF-8: InvalidUtf8).
checkpoint::CodecResult<void>
checkpoint_write_aircraft_systems(const AircraftSystems& systems, checkpoint::BitWriter& writer,
                                  const AircraftSystems* baseline = nullptr);
checkpoint::CodecResult<AircraftSystems>
checkpoint_read_aircraft_systems(checkpoint::BitReader& reader,
                                 const AircraftSystems* baseline = nullptr);

} // namespace kerv_sim::aircraft_systems
