#pragma once
// Retail shapes: i386 data modules whose CODE section starts with a header record and holds a
// drawing program of byte-coded records. The program is read as data within fixed bounds (at
// most 30000 records and 64 nested calls per run) and never executed; the native i386 fragments
// some records carry are recognised by their exact bytes and their effect reproduced.

#include "kerv_formats/resource.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace kerv_formats::shape {

// ---------------------------------------------------------------------------------------------
// Header fields.

// One contact box of a shape's extension block: three values in file order, then the record's
// kind byte (bit 0x80 set) and tag byte.
struct ContactBox {
    std::array<std::int32_t, 3> values{};
    std::uint8_t kind = 0;
    std::uint8_t tag = 0;
    bool operator==(const ContactBox&) const = default;
};

// The wing-tip streamer anchors: the point of each side (side 0 stored with its first
// coordinate negated), the sweep pivot and the sweep scale.
struct StreamerDefinition {
    std::array<std::array<std::int32_t, 3>, 2> anchors{};
    std::array<std::int32_t, 3> pivot{};
    std::uint16_t sweep_scale = 0;
    bool operator==(const StreamerDefinition&) const = default;
};

inline constexpr std::size_t kMaxContactBoxes = 4096;

// The object scale 2^(e - 8) of the header's exponent e (0 to 16).
FormatResult<double> shape_object_scale(Resource module);
// The extension word; none when the shape has no extension block.
FormatResult<std::optional<std::int16_t>> shape_extension_word(Resource module);
// The contact boxes of the extension block (possibly none listed); none without the block.
FormatResult<std::optional<std::vector<ContactBox>>> shape_contact_boxes(Resource module);
// The streamer definition; none when the shape carries none.
FormatResult<std::optional<StreamerDefinition>> streamer_definition(Resource module);
// The anchor of side 0 or 1 at a wing sweep, in shape units divided by 256.
FormatResult<std::array<double, 3>> streamer_anchor(const StreamerDefinition& definition,
                                                    std::uint8_t side, std::int16_t sweep);

// ---------------------------------------------------------------------------------------------
// Geometry.

using ShapePoint = std::array<float, 3>;
// A texture coordinate (u, v).
using ShapeUv = std::array<float, 2>;

struct ShapeLine {
    ShapePoint from{};
    ShapePoint to{};
    std::uint8_t colour = 0;
    std::uint8_t mode = 0;
    bool operator==(const ShapeLine&) const = default;
};

// Flag bits of a polygon record's first flags byte.
inline constexpr std::uint8_t kPolygonTextured = 0x04;
inline constexpr std::uint8_t kPolygonNormal = 0x60;
inline constexpr std::uint8_t kPolygonVertexColours = 0xEE;

struct ShapePolygon {
    std::vector<ShapePoint> positions;
    std::vector<std::uint8_t> colours;
    // One pair per vertex, or empty for an untextured polygon.
    std::vector<ShapeUv> uvs;
    std::string texture;
    bool has_normal = false;
    ShapePoint normal{};
    // Code base plus the CODE offset of the drawing record.
    std::uint64_t address = 0;
    std::uint8_t mode = 0;
    std::uint8_t flags = 0;
    bool operator==(const ShapePolygon&) const = default;
};

struct ShapeBillboard {
    std::string texture;
    float size = 0;
    float height = 0;
    std::uint64_t address = 0;
    bool has_uv = false;
    std::array<ShapeUv, 4> uv{};
    ShapePoint centre{};
    std::uint8_t mode = 0;
    bool operator==(const ShapeBillboard&) const = default;
};

// What a shape program drew. A geometry returned by a run holds at least one polygon or
// billboard.
struct ShapeGeometry {
    std::vector<ShapeLine> lines;
    std::vector<ShapePolygon> polygons;
    std::vector<ShapeBillboard> billboards;
    // Override keys read by native records: loaded-count keys, the sprite selector and
    // state-variable addresses.
    std::set<std::uint64_t> consulted_keys;
    bool operator==(const ShapeGeometry&) const = default;
};

// The game state a shape reads: key to value.
using ShapeOverrides = std::map<std::uint64_t, std::int32_t>;

// Override keys.
inline constexpr std::uint64_t kDestroyedFormKey = 0xFFFE0000;
inline constexpr std::uint64_t kSpriteSelectorKey = 0xFFFD0000;
inline constexpr std::uint64_t kAntennaPhaseKey = 0xFFFB0000;
constexpr std::uint64_t hardpoint_angle_key(std::uint8_t hardpoint) {
    return 0xFFFC0000u | hardpoint;
}
constexpr std::uint64_t loaded_count_key(std::uint8_t store_class) {
    return 0xFFFF0000u | store_class;
}

struct HardpointAngle {
    std::uint8_t hardpoint = 0;
    std::int16_t offset = 0;
    bool operator==(const HardpointAngle&) const = default;
};

