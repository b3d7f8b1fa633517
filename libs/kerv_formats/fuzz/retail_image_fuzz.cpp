// Executable image reading on arbitrary bytes: the section table, option lists through the
// constant-pointer routines, the creator tables and the radio texts of both reviewed layouts.
#include "kerv_formats/radio.hpp"
#include "kerv_formats/ui/creator.hpp"
#include "kerv_formats/ui/fingerprint.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace creator = kerv_formats::ui::creator;
    namespace fingerprint = kerv_formats::ui::fingerprint;
    const kerv_formats::Resource bytes{data, size};

    if (const auto image = creator::parse_retail_image(bytes)) {
        for (const creator::ImageSection& section : image->sections) {
            if (section.raw_offset > size || section.raw_size > size - section.raw_offset)
                __builtin_trap();
            // Every section start as a routine, and the first code bytes as a list address.
            (void)creator::read_option_list(*image, section.va);
            if (const auto at = creator::code_position(*image, section.va, 4)) {
                const std::uint64_t address = data[*at] | (data[*at + 1] << 8) |
                                              (data[*at + 2] << 16) |
                                              (std::uint64_t{data[*at + 3]} << 24);
                (void)creator::data_position(*image, address);
            }
        }
    }
    for (const fingerprint::ReviewedBuild& build : fingerprint::reviewed_builds()) {
        if (const auto tables = creator::read_creator_tables(build, bytes)) {
            for (std::size_t slot = 0; slot < 3; ++slot) {
                if (!tables->option_lists[slot].empty())
                    __builtin_trap();
            }
        }
        if (const auto texts = kerv_formats::radio::read_radio(build, bytes)) {
            if (texts->size() != kerv_formats::radio::kRadioSpeechEntries)
                __builtin_trap();
        }
    }
    if (size >= 4) {
        const std::uint64_t address = data[0] | (data[1] << 8);
        (void)kerv_formats::radio::resolve_radio_text(bytes.subspan(4), data[2], address);
    }
    return 0;
}
