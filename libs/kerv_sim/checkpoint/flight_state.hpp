#pragma once
// The checkpoint coding of one aircraft's flight state, one field list for both directions, and
// the flight model a state is flying, under which the model registry keeps it.
//
// Stream order (every value against the baseline state's same value, or against zero and
// absence without a baseline; records in their own declared order unless told otherwise):
//    1  base envelopes present                    bit (the rows themselves are not written)
//    2  research state                            presence bit, then the record
//    3  envelope weight scale                     f64
//    4  position                                  3 f64
//    5  heading, pitch, bank                      3 f64
//    6  airspeed                                  f64
//    7  velocity                                  3 f64
//    8  roll rate, pitch rate                     2 f64
//    9  surface deflections                       3 f64
//   10  powered-lift state                        record
//   11  climb rate, load factor                   2 f64
//   12  step readout                              record
//   13  control authority, throttle, fuel         3 f64
//   14  aircraft systems                          the systems record's own codec
//   15  payload                                   f64
//   16  engine running, afterburner selected     2 bits
//   17  control lag (3), flaps, gear, airbrake, hook, afterburner spool, vector position
//                                                 9 f64
//   18  gear down, flaps down, airbrake out, hook down, vector lock, destroyed, radar on,
//       jammer on                                 8 bits
//   19  aux record                                u64, u8, u8
//   20  heat                                      f64
//   21  eject armed tick                          optional u64
//   22  airframe damage (3), control damage (3)   6 f64
//   23  autopilot                                 record (mode as a delta index below 5)
//   24  wreck                                     presence bit, then the record
//   25  spare tick                                optional u64
//   26  vector command                            i8
//   27  pilot seat, crew seat                     presence bit, then the seat, each; a seat
//                                                 codes its phase before its ticks and the reader
//                                                 refuses a phase above 5
//   28  tick                                      u64
//   29  overspeed ticks                           u32
//   30  native generator                          the generator codec
//   31  cheats                                    damage as a delta index below 3, the 15
//                                                 switches as bits, then the enemy skill: a
//                                                 presence bit and a u8 delta against the
//                                                 baseline's skill when it has one (refused
//                                                 above 3)
//   32  jolt rates                                3 f64
// Not coded: the model (the registry's template, rebuilt), the native mode (refused), the step
// report, the pose figures and the snapshot flag; a decoded state has their setup values.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/resource.hpp"
#include "kerv_sim/checkpoint.hpp"
#include "kerv_sim/checkpoint/serialize.hpp"
#include "kerv_sim/flight/model.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/models/config.hpp"

#include <functional>
#include <span>

namespace kerv_sim::checkpoint::flight_state {

using flight::model::FlightModelHandle;
using flight::state::FlightState;

// The configuration a state flies with its envelopes rescaled by `factor` from `base`: the
// weight rescaling of the fuel services. The decoder applies it once to the template's rows.
using EnvelopeScaler = std::function<models::config::Configuration(
    const FlightState& state, std::span<const kerv_formats::aircraft::Envelope> base,
    double factor)>;

// Writes the state against `baseline`. A state in native mode is refused before anything is
// written ("the native research adapter's state is not coded"); a failing field returns its
// error as the exact-state error and leaves its bits in the writer, which the caller discards.
CheckpointResult<void> encode_flight_state(const FlightState& state, BitWriter& writer,
                                           const FlightState* baseline = nullptr);

// Reads a state written against the same baseline. The model is a copy of `template_model`,
// the registry's model of this aircraft (its envelopes unscaled); when the stream says the
// state kept base envelopes, the template's rows become the new base, `scale` rescales them by
// the decoded weight scale and the result is installed through the model's validation; a
// rejection is "exact flight state does not fit its aircraft type: " + the validation's text.
// A failing read is the exact-state error of its bit-level code; nothing partial is returned.
CheckpointResult<FlightState> decode_flight_state(BitReader& reader, const FlightState* baseline,
                                                  const FlightModelHandle& template_model,
                                                  const EnvelopeScaler& scale);
// The same with the flight's own weight rescaling (`scaled_flight_configuration`).
CheckpointResult<FlightState> decode_flight_state(BitReader& reader, const FlightState* baseline,
                                                  const FlightModelHandle& template_model);

// The field list itself, for records that hold a flight state. Failures are the field's own
// errors; `encode_flight_state` and `decode_flight_state` wrap them.
CheckpointResult<void> serialize(WriteStream& s, const FlightState& state,
                                 const FlightState* baseline);
CheckpointResult<void> serialize(ReadStream& s, FlightState& state, const FlightState* baseline);

// The model a state flies, as the registry keys it: a copy of the state's model, with the base
// envelopes installed unscaled when the state keeps them (so writer and reader build the same
// tables whatever the weight). A configuration that no longer validates is returned as the
// "exact flight state does not fit its aircraft type: " error instead of stopping.
CheckpointResult<FlightModelHandle> rebuild_flight_model(const FlightState& state);

// Equality of two models by content: the same alternative, equal configurations (shared records
// compared by what they hold), and for the variety model equal identities, lift records and
// cruise powers. Floats compare with ==, so a model holding a NaN differs from its own copy.
bool flight_model_eq(const FlightModelHandle& a, const FlightModelHandle& b);

// Equality of two configurations by content, floats with ==.
bool configuration_eq(const models::config::Configuration& a,
                      const models::config::Configuration& b);

} // namespace kerv_sim::checkpoint::flight_state
