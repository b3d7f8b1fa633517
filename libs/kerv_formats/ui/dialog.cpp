#include "kerv_formats/ui/dialog.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/module.hpp"

#include <algorithm>
#include <map>

namespace kerv_formats::ui::dialog {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::uint64_t kDosHeaderBytes = 64;
constexpr std::uint64_t kHeaderOffsetField = 60;
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMinOptionalHeader = 112; // through the import directory entry
constexpr std::uint64_t kDescriptorBytes = 20;
constexpr std::uint32_t kMinImportDirectory = 20;
constexpr std::uint32_t kMaxImportDirectory = 1280;
constexpr std::uint64_t kThunkBytes = 6;
constexpr std::uint64_t kRecordBytes = 24;
constexpr std::uint16_t kRelocHighLow = 3;
constexpr std::uint16_t kMaxChooseacSections = 16;
constexpr std::size_t kMaxChooseacCaption = 80;

constexpr std::array<std::uint8_t, 7> kRelocName{'.', 'r', 'e', 'l', 'o', 'c', 0};

std::int16_t as_i16(std::uint16_t value) {
    return static_cast<std::int16_t>(value);
}

bool all_zero(Resource bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

bool starts_with(Resource name, std::span<const std::uint8_t> prefix) {
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin());
}

struct Section {
    Resource name; // 8 bytes
    std::uint64_t address = 0;
    std::uint32_t relative_address = 0;
    Resource data; // the file-backed part
};

// Reads the section header at `offset` and the file-backed part of its data.
FormatResult<Section> read_section(Resource resource, std::uint64_t table, std::uint64_t index,
                                   std::uint64_t image_base) {
    KERV_TRY(const module::PeSectionHeader header,
             module::read_pe_section_header(resource, table, index));
    KERV_TRY(Resource data, resource_slice(resource, header.raw_offset, header.readable_size()));
    return Section{header.name, image_base + header.virtual_address, header.virtual_address, data};
}

// The dialog executable as addresses see it: its sections and its import slots.
class DialogImage {
public:
    std::vector<Section> sections;
    std::uint64_t image_base = 0;
    // Import slot address to import name.
    std::map<std::uint64_t, std::string> imports;

    // The bytes of [address, address + length) from the first section holding all of them.
    std::optional<Resource> try_map(std::uint64_t address, std::uint64_t length) const {
        for (const Section& section : sections) {
            if (address < section.address)
                continue;
            const std::uint64_t offset = address - section.address;
            const std::uint64_t size = section.data.size();
            if (offset <= size && length <= size - offset)
                return section.data.subspan(offset, length);
        }
        return std::nullopt;
    }

    FormatResult<Resource> map(std::uint64_t address, std::uint64_t length) const {
        auto bytes = try_map(address, length);
        if (!bytes)
            return invalid_data("dialog address outside file-backed sections");
        return *bytes;
    }

    // A zero-terminated printable string of at most 160 characters, each byte mapped alone.
    FormatResult<std::string> string_at(std::uint64_t address) const {
        std::string text;
        for (std::uint64_t i = 0;; ++i) {
            KERV_TRY(Resource byte, map(address + i, 1));
            const std::uint8_t b = byte[0];
            if (b == 0)
                return text;
            if (i == kMaxDialogString || b < 0x20 || b > 0x7E)
                return invalid_data("invalid dialog string");
            text.push_back(static_cast<char>(b));
        }
    }

    // The import slot that a thunk at `address` jumps through, when one is there.
    std::optional<std::uint32_t> thunk_slot(std::uint64_t address) const {
        auto thunk = try_map(address, kThunkBytes);
        if (!thunk || (*thunk)[0] != 0xFF || (*thunk)[1] != 0x25)
            return std::nullopt;
        return static_cast<std::uint32_t>((*thunk)[2]) |
               (static_cast<std::uint32_t>((*thunk)[3]) << 8) |
               (static_cast<std::uint32_t>((*thunk)[4]) << 16) |
               (static_cast<std::uint32_t>((*thunk)[5]) << 24);
    }

