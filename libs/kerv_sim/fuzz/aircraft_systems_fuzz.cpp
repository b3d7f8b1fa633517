// Decodes fuzzed aircraft systems records and checks that every record the decoder accepts
// re-encodes, against the same baseline, to exactly the bits it consumed, and keeps the limits
// the record promises (at most 64 messages of at most 255 bytes).
//
// Input layout: bit 0 of byte 0 asks for a baseline, which is decoded first (against none) from
// the stream; the rest of byte 0 is ignored; the rest of the input is the stream.

#include "kerv_codec/fuzz/stream_check.hpp"
#include "kerv_sim/aircraft_systems/codec.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace {

using kerv_codec::bits::BitReader;
using kerv_codec::bits::BitWriter;
using kerv_codec::fuzz::consumed_equals;
using namespace kerv_sim::aircraft_systems;

void check_limits(const AircraftSystems& systems) {
    FUZZ_CHECK(systems.messages.size() <= kMaxMessages);
    for (const std::string& message : systems.messages)
        FUZZ_CHECK(message.size() <= kMaxMessageBytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    BitReader reader(stream);

    std::optional<AircraftSystems> baseline;
    if ((data[0] & 1) != 0) {
        auto base = checkpoint_read_aircraft_systems(reader);
        if (!base.has_value())
            return 0;
        check_limits(*base);
        baseline.emplace(std::move(*base));
    }
    const AircraftSystems* base = baseline.has_value() ? &*baseline : nullptr;
    const std::uint64_t start = reader.bit_pos();
    const auto value = checkpoint_read_aircraft_systems(reader, base);
    if (!value.has_value())
        return 0;
    check_limits(*value);

    BitWriter writer;
    FUZZ_CHECK(checkpoint_write_aircraft_systems(*value, writer, base).has_value());
    FUZZ_CHECK(consumed_equals(stream, start, reader.bit_pos(), writer));
    return 0;
}
