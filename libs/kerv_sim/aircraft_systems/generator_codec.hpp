#pragma once
// The generator codec in the section-code form the world checkpoint's sections use: the bits are
// exactly those of the flight state's generator codec, which does the work.

#include "kerv_formats/flight_model.hpp"
#include "kerv_sim/checkpoint.hpp"

#include <cstdint>

namespace kerv_sim::aircraft_systems::generator_codec {

using kerv_formats::flight_model::NativeRng;

// The section code that tells the caller to go on with the next item.
inline constexpr std::uint8_t kSectionContinue = 4;

// Writes `state` against `baseline` (against zero without one); returns kSectionContinue, or the
// numeric code of a bit-level failure.
std::uint8_t encode_generator_state(checkpoint::BitWriter& writer, const NativeRng& state,
                                    const NativeRng* baseline = nullptr);

// Reads what encode_generator_state writes against the same baseline. A word that does not fit
// an i32 is ValueOutOfRange (code 2); other failures keep their own code.
checkpoint::CodecResult<NativeRng> decode_generator_state(checkpoint::BitReader& reader,
                                                          const NativeRng* baseline = nullptr);

} // namespace kerv_sim::aircraft_systems::generator_codec
