#include "kerv_formats/module.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace kerv_formats::module {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kDosHeaderBytes = 64;
constexpr std::uint64_t kHeaderOffsetField = 60;
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMaxSections = 32;
constexpr std::uint16_t kMinOptionalHeader = 32;

constexpr std::uint32_t kMaxImportDescriptors = 64;
constexpr std::uint32_t kMaxImportSlots = 1024;
constexpr std::uint64_t kImportDescriptorBytes = 20;
constexpr std::size_t kMaxImportNameBytes = 255;

bool is_signature(Resource header) {
    return header[0] == 'P' && (header[1] == 'E' || header[1] == 'L') && header[2] == 0 &&
           header[3] == 0;
}

bool name_starts_with(Resource name, std::string_view prefix) {
    return name.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), name.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A section's name and readable data: the span at the raw data position, as long as the
// smaller of the raw and the virtual size.
struct SectionHeader {
    Resource name;
    std::uint32_t virtual_address = 0;
    Resource readable;
};

FormatResult<SectionHeader> read_section_header(Resource module, std::uint64_t table,
                                                std::uint64_t index) {
    KERV_TRY(const PeSectionHeader header, read_pe_section_header(module, table, index));
    KERV_TRY(Resource readable, resource_slice(module, header.raw_offset, header.readable_size()));
    return SectionHeader{header.name, header.virtual_address, readable};
}

FormatResult<std::uint32_t> read_u32_at_address(std::span<const WeatherSection> sections,
                                                std::uint64_t address) {
    KERV_TRY(Resource field, weather_rva_slice(sections, address, 4));
    return read_u32_le_at(field, 0);
}

std::expected<std::uint64_t, FormatError> add_address(std::uint64_t address, std::uint64_t offset) {
    if (address > kU64Max - offset)
        return invalid_data("weather import address overflow");
    return address + offset;
}

} // namespace

FormatResult<std::uint64_t> find_i386_pe_header(Resource image, const PeHeaderMessages& messages) {
    if (image.size() < 2)
        return invalid_data(messages.truncated);
    if (image[0] != 'M' || image[1] != 'Z')
        return invalid_data(messages.missing_mz);
    if (image.size() < kDosHeaderBytes)
        return invalid_data(messages.truncated);
    const std::uint64_t h = *read_u32_le_at(image, kHeaderOffsetField);
    if (h + 4 > image.size())
        return invalid_data(messages.truncated);
    if (image[h] != 'P' || image[h + 1] != 'E' || image[h + 2] != 0 || image[h + 3] != 0)
        return invalid_data(messages.not_i386_pe);
    if (h + 6 > image.size())
        return invalid_data(messages.truncated);
    if (*read_u16_le_at(image, h + 4) != kMachineI386)
        return invalid_data(messages.not_i386_pe);
    return h;
}

FormatResult<PeSectionHeader> read_pe_section_header(Resource image, std::uint64_t table,
                                                     std::uint64_t index) {
    if (index > (kU64Max - table) / kPeSectionHeaderBytes)
        return invalid_data("resource truncated");
    KERV_TRY(const Resource bytes,
             resource_slice(image, table + kPeSectionHeaderBytes * index, kPeSectionHeaderBytes));
    PeSectionHeader header;
    header.name = bytes.first(8);
    KERV_TRY(header.virtual_size, read_u32_le_at(bytes, 8));
    KERV_TRY(header.virtual_address, read_u32_le_at(bytes, 12));
    KERV_TRY(header.raw_size, read_u32_le_at(bytes, 16));
    KERV_TRY(header.raw_offset, read_u32_le_at(bytes, 20));
    KERV_TRY(header.characteristics, read_u32_le_at(bytes, 36));
    return header;
}

