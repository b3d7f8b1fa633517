#pragma once
// Data modules: small 32-bit i386 executable images whose CODE section holds the tables, byte
// code and glyph routines of fonts, dialogs, menus, music scores, shapes and weather modules.
// Nothing here runs any of that code; the image is validated and its CODE section handed to the
// format's own reader as data.

#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kerv_formats::module {

// The largest module accepted (16 MiB; a module of exactly this size passes).
inline constexpr std::uint64_t kMaxModuleBytes = 16u * 1024u * 1024u;

// The readable data of a module's CODE section and the address at which it was loaded (image
// base plus the section's virtual address). An address found in the code becomes an offset
// into `bytes` by subtracting `base`.
struct CodeSection {
    Resource bytes;
    std::uint64_t base = 0;
};

// The messages a reader gives when the first checks of an i386 image in the PE layout fail.
struct PeHeaderMessages {
    std::string_view truncated;   // the headers do not fit the image
    std::string_view missing_mz;  // no "MZ" at the start
    std::string_view not_i386_pe; // no "PE\0\0" at the header offset, or not machine i386
};

// The offset of the "PE\0\0" header of an i386 image: "MZ" at the start, a 64-byte DOS header
// whose word at 60 gives the offset, the signature there and machine 0x14C after it.
FormatResult<std::uint64_t> find_i386_pe_header(Resource image, const PeHeaderMessages& messages);

// One 40-byte section header of an image in the PE layout (data modules, the retail
// executable), as every reader of such images decodes it.
inline constexpr std::uint64_t kPeSectionHeaderBytes = 40;
struct PeSectionHeader {
    Resource name; // 8 bytes, zero-padded
    std::uint32_t virtual_size = 0;
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_size = 0;
    std::uint32_t raw_offset = 0;
    std::uint32_t characteristics = 0;
    // The raw size cut to the virtual size: what of the section the file holds.
    std::uint32_t readable_size() const {
        return raw_size < virtual_size ? raw_size : virtual_size;
    }
};

// Where the section table starts: after the signature at `header_offset`, the 20-byte file
// header and the optional header.
constexpr std::uint64_t pe_section_table_offset(std::uint64_t header_offset,
                                                std::uint16_t optional_size) {
    return header_offset + 24 + optional_size;
}

// Section header `index` of the table at `table`; "resource truncated" when it is not all in
// `image`.
FormatResult<PeSectionHeader> read_pe_section_header(Resource image, std::uint64_t table,
                                                     std::uint64_t index);

// The one callback a weather module may name.
enum class WeatherCallback : std::uint8_t {
    None,
    HorizonProc,
    FogLayerUpdate,
};

// One section of a weather module as the callback check sees it: its virtual address (the
// image base is 0, so this is an address of the image) and its readable data.
struct WeatherSection {
    std::uint64_t address = 0;
    Resource bytes;
};

// Validates a data module and returns its CODE section, borrowed from `module`.
FormatResult<CodeSection> read_data_module(Resource module);

// Checks the callback named by a weather module: it must be an import thunk (an indirect jump
// through an import slot) that reaches one of the two known routines of "main.dll".
// `code` and `code_base` are the module's CODE section; `callback_address` is 0 when the module
// names no callback.
FormatResult<WeatherCallback> resolve_weather_callback(Resource module, Resource code,
                                                       std::uint64_t code_base,
                                                       std::uint32_t callback_address);

// The `length` bytes at `address`, which must lie inside the readable data of exactly one
// section.
FormatResult<Resource> weather_rva_slice(std::span<const WeatherSection> sections,
                                         std::uint64_t address, std::uint64_t length);

// The zero-terminated import name at `address` (1 to 255 printable ASCII characters or empty),
// each byte resolved through the sections.
FormatResult<std::string> read_weather_import_name(std::span<const WeatherSection> sections,
                                                   std::uint64_t address);

} // namespace kerv_formats::module
