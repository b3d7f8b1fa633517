#include "kerv_test_support/shape_program.hpp"

#include "kerv_test_support/pe.hpp"

#include <stdexcept>

namespace kerv_test_support {

namespace {

// Addresses read by generated native routines (never dereferenced by the interpreter).
constexpr std::uint32_t kStoreCountAddress = 0x7F002000;
constexpr std::uint32_t kLowMemoryFlagAddress = 0x7F002100;
constexpr std::uint32_t kAntennaCounterAddress = 0x7F002200;
constexpr std::uint32_t kFlagWordAddress = 0x7F002300;

} // namespace

ShapeProgram::ShapeProgram(std::uint64_t code_base) : base_(code_base) {}

ShapeProgram& ShapeProgram::bytes(std::initializer_list<std::uint8_t> data) {
    code_.insert(code_.end(), data.begin(), data.end());
    return *this;
}

ShapeProgram& ShapeProgram::bytes(std::span<const std::uint8_t> data) {
    code_.insert(code_.end(), data.begin(), data.end());
    return *this;
}

ShapeProgram& ShapeProgram::u16(std::uint16_t value) {
    return bytes({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
}

ShapeProgram& ShapeProgram::u32(std::uint32_t value) {
    return u16(static_cast<std::uint16_t>(value)).u16(static_cast<std::uint16_t>(value >> 16));
}

void ShapeProgram::reference(Fixup kind, std::string_view label, std::size_t anchor) {
    references_.push_back(Reference{code_.size(), kind, std::string(label), anchor});
}

ShapeProgram& ShapeProgram::label(std::string_view name) {
    if (!labels_.emplace(std::string(name), code_.size()).second)
        throw std::logic_error("shape program label placed twice: " + std::string(name));
    return *this;
}

std::size_t ShapeProgram::offset_of(std::string_view label) const {
    auto it = labels_.find(label);
    if (it == labels_.end())
        throw std::logic_error("shape program label never placed: " + std::string(label));
    return it->second;
}

void ShapeProgram::patch(std::size_t offset, std::initializer_list<std::uint8_t> data) {
    if (offset + data.size() > code_.size())
        throw std::logic_error("shape program patch past the end");
    std::copy(data.begin(), data.end(), code_.begin() + static_cast<std::ptrdiff_t>(offset));
    patches_.emplace_back(offset, std::vector<std::uint8_t>(data));
}

ShapeProgram& ShapeProgram::header(std::int16_t scale_exponent) {
    bytes({0xFF, 0xFF, 0, 0, 0, 0});
    u16(static_cast<std::uint16_t>(scale_exponent));
    return bytes({0, 0, 0, 0, 0, 0});
}

ShapeProgram& ShapeProgram::ret() {
    return bytes({0x00});
}

ShapeProgram& ShapeProgram::scope_return() {
    return bytes({0x1E});
}

ShapeProgram& ShapeProgram::call(std::string_view label) {
    bytes({0x12, 0x00});
    reference(Fixup::Rel16, label, code_.size() + 2);
    return u16(0);
}

ShapeProgram& ShapeProgram::scope(std::string_view label) {
    bytes({0x38});
    reference(Fixup::Rel16, label, code_.size() + 2);
    return u16(0);
}

ShapeProgram& ShapeProgram::scenery_jump(std::string_view label) {
    bytes({0x48, 0x00});
    reference(Fixup::Rel16, label, code_.size() + 2);
    return u16(0);
}

ShapeProgram& ShapeProgram::destroyed_branch(std::string_view label) {
    bytes({0xAC, 0x00});
    reference(Fixup::Rel16, label, code_.size() + 2);
    return u16(0);
}

ShapeProgram& ShapeProgram::transformed_call(std::int16_t dx, std::int16_t dz, std::int16_t dy,
                                             std::string_view label) {
    bytes({0xC4, 0x00});
    u16(static_cast<std::uint16_t>(dx));
    u16(static_cast<std::uint16_t>(dz));
    u16(static_cast<std::uint16_t>(dy));
    bytes({0, 0, 0, 0, 0, 0});
    reference(Fixup::Rel16, label, code_.size() + 2);
    return u16(0);
}

ShapeProgram& ShapeProgram::vertex(std::uint16_t slot, std::int16_t x, std::int16_t y,
                                   std::int16_t z) {
    return vertex_word(static_cast<std::uint16_t>(slot * 8), x, y, z);
}

ShapeProgram& ShapeProgram::vertex_word(std::uint16_t slot_word, std::int16_t x, std::int16_t y,
                                        std::int16_t z) {
    bytes({0x7A, 0x00});
    u16(static_cast<std::uint16_t>(x));
    u16(static_cast<std::uint16_t>(y));
    u16(static_cast<std::uint16_t>(z));
    return u16(slot_word);
}

ShapeProgram& ShapeProgram::vertex_list(std::uint16_t first_slot_word,
                                        const std::vector<std::array<std::int16_t, 3>>& points,
                                        std::optional<std::uint16_t> count) {
    bytes({0x82, 0x00});
    u16(count.value_or(static_cast<std::uint16_t>(points.size())));
    u16(first_slot_word);
    for (const auto& point : points)
        for (std::int16_t value : point)
            u16(static_cast<std::uint16_t>(value));
    return *this;
}

ShapeProgram& ShapeProgram::line(std::uint8_t colour, std::uint16_t from_word,
                                 std::uint16_t to_word) {
    bytes({0xBC, colour, 0x96, 0x00});
    u16(from_word);
    return u16(to_word);
}

ShapeProgram& ShapeProgram::primitive(std::uint8_t colour, std::uint8_t sub_code) {
    std::size_t size = 8;
    if (sub_code == 0x08 || sub_code == 0x72)
        size = 6;
    else if (sub_code == 0x68)
        size = 10;
    bytes({0xBC, colour, sub_code});
    code_.resize(code_.size() + size - 3, 0x01);
    return *this;
}

ShapeProgram& ShapeProgram::mode(std::uint16_t value) {
    bytes({0xCA, 0x00});
    return u16(value);
}

ShapeProgram& ShapeProgram::indexed_texture(std::uint16_t index) {
    bytes({0xE0, 0x00});
    return u16(index);
}

ShapeProgram& ShapeProgram::texture(std::string_view name) {
    std::array<std::uint8_t, 14> field{};
    for (std::size_t i = 0; i < field.size() && i < name.size(); ++i)
        field[i] = static_cast<std::uint8_t>(name[i]);
    return texture_field(field);
}

ShapeProgram& ShapeProgram::texture_field(std::span<const std::uint8_t> field) {
    if (field.size() != 14)
        throw std::logic_error("a texture name field holds 14 bytes");
    bytes({0xE2, 0x00});
    return bytes(field);
}

ShapeProgram& ShapeProgram::uv_set(std::int16_t count,
                                   const std::array<std::array<std::uint16_t, 2>, 4>& pairs) {
    bytes({0xE4, 0x00});
    u16(static_cast<std::uint16_t>(count));
    for (const auto& pair : pairs)
        u16(pair[0]).u16(pair[1]);
    return *this;
}

ShapeProgram& ShapeProgram::billboard(std::uint16_t centre_word, std::int16_t size,
                                      std::int16_t height) {
    bytes({0xEA, 0x00});
    u16(centre_word);
    u16(static_cast<std::uint16_t>(size));
    return u16(static_cast<std::uint16_t>(height));
}

ShapeProgram& ShapeProgram::state_byte(std::uint16_t key, std::uint8_t value) {
    bytes({0xF6});
    u16(key);
    return bytes({value, 0, 0, 0});
}

ShapeProgram& ShapeProgram::polygon(const ShapePolygonRecord& record) {
    bytes({0xFC, record.flags_a, record.flags_b, record.colour, 0x00});
    if ((record.flags_a & 0x60) != 0) {
        for (std::int16_t value : record.normal)
            u16(static_cast<std::uint16_t>(value));
        bytes({0, 0, 0});
        if ((record.flags_b & 0x02) == 0)
            bytes({0, 0, 0});
    }
    bytes({record.count.value_or(static_cast<std::uint8_t>(record.slots.size()))});
    for (std::uint16_t slot : record.slots) {
        if ((record.flags_b & 0x04) != 0)
            u16(slot);
        else
            bytes({static_cast<std::uint8_t>(slot)});
    }
    if ((record.flags_a & 0x04) != 0) {
        for (const auto& uv : record.uvs) {
            if ((record.flags_b & 0x01) != 0)
                bytes({static_cast<std::uint8_t>(uv[0]), static_cast<std::uint8_t>(uv[1])});
            else
                u16(uv[0]).u16(uv[1]);
        }
    }
    return *this;
}

ShapeProgram& ShapeProgram::source_note(std::string_view text) {
    bytes({0x42, 0x00});
    for (char c : text)
        bytes({static_cast<std::uint8_t>(c)});
    return bytes({0x00});
}

ShapeProgram& ShapeProgram::skipped(std::uint8_t opcode, std::size_t size) {
    bytes({opcode});
    code_.resize(code_.size() + size - 1, 0);
    return *this;
}

ShapeProgram& ShapeProgram::native() {
    return bytes({0xF0, 0x00});
}

ShapeProgram& ShapeProgram::native_jump(std::string_view label) {
    return native().trampoline(label);
}

ShapeProgram& ShapeProgram::trampoline(std::string_view resume_label, std::uint32_t routine) {
    bytes({0x68});
    reference(Fixup::Abs32, resume_label, 0);
    u32(0);
    bytes({0x68});
    u32(routine);
    return bytes({0xC3});
}

ShapeProgram& ShapeProgram::trampoline_to_address(std::uint32_t resume_address,
                                                  std::uint32_t routine) {
    bytes({0x68});
    u32(resume_address);
    bytes({0x68});
    u32(routine);
    return bytes({0xC3});
}

ShapeProgram& ShapeProgram::loaded_count_call(std::uint8_t store_class) {
    const std::size_t p = code_.size();
    native();
    bytes({0x8B, 0x0D});
    u32(kStoreCountAddress);
    bytes({0xBA});
    u32(store_class);
    bytes({0x0B, 0xC9, 0x74, 0x0D});
    return trampoline_to_address(static_cast<std::uint32_t>(base_ + p + 28));
}

ShapeProgram& ShapeProgram::loaded_count_envelope(std::optional<std::uint8_t> threshold,
                                                  std::string_view arm, std::string_view skip) {
    bytes({0xEB, 0x05, 0xB8, 0x01, 0x00, 0x00, 0x00});
    if (threshold)
        bytes({0x83, 0xF8, *threshold, 0x72, 0x11});
    else
        bytes({0x0B, 0xC0, 0x74, 0x11});
    trampoline(arm);
    bytes({0x90, 0x90, 0x90, 0x90});
    native();
    return trampoline(skip);
}

ShapeProgram& ShapeProgram::hardpoint_angle(std::uint8_t hardpoint,
                                            std::optional<std::int16_t> offset,
                                            std::string_view resumed_c4) {
    const std::size_t p = code_.size();
    native();
    bytes({0xE8, 0, 0, 0, 0, 0x5B, 0x81, 0xC3});
    reference(Fixup::Disp32, resumed_c4, p + 7);
    u32(0);
    bytes({0xB9});
    u32(hardpoint);
    trampoline_to_address(static_cast<std::uint32_t>(base_ + p + 30));
    if (offset) {
        bytes({0x66, 0x05});
        u16(static_cast<std::uint16_t>(*offset));
    }
    bytes({0x66, 0x89, 0x43, 0x06});
    return trampoline(resumed_c4);
}

ShapeProgram& ShapeProgram::rotating_antenna(std::uint8_t shift, std::string_view resumed_c4) {
    const std::size_t p = code_.size();
    native();
    bytes({0xE8, 0, 0, 0, 0, 0x5B, 0x81, 0xC3});
    reference(Fixup::Disp32, resumed_c4, p + 7);
    u32(0);
    bytes({0xA1});
    u32(kAntennaCounterAddress);
    bytes({0x66, 0xC1, 0xE0, shift, 0x66, 0x89, 0x43, 0x06});
    return trampoline(resumed_c4);
}

ShapeProgram& ShapeProgram::low_memory_envelope(bool jump_record) {
    const std::size_t p = code_.size();
    const std::uint8_t n = jump_record ? 4 : 2;
    native();
    bytes({0x80, 0x3D});
    u32(kLowMemoryFlagAddress);
    bytes({0x00, 0x74, static_cast<std::uint8_t>(n + 11)});
    trampoline_to_address(static_cast<std::uint32_t>(base_ + p + 22));
    if (jump_record)
        bytes({0x48, 0x00, 0x00, 0x00});
    else
        bytes({0x00, 0x00});
    return trampoline_to_address(static_cast<std::uint32_t>(base_ + p + 33 + n));
}

ShapeProgram& ShapeProgram::state_guards(bool set_bit, const std::vector<ShapeStateGuard>& guards,
                                         std::string_view resume) {
    native();
    if (set_bit) {
        bytes({0x83, 0x0D});
        u32(kFlagWordAddress);
        bytes({0x02});
    }
    for (const ShapeStateGuard& guard : guards) {
        bytes({0x66, 0x83, 0x3D});
        u32(guard.address);
        bytes({static_cast<std::uint8_t>(guard.value), guard.jump,
               static_cast<std::uint8_t>(guard.distance)});
    }
    return trampoline(resume);
}

ShapeProgram& ShapeProgram::sprite_frame(const ShapeSpriteTables& tables, std::uint16_t slot,
                                         std::int16_t height) {
    const std::size_t p = code_.size();
    const auto filler = [this, p](std::size_t until) {
        while (code_.size() < p + until)
            code_.push_back(static_cast<std::uint8_t>((code_.size() - p) * 37 + 11));
    };
    native();
    filler(11);
    trampoline_to_address(static_cast<std::uint32_t>(base_ + p + 22), 0x7F003000);
    filler(208);
    trampoline_to_address(static_cast<std::uint32_t>(base_ + p + 219), 0x7F003100);
    vertex(slot, 0, 0, 0);
    uv_set(4, {});
    billboard(static_cast<std::uint16_t>(slot * 8), 1, height);
    ret();
    bytes({0, 0, 0, 0, 0});
    for (std::uint32_t value : tables.u_starts)
        u32(value);
    for (std::uint32_t value : tables.u_widths)
        u32(value);
    for (std::uint32_t value : tables.sizes)
        u32(value);
    return *this;
}

std::vector<std::uint8_t> ShapeProgram::code() const {
    std::vector<std::uint8_t> out = code_;
    for (const Reference& ref : references_) {
        const std::int64_t target = static_cast<std::int64_t>(offset_of(ref.label));
        std::int64_t value = 0;
        std::size_t width = 2;
        switch (ref.kind) {
        case Fixup::Rel16:
            value = target - static_cast<std::int64_t>(ref.anchor);
            if (value < -32768 || value > 32767)
                throw std::logic_error("shape program jump does not fit 16 bits: " + ref.label);
            break;
        case Fixup::Abs32:
            value = static_cast<std::int64_t>(base_) + target;
            width = 4;
            break;
        case Fixup::Disp32:
            value = target + 2 - static_cast<std::int64_t>(ref.anchor);
            width = 4;
            break;
        }
        const auto bits = static_cast<std::uint64_t>(value);
        for (std::size_t i = 0; i < width; ++i)
            out[ref.at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    for (const auto& [offset, data] : patches_)
        std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
    return out;
}

std::vector<std::uint8_t> ShapeProgram::module() const {
    const std::vector<std::uint8_t> bytes = code();
    // Small bases (to place records at chosen addresses) load with an image base of 0.
    const bool split = base_ >= kShapeCodeBase;
    PeBuilder pe;
    pe.image_base(split ? static_cast<std::uint32_t>(base_ - kShapeCodeRva) : 0);
    pe.add_code_section(bytes, split ? kShapeCodeRva : static_cast<std::uint32_t>(base_));
    return pe.build();
}

std::vector<std::uint8_t> shape_module(std::span<const std::uint8_t> code) {
    PeBuilder pe;
    pe.image_base(kShapeImageBase);
    pe.add_code_section(code, kShapeCodeRva);
    return pe.build();
}

} // namespace kerv_test_support