    // A label is the name of the import a thunk at `address` reaches, or the string there.
    FormatResult<std::string> label_at(std::uint64_t address,
                                       std::string_view unknown_import) const {
        if (auto slot = thunk_slot(address)) {
            auto found = imports.find(*slot);
            if (found == imports.end())
                return invalid_data(unknown_import);
            return found->second;
        }
        return string_at(address);
    }
};

std::expected<void, FormatError> read_imports(DialogImage& image, std::uint32_t directory_address,
                                              std::uint32_t directory_size) {
    if (directory_size < kMinImportDirectory || directory_size > kMaxImportDirectory)
        return invalid_data("dialog import directory size");
    KERV_TRY(Resource directory, image.map(image.image_base + directory_address, directory_size));
    for (std::uint64_t at = 0;; at += kDescriptorBytes) {
        if (directory.size() - at < kDescriptorBytes)
            return invalid_data("unterminated dialog import directory");
        const Resource descriptor = directory.subspan(at, kDescriptorBytes);
        if (all_zero(descriptor))
            return {};
        KERV_TRY(std::uint32_t name_table, read_u32_le_at(descriptor, 0));
        KERV_TRY(std::uint32_t slot_table, read_u32_le_at(descriptor, 16));
        if (slot_table == 0)
            return invalid_data("dialog import has no IAT");
        const std::uint64_t list = name_table != 0 ? name_table : slot_table;
        for (std::uint64_t k = 0;; ++k) {
            if (k == kMaxDialogImports)
                return invalid_data("unterminated dialog imports");
            KERV_TRY(Resource entry, image.map(image.image_base + list + 4 * k, 4));
            KERV_TRY(std::uint32_t thunk, read_u32_le_at(entry, 0));
            if (thunk == 0)
                break;
            if ((thunk & 0x80000000u) != 0 || image.imports.size() >= kMaxDialogImports)
                return invalid_data("unsupported dialog import");
            KERV_TRY(std::string name, image.string_at(image.image_base + thunk + 2));
            const std::uint64_t slot = image.image_base + slot_table + 4 * k;
            if (!image.imports.emplace(slot, std::move(name)).second)
                return invalid_data("overlapping dialog imports");
        }
    }
}

// Walks the relocation blocks of `data` and calls `site` with the address of every 32-bit
// absolute relocation. Only the file-backed part of the section is read: a block header or
// block running past it is refused.
template <class Site>
std::expected<void, FormatError> walk_relocations(Resource data, std::uint64_t image_base,
                                                  Site&& site) {
    std::uint64_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < 8)
            return invalid_data("invalid dialog relocation block");
        KERV_TRY(std::uint32_t page, read_u32_le_at(data, at));
        KERV_TRY(std::uint32_t block_size, read_u32_le_at(data, at + 4));
        if (block_size == 0) {
            if (!all_zero(data.subspan(at)))
                return invalid_data("invalid dialog relocation terminator");
            return {};
        }
        if (block_size < 8 || block_size % 2 != 0 || block_size > data.size() - at)
            return invalid_data("invalid dialog relocation block");
        for (std::uint64_t e = at + 8; e < at + block_size; e += 2) {
            KERV_TRY(std::uint16_t entry, read_u16_le_at(data, e));
            if (entry < 0x1000)
                continue;
            if ((entry >> 12) != kRelocHighLow)
                return invalid_data("unsupported dialog relocation");
            KERV_TRY_VOID(site(image_base + page + (entry & 0x0FFFu)));
        }
        at += block_size;
    }
    return {};
}

bool is_dialog_routine(std::string_view name) {
    return std::find(kDialogRoutines.begin(), kDialogRoutines.end(), name) != kDialogRoutines.end();
}