// The animation inputs a shape's native routines use, in the order they were met: hardpoint
// angles without duplicates, antenna shifts (1 to 15) every time.
struct ShapeChannels {
    std::vector<HardpointAngle> hardpoint_angles;
    std::vector<std::uint8_t> antenna_shifts;
    bool operator==(const ShapeChannels&) const = default;
};

// ---------------------------------------------------------------------------------------------
// The interpreter.

inline constexpr std::int32_t kMaxShapeRecords = 30000;
inline constexpr std::size_t kMaxShapeCallDepth = 64;

// Length of the sprite routine that the fingerprint covers (from two bytes past its record's
// opcode).
inline constexpr std::size_t kSpriteRoutineBytes = 219;

// Fingerprint of the reviewed sprite frame routine. It is taken from the retail shapes that
// animate sprites, so it is a build setting (KERV_SPRITE_ROUTINE_DIGEST, empty by default);
// while it is unset every sprite frame routine is refused as unreviewed.
#ifdef KERV_SPRITE_ROUTINE_DIGEST
inline constexpr std::optional<std::uint64_t> kSpriteRoutineDigest =
    std::uint64_t{KERV_SPRITE_ROUTINE_DIGEST};
#else
inline constexpr std::optional<std::uint64_t> kSpriteRoutineDigest = std::nullopt;
#endif

// 64-bit FNV-1a over the routine bytes with its relocated addresses counted as zero bytes.
std::uint64_t
sprite_routine_fingerprint(std::span<const std::uint8_t, kSpriteRoutineBytes> routine);

// Runs the drawing program of a shape module. Scenery mode collects lines, takes 0x48 jumps and
// names indexed textures; reference mode ignores the overrides where native routines would read
// the game state, never takes the destroyed branch and resolves bare loaded-count records as
// fully loaded. Native rotation writes append to `channels`, which keeps what was appended even
// when the run fails. `sprite_digest` is the sprite routine fingerprint accepted.
FormatResult<ShapeGeometry>
interpret_shape(Resource module, const ShapeOverrides& overrides, bool scenery, bool reference,
                ShapeChannels& channels,
                std::optional<std::uint64_t> sprite_digest = kSpriteRoutineDigest);

// The resume position of the push-push-return trampoline at `position` of `code`.
FormatResult<std::uint64_t> shape_reentry_offset(Resource code, std::uint64_t code_base,
                                                 std::uint64_t position);
// Where drawing continues after the loaded-count envelope at `position` for `count` stores.
FormatResult<std::uint64_t> resolve_loaded_count_envelope(Resource code, std::uint64_t code_base,
                                                          std::uint64_t position,
                                                          std::int32_t count);
// Entry `index` of three parallel tables of 32-bit words: result k is the word at
// bases[k] + table_offset + 4 * index. Each read is checked on its own, so one failing read does
// not hide the others.
std::array<FormatResult<std::uint32_t>, 3>
read_shape_table_words(Resource bytes, const std::array<std::uint64_t, 3>& bases,
                       std::uint64_t table_offset, std::uint64_t index);

// ---------------------------------------------------------------------------------------------
// Entry points. Each returns the interpreter's error unchanged.

// Static scenery: no overrides, scenery and reference mode.
FormatResult<ShapeGeometry> shape_geometry(Resource module);
// Surface art in a chosen state: scenery mode with the caller's overrides.
FormatResult<ShapeGeometry> shape_geometry_with_options(Resource module,
                                                        const ShapeOverrides& overrides);
// Aircraft and stores at rest: no overrides, neither mode.
FormatResult<ShapeGeometry> model_geometry(Resource module);
// Aircraft parts chosen through the overrides, neither mode.
FormatResult<ShapeGeometry> model_geometry_with_options(Resource module,
                                                        const ShapeOverrides& overrides);
// The channels a shape uses (scenery mode, no overrides); the geometry is discarded.
FormatResult<ShapeChannels> shape_channels(Resource module);

// A billboard as a quad facing along `right` and `up`.
ShapePolygon shape_billboard_quad(const ShapeBillboard& billboard, const ShapePoint& right,
                                  const ShapePoint& up);

// ---------------------------------------------------------------------------------------------
// Variants.

// The geometry to draw a parked aircraft with, and the override key that selected it (none when
// the resting geometry was kept).
struct ParkedShape {
    std::optional<std::uint64_t> key;
    ShapeGeometry geometry;
    bool operator==(const ParkedShape&) const = default;
};

// Whether setting the destroyed switch changes the polygons a surface shape draws (their count,
// positions or texture names). A shape that fails to run has none.
bool has_destroyed_form(Resource module);

// The most override keys a parked aircraft's resting run may consult: each is run again on its
// own, so this bounds the work to kMaxParkedShapeKeys + 1 bounded runs.
inline constexpr std::size_t kMaxParkedShapeKeys = 256;

// The resting geometry of an aircraft shape, or the variant of the one consulted switch whose
// added parts reach lowest (at least as low as the resting geometry). A shape consulting more
// than kMaxParkedShapeKeys keys fails with "parked shape consults too many keys".
FormatResult<ParkedShape> parked_aircraft_shapes(Resource module);

} // namespace kerv_formats::shape
