#include "kerv_formats/surface_unit.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/record_schemas.hpp"

namespace kerv_formats::surface_unit {

namespace {

namespace schemas = record_schemas;
using brf::BrfDocument;
using brf::BrfRecord;
using brf::BrfStatement;
using resource::invalid_data;

constexpr std::size_t kObjectLength = schemas::kObjectSchema.size();
constexpr std::size_t kCombatLength = schemas::kCombatSchema.size();
constexpr std::size_t kNtLength = kObjectLength + kCombatLength;
static_assert(kNtLength == 73);
constexpr std::size_t kHardpointLength = schemas::kHardpointSchema.size();
constexpr std::size_t kMaxResourceNameBytes = 64;
// The record's fixed part and the bytes each hardpoint adds to it.
constexpr std::int64_t kBaseTypeSize = 186;
constexpr std::int64_t kHardpointTypeSize = 24;

bool is_resource_name_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
           c == '&' || c == '.' || c == '_' || c == '~';
}

bool is_valid_resource_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxResourceNameBytes)
        return false;
    for (const char c : name) {
        if (!is_resource_name_byte(c))
            return false;
    }
    return true;
}

// A value already known to lie in 0..255.
std::uint8_t low_byte(std::int32_t value) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

FormatResult<std::uint8_t> read_nt_byte(const BrfRecord& record, std::string_view name) {
    KERV_TRY(const std::int32_t value, read_nt_number(record, name));
    if (static_cast<std::uint32_t>(value) >= 256)
        return invalid_data("NT byte field out of range");
    return low_byte(value);
}

std::string indexed_name(std::string_view base, std::size_t index) {
    return std::string(base) + "[" + std::to_string(index) + "]";
}

} // namespace

FormatResult<std::int32_t> read_nt_number(const BrfRecord& record, std::string_view name) {
    return brf::read_unscaled_number(record, name, "scaled NT statistic unsupported");
}

FormatResult<NtCaretNumber> read_nt_number_with_caret(const BrfRecord& record,
                                                      std::string_view name) {
    const BrfStatement& statement = record.at(name);
    KERV_TRY(const std::int32_t value, brf::read_brf_number(statement));
    return NtCaretNumber{value, statement.caret};
}

FormatResult<std::array<std::int32_t, 3>> read_nt_vector(const BrfRecord& record,
                                                         std::string_view base) {
    std::array<std::int32_t, 3> vector{};
    const std::string prefix(base);
    KERV_TRY(vector[0], read_nt_number(record, prefix + ".x"));
    KERV_TRY(vector[1], read_nt_number(record, prefix + ".y"));
    KERV_TRY(vector[2], read_nt_number(record, prefix + ".z"));
    return vector;
}

FormatResult<std::vector<std::string>> read_nt_names(const BrfDocument& document,
                                                     const BrfStatement& statement,
                                                     std::size_t count, std::string_view subject) {
    if (statement.keyword != "ptr" || statement.caret) {
        return std::unexpected(resource::make_format_error_owned(
            ErrorKind::InvalidData, "NT " + std::string(subject) + " must be a reference"));
    }
    KERV_TRY(std::vector<std::string> names, brf::brf_block(document, statement.operand));
    if (names.size() != count) {
        return std::unexpected(resource::make_format_error_owned(
            ErrorKind::InvalidData, "NT " + std::string(subject) + " has the wrong string count"));
    }
    return names;
}

FormatResult<std::optional<std::string>> read_nt_resource_reference(const BrfDocument& document,
                                                                    const BrfStatement& statement) {
    if (statement.keyword != "ptr") {
        // Only the dword 0 of an empty pointer is bound in place of a pointer.
        KERV_TRY(const std::int32_t value, brf::read_brf_number(statement));
        if (value != 0 || statement.caret)
            return invalid_data("NT resource reference must be a pointer or zero");
        return std::optional<std::string>();
    }
    KERV_TRY(const std::vector<std::string> names,
             read_nt_names(document, statement, 1, "resource reference"));
    if (!is_valid_resource_name(names[0]))
        return invalid_data("invalid NT resource reference");
    return std::optional<std::string>(kerv_codec::text::ascii_upper(names[0]));
}

