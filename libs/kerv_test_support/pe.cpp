#include "kerv_test_support/pe.hpp"

#include "kerv_test_support/bytes.hpp"

#include <algorithm>
#include <stdexcept>

namespace kerv_test_support {

namespace {

constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kDescriptorBytes = 20;
constexpr std::uint32_t kSectionHeaderBytes = 40;
constexpr std::size_t kFullOptionalHeader = 224;

std::uint32_t align_up(std::uint32_t value, std::uint32_t alignment) {
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) / alignment * alignment;
}

// Little-endian stores that grow `out` to hold them.
void put_u16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t value) {
    if (out.size() < offset + 2)
        out.resize(offset + 2);
    store_u16_le(out, offset, value);
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    if (out.size() < offset + 4)
        out.resize(offset + 4);
    store_u32_le(out, offset, value);
}

void put_bytes(std::vector<std::uint8_t>& out, std::size_t offset,
               std::span<const std::uint8_t> bytes) {
    if (out.size() < offset + bytes.size())
        out.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string ordinal_key(std::uint16_t ordinal) {
    return "#" + std::to_string(ordinal);
}

} // namespace

std::array<std::uint8_t, 6> pe_jump_thunk(std::uint32_t slot_address) {
    return {0xFF,
            0x25,
            static_cast<std::uint8_t>(slot_address),
            static_cast<std::uint8_t>(slot_address >> 8),
            static_cast<std::uint8_t>(slot_address >> 16),
            static_cast<std::uint8_t>(slot_address >> 24)};
}

PeBuilder::PeBuilder() = default;

PeBuilder& PeBuilder::header_offset(std::uint32_t offset) {
    header_offset_ = offset;
    return *this;
}

PeBuilder& PeBuilder::signature(std::array<std::uint8_t, 4> bytes) {
    signature_ = bytes;
    return *this;
}

PeBuilder& PeBuilder::machine(std::uint16_t value) {
    machine_ = value;
    return *this;
}

PeBuilder& PeBuilder::image_base(std::uint32_t value) {
    image_base_ = value;
    return *this;
}

PeBuilder& PeBuilder::optional_header_size(std::uint16_t size) {
    optional_header_size_ = size;
    return *this;
}

PeBuilder& PeBuilder::optional_header_magic(std::uint16_t value) {
    optional_header_magic_ = value;
    return *this;
}

PeBuilder& PeBuilder::section_count_field(std::uint16_t count) {
    section_count_field_ = count;
    return *this;
}

PeBuilder& PeBuilder::file_alignment(std::uint32_t alignment) {
    file_alignment_ = alignment;
    return *this;
}

PeBuilder& PeBuilder::trailing_bytes(std::size_t count) {
    trailing_bytes_ = count;
    return *this;
}

std::size_t PeBuilder::add_section(std::string_view name, std::span<const std::uint8_t> data,
                                   std::uint32_t virtual_address, std::uint32_t virtual_size) {
    const bool code = name.starts_with("CODE") || name.starts_with(".text");
    return add_section(name, data, virtual_address, virtual_size,
                       code ? kPeCodeSection : kPeDataSection);
}

std::size_t PeBuilder::add_section(std::string_view name, std::span<const std::uint8_t> data,
                                   std::uint32_t virtual_address, std::uint32_t virtual_size,
                                   std::uint32_t characteristics) {
    if (name.size() > 8)
        throw std::logic_error("section names have at most 8 bytes");
    PeSection section;
    section.name = std::string(name);
    section.data.assign(data.begin(), data.end());
    section.virtual_address = virtual_address;
    section.virtual_size = virtual_size;
    section.characteristics = characteristics;
    sections_.push_back(std::move(section));
    return sections_.size() - 1;
}

std::size_t PeBuilder::add_code_section(std::span<const std::uint8_t> data,
                                        std::uint32_t virtual_address) {
    return add_section("CODE", data, virtual_address, static_cast<std::uint32_t>(data.size()),
                       kPeCodeSection);
}

PeBuilder& PeBuilder::add_import(std::string_view dll, std::string_view function) {
    if (function.empty())
        throw std::logic_error("an import by name needs a name");
    auto library = std::find_if(libraries_.begin(), libraries_.end(),
                                [&](const Library& l) { return l.name == dll; });
    if (library == libraries_.end())
        library = libraries_.insert(libraries_.end(), Library{std::string(dll), {}});
    library->imports.push_back(Import{std::string(function), 0});
    return *this;
}

