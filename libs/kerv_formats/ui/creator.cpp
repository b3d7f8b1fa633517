#include "kerv_formats/ui/creator.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/module.hpp"

#include <algorithm>
#include <limits>

namespace kerv_formats::ui::creator {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::uint16_t kMaxSections = 32;
constexpr std::uint16_t kMinOptionalHeaderBytes = 96;
constexpr std::uint32_t kExecutableSection = 0x20000000;
// mov eax, imm32; ret
constexpr std::uint8_t kMovEax = 0xB8;
constexpr std::uint8_t kRet = 0xC3;
constexpr std::uint64_t kRoutineBytes = 6;
// The option routine table spans 240 bytes of code in the reviewed builds; only its first 30
// entries (slots 3 to 32) are read, but the whole table must lie in code.
constexpr std::uint64_t kOptionTableBytes = 240;
static_assert(4 * (kOptionListCount - 3) <= kOptionTableBytes);
constexpr std::uint64_t kExtraTableBytes = 4 * kExtraListCount;

bool printable(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::size_t kListCount = kOptionListCount + kExtraListCount;

// List `index` of the 49 lists in cache order: the option lists, then the extra lists.
template <class Tables> auto& list_at(Tables& tables, std::size_t index) {
    return index < kOptionListCount ? tables.option_lists[index]
                                    : tables.extra_lists[index - kOptionListCount];
}

FormatResult<std::vector<std::string>> read_cache_list(Resource cache, std::uint64_t& at) {
    KERV_TRY(const std::uint16_t count, read_u16_le_at(cache, at));
    at += 2;
    if (count > kMaxOptionTexts)
        return invalid_data("creator list too long");
    std::vector<std::string> list;
    list.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        KERV_TRY(const std::uint16_t length, read_u16_le_at(cache, at));
        at += 2;
        if (length == 0 || length > kMaxOptionTextChars)
            return invalid_data("creator text length");
        KERV_TRY(const Resource bytes, resource_slice(cache, at, length));
        at += length;
        if (!std::ranges::all_of(bytes, printable))
            return invalid_data("creator text encoding");
        list.emplace_back(bytes.begin(), bytes.end());
    }
    return list;
}

} // namespace

FormatResult<RetailImage> parse_retail_image(Resource executable) {
    KERV_TRY(const std::uint64_t h,
             module::find_i386_pe_header(executable,
                                         {"resource truncated", "missing MZ", "expected i386 PE"}));
    KERV_TRY(const std::uint16_t section_count, read_u16_le_at(executable, h + 6));
    KERV_TRY(const std::uint16_t optional_size, read_u16_le_at(executable, h + 20));
    if (section_count == 0 || section_count > kMaxSections ||
        optional_size < kMinOptionalHeaderBytes)
        return invalid_data("invalid PE header");
    KERV_TRY(const std::uint16_t magic, read_u16_le_at(executable, h + 24));
    if (magic != 0x10B)
        return invalid_data("invalid PE header");
    KERV_TRY(const std::uint64_t image_base, read_u32_le_at(executable, h + 52));

    RetailImage image{executable, {}};
    image.sections.reserve(section_count);
    const std::uint64_t table = module::pe_section_table_offset(h, optional_size);
    for (std::uint64_t i = 0; i < section_count; ++i) {
        KERV_TRY(const module::PeSectionHeader header,
                 module::read_pe_section_header(executable, table, i));
        const std::uint64_t rva = header.virtual_address;
        const std::uint64_t raw_size = header.raw_size;
        const std::uint64_t raw_offset = header.raw_offset;
        const std::uint32_t characteristics = header.characteristics;
        if (rva > std::numeric_limits<std::uint64_t>::max() - image_base)
            return invalid_data("VA overflow");
        KERV_TRY_VOID(resource_slice(executable, raw_offset, raw_size));
        image.sections.push_back(ImageSection{image_base + rva, raw_size, raw_offset,
                                              (characteristics & kExecutableSection) != 0});
    }
    return image;
}

FormatResult<std::uint64_t> code_position(const RetailImage& image, std::uint64_t address,
                                          std::uint64_t length) {
    for (const ImageSection& section : image.sections) {
        if (!section.executable || section.va > address)
            continue;
        const std::uint64_t into = address - section.va;
        if (into <= section.raw_size && section.raw_size - into >= length)
            return into + section.raw_offset;
    }
    return invalid_data("table outside expected section");
}

FormatResult<std::uint64_t> data_position(const RetailImage& image, std::uint64_t address) {
    for (const ImageSection& section : image.sections) {
        if (section.executable || section.va > address)
            continue;
        const std::uint64_t into = address - section.va;
        if (into < section.raw_size)
            return into + section.raw_offset;
    }
    return invalid_data("table outside expected section");
}

FormatResult<std::vector<std::string>> read_option_list(const RetailImage& image,
                                                        std::uint64_t routine_address) {
    KERV_TRY(const std::uint64_t at, code_position(image, routine_address, kRoutineBytes));
    KERV_TRY(const Resource routine, resource_slice(image.bytes, at, kRoutineBytes));
    if (routine[0] != kMovEax || routine[5] != kRet)
        return invalid_data("unreviewed constant pointer grammar");
    KERV_TRY(const std::uint64_t list_address, read_u32_le_at(routine, 1));

    std::vector<std::string> list;
    std::string text;
    for (std::uint64_t count = 0;; ++count) {
        if (count == kMaxOptionListBytes)
            return invalid_data("unterminated list");
        KERV_TRY(const std::uint64_t position, data_position(image, list_address + count));
        KERV_TRY(const Resource byte, resource_slice(image.bytes, position, 1));
        if (byte[0] != 0) {
            if (!printable(byte[0]) || text.size() == kMaxOptionTextChars)
                return invalid_data("invalid option text");
            text.push_back(static_cast<char>(byte[0]));
            continue;
        }
        if (text.empty()) {
            if (list.empty())
                return invalid_data("empty list");
            return list;
        }
        list.push_back(std::move(text));
        text.clear();
        if (list.size() > kMaxOptionTexts)
            return invalid_data("too many options");
    }
}

