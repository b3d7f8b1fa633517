// Reads fuzzed pilot input tapes. A tape is either refused with the format error or read; the
// records of a tape that was read are written again, and the written tape must read back to
// the same records and write again to the same text.

#include "kerv_input/recording.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace kerv_input::recording;

namespace {

// Writes the records as a tape; false when the writer refuses one (a line too long in the
// shortest plain form, which it must refuse rather than write).
bool write_tape(const std::vector<PilotInput>& records, std::string& text) {
    std::ostringstream out;
    out << kTapeHeader << "\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto written = write_tape_record(out, i + 1, records[i]);
        if (!written.has_value()) {
            if (written.error() != invalid_tape_error() || !validate_pilot_input(records[i]))
                std::abort();
            return false;
        }
    }
    text = out.str();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const auto records = read_input_tape(in);
    if (!records.has_value()) {
        if (records.error() != invalid_tape_error())
            std::abort();
        return 0;
    }
    std::string written;
    if (!write_tape(*records, written))
        return 0;
    std::istringstream back(written);
    const auto again = read_input_tape(back);
    if (!again.has_value() || *again != *records)
        std::abort();
    std::string twice;
    if (!write_tape(*again, twice) || twice != written)
        std::abort();
    return 0;
}
