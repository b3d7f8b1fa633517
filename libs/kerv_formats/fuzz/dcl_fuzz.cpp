// DCL explode on arbitrary streams: never fails unsafely, and the bulk decoder agrees with the
// bit-at-a-time decoder on every input.
// Input: declared size (3 bytes: 18 bits, times 1024 when the top bit of the third is set, so
// up to 256 MiB), limit selector (1 byte), then the stream. A stream that ends early must cost
// in proportion to what it produced, whatever size it declares; with a declared size that
// large only the first 4 KiB of the stream are decoded, which bounds the output of one run.

#include "kerv_formats/dcl.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const std::uint64_t declared =
        (data[0] | (std::uint64_t{data[1]} << 8) | (std::uint64_t{data[2] & 0x03u} << 16))
        << ((data[2] & 0x80) != 0 ? 10 : 0);
    const std::uint64_t limit = data[3] < 4 ? (declared >= data[3] ? declared - data[3] : 0)
                                            : std::numeric_limits<std::uint64_t>::max();
    const bool large = (data[2] & 0x80) != 0;
    const kerv_formats::Resource stream(data + 4,
                                        large ? std::min<std::size_t>(size - 4, 4096) : size - 4);
    const auto fast = kerv_formats::dcl::dcl_explode(stream, declared, limit);
    const auto reference = kerv_formats::dcl::dcl_explode_reference(stream, declared, limit);
    if (fast.has_value() != reference.has_value())
        std::abort();
    if (fast.has_value() ? (*fast != *reference || fast->size() != declared)
                         : fast.error() != reference.error())
        std::abort();
    return 0;
}
