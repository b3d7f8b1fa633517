#include "kerv_test_support/ui_modules.hpp"

#include "kerv_test_support/bytes.hpp"

#include <algorithm>
#include <stdexcept>

namespace kerv_test_support {

namespace {

constexpr std::size_t kFontHeader = 2052;

} // namespace

std::vector<std::uint8_t> data_module(std::span<const std::uint8_t> code, std::uint32_t code_rva,
                                      std::uint32_t image_base) {
    PeBuilder pe;
    pe.image_base(image_base);
    pe.add_code_section(code, code_rva);
    return pe.build();
}

std::vector<std::uint8_t> font_code(const FontFixture& fixture) {
    if (fixture.glyph_code.size() != 256 || fixture.advances.size() != 256)
        throw std::logic_error("a font has 256 glyphs");
    std::vector<std::uint8_t> code(kFontHeader, 0);
    store_u32_le(code, 0, fixture.height);
    const std::uint32_t base = fixture.image_base + fixture.code_rva;
    for (std::size_t g = 0; g < 256; ++g) {
        auto override = fixture.pointer_overrides.find(g);
        const std::uint32_t address = override != fixture.pointer_overrides.end()
                                          ? override->second
                                          : base + static_cast<std::uint32_t>(code.size());
        store_u32_le(code, 4 + 4 * g, address);
        store_u32_le(code, 1028 + 4 * g, fixture.advances[g]);
        code.insert(code.end(), fixture.glyph_code[g].begin(), fixture.glyph_code[g].end());
    }
    return code;
}

std::vector<std::uint8_t> build_font(const FontFixture& fixture) {
    return data_module(font_code(fixture), fixture.code_rva, fixture.image_base);
}

MenuBuilder::MenuBuilder(std::uint32_t code_rva, std::uint32_t image_base)
    : code_rva_(code_rva), image_base_(image_base) {}

std::size_t MenuBuilder::row(std::string_view label, std::uint8_t marker, bool terminate) {
    rows_.push_back(Row{std::string(label), marker, terminate, 0, 0});
    return rows_.size() - 1;
}

MenuBuilder& MenuBuilder::next(std::size_t row, std::size_t sibling) {
    return next_address(row, address(sibling));
}

MenuBuilder& MenuBuilder::child(std::size_t row, std::size_t first_child) {
    return child_address(row, address(first_child));
}

MenuBuilder& MenuBuilder::next_address(std::size_t row, std::uint32_t value) {
    rows_.at(row).next = value;
    return *this;
}

MenuBuilder& MenuBuilder::child_address(std::size_t row, std::uint32_t value) {
    rows_.at(row).child = value;
    return *this;
}

std::uint32_t MenuBuilder::size_of(const Row& row) const {
    const std::uint32_t start = row.marker == 0x1E ? 19 : 24;
    const auto label = static_cast<std::uint32_t>(row.label.size() + (row.terminate ? 1 : 0));
    return std::max<std::uint32_t>(24, start + label);
}

std::uint32_t MenuBuilder::offset(std::size_t row) const {
    if (row >= rows_.size())
        throw std::logic_error("no such menu row");
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < row; ++i)
        at += size_of(rows_[i]);
    return at;
}

std::vector<std::uint8_t> MenuBuilder::code() const {
    std::vector<std::uint8_t> out;
    for (const Row& row : rows_) {
        const std::size_t at = out.size();
        out.resize(at + size_of(row), 0);
        store_u32_le(out, at, row.next);
        store_u32_le(out, at + 4, row.child);
        out[at + 18] = row.marker;
        const std::size_t label = at + (row.marker == 0x1E ? 19 : 24);
        std::copy(row.label.begin(), row.label.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(label));
    }
    return out;
}

std::vector<std::uint8_t> MenuBuilder::build() const {
    return data_module(code(), code_rva_, image_base_);
}

ControlRecord& ControlRecord::u8(std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return *this;
}

ControlRecord& ControlRecord::u16(std::size_t at, std::uint16_t value) {
    u8(at, static_cast<std::uint8_t>(value));
    return u8(at + 1, static_cast<std::uint8_t>(value >> 8));
}