FormatResult<DialogControl> read_control(const DialogImage& image, Resource record,
                                         std::string_view kind, std::uint32_t offset) {
    DialogControl control;
    control.kind = std::string(kind);
    control.offset = offset;
    auto u16 = [&](std::uint64_t at) { return read_u16_le_at(record, at); };
    const std::uint64_t position = kind == "_DrawText" ? 12 : 4;
    KERV_TRY(std::uint16_t x, u16(position));
    KERV_TRY(std::uint16_t y, u16(position + 2));
    control.x = as_i16(x);
    control.y = as_i16(y);
    if (kind == "_DrawText") {
        KERV_TRY(std::uint32_t text, read_u32_le_at(record, 4));
        if (text != 0) {
            KERV_TRY(std::string label, image.label_at(text, "unknown text label import"));
            control.label = std::move(label);
        }
        KERV_TRY(std::uint16_t text_value, u16(16));
        control.text_value = text_value;
    } else if (kind == "_DrawAction") {
        KERV_TRY(std::uint32_t text, read_u32_le_at(record, 20));
        KERV_TRY(std::string label, image.label_at(text, "unknown action label import"));
        control.label = std::move(label);
        KERV_TRY(std::uint16_t value, u16(18));
        control.value = value;
        control.action_byte = record[17];
    } else if (kind == "_DrawCheck") {
        KERV_TRY(std::uint16_t value, u16(12));
        control.value = value;
    } else if (kind == "_DrawListBox") {
        KERV_TRY(std::uint16_t value, u16(8));
        KERV_TRY(std::uint16_t list_value, u16(16));
        control.value = value;
        control.list_value = list_value;
    } else if (kind == "_DrawEditBox") {
        KERV_TRY(std::uint16_t value, u16(8));
        control.value = value;
    }
    return control;
}

// The header name: 1 to 12 characters of A-Z, 0-9 and '_' from offset 14, zero-terminated by
// offset 26.
std::optional<std::string> header_name(Resource code) {
    constexpr std::size_t kStart = 14;
    constexpr std::size_t kEnd = 27;
    if (code.size() < kEnd)
        return std::nullopt;
    std::string name;
    for (std::size_t i = kStart; i < kEnd; ++i) {
        const std::uint8_t b = code[i];
        if (b == 0)
            return name.empty() ? std::nullopt : std::optional(std::move(name));
        const bool valid = (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
        if (!valid)
            return std::nullopt;
        name.push_back(static_cast<char>(b));
    }
    return std::nullopt;
}

} // namespace