FormatResult<CreatorTables> read_creator_tables(const fingerprint::ReviewedBuild& build,
                                                Resource executable) {
    KERV_TRY(const RetailImage image, parse_retail_image(executable));
    const auto& addresses = build.creator_addresses;

    KERV_TRY(const std::uint64_t option_at, code_position(image, addresses[0], kOptionTableBytes));
    KERV_TRY(const Resource option_table, resource_slice(executable, option_at, kOptionTableBytes));
    CreatorTables tables;
    for (std::size_t slot = 3; slot < kOptionListCount; ++slot) {
        KERV_TRY(const std::uint64_t routine, read_u32_le_at(option_table, 4 * (slot - 3)));
        if (routine == addresses[1] || routine == addresses[2])
            continue;
        KERV_TRY(tables.option_lists[slot], read_option_list(image, routine));
    }

    KERV_TRY(const std::uint64_t extra_at, code_position(image, addresses[3], kExtraTableBytes));
    KERV_TRY(const Resource extra_table, resource_slice(executable, extra_at, kExtraTableBytes));
    for (std::size_t i = 0; i < kExtraListCount; ++i) {
        KERV_TRY(const std::uint64_t routine, read_u32_le_at(extra_table, 4 * i));
        KERV_TRY(tables.extra_lists[i], read_option_list(image, routine));
    }
    return tables;
}

FormatResult<CreatorTables>
read_reviewed_creator_tables(Resource executable,
                             std::span<const fingerprint::ReviewedBuild> builds) {
    KERV_TRY(const fingerprint::ReviewedBuild* build,
             fingerprint::fingerprint_executable(executable, builds));
    return read_creator_tables(*build, executable);
}

FormatResult<std::vector<std::uint8_t>> write_creator_cache(const CreatorTables& tables) {
    // The reader's checks come first, so that no cache is written that could not be read back.
    // With the contract's counts and texts of at most 160 bytes the cache stays well within its
    // size bound.
    for (std::size_t index = 0; index < kListCount; ++index) {
        if (list_at(tables, index).size() != creator_field_contract[index])
            return invalid_data("creator field contract");
    }
    for (std::size_t index = 0; index < kListCount; ++index) {
        for (const std::string& text : list_at(tables, index)) {
            if (text.empty() || text.size() > kMaxOptionTextChars)
                return invalid_data("creator text length");
            if (!std::ranges::all_of(as_bytes(text), printable))
                return invalid_data("creator text encoding");
        }
    }

    std::vector<std::uint8_t> out(kCreatorCacheMagic.begin(), kCreatorCacheMagic.end());
    const auto put_u16 = [&](std::size_t value) {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    for (std::size_t index = 0; index < kListCount; ++index) {
        const auto& list = list_at(tables, index);
        put_u16(list.size());
        for (const std::string& text : list) {
            put_u16(text.size());
            out.insert(out.end(), text.begin(), text.end());
        }
    }
    return out;
}

FormatResult<CreatorTables> read_creator_cache(Resource cache) {
    if (cache.size() > kMaxCreatorCacheBytes)
        return invalid_data("invalid creator cache");
    if (cache.size() < kCreatorCacheMagic.size())
        return invalid_data("resource truncated");
    if (!std::ranges::equal(cache.first(kCreatorCacheMagic.size()), as_bytes(kCreatorCacheMagic)))
        return invalid_data("invalid creator cache");

    CreatorTables tables;
    std::uint64_t at = kCreatorCacheMagic.size();
    for (std::size_t index = 0; index < kListCount; ++index) {
        KERV_TRY(list_at(tables, index), read_cache_list(cache, at));
    }
    if (at != cache.size())
        return invalid_data("trailing creator data");
    for (std::size_t index = 0; index < kListCount; ++index) {
        if (list_at(tables, index).size() != creator_field_contract[index])
            return invalid_data("creator field contract");
    }
    return tables;
}

bool is_creator_resource(std::string_view name) {
    if (name.size() >= 3 && (name.ends_with(".PT") || name.ends_with(".JT")))
        return true;
    if (name.size() >= 5 && name.starts_with('$') && name.ends_with(".PIC"))
        return true;
    static constexpr std::string_view kNames[] = {
        "&ARMDRIP.11K", "&ARMBLLT.5K", "&ARMWPN.5K",  "QUIKMIS3.PIC", "QUIKMISS.DLG",
        "QUICK14.DLG",  "QM_MENU.MNU", "LOADORD.DLG", "ARMPLANE.MNU", "ORD_AIR3.PIC",
        "FNTWPNB.PIC",  "FNTWPNY.PIC", "ARMFONT.PIC", "SMLFONT.PIC",  "PANELFNT.PIC",
        "ROCKER00.PIC", "DIAL00.PIC",  "DIAL04.PIC",
    };
    return std::ranges::find(kNames, name) != std::end(kNames);
}

} // namespace kerv_formats::ui::creator