PeBuilder& PeBuilder::add_import_ordinal(std::string_view dll, std::uint16_t ordinal) {
    auto library = std::find_if(libraries_.begin(), libraries_.end(),
                                [&](const Library& l) { return l.name == dll; });
    if (library == libraries_.end())
        library = libraries_.insert(libraries_.end(), Library{std::string(dll), {}});
    library->imports.push_back(Import{std::string(), ordinal});
    return *this;
}

PeBuilder& PeBuilder::import_section(std::uint32_t rva, std::string_view name) {
    if (name.size() > 8)
        throw std::logic_error("section names have at most 8 bytes");
    import_rva_ = rva;
    import_name_ = std::string(name);
    return *this;
}

PeBuilder& PeBuilder::imports_without_lookup_tables() {
    lookup_tables_ = false;
    return *this;
}

std::uint32_t PeBuilder::end_of_sections() const {
    std::uint32_t end = kSectionAlignment;
    for (const PeSection& section : sections_) {
        const auto size = std::max<std::uint32_t>(section.virtual_size,
                                                  static_cast<std::uint32_t>(section.data.size()));
        end = std::max(end, align_up(section.virtual_address + size, kSectionAlignment));
    }
    return end;
}

std::uint32_t PeBuilder::import_section_rva() const {
    return import_rva_ ? *import_rva_ : end_of_sections();
}

// The import section, in this order: descriptors (one per library and an all-zero one), the
// lookup tables, the slot tables, the hint/name entries, the library names. All addresses in
// it are RVAs.
std::vector<std::uint8_t> PeBuilder::import_data(std::uint32_t rva) const {
    const auto table_bytes = [](const Library& l) {
        return static_cast<std::uint32_t>((l.imports.size() + 1) * 4);
    };
    std::uint32_t cursor = static_cast<std::uint32_t>((libraries_.size() + 1) * kDescriptorBytes);
    std::vector<std::uint32_t> lookup_at, slots_at;
    for (const Library& l : libraries_) {
        lookup_at.push_back(cursor);
        if (lookup_tables_)
            cursor += table_bytes(l);
    }
    for (const Library& l : libraries_) {
        slots_at.push_back(cursor);
        cursor += table_bytes(l);
    }
    std::vector<std::vector<std::uint32_t>> entries(libraries_.size());
    std::vector<std::uint8_t> out(cursor, 0);
    for (std::size_t i = 0; i < libraries_.size(); ++i) {
        for (const Import& import : libraries_[i].imports) {
            if (import.function.empty()) {
                entries[i].push_back(0x80000000u | import.ordinal);
                continue;
            }
            entries[i].push_back(rva + static_cast<std::uint32_t>(out.size()));
            const std::size_t at = out.size();
            put_u16(out, at, 0);
            put_bytes(out, at + 2, as_bytes(import.function));
            out.push_back(0);
            if (out.size() % 2 != 0)
                out.push_back(0);
        }
    }
    std::vector<std::uint32_t> names_at;
    for (const Library& l : libraries_) {
        names_at.push_back(static_cast<std::uint32_t>(out.size()));
        put_bytes(out, out.size(), as_bytes(l.name));
        out.push_back(0);
    }
    for (std::size_t i = 0; i < libraries_.size(); ++i) {
        const std::size_t d = i * kDescriptorBytes;
        put_u32(out, d, lookup_tables_ ? rva + lookup_at[i] : 0);
        put_u32(out, d + 12, rva + names_at[i]);
        put_u32(out, d + 16, rva + slots_at[i]);
        for (std::size_t k = 0; k < entries[i].size(); ++k) {
            if (lookup_tables_)
                put_u32(out, lookup_at[i] + 4 * k, entries[i][k]);
            put_u32(out, slots_at[i] + 4 * k, entries[i][k]);
        }
    }
    return out;
}

