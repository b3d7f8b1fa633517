#include "kerv_sim/aircraft_systems/generator_codec.hpp"

#include "kerv_sim/checkpoint/native_rng.hpp"

namespace kerv_sim::aircraft_systems::generator_codec {

std::uint8_t encode_generator_state(checkpoint::BitWriter& writer, const NativeRng& state,
                                    const NativeRng* baseline) {
    const auto written =
        checkpoint::native_rng::checkpoint_write_flight_substate(state, writer, baseline);
    return written.has_value() ? kSectionContinue : static_cast<std::uint8_t>(written.error());
}

checkpoint::CodecResult<NativeRng> decode_generator_state(checkpoint::BitReader& reader,
                                                          const NativeRng* baseline) {
    return checkpoint::native_rng::checkpoint_read_flight_substate(reader, baseline);
}

} // namespace kerv_sim::aircraft_systems::generator_codec