FormatResult<Dialog> read_dialog(Resource resource) {
    KERV_TRY(module::CodeSection code, module::read_data_module(resource));
    if (resource.size() < kDosHeaderBytes)
        return invalid_data("resource truncated");
    KERV_TRY(std::uint32_t h, read_u32_le_at(resource, kHeaderOffsetField));
    if (resource.size() < std::uint64_t{h} + 22)
        return invalid_data("resource truncated");
    KERV_TRY(std::uint16_t optional_size, read_u16_le_at(resource, std::uint64_t{h} + 20));
    if (optional_size < kMinOptionalHeader)
        return invalid_data("dialog missing import directory");
    if (resource.size() < std::uint64_t{h} + 56)
        return invalid_data("resource truncated");

    DialogImage image;
    KERV_TRY(std::uint32_t image_base, read_u32_le_at(resource, std::uint64_t{h} + 52));
    image.image_base = image_base;
    KERV_TRY(std::uint16_t section_count, read_u16_le_at(resource, std::uint64_t{h} + 6));
    const std::uint64_t table = module::pe_section_table_offset(h, optional_size);
    for (std::uint16_t i = 0; i < section_count; ++i) {
        KERV_TRY(Section section, read_section(resource, table, i, image.image_base));
        image.sections.push_back(section);
    }

    KERV_TRY(std::uint32_t import_address, read_u32_le_at(resource, std::uint64_t{h} + 128));
    KERV_TRY(std::uint32_t import_size, read_u32_le_at(resource, std::uint64_t{h} + 132));
    KERV_TRY_VOID(read_imports(image, import_address, import_size));

    auto relocations =
        std::find_if(image.sections.begin(), image.sections.end(),
                     [](const Section& s) { return starts_with(s.name, kRelocName); });
    if (relocations == image.sections.end())
        return invalid_data("missing dialog relocations");
    const Resource relocation_data = relocations->data;

    // The block structure is checked whole before any relocated pointer is followed.
    KERV_TRY_VOID(
        walk_relocations(relocation_data, image.image_base,
                         [](std::uint64_t) -> std::expected<void, FormatError> { return {}; }));

    std::map<std::uint32_t, DialogControl> controls;
    auto visit = [&](std::uint64_t site) -> std::expected<void, FormatError> {
        KERV_TRY(Resource field, image.map(site, 4));
        if (site < code.base || site - code.base >= code.bytes.size())
            return {};
        KERV_TRY(std::uint32_t target, read_u32_le_at(field, 0));
        const auto slot = image.thunk_slot(target);
        if (!slot)
            return {};
        const auto import = image.imports.find(*slot);
        if (import == image.imports.end() || !is_dialog_routine(import->second))
            return {};
        if (controls.size() >= kMaxDialogControls)
            return invalid_data("too many dialog controls");
        const std::uint64_t offset = site - code.base;
        KERV_TRY(Resource record, resource_slice(code.bytes, offset, kRecordBytes));
        KERV_TRY(DialogControl control,
                 read_control(image, record, import->second, static_cast<std::uint32_t>(offset)));
        if (!controls.emplace(control.offset, std::move(control)).second)
            return invalid_data("duplicate dialog draw relocation");
        return {};
    };
    KERV_TRY_VOID(walk_relocations(relocation_data, image.image_base, visit));

    if (code.bytes.size() <= 11)
        return invalid_data("resource truncated");
    Dialog dialog;
    KERV_TRY(std::uint16_t x, read_u16_le_at(code.bytes, 4));
    KERV_TRY(std::uint16_t y, read_u16_le_at(code.bytes, 6));
    KERV_TRY(std::uint16_t first_extent, read_u16_le_at(code.bytes, 8));
    KERV_TRY(std::uint16_t second_extent, read_u16_le_at(code.bytes, 10));
    dialog.x = as_i16(x);
    dialog.y = as_i16(y);
    dialog.first_extent = first_extent;
    dialog.second_extent = second_extent;
    if (first_extent == 0 && second_extent == 0)
        dialog.name = header_name(code.bytes);
    dialog.controls.reserve(controls.size());
    for (auto& [offset, control] : controls)
        dialog.controls.push_back(std::move(control));
    return dialog;
}