ControlRecord& ControlRecord::u32(std::size_t at, std::uint32_t value) {
    u16(at, static_cast<std::uint16_t>(value));
    return u16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

DialogBuilder::DialogBuilder(std::uint32_t image_base,
                             std::span<const std::string_view> extra_imports)
    : image_base_(image_base), code_(kHeaderBytes, 0) {
    pe_.image_base(image_base);
    code_index_ = pe_.add_code_section({}, kUiCodeRva);
    pe_.import_section(kImportRva);
    for (std::string_view routine : kRoutines)
        pe_.add_import("DRAW.DLL", routine);
    for (std::string_view extra : extra_imports)
        pe_.add_import("DRAW.DLL", extra);
}

DialogBuilder& DialogBuilder::header(std::int16_t x, std::int16_t y, std::uint16_t first,
                                     std::uint16_t second) {
    store_u16_le(code_, 4, static_cast<std::uint16_t>(x));
    store_u16_le(code_, 6, static_cast<std::uint16_t>(y));
    store_u16_le(code_, 8, first);
    store_u16_le(code_, 10, second);
    return *this;
}

DialogBuilder& DialogBuilder::name_bytes(std::string_view bytes) {
    if (bytes.size() > kHeaderBytes - 14)
        throw std::logic_error("dialog name bytes do not fit the header area");
    std::copy(bytes.begin(), bytes.end(), code_.begin() + 14);
    return *this;
}

DialogBuilder& DialogBuilder::code_size(std::size_t size) {
    code_size_ = size;
    return *this;
}

std::uint32_t DialogBuilder::slot(std::string_view routine) const {
    return pe_.import_slot_address("DRAW.DLL", routine);
}

std::uint32_t DialogBuilder::append(std::span<const std::uint8_t> bytes) {
    const auto at = static_cast<std::uint32_t>(code_.size());
    code_.insert(code_.end(), bytes.begin(), bytes.end());
    return at;
}

std::uint32_t DialogBuilder::string(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return code_address() + append(bytes);
}

std::uint32_t DialogBuilder::thunk(std::string_view routine) {
    return code_address() + append(pe_jump_thunk(slot(routine)));
}

std::uint32_t DialogBuilder::control(std::string_view routine, ControlRecord record,
                                     bool relocated) {
    auto found = thunks_.find(routine);
    if (found == thunks_.end())
        found = thunks_.emplace(std::string(routine), thunk(routine)).first;
    record.u32(0, found->second);
    const std::uint32_t at = append(record.bytes);
    if (relocated)
        relocate(at);
    return at;
}

DialogBuilder& DialogBuilder::relocate(std::uint32_t code_offset) {
    pe_.add_relocation(kUiCodeRva + code_offset);
    return *this;
}

DialogBuilder& DialogBuilder::patch_u32(std::uint32_t code_offset, std::uint32_t value) {
    store_u32_le(code_, code_offset, value);
    return *this;
}

std::vector<std::uint8_t> DialogBuilder::code() const {
    std::vector<std::uint8_t> out = code_;
    if (code_size_)
        out.resize(*code_size_, 0);
    return out;
}

std::vector<std::uint8_t> DialogBuilder::build() const {
    PeBuilder pe = pe_;
    const std::vector<std::uint8_t> bytes = code();
    if (kUiCodeRva + bytes.size() > kImportRva)
        throw std::logic_error("dialog CODE runs into the import section");
    pe.section(code_index_).data = bytes;
    pe.section(code_index_).virtual_size = static_cast<std::uint32_t>(bytes.size());
    return pe.build();
}

std::optional<std::uint32_t> pe_section_raw_offset(std::span<const std::uint8_t> image,
                                                   std::string_view name) {
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(image[at] | (image[at + 1] << 8));
    };
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) |
               (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    };
    const std::size_t h = u32(60);
    const std::size_t table = h + 24 + u16(h + 20);
    for (std::size_t i = 0; i < u16(h + 6); ++i) {
        const std::size_t header = table + 40 * i;
        std::string section_name;
        for (std::size_t c = 0; c < 8 && image[header + c] != 0; ++c)
            section_name.push_back(static_cast<char>(image[header + c]));
        if (section_name == name)
            return u32(header + 20);
    }
    return std::nullopt;
}

std::uint32_t add_chooseac_button(DialogBuilder& dialog, const ChooseacButton& button) {
    const std::uint32_t caption = dialog.string(button.caption) - dialog.image_base();
    std::vector<std::uint8_t> fields(20, 0);
    store_u16_le(fields, 0, button.x);
    store_u16_le(fields, 2, button.y);
    store_u16_le(fields, 14, button.width);
    store_u32_le(fields, 16, caption);
    const std::uint32_t pointer = dialog.append(fields) + 16;
    dialog.relocate(pointer);
    return pointer;
}

} // namespace kerv_test_support