std::uint32_t PeBuilder::import_slot_address(std::string_view dll,
                                             std::string_view function) const {
    std::uint32_t slots = static_cast<std::uint32_t>((libraries_.size() + 1) * kDescriptorBytes);
    if (lookup_tables_) {
        for (const Library& l : libraries_)
            slots += static_cast<std::uint32_t>((l.imports.size() + 1) * 4);
    }
    for (const Library& l : libraries_) {
        if (l.name == dll) {
            for (std::size_t k = 0; k < l.imports.size(); ++k) {
                const Import& import = l.imports[k];
                const std::string key =
                    import.function.empty() ? ordinal_key(import.ordinal) : import.function;
                if (key == function)
                    return image_base_ + import_section_rva() + slots +
                           static_cast<std::uint32_t>(4 * k);
            }
        }
        slots += static_cast<std::uint32_t>((l.imports.size() + 1) * 4);
    }
    throw std::logic_error("no such import: " + std::string(dll) + " " + std::string(function));
}

PeBuilder& PeBuilder::add_relocation(std::uint32_t rva, std::uint16_t type) {
    const std::uint32_t page = rva & ~0xFFFu;
    if (relocations_.empty() || relocations_.back().page_rva != page || !relocations_.back().padded)
        relocations_.push_back(RelocationBlock{page, {}, true});
    relocations_.back().entries.push_back(
        static_cast<std::uint16_t>((type << 12) | (rva & 0xFFFu)));
    return *this;
}

PeBuilder& PeBuilder::add_relocation_block(std::uint32_t page_rva,
                                           std::span<const std::uint16_t> entries) {
    relocations_.push_back(RelocationBlock{
        page_rva, std::vector<std::uint16_t>(entries.begin(), entries.end()), false});
    return *this;
}

PeBuilder& PeBuilder::relocation_section(std::uint32_t rva, std::string_view name) {
    if (name.size() > 8)
        throw std::logic_error("section names have at most 8 bytes");
    relocation_rva_ = rva;
    relocation_name_ = std::string(name);
    return *this;
}

PeBuilder& PeBuilder::relocation_padding(std::size_t count) {
    relocation_padding_ = count;
    return *this;
}

std::uint32_t PeBuilder::relocation_section_rva() const {
    if (relocation_rva_)
        return *relocation_rva_;
    std::uint32_t end = end_of_sections();
    if (!libraries_.empty()) {
        const auto size = static_cast<std::uint32_t>(import_data(import_section_rva()).size());
        end = std::max(end, align_up(import_section_rva() + size, kSectionAlignment));
    }
    return end;
}

