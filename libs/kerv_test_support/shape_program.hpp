#pragma once
// Assembles shape drawing programs for tests from a readable list of records, with labels for
// jump targets and trampoline resume addresses, and wraps them into a data module.
//
//   ShapeProgram program;
//   program.header().vertex(0, 0, 0, 0).vertex(1, 100, 0, 0).vertex(2, 0, 100, 0)
//          .polygon({.colour = 7, .slots = {0, 1, 2}}).ret();
//   const auto module = program.module();

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_test_support {

// Where test shape modules are loaded: image base plus the CODE section's address.
inline constexpr std::uint32_t kShapeImageBase = 0x10000;
inline constexpr std::uint32_t kShapeCodeRva = 0x1000;
inline constexpr std::uint64_t kShapeCodeBase = kShapeImageBase + kShapeCodeRva;
// The routine address pushed by generated trampolines.
inline constexpr std::uint32_t kShapeRoutineAddress = 0x7F001000;

// A polygon record. Normal, texture coordinates and the wide index form are written as the
// flags ask: `normal` when flags_a has a bit of 0x60, `uvs` when flags_a has 0x04, indices as
// u16 when flags_b has 0x04, byte coordinates when flags_b has 0x01.
struct ShapePolygonRecord {
    std::uint8_t flags_a = 0;
    std::uint8_t flags_b = 0;
    std::uint8_t colour = 0;
    std::array<std::int16_t, 3> normal{};
    std::vector<std::uint16_t> slots{};
    std::vector<std::array<std::uint16_t, 2>> uvs{};
    // Written instead of the number of slots.
    std::optional<std::uint8_t> count{};
};

// One 16-bit compare-and-jump of a state guard routine.
struct ShapeStateGuard {
    std::uint32_t address = 0;
    std::int8_t value = 0;
    std::uint8_t jump = 0x74;
    std::int8_t distance = 0;
};

// The tables of a sprite frame routine, per frame (11 frames).
struct ShapeSpriteTables {
    std::array<std::uint32_t, 11> sizes{};
    std::array<std::uint32_t, 11> u_starts{};
    std::array<std::uint32_t, 11> u_widths{};
};

class ShapeProgram {
public:
    explicit ShapeProgram(std::uint64_t code_base = kShapeCodeBase);

    // ---- drawing and control records ----
    ShapeProgram& header(std::int16_t scale_exponent = 8);
    ShapeProgram& ret();                                    // 0x00
    ShapeProgram& scope_return();                           // 0x1E
    ShapeProgram& call(std::string_view label);             // 0x12
    ShapeProgram& scope(std::string_view label);            // 0x38
    ShapeProgram& scenery_jump(std::string_view label);     // 0x48
    ShapeProgram& destroyed_branch(std::string_view label); // 0xAC
    // 0xC4 with its operands in record order: dX, dZ, dY.
    ShapeProgram& transformed_call(std::int16_t dx, std::int16_t dz, std::int16_t dy,
                                   std::string_view label);
    // 0x7A storing slot number `slot` (slot word slot * 8).
    ShapeProgram& vertex(std::uint16_t slot, std::int16_t x, std::int16_t y, std::int16_t z);
    ShapeProgram& vertex_word(std::uint16_t slot_word, std::int16_t x, std::int16_t y,
                              std::int16_t z);
    // 0x82; `count` is written instead of the number of points.
    ShapeProgram& vertex_list(std::uint16_t first_slot_word,
                              const std::vector<std::array<std::int16_t, 3>>& points,
                              std::optional<std::uint16_t> count = std::nullopt);
    // 0xBC 0x96 0x00: a line between two slot words.
    ShapeProgram& line(std::uint8_t colour, std::uint16_t from_word, std::uint16_t to_word);
    // 0xBC with any sub-code, sized as the interpreter sizes it (8 for unknown sub-codes).
    ShapeProgram& primitive(std::uint8_t colour, std::uint8_t sub_code);
    ShapeProgram& mode(std::uint16_t value);            // 0xCA
    ShapeProgram& indexed_texture(std::uint16_t index); // 0xE0
    ShapeProgram& texture(std::string_view name);       // 0xE2, name cut or padded to 14
    ShapeProgram& texture_field(std::span<const std::uint8_t> field); // 0xE2, raw 14 bytes
    ShapeProgram& uv_set(std::int16_t count,
                         const std::array<std::array<std::uint16_t, 2>, 4>& pairs); // 0xE4
    ShapeProgram& billboard(std::uint16_t centre_word, std::int16_t size, std::int16_t height);
    ShapeProgram& state_byte(std::uint16_t key, std::uint8_t value); // 0xF6
    ShapeProgram& polygon(const ShapePolygonRecord& record);         // 0xFC
    ShapeProgram& source_note(std::string_view text);                // 0x42
    // A record of `size` bytes: the opcode then zero bytes.
    ShapeProgram& skipped(std::uint8_t opcode, std::size_t size);
    ShapeProgram& bytes(std::initializer_list<std::uint8_t> data);
    ShapeProgram& bytes(std::span<const std::uint8_t> data);
    ShapeProgram& u16(std::uint16_t value);
    ShapeProgram& u32(std::uint32_t value);

    // ---- native code records ----
    // The opening of a native record: 0xF0 and its second byte.
    ShapeProgram& native();
    // A native record that only returns into the program at `label`.
    ShapeProgram& native_jump(std::string_view label);
    // push resume, push routine, ret.
    ShapeProgram& trampoline(std::string_view resume_label,
                             std::uint32_t routine = kShapeRoutineAddress);
    ShapeProgram& trampoline_to_address(std::uint32_t resume_address,
                                        std::uint32_t routine = kShapeRoutineAddress);
    // A native record that loads the count of store class `store_class` and enters the
    // loaded-count envelope that must follow it directly.
    ShapeProgram& loaded_count_call(std::uint8_t store_class);
    // The envelope: with a threshold the arm is taken at count >= threshold, without one at a
    // nonzero count. `arm` must label a 0x12 call record; `skip` is where the skip path resumes.
    // The envelope opens with 0xEB, so placed on its own it is the bare loaded-count record.
    ShapeProgram& loaded_count_envelope(std::optional<std::uint8_t> threshold, std::string_view arm,
                                        std::string_view skip);
    // Hardpoint-angle routine storing into the 0xC4 record at `resumed_c4`.
    ShapeProgram& hardpoint_angle(std::uint8_t hardpoint, std::optional<std::int16_t> offset,
                                  std::string_view resumed_c4);
    // Rotating-antenna routine storing into the 0xC4 record at `resumed_c4`.
    ShapeProgram& rotating_antenna(std::uint8_t shift, std::string_view resumed_c4);
    // Low-memory envelope: between its two trampolines a return (n = 2) or a four-byte 0x48
    // record (n = 4). The whole record is 33 + n bytes.
    ShapeProgram& low_memory_envelope(bool jump_record);
    // State guards then a trampoline to `resume`; `set_bit` writes the bit-setting prefix.
    ShapeProgram& state_guards(bool set_bit, const std::vector<ShapeStateGuard>& guards,
                               std::string_view resume);
    // A sprite frame sub-program: the native routine (395 bytes with its tables), whose sprite
    // records are a vertex at `slot`, a UV set and a billboard of `height`, then a return.
    ShapeProgram& sprite_frame(const ShapeSpriteTables& tables, std::uint16_t slot,
                               std::int16_t height);

    // ---- labels and output ----
    ShapeProgram& label(std::string_view name);
    std::size_t position() const { return code_.size(); }
    std::uint64_t code_base() const { return base_; }
    // Code offset of a label (after build).
    std::size_t offset_of(std::string_view label) const;
    // Overwrite bytes already written; a patch wins over a resolved label reference.
    void patch(std::size_t offset, std::initializer_list<std::uint8_t> data);

    // The CODE bytes with every label reference resolved; throws std::logic_error for a label
    // that was never placed or a relative jump that does not fit 16 bits.
    std::vector<std::uint8_t> code() const;
    // A data module holding code() as its CODE section, loaded at code_base().
    std::vector<std::uint8_t> module() const;

private:
    enum class Fixup : std::uint8_t { Rel16, Abs32, Disp32 };
    struct Reference {
        std::size_t at = 0;
        Fixup kind = Fixup::Rel16;
        std::string label;
        // Rel: value = label - anchor; Abs32: base + label; Disp32: label + 2 - anchor.
        std::size_t anchor = 0;
    };
    void reference(Fixup kind, std::string_view label, std::size_t anchor);

    std::uint64_t base_;
    std::vector<std::uint8_t> code_;
    std::map<std::string, std::size_t, std::less<>> labels_;
    std::vector<Reference> references_;
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> patches_;
};

// A data module whose CODE section holds exactly `code`, loaded at kShapeCodeBase.
std::vector<std::uint8_t> shape_module(std::span<const std::uint8_t> code);

} // namespace kerv_test_support
