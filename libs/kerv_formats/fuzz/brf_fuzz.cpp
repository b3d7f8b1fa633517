// Feeds arbitrary bytes to the record-language parser and, through it, to the record readers.

#include "kerv_formats/brf.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kerv_formats::Resource bytes(data, size);
    auto document = kerv_formats::brf::parse_brf(bytes);
    if (!document.has_value())
        return 0;
    for (const auto& [label, statements] : document->blocks) {
        (void)kerv_formats::brf::brf_block(*document, label);
        for (const auto& statement : statements)
            (void)kerv_formats::brf::read_brf_number(statement);
    }
    return 0;
}