// Blocks of a page RVA, a block size and 16-bit entries; blocks made by add_relocation are
// padded with a type-0 entry to a multiple of four bytes.
std::vector<std::uint8_t> PeBuilder::relocation_data() const {
    std::vector<std::uint8_t> out;
    for (const RelocationBlock& block : relocations_) {
        std::vector<std::uint16_t> entries = block.entries;
        if (block.padded && entries.size() % 2 != 0)
            entries.push_back(0);
        const std::size_t at = out.size();
        put_u32(out, at, block.page_rva);
        put_u32(out, at + 4, static_cast<std::uint32_t>(8 + 2 * entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i)
            put_u16(out, at + 8 + 2 * i, entries[i]);
    }
    out.resize(out.size() + relocation_padding_, 0);
    return out;
}

std::vector<PeSection> PeBuilder::all_sections() const {
    std::vector<PeSection> sections = sections_;
    if (!libraries_.empty()) {
        PeSection imports;
        imports.name = import_name_;
        imports.virtual_address = import_section_rva();
        imports.data = import_data(imports.virtual_address);
        imports.virtual_size = static_cast<std::uint32_t>(imports.data.size());
        imports.characteristics = kPeDataSection;
        sections.push_back(std::move(imports));
    }
    if (!relocations_.empty() || relocation_padding_ != 0) {
        PeSection relocs;
        relocs.name = relocation_name_;
        relocs.virtual_address = relocation_section_rva();
        relocs.data = relocation_data();
        relocs.virtual_size = static_cast<std::uint32_t>(relocs.data.size());
        relocs.characteristics = kPeRelocSection;
        sections.push_back(std::move(relocs));
    }
    return sections;
}

PeLayout PeBuilder::layout_of(const std::vector<PeSection>& sections) const {
    PeLayout layout;
    layout.header_offset = header_offset_;
    layout.optional_header_offset = header_offset_ + 24;
    layout.section_table_offset = layout.optional_header_offset + optional_header_size_;
    std::uint32_t cursor = std::max<std::uint32_t>(
        64, layout.section_table_offset +
                kSectionHeaderBytes * static_cast<std::uint32_t>(sections.size()));
    for (const PeSection& section : sections) {
        cursor = align_up(cursor, file_alignment_);
        layout.raw_offsets.push_back(cursor);
        cursor += static_cast<std::uint32_t>(section.data.size());
    }
    layout.file_size = cursor;
    return layout;
}

PeLayout PeBuilder::layout() const {
    return layout_of(all_sections());
}

std::vector<std::uint8_t> PeBuilder::build() const {
    const std::vector<PeSection> sections = all_sections();
    const PeLayout layout = layout_of(sections);
    std::vector<std::uint8_t> out(layout.file_size, 0);

    out[0] = 'M';
    out[1] = 'Z';
    put_u32(out, 60, header_offset_);

    const std::size_t h = header_offset_;
    put_bytes(out, h, signature_);
    put_u16(out, h + 4, machine_);
    put_u16(out, h + 6,
            section_count_field_ ? *section_count_field_
                                 : static_cast<std::uint16_t>(sections.size()));
    put_u16(out, h + 20, optional_header_size_);
    put_u16(out, h + 22, 0x0102); // executable image, 32-bit machine

    // The full optional header, then cut to the size the file header gives.
    std::vector<std::uint8_t> optional(kFullOptionalHeader, 0);
    std::uint32_t code_size = 0, data_size = 0, image_end = kSectionAlignment;
    for (const PeSection& section : sections) {
        const auto size = static_cast<std::uint32_t>(section.data.size());
        ((section.characteristics & 0x20u) != 0 ? code_size : data_size) += size;
        image_end = std::max(
            image_end, align_up(section.virtual_address + std::max(section.virtual_size, size),
                                kSectionAlignment));
    }
    put_u16(optional, 0, optional_header_magic_);
    put_u32(optional, 4, code_size);
    put_u32(optional, 8, data_size);
    put_u32(optional, 28, image_base_);
    put_u32(optional, 32, kSectionAlignment);
    put_u32(optional, 36, file_alignment_);
    put_u16(optional, 40, 4); // operating system version 4.0
    put_u16(optional, 48, 4); // subsystem version 4.0
    put_u32(optional, 56, image_end);
    put_u32(optional, 60, layout.raw_offsets.empty() ? layout.file_size : layout.raw_offsets[0]);
    put_u16(optional, 68, 2); // graphical subsystem
    put_u32(optional, 92, 16);
    for (const PeSection& section : sections) {
        if (!libraries_.empty() && section.name == import_name_ &&
            section.virtual_address == import_section_rva()) {
            put_u32(optional, 104, section.virtual_address);
            put_u32(optional, 108,
                    static_cast<std::uint32_t>((libraries_.size() + 1) * kDescriptorBytes));
        }
    }
    if (!relocations_.empty() || relocation_padding_ != 0) {
        put_u32(optional, 136, relocation_section_rva());
        put_u32(optional, 140, static_cast<std::uint32_t>(relocation_data().size()));
    }
    optional.resize(optional_header_size_, 0);
    put_bytes(out, layout.optional_header_offset, optional);

    for (std::size_t i = 0; i < sections.size(); ++i) {
        const PeSection& section = sections[i];
        const std::size_t at = layout.section_table_offset + kSectionHeaderBytes * i;
        std::array<std::uint8_t, 8> name{};
        std::copy(section.name.begin(), section.name.end(), name.begin());
        put_bytes(out, at, name);
        put_u32(out, at + 8, section.virtual_size);
        put_u32(out, at + 12, section.virtual_address);
        put_u32(out, at + 16,
                section.raw_size_field ? *section.raw_size_field
                                       : static_cast<std::uint32_t>(section.data.size()));
        put_u32(out, at + 20,
                section.raw_offset_field ? *section.raw_offset_field : layout.raw_offsets[i]);
        put_u32(out, at + 36, section.characteristics);
        put_bytes(out, layout.raw_offsets[i], section.data);
    }
    out.resize(std::max<std::size_t>(out.size(), layout.file_size) + trailing_bytes_, 0);
    return out;
}

} // namespace kerv_test_support
