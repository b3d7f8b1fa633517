#pragma once
// Builds i386 executable images (the "PE" or "PL" layout of data modules and of the retail
// executable) for tests: DOS header, file and optional headers with the import and base
// relocation directories, a section table, the sections' raw data, an import section and a
// relocation section. Every field a reader checks can be set to a wrong value.
//
// Addresses: a section's `virtual_address` is relative to the image base (an RVA); the
// addresses that code holds (jump thunks, pointers) are absolute, image base + RVA.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_test_support {

// Section characteristics used by default: code (executable, readable), initialised data.
inline constexpr std::uint32_t kPeCodeSection = 0x60000020;
inline constexpr std::uint32_t kPeDataSection = 0xC0000040;
inline constexpr std::uint32_t kPeRelocSection = 0x42000040;
// Relocation type of a 32-bit absolute address.
inline constexpr std::uint16_t kPeRelocHighLow = 3;

struct PeSection {
    // Up to 8 bytes; shorter names are padded with zero bytes. May hold any bytes.
    std::string name;
    std::vector<std::uint8_t> data;
    std::uint32_t virtual_address = 0;
    std::uint32_t virtual_size = 0;
    std::uint32_t characteristics = kPeDataSection;
    // Header values written instead of the real ones (to describe data that is not there).
    std::optional<std::uint32_t> raw_size_field;
    std::optional<std::uint32_t> raw_offset_field;
};

// Where build() put things in the file.
struct PeLayout {
    std::uint32_t header_offset = 0; // the "PE" signature
    std::uint32_t optional_header_offset = 0;
    std::uint32_t section_table_offset = 0;
    std::vector<std::uint32_t> raw_offsets; // per section, in table order
    std::uint32_t file_size = 0;            // before any trailing padding
};

// One 6-byte import thunk: an indirect jump through the import slot at `slot_address`.
std::array<std::uint8_t, 6> pe_jump_thunk(std::uint32_t slot_address);

class PeBuilder {
public:
    PeBuilder();

    // Header fields. Defaults: header at offset 64, signature "PE\0\0", machine i386,
    // image base 0x400000, a 224-byte optional header with magic 0x10B, file alignment 16.
    PeBuilder& header_offset(std::uint32_t offset);
    PeBuilder& signature(std::array<std::uint8_t, 4> bytes);
    PeBuilder& pl_signature() { return signature({'P', 'L', 0, 0}); }
    PeBuilder& machine(std::uint16_t value);
    PeBuilder& image_base(std::uint32_t value);
    // The size written in the file header; the optional header written is cut or padded with
    // zero bytes to this size, so data directories that do not fit are left out.
    PeBuilder& optional_header_size(std::uint16_t size);
    PeBuilder& optional_header_magic(std::uint16_t value);
    // The section count written in the file header instead of the number of sections.
    PeBuilder& section_count_field(std::uint16_t count);
    PeBuilder& file_alignment(std::uint32_t alignment);
    // Zero bytes appended after the last section's data.
    PeBuilder& trailing_bytes(std::size_t count);

    // Adds a section; its raw data is `data`, placed in the file by build(). Without explicit
    // characteristics, a name beginning "CODE" or ".text" is marked as executable code and any
    // other as initialised data. Returns its index in the section table (the import and
    // relocation sections, when any, come after all sections added here).
    std::size_t add_section(std::string_view name, std::span<const std::uint8_t> data,
                            std::uint32_t virtual_address, std::uint32_t virtual_size);
    std::size_t add_section(std::string_view name, std::span<const std::uint8_t> data,
                            std::uint32_t virtual_address, std::uint32_t virtual_size,
                            std::uint32_t characteristics);
    // A section named "CODE" marked executable, with its virtual size equal to its data size.
    std::size_t add_code_section(std::span<const std::uint8_t> data, std::uint32_t virtual_address);
    PeSection& section(std::size_t index) { return sections_.at(index); }
    const PeSection& section(std::size_t index) const { return sections_.at(index); }

    // Imports. Each call adds one function of a library (libraries are kept in the order they
    // are first named, functions in the order added); all go into one import section holding
    // the descriptors at its start, then per library its lookup table, its slot table (the
    // import address table), then the hint/name entries and the library names.
    PeBuilder& add_import(std::string_view dll, std::string_view function);
    PeBuilder& add_import_ordinal(std::string_view dll, std::uint16_t ordinal);
    // Places the import section at `rva` under `name` (default: ".idata", right after the
    // highest section). Code that refers to import slots needs a fixed place, so set it first.
    PeBuilder& import_section(std::uint32_t rva, std::string_view name = ".idata");
    // Descriptors then have a lookup table address of 0; readers use the slot table instead.
    PeBuilder& imports_without_lookup_tables();
    // The absolute address (image base + RVA) of the import slot of a function (or of an
    // ordinal import, written as "#<ordinal>"). Throws std::logic_error when it was not added.
    std::uint32_t import_slot_address(std::string_view dll, std::string_view function) const;
    // The RVA of the import section (where the descriptors start).
    std::uint32_t import_section_rva() const;

    // Base relocations. add_relocation adds an entry of `type` for the address at `rva`,
    // appended to the last block when it is of the same 4 KiB page, else in a new block.
    // add_relocation_block adds a block of exactly these 16-bit entries (no padding).
    PeBuilder& add_relocation(std::uint32_t rva, std::uint16_t type = kPeRelocHighLow);
    PeBuilder& add_relocation_block(std::uint32_t page_rva, std::span<const std::uint16_t> entries);
    // Places the relocation section (default: ".reloc", after the import section).
    PeBuilder& relocation_section(std::uint32_t rva, std::string_view name = ".reloc");
    // Zero bytes added at the end of the relocation data (an empty terminating block).
    PeBuilder& relocation_padding(std::size_t count);
    std::uint32_t relocation_section_rva() const;

    std::vector<std::uint8_t> build() const;
    PeLayout layout() const;

private:
    struct Import {
        std::string function; // empty for an import by ordinal
        std::uint16_t ordinal = 0;
    };
    struct Library {
        std::string name;
        std::vector<Import> imports;
    };
    struct RelocationBlock {
        std::uint32_t page_rva = 0;
        std::vector<std::uint16_t> entries;
        bool padded = true;
    };

    std::uint32_t end_of_sections() const;
    std::vector<std::uint8_t> import_data(std::uint32_t rva) const;
    std::vector<std::uint8_t> relocation_data() const;
    std::vector<PeSection> all_sections() const;
    PeLayout layout_of(const std::vector<PeSection>& sections) const;

    std::uint32_t header_offset_ = 64;
    std::array<std::uint8_t, 4> signature_{'P', 'E', 0, 0};
    std::uint16_t machine_ = 0x014C;
    std::uint32_t image_base_ = 0x400000;
    std::uint16_t optional_header_size_ = 224;
    std::uint16_t optional_header_magic_ = 0x10B;
    std::optional<std::uint16_t> section_count_field_;
    std::uint32_t file_alignment_ = 16;
    std::size_t trailing_bytes_ = 0;

    std::vector<PeSection> sections_;
    std::vector<Library> libraries_;
    std::optional<std::uint32_t> import_rva_;
    std::string import_name_ = ".idata";
    bool lookup_tables_ = true;
    std::vector<RelocationBlock> relocations_;
    std::optional<std::uint32_t> relocation_rva_;
    std::string relocation_name_ = ".reloc";
    std::size_t relocation_padding_ = 0;
};

} // namespace kerv_test_support