FormatResult<CodeSection> read_data_module(Resource module) {
    if (module.size() > kMaxModuleBytes)
        return invalid_data("invalid module");
    if (module.size() < 2)
        return invalid_data("resource truncated");
    if (module[0] != 'M' || module[1] != 'Z')
        return invalid_data("invalid module");
    if (module.size() < kDosHeaderBytes)
        return invalid_data("resource truncated");

    KERV_TRY(std::uint32_t h, read_u32_le_at(module, kHeaderOffsetField));
    if (std::uint64_t{h} + 4 > module.size())
        return invalid_data("resource truncated");
    if (!is_signature(module.subspan(h, 4)))
        return invalid_data("invalid module signature");

    KERV_TRY(std::uint16_t machine, read_u16_le_at(module, std::uint64_t{h} + 4));
    if (machine != kMachineI386)
        return invalid_data("not i386 data module");

    KERV_TRY(std::uint16_t section_count, read_u16_le_at(module, std::uint64_t{h} + 6));
    KERV_TRY(std::uint16_t optional_size, read_u16_le_at(module, std::uint64_t{h} + 20));
    if (section_count > kMaxSections || optional_size < kMinOptionalHeader)
        return invalid_data("invalid module sections");
    KERV_TRY(std::uint32_t image_base, read_u32_le_at(module, std::uint64_t{h} + 52));

    const std::uint64_t table = pe_section_table_offset(h, optional_size);
    for (std::uint16_t i = 0; i < section_count; ++i) {
        KERV_TRY(const PeSectionHeader header, read_pe_section_header(module, table, i));
        if (!name_starts_with(header.name, "CODE"))
            continue;
        KERV_TRY(SectionHeader section, read_section_header(module, table, i));
        return CodeSection{section.readable, std::uint64_t{image_base} + section.virtual_address};
    }
    return invalid_data("missing CODE section");
}

FormatResult<Resource> weather_rva_slice(std::span<const WeatherSection> sections,
                                         std::uint64_t address, std::uint64_t length) {
    std::optional<Resource> found;
    for (const WeatherSection& section : sections) {
        if (address < section.address)
            continue;
        const std::uint64_t offset = address - section.address;
        const std::uint64_t size = section.bytes.size();
        if (offset > size || length > size - offset)
            continue;
        if (found)
            return invalid_data("overlapping weather import sections");
        found = section.bytes.subspan(static_cast<std::size_t>(offset),
                                      static_cast<std::size_t>(length));
    }
    if (!found)
        return invalid_data("weather import RVA outside sections");
    return *found;
}

FormatResult<std::string> read_weather_import_name(std::span<const WeatherSection> sections,
                                                   std::uint64_t address) {
    std::string name;
    for (std::size_t i = 0; i <= kMaxImportNameBytes; ++i) {
        KERV_TRY(std::uint64_t at, add_address(address, i));
        KERV_TRY(Resource byte, weather_rva_slice(sections, at, 1));
        const std::uint8_t value = byte[0];
        if (value == 0)
            return name;
        if (i == kMaxImportNameBytes)
            return invalid_data("unterminated weather import name");
        if (value <= 0x20 || value >= 0x7F)
            return invalid_data("invalid weather import name");
        name.push_back(static_cast<char>(value));
    }
    return invalid_data("unterminated weather import name");
}

