#pragma once
// Builds the data modules of fonts, menus, dialogs and music scores for tests, on top of
// PeBuilder: each fixture lays out a CODE section the way the retail modules do and wraps it
// in an i386 image.

#include "kerv_test_support/pe.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_test_support {

inline constexpr std::uint32_t kUiImageBase = 0x400000;
inline constexpr std::uint32_t kUiCodeRva = 0x1000;

// A data module holding only a CODE section with `code`, loaded at image_base + code_rva.
std::vector<std::uint8_t> data_module(std::span<const std::uint8_t> code,
                                      std::uint32_t code_rva = kUiCodeRva,
                                      std::uint32_t image_base = kUiImageBase);

// A font: the header (height, 256 glyph addresses, 256 advances) then each glyph's code in
// glyph order.
struct FontFixture {
    std::uint32_t height = 8;
    // 256 entries; each glyph's code defaults to a lone return.
    std::vector<std::vector<std::uint8_t>> glyph_code =
        std::vector<std::vector<std::uint8_t>>(256, std::vector<std::uint8_t>{0xC3});
    std::vector<std::uint32_t> advances = std::vector<std::uint32_t>(256, 8);
    // Addresses written for these glyphs instead of the address of their code.
    std::map<std::size_t, std::uint32_t> pointer_overrides;
    std::uint32_t code_rva = kUiCodeRva;
    std::uint32_t image_base = kUiImageBase;
};

std::vector<std::uint8_t> font_code(const FontFixture& fixture);
std::vector<std::uint8_t> build_font(const FontFixture& fixture);

// A menu: rows laid out one after another from CODE offset 0 (row 0 is the first row read).
// Each row is 24 bytes (sibling address, submenu address, marker at 18) followed by its label,
// or, with marker 0x1E, its label starts at 19 inside the row.
class MenuBuilder {
public:
    explicit MenuBuilder(std::uint32_t code_rva = kUiCodeRva,
                         std::uint32_t image_base = kUiImageBase);

    // `label` is written as it is (raw bytes) with a terminating zero unless `terminate` is
    // false. Returns the row's index.
    std::size_t row(std::string_view label, std::uint8_t marker = 0, bool terminate = true);
    MenuBuilder& next(std::size_t row, std::size_t sibling);
    MenuBuilder& child(std::size_t row, std::size_t first_child);
    MenuBuilder& next_address(std::size_t row, std::uint32_t address);
    MenuBuilder& child_address(std::size_t row, std::uint32_t address);

    std::uint32_t base() const { return image_base_ + code_rva_; }
    std::uint32_t offset(std::size_t row) const;
    std::uint32_t address(std::size_t row) const { return base() + offset(row); }
    std::vector<std::uint8_t> code() const;
    std::vector<std::uint8_t> build() const;

private:
    struct Row {
        std::string label;
        std::uint8_t marker = 0;
        bool terminate = true;
        std::uint32_t next = 0;
        std::uint32_t child = 0;
    };
    std::uint32_t size_of(const Row& row) const;

    std::uint32_t code_rva_;
    std::uint32_t image_base_;
    std::vector<Row> rows_;
};

// The 24 bytes of a dialog control record; bytes 0 to 3 (the routine's thunk address) are
// filled in by DialogBuilder::control.
struct ControlRecord {
    std::array<std::uint8_t, 24> bytes{};

    ControlRecord& u8(std::size_t at, std::uint8_t value);
    ControlRecord& u16(std::size_t at, std::uint16_t value);
    ControlRecord& u32(std::size_t at, std::uint32_t value);
};

// A dialog executable: CODE at kUiCodeRva (the first section) holding a 32-byte header area,
// then whatever is appended (records, strings, thunks), imports of the seven drawing routines
// from "DRAW.DLL" (and any extra imports) in ".idata" at 0x8000, and ".reloc" with a
// relocation for every control record.
class DialogBuilder {
public:
    static constexpr std::array<std::string_view, 7> kRoutines{
        "_DrawText",    "_DrawAction", "_DrawCheck", "_DrawListBox",
        "_DrawEditBox", "_DrawRocker", "_DrawDial"};
    static constexpr std::uint32_t kImportRva = 0x8000;
    static constexpr std::uint32_t kHeaderBytes = 32;

    explicit DialogBuilder(std::uint32_t image_base = kUiImageBase,
                           std::span<const std::string_view> extra_imports = {});

    // Header fields, file layout and relocations can be changed here directly.
    PeBuilder& pe() { return pe_; }

    DialogBuilder& header(std::int16_t x, std::int16_t y, std::uint16_t first,
                          std::uint16_t second);
    // Raw bytes at CODE offset 14 (at most 18 bytes).
    DialogBuilder& name_bytes(std::string_view bytes);
    // Cuts the CODE section to this many bytes when built.
    DialogBuilder& code_size(std::size_t size);

    std::uint32_t image_base() const { return image_base_; }
    std::uint32_t code_address() const { return image_base_ + kUiCodeRva; }
    std::uint32_t slot(std::string_view routine) const;

    // Appends bytes to CODE; returns their CODE offset.
    std::uint32_t append(std::span<const std::uint8_t> bytes);
    // Appends a zero-terminated string; returns its absolute address.
    std::uint32_t string(std::string_view text);
    // Appends an indirect jump through the import slot of `routine`; returns its address.
    std::uint32_t thunk(std::string_view routine);
    // Appends a record whose first u32 is the address of a thunk of `routine` (one thunk per
    // routine, made on first use) and, unless `relocated` is false, adds a relocation at it;
    // returns its CODE offset.
    std::uint32_t control(std::string_view routine, ControlRecord record, bool relocated = true);
    // A relocation of the 32-bit value at this CODE offset.
    DialogBuilder& relocate(std::uint32_t code_offset);
    // Overwrites a u32 of CODE.
    DialogBuilder& patch_u32(std::uint32_t code_offset, std::uint32_t value);

    std::vector<std::uint8_t> code() const;
    std::vector<std::uint8_t> build() const;

private:
    std::uint32_t image_base_;
    PeBuilder pe_;
    std::size_t code_index_ = 0;
    std::vector<std::uint8_t> code_;
    std::optional<std::size_t> code_size_;
    std::map<std::string, std::uint32_t, std::less<>> thunks_;
};

// The file offset of the raw data of the first section named `name` in a built image.
std::optional<std::uint32_t> pe_section_raw_offset(std::span<const std::uint8_t> image,
                                                   std::string_view name);

// One action button of the aircraft-choice dialog: x at the caption pointer - 16, y at - 14,
// width at - 2, all relative to the dialog origin at CODE offset 4 and 6.
struct ChooseacButton {
    std::string caption;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 100;
};

// Appends a button to a dialog with image base 0: its caption, then 16 bytes of fields and the
// caption's relative address, relocated. Returns the CODE offset of the pointer.
std::uint32_t add_chooseac_button(DialogBuilder& dialog, const ChooseacButton& button);

} // namespace kerv_test_support
