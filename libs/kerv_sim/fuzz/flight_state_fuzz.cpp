// Decodes fuzzed flight states and checks that every state the decoder accepts re-encodes,
// against the same baseline, to exactly the bits it consumed.
//
// Input layout: bit 0 of byte 0 asks for a baseline, which is decoded first (against none) from
// the stream; the rest of byte 0 is ignored; the rest of the input is the stream. The template
// model is a fixed per-type model; kept base envelopes are rescaled by the decoded factor.

#include "kerv_codec/fuzz/stream_check.hpp"
#include "kerv_sim/checkpoint/flight_state.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace {

using kerv_codec::bits::BitReader;
using kerv_codec::bits::BitWriter;
using kerv_codec::fuzz::consumed_equals;
using namespace kerv_sim::checkpoint::flight_state;
namespace config = kerv_sim::models::config;

const FlightModelHandle& template_model() {
    static const FlightModelHandle model = [] {
        config::Configuration c;
        c.mass = {20000.0, 10000.0, 45000.0};
        c.propulsion = {16000.0, 24000.0, 2.0, 6.0};
        c.aerodynamics.envelopes = {
            {1, {{200.0, -5000.0}, {1000.0, -5000.0}, {1000.0, 40000.0}, {200.0, 40000.0}}}};
        c.equipment = kerv_sim::models::variety::standard_equipment(8.0);
        c.tuning = config::standard_tuning();
        return FlightModelHandle(kerv_sim::models::variety::F18FlightModel{
            std::make_shared<const config::Configuration>(std::move(c))});
    }();
    return model;
}

config::Configuration scale_rows(const FlightState& state,
                                 std::span<const kerv_formats::aircraft::Envelope> base,
                                 double factor) {
    config::Configuration c = kerv_sim::flight::state::configuration_of(state);
    c.aerodynamics.envelopes.assign(base.begin(), base.end());
    for (auto& envelope : c.aerodynamics.envelopes)
        for (auto& point : envelope.points)
            point.speed *= factor;
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    BitReader reader(stream);

    std::optional<FlightState> baseline;
    if ((data[0] & 1) != 0) {
        auto base = decode_flight_state(reader, nullptr, template_model(), scale_rows);
        if (!base.has_value())
            return 0;
        baseline.emplace(std::move(*base));
    }
    const FlightState* base = baseline.has_value() ? &*baseline : nullptr;
    const std::uint64_t start = reader.bit_pos();
    const auto value = decode_flight_state(reader, base, template_model(), scale_rows);
    if (!value.has_value())
        return 0;

    BitWriter writer;
    FUZZ_CHECK(encode_flight_state(*value, writer, base).has_value());
    FUZZ_CHECK(consumed_equals(stream, start, reader.bit_pos(), writer));
    return 0;
}