FormatResult<WeatherCallback> resolve_weather_callback(Resource module, Resource code,
                                                       std::uint64_t code_base,
                                                       std::uint32_t callback_address) {
    if (callback_address == 0)
        return WeatherCallback::None;
    if (callback_address < code_base)
        return invalid_data("weather callback before CODE");
    const std::uint64_t r = callback_address - code_base;
    if (r > kU64Max - 6)
        return invalid_data("offset overflow");
    if (r + 6 > code.size())
        return invalid_data("resource truncated");
    const Resource jump = code.subspan(static_cast<std::size_t>(r), 6);
    if (jump[0] != 0xFF || jump[1] != 0x25)
        return invalid_data("unsupported weather callback alias");
    KERV_TRY(const std::uint32_t slot_address, read_u32_le_at(jump, 2));

    if (module.size() < kDosHeaderBytes)
        return invalid_data("resource truncated");
    KERV_TRY(std::uint32_t h, read_u32_le_at(module, kHeaderOffsetField));
    if (std::uint64_t{h} + 22 > module.size())
        return invalid_data("resource truncated");
    KERV_TRY(std::uint16_t optional_size, read_u16_le_at(module, std::uint64_t{h} + 20));
    if (optional_size < kMinOptionalHeader)
        return invalid_data("unsupported weather callback image base");
    KERV_TRY(std::uint32_t image_base, read_u32_le_at(module, std::uint64_t{h} + 52));
    if (image_base != 0)
        return invalid_data("unsupported weather callback image base");

    KERV_TRY(std::uint16_t section_count, read_u16_le_at(module, std::uint64_t{h} + 6));
    // Every address below is looked up in every section: the count is bounded as for CODE.
    if (section_count > kMaxSections)
        return invalid_data("invalid module sections");
    const std::uint64_t table = pe_section_table_offset(h, optional_size);
    std::vector<WeatherSection> sections;
    sections.reserve(section_count);
    std::optional<std::uint64_t> import_address;
    static constexpr std::array<std::uint8_t, 7> kImportName{'.', 'i', 'd', 'a', 't', 'a', 0};
    for (std::uint16_t i = 0; i < section_count; ++i) {
        KERV_TRY(SectionHeader section, read_section_header(module, table, i));
        if (std::equal(kImportName.begin(), kImportName.end(), section.name.begin())) {
            if (import_address)
                return invalid_data("duplicate weather import section");
            import_address = section.virtual_address;
        }
        sections.push_back(WeatherSection{section.virtual_address, section.readable});
    }
    if (!import_address)
        return invalid_data("weather callback imports missing");

    for (std::uint32_t j = 0; j < kMaxImportDescriptors; ++j) {
        KERV_TRY(std::uint64_t at, add_address(*import_address, kImportDescriptorBytes * j));
        KERV_TRY(Resource descriptor, weather_rva_slice(sections, at, kImportDescriptorBytes));
        if (std::all_of(descriptor.begin(), descriptor.end(),
                        [](std::uint8_t b) { return b == 0; }))
            break;
        KERV_TRY(std::uint32_t lookup_table, read_u32_le_at(descriptor, 0));
        KERV_TRY(std::uint32_t library_address, read_u32_le_at(descriptor, 12));
        KERV_TRY(std::uint32_t slot_table, read_u32_le_at(descriptor, 16));
        KERV_TRY(std::string library, read_weather_import_name(sections, library_address));
        const std::uint64_t list = lookup_table != 0 ? lookup_table : slot_table;

        for (std::uint32_t l = 0; l < kMaxImportSlots; ++l) {
            KERV_TRY(std::uint64_t entry_address, add_address(list, std::uint64_t{4} * l));
            KERV_TRY(std::uint32_t value, read_u32_at_address(sections, entry_address));
            if (value == 0)
                break;
            if (std::uint64_t{slot_table} + std::uint64_t{4} * l != slot_address)
                continue;
            if ((value & 0x80000000u) != 0 ||
                !kerv_codec::text::ascii_equal_ignoring_case(library, "main.dll"))
                return invalid_data("unsupported weather callback import");
            KERV_TRY(std::uint64_t name_address, add_address(value, 2));
            KERV_TRY(std::string routine, read_weather_import_name(sections, name_address));
            if (routine == "_T_HorizonProc")
                return WeatherCallback::HorizonProc;
            if (routine == "_WRFogLayerUpdate")
                return WeatherCallback::FogLayerUpdate;
            return invalid_data("unsupported weather callback symbol");
        }
    }
    return invalid_data("weather callback alias has no supported import");
}

} // namespace kerv_formats::module