FormatResult<SurfaceHardpoint> read_nt_hardpoint(const BrfDocument& document,
                                                 std::span<const BrfStatement> statements) {
    KERV_TRY(const BrfRecord record, brf::brf_record(statements, schemas::kHardpointSchema));
    SurfaceHardpoint hardpoint;
    KERV_TRY(hardpoint.default_type,
             read_nt_resource_reference(document, record.at("defaultTypeName")));
    if (hardpoint.default_type.has_value()) {
        const std::string& type = *hardpoint.default_type;
        if (type.ends_with(".JT"))
            hardpoint.default_kind = HardpointDefaultKind::JtRecord;
        else if (type.ends_with(".SEE"))
            hardpoint.default_kind = HardpointDefaultKind::SeeRecord;
        else
            return invalid_data("NT hardpoint holds an unreviewed record type");
    }
    // The caret mark means nothing on a hardpoint: every field reads plainly.
    KERV_TRY(hardpoint.slew_limit_h, record.number("slewLimitH"));
    KERV_TRY(hardpoint.slew_limit_p, record.number("slewLimitP"));
    if (hardpoint.slew_limit_h < 0 || hardpoint.slew_limit_p < 0)
        return invalid_data("negative NT slew limit");
    KERV_TRY(const std::int32_t location, record.number("name"));
    if (static_cast<std::uint32_t>(location) >= 256)
        return invalid_data("NT byte field out of range");
    hardpoint.location = low_byte(location);
    KERV_TRY(hardpoint.flags, record.number("flags"));
    KERV_TRY(hardpoint.x, record.number("pos.x"));
    KERV_TRY(hardpoint.y, record.number("pos.y"));
    KERV_TRY(hardpoint.z, record.number("pos.z"));
    KERV_TRY(hardpoint.slew_h, record.number("slewH"));
    KERV_TRY(hardpoint.slew_p, record.number("slewP"));
    KERV_TRY(hardpoint.max_items, record.number("maxItems"));
    KERV_TRY(hardpoint.max_weight, record.number("maxWeight"));
    return hardpoint;
}

std::optional<std::string> alternate_shape_name(std::uint16_t obj_class,
                                                const std::optional<std::string>& shape) {
    constexpr std::string_view kShapeSuffix = ".SH";
    if ((obj_class & kAlternateShapeClassBit) == 0 || !shape.has_value() ||
        !shape->ends_with(kShapeSuffix))
        return std::nullopt;
    return shape->substr(0, shape->size() - kShapeSuffix.size()) + "_A.SH";
}