FormatResult<std::vector<ChooseacAction>> read_chooseac_actions(Resource resource) {
    if (resource.size() <= 1)
        return invalid_data("resource truncated");
    if (resource[0] != 'M' || resource[1] != 'Z')
        return invalid_data("DLG is not MZ");
    if (resource.size() < kDosHeaderBytes)
        return invalid_data("resource truncated");
    KERV_TRY(std::uint32_t h, read_u32_le_at(resource, kHeaderOffsetField));
    if (resource.size() < std::uint64_t{h} + 4)
        return invalid_data("resource truncated");
    const Resource signature = resource.subspan(h, 4);
    if (signature[0] != 'P' || (signature[1] != 'E' && signature[1] != 'L') || signature[2] != 0 ||
        signature[3] != 0)
        return invalid_data("unsupported DLG executable header");
    KERV_TRY(std::uint16_t machine, read_u16_le_at(resource, std::uint64_t{h} + 4));
    if (machine != kMachineI386)
        return invalid_data("unsupported DLG executable header");
    KERV_TRY(std::uint16_t section_count, read_u16_le_at(resource, std::uint64_t{h} + 6));
    if (section_count > kMaxChooseacSections)
        return invalid_data("too many DLG sections");
    if (section_count == 0)
        return invalid_data("resource truncated");
    KERV_TRY(std::uint16_t optional_size, read_u16_le_at(resource, std::uint64_t{h} + 20));

    static constexpr std::array<std::uint8_t, 5> kCodeName{'C', 'O', 'D', 'E', 0};
    static constexpr std::array<std::uint8_t, 6> kRelocPrefix{'.', 'r', 'e', 'l', 'o', 'c'};
    const std::uint64_t table = module::pe_section_table_offset(h, optional_size);
    std::optional<std::uint64_t> code_header, relocation_header;
    for (std::uint16_t i = 0; i < section_count; ++i) {
        KERV_TRY(const module::PeSectionHeader header,
                 module::read_pe_section_header(resource, table, i));
        if (starts_with(header.name, kCodeName))
            code_header = i;
        if (starts_with(header.name, kRelocPrefix))
            relocation_header = i;
    }
    // Addresses here are compared as relative addresses: the image base is not added.
    Section code;
    if (code_header) {
        KERV_TRY(Section section, read_section(resource, table, *code_header, 0));
        code = section;
    }
    if (code.data.size() < 8)
        return invalid_data("resource truncated");
    Resource relocations;
    if (relocation_header) {
        KERV_TRY(Section section, read_section(resource, table, *relocation_header, 0));
        relocations = section.data;
    }
    KERV_TRY(std::uint16_t origin_x, read_u16_le_at(code.data, 4));
    KERV_TRY(std::uint16_t origin_y, read_u16_le_at(code.data, 6));
    const auto code_size = static_cast<std::int64_t>(code.data.size());
    const auto code_rva = static_cast<std::int64_t>(code.relative_address);

    // Only the count matters once there are more than eight, so no more are kept.
    std::vector<ChooseacAction> actions;
    std::size_t kept = 0;
    for (std::uint64_t at = 0; relocations.size() - at >= 8;) {
        KERV_TRY(std::uint32_t page, read_u32_le_at(relocations, at));
        KERV_TRY(std::uint32_t block_size, read_u32_le_at(relocations, at + 4));
        if (block_size == 0)
            break;
        if (block_size < 8 || block_size % 2 != 0 || block_size > relocations.size() - at)
            return invalid_data("invalid DLG relocation block");
        for (std::uint64_t e = at + 8; e < at + block_size; e += 2) {
            KERV_TRY(std::uint16_t entry, read_u16_le_at(relocations, e));
            if ((entry >> 12) != kRelocHighLow)
                continue;
            const std::int64_t offset = std::int64_t{page} + (entry & 0x0FFF) - code_rva;
            if (offset < 20 || offset + 4 > code_size)
                continue;
            KERV_TRY(std::uint32_t pointer, read_u32_le_at(code.data, offset));
            const std::int64_t caption = std::int64_t{pointer} - code_rva;
            if (caption < 0 || caption >= code_size)
                continue;
            // A caption ends within 81 bytes; looking no further keeps each relocation's cost
            // bounded however long the run of non-zero bytes behind the pointer is.
            const Resource rest = code.data.subspan(static_cast<std::size_t>(caption));
            const Resource window =
                rest.first(std::min<std::size_t>(rest.size(), kMaxChooseacCaption + 1));
            const auto end = std::find(window.begin(), window.end(), std::uint8_t{0});
            const auto length = end - window.begin();
            if (end == window.end() || length < 1 ||
                !std::all_of(window.begin(), end,
                             [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }))
                continue;
            KERV_TRY(std::uint16_t x, read_u16_le_at(code.data, offset - 16));
            KERV_TRY(std::uint16_t y, read_u16_le_at(code.data, offset - 14));
            KERV_TRY(std::uint16_t width, read_u16_le_at(code.data, offset - 2));
            ChooseacAction action{std::string(window.begin(), end), std::int32_t{x} + origin_x,
                                  std::int32_t{y} + origin_y, width};
            if (action.y + 30 > 480 || action.width < 50 || action.x + action.width > 640)
                continue;
            if (++kept <= kChooseacActionCount)
                actions.push_back(std::move(action));
        }
        at += block_size;
    }
    if (kept != kChooseacActionCount)
        return invalid_data("expected eight CHOOSEAC action records");
    std::stable_sort(actions.begin(), actions.end(),
                     [](const ChooseacAction& a, const ChooseacAction& b) { return a.y < b.y; });
    return actions;
}

} // namespace kerv_formats::ui::dialog
