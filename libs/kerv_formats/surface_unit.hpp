#pragma once
// Ground and sea unit records (.NT): names, shapes, movement and combat statistics, hit points,
// signatures, damage values, debris positions and hardpoints with their default weapon or
// sensor records. One layout is accepted; values keep their retail widths.

#include "kerv_formats/brf.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::surface_unit {

// What a hardpoint's default type is. The value is stored as a byte.
enum class HardpointDefaultKind : std::uint8_t {
    JtRecord = 0,  // a weapon record (".JT")
    SeeRecord = 1, // a sensor record (".SEE")
    NoRecord = 2,  // no default type
};

struct SurfaceHardpoint {
    // The upper-cased record the hardpoint carries by default.
    std::optional<std::string> default_type;
    HardpointDefaultKind default_kind = HardpointDefaultKind::NoRecord;
    std::uint8_t location = 0;
    // Signed 16-bit values.
    std::int32_t flags = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t slew_h = 0;
    std::int32_t slew_p = 0;
    std::int32_t max_items = 0;
    // 0 to 32767.
    std::int32_t slew_limit_h = 0;
    std::int32_t slew_limit_p = 0;
    // 0 to 255.
    std::int32_t max_weight = 0;

    bool operator==(const SurfaceHardpoint&) const = default;
};

struct SurfaceUnitRecord {
    // The record's own resource, upper-cased; ends in ".NT".
    std::string resource_name;
    std::string short_name;
    std::string long_name;
    // The native behaviour routine the record names; never empty.
    std::string util_proc;
    // Upper-cased resource names; absent for an empty pointer.
    std::optional<std::string> shape;
    std::optional<std::string> shadow_shape;
    // The shape's alternate ("ZSU23.SH" gives "ZSU23_A.SH") when obj_class asks for one.
    std::optional<std::string> alternate_shape;
    std::optional<std::string> ct_name;
    // The default type of the first hardpoint that carries a sensor record.
    std::optional<std::string> sensor;
    // In block order, 0 to 64.
    std::vector<SurfaceHardpoint> hardpoints;

    std::int32_t combat_flags = 0;
    // 0 to 255.
    std::int32_t search_frequency_t = 0;
    std::int32_t unready_attack_t = 0;
    std::int32_t attack_t = 0;
    // Signed 16-bit values.
    std::int32_t retarget_t = 0;
    std::int32_t zone_dist = 0;
    std::int32_t turn_rate = 0;
    std::int32_t min_speed = 0;
    std::int32_t corner_speed = 0;
    std::int32_t max_speed = 0;
    // Acceleration and deceleration with the "^" marks they were written with.
    std::int32_t acc = 0;
    std::int32_t dacc = 0;
    bool acc_caret = false;
    bool dacc_caret = false;

    std::int32_t object_flags = 0;
    std::uint16_t obj_class = 0;
    // 0 to 32767.
    std::int32_t hit_points = 0;
    // Each 0 to 32767.
    std::array<std::int32_t, 5> sigs{};
    // Signed 16-bit values.
    std::array<std::int32_t, 5> damage{};
    std::int32_t max_vis_dist = 0;
    std::int32_t year = 0;
    std::int32_t dmg_type = 0;
    std::uint8_t exp_type = 0;
    std::uint8_t crater_size = 0;
    // x, y, z as signed 16-bit values.
    std::array<std::int32_t, 3> dmg_debris_pos{};
    std::array<std::int32_t, 3> dst_debris_pos{};

    bool operator==(const SurfaceUnitRecord&) const = default;
};

// The class bit that asks for an alternate shape.
inline constexpr std::uint16_t kAlternateShapeClassBit = 0x2000;
// Hardpoints a unit may have.
inline constexpr std::size_t kMaxSurfaceHardpoints = 64;

// Reads the bytes of one .NT resource. The reader does not know the resource's name.
FormatResult<SurfaceUnitRecord> read_nt_unit(Resource bytes);

// The reads the unit reader is built from; the parked aircraft reader shares the name and
// reference reads.

// A bound statistic; one written with "^" (a scaled value) is refused.
FormatResult<std::int32_t> read_nt_number(const brf::BrfRecord& record, std::string_view name);

struct NtCaretNumber {
    std::int32_t value = 0;
    bool caret = false;
};
// A bound number with its "^" mark; the mark is kept, not refused.
FormatResult<NtCaretNumber> read_nt_number_with_caret(const brf::BrfRecord& record,
                                                      std::string_view name);

// read_nt_number of base + ".x", ".y", ".z".
FormatResult<std::array<std::int32_t, 3>> read_nt_vector(const brf::BrfRecord& record,
                                                         std::string_view base);

// The strings of the block a pointer statement names; there must be exactly `count`. The
// subject words the errors ("NT <subject> must be a reference", "NT <subject> has the wrong
// string count").
FormatResult<std::vector<std::string>> read_nt_names(const brf::BrfDocument& document,
                                                     const brf::BrfStatement& statement,
                                                     std::size_t count, std::string_view subject);

// The upper-cased resource name a pointer statement names; absent for the empty pointer (the
// dword 0). The name must be 1 to 64 letters, digits and "$&._~".
FormatResult<std::optional<std::string>>
read_nt_resource_reference(const brf::BrfDocument& document, const brf::BrfStatement& statement);

// One hardpoint from its 12 statements.
FormatResult<SurfaceHardpoint> read_nt_hardpoint(const brf::BrfDocument& document,
                                                 std::span<const brf::BrfStatement> statements);

// The alternate shape for a class and a shape name: with the class bit set and a name ending in
// ".SH", the name with "_A" before its ".SH".
std::optional<std::string> alternate_shape_name(std::uint16_t obj_class,
                                                const std::optional<std::string>& shape);

} // namespace kerv_formats::surface_unit
