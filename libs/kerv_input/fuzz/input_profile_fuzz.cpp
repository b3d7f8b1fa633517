// Reads fuzzed binding profiles. Every text is either refused with one of the reader's messages
// or read; a profile that was read is written, and the written text must read back to the same
// profile and write again to the same text.

#include "kerv_input/profile_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kerv_input::profile_text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto profile = parse_input_profile(text);
    if (!profile.has_value()) {
        const std::string& e = profile.error();
        if (!e.starts_with("input profile line ") && e != "missing input profile version" &&
            e != "input profile exceeds 256 KiB")
            std::abort();
        return 0;
    }
    const auto written = format_input_profile(*profile);
    if (!written.has_value()) {
        // Plain decimals can be much longer than the forms they were read from.
        if (written.error() != "input profile exceeds 256 KiB")
            std::abort();
        return 0;
    }
    const auto again = parse_input_profile(*written);
    if (!again.has_value() || !(*again == *profile))
        std::abort();
    const auto twice = format_input_profile(*again);
    if (!twice.has_value() || *twice != *written)
        std::abort();
    return 0;
}