FormatResult<SurfaceUnitRecord> read_nt_unit(Resource bytes) {
    KERV_TRY(const BrfDocument document, brf::parse_brf(bytes));
    KERV_TRY(const std::span<const BrfStatement> statements, brf::brf_statements(document, ""));
    if (statements.size() != kNtLength)
        return invalid_data("unsupported NT BRF layout");
    KERV_TRY(const BrfRecord object,
             brf::brf_record(statements.first(kObjectLength), schemas::kObjectSchema));
    KERV_TRY(const BrfRecord combat,
             brf::brf_record(statements.subspan(kObjectLength), schemas::kCombatSchema));

    KERV_TRY(const std::int32_t struct_type, object.number("structType"));
    if (struct_type != 3)
        return invalid_data("NT structType must be 3");
    KERV_TRY(const std::int32_t hardpoint_count, combat.number("numHards"));
    if (hardpoint_count < 0 || static_cast<std::size_t>(hardpoint_count) > kMaxSurfaceHardpoints)
        return invalid_data("invalid NT hardpoint count");
    KERV_TRY(const std::int32_t type_size, object.number("typeSize"));
    if (type_size != hardpoint_count * kHardpointTypeSize + kBaseTypeSize)
        return invalid_data("NT type size does not match its hardpoint count");

    SurfaceUnitRecord unit;
    KERV_TRY(const std::vector<std::string> names,
             read_nt_names(document, object.at("ot_names"), 3, "identity"));
    unit.resource_name = kerv_codec::text::ascii_upper(names[2]);
    if (!unit.resource_name.ends_with(".NT"))
        return invalid_data("NT identity must name its NT resource");

    KERV_TRY(unit.shape, read_nt_resource_reference(document, object.at("shape")));
    KERV_TRY(unit.shadow_shape, read_nt_resource_reference(document, object.at("shadowShape")));

    const BrfStatement& util_proc = object.at("utilProc");
    if (util_proc.keyword != "symbol" || util_proc.operand.empty())
        return invalid_data("NT requires a utilProc symbol");
    unit.util_proc = util_proc.operand;

    KERV_TRY(unit.turn_rate, read_nt_number(object, "_turnRate"));
    KERV_TRY(unit.min_speed, read_nt_number(object, "_minSpeed"));
    KERV_TRY(unit.corner_speed, read_nt_number(object, "_cornerSpeed"));
    KERV_TRY(unit.max_speed, read_nt_number(object, "_maxSpeed"));
    KERV_TRY(const NtCaretNumber acc, read_nt_number_with_caret(object, "_acc"));
    KERV_TRY(const NtCaretNumber dacc, read_nt_number_with_caret(object, "_dacc"));
    unit.acc = acc.value;
    unit.acc_caret = acc.caret;
    unit.dacc = dacc.value;
    unit.dacc_caret = dacc.caret;

    KERV_TRY(unit.ct_name, read_nt_resource_reference(document, combat.at("ctName")));

    KERV_TRY(unit.combat_flags, combat.number("flags"));
    KERV_TRY(unit.search_frequency_t, combat.number("searchFrequencyT"));
    KERV_TRY(unit.unready_attack_t, combat.number("unreadyAttackT"));
    KERV_TRY(unit.attack_t, combat.number("attackT"));
    KERV_TRY(unit.retarget_t, combat.number("retargetT"));
    KERV_TRY(unit.zone_dist, combat.number("zoneDist"));

    // An empty pointer (dword 0) stands for an empty hardpoint block.
    std::span<const BrfStatement> hardpoint_statements;
    const BrfStatement& hards = combat.at("hards");
    if (hards.keyword == "ptr") {
        KERV_TRY(hardpoint_statements, brf::brf_statements(document, hards.operand));
    }
    if (hardpoint_statements.size() != static_cast<std::size_t>(hardpoint_count) * kHardpointLength)
        return invalid_data("NT hardpoint block does not match its count");
    for (std::size_t offset = 0; offset < hardpoint_statements.size(); offset += kHardpointLength) {
        KERV_TRY(
            SurfaceHardpoint hardpoint,
            read_nt_hardpoint(document, hardpoint_statements.subspan(offset, kHardpointLength)));
        unit.hardpoints.push_back(std::move(hardpoint));
    }
    for (const SurfaceHardpoint& hardpoint : unit.hardpoints) {
        if (hardpoint.default_kind == HardpointDefaultKind::SeeRecord) {
            unit.sensor = hardpoint.default_type;
            break;
        }
    }

    KERV_TRY(unit.hit_points, read_nt_number(object, "hitPoints"));
    KERV_TRY(const std::int32_t obj_class, read_nt_number(object, "obj_class"));
    unit.obj_class = static_cast<std::uint16_t>(static_cast<std::uint32_t>(obj_class) & 0xFFFFu);
    for (std::size_t i = 0; i < unit.sigs.size(); ++i) {
        KERV_TRY(unit.sigs[i], read_nt_number(object, indexed_name("sigs", i)));
    }
    for (std::size_t i = 0; i < unit.damage.size(); ++i) {
        KERV_TRY(unit.damage[i], read_nt_number(object, indexed_name("damage", i)));
    }
    bool negative = unit.hit_points < 0;
    for (const std::int32_t signature : unit.sigs)
        negative = negative || signature < 0;
    if (negative)
        return invalid_data("negative NT hit points or signature");

    unit.short_name = names[0];
    unit.long_name = names[1];
    KERV_TRY(unit.object_flags, object.number("flags"));
    unit.alternate_shape = alternate_shape_name(unit.obj_class, unit.shape);

    KERV_TRY(unit.max_vis_dist, read_nt_number(object, "maxVisDist"));
    KERV_TRY(unit.year, read_nt_number(object, "year"));
    KERV_TRY(unit.exp_type, read_nt_byte(object, "expType"));
    KERV_TRY(unit.crater_size, read_nt_byte(object, "craterSize"));
    KERV_TRY(unit.dmg_type, read_nt_number(object, "dmgType"));

    KERV_TRY(unit.dmg_debris_pos, read_nt_vector(object, "dmgDebrisPos"));
    KERV_TRY(unit.dst_debris_pos, read_nt_vector(object, "dstDebrisPos"));
    return unit;
}

} // namespace kerv_formats::surface_unit
