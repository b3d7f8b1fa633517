#include "kerv_formats/static_object.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/brf.hpp"
#include "kerv_formats/record_schemas.hpp"

#include <array>

namespace kerv_formats::static_object {

namespace {

using brf::BrfDocument;
using brf::BrfRecord;
using brf::BrfStatement;
using resource::invalid_data;

constexpr std::size_t kObjectLength = record_schemas::kObjectSchema.size();
constexpr std::size_t kMaxResourceNameBytes = 64;

bool is_valid_resource_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxResourceNameBytes)
        return false;
    for (const char c : name) {
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '$' || c == '.' || c == '_' || c == '~';
        if (!valid)
            return false;
    }
    return true;
}

constexpr std::string_view kScaled = "scaled static object statistic unsupported";

FormatResult<std::int32_t> read_statistic(const BrfRecord& record, std::string_view name) {
    return brf::read_unscaled_number(record, name, kScaled);
}

FormatResult<std::uint8_t> read_statistic_byte(const BrfRecord& record, std::string_view name) {
    return brf::read_unscaled_byte(record, name, kScaled, "static object byte field out of range");
}

// The main shape: absent for the empty pointer (dword 0) and for an empty shape block.
FormatResult<std::optional<std::string>> read_main_shape(const BrfDocument& document,
                                                         const BrfStatement& statement) {
    if (statement.caret)
        return invalid_data("invalid static OT main shape reference");
    if (statement.keyword == "dword") {
        KERV_TRY(const std::int32_t value, brf::read_brf_number(statement));
        if (value != 0)
            return invalid_data("invalid static OT main shape reference");
        return std::optional<std::string>();
    }
    if (statement.keyword != "ptr")
        return invalid_data("invalid static OT main shape reference");
    KERV_TRY(std::vector<std::string> names, brf::brf_block(document, statement.operand));
    if (names.size() > 1)
        return invalid_data("static OT expected at most one main shape");
    if (names.empty())
        return std::optional<std::string>();
    return std::optional<std::string>(std::move(names[0]));
}

struct LayoutCell {
    std::size_t count;
    std::array<std::string_view, 7> names;
};

// clang-format off
constexpr std::array<std::array<LayoutCell, kSurfaceLayoutRowCount>, kSurfaceLayoutKindCount> kSurfaceLayout{{
    // sam
    {{{3, {"FIM92.NT", "ROLAND.NT", "CHAP.NT"}},
      {2, {"MIS.NT", "ASA5.NT"}},
      {7, {"SA6.NT", "SA7.NT", "SA9.NT", "SA13.NT", "SA14.NT", "SA15.NT", "2S6.NT"}},
      {6, {"M113.NT", "CHAP.NT", "SA6.NT", "SA9.NT", "SA14.NT", "ASA5.NT"}},
      {5, {"M113.NT", "CHAP.NT", "ASA5.NT", "SA7.NT", "SA13.NT"}}}},
    // aaa
    {{{2, {"M163.NT", "M113.NT"}},
      {2, {"M113.NT", "ZSU23.NT"}},
      {2, {"ZSU23.NT", "ZSU57.NT"}},
      {4, {"M113.NT", "ZSU23.NT", "ZSU57.NT", "ZIF31.NT"}},
      {3, {"ZSU23.NT", "ZIF31.NT", "M113.NT"}}}},
    // tank
    {{{2, {"M1.NT", "M2.NT"}},
      {2, {"T80.NT", "T90.NT"}},
      {3, {"T72.NT", "T80.NT", "T90.NT"}},
      {3, {"T72.NT", "M1.NT", "M2.NT"}},
      {2, {"M1.NT", "M2.NT"}}}},
    // afv
    {{{2, {"M113.NT", "HUMVEE.NT"}},
      {2, {"M113.NT", "HUMVEE.NT"}},
      {2, {"BMP2.NT", "BTR80.NT"}},
      {3, {"M113.NT", "BMP2.NT", "BTR80.NT"}},
      {2, {"M113.NT", "HUMVEE.NT"}}}},
    // vehicle
    {{{2, {"TRUCK.NT", "TANKER.NT"}},
      {4, {"TRUCK.NT", "TANKER.NT", "SRDR1.NT", "SRDR2.NT"}},
      {4, {"TRUCK.NT", "TANKER.NT", "LTRACK.NT", "SFLUSH.NT"}},
      {4, {"TRUCK.NT", "TANKER.NT", "LTRACK.NT", "SFLUSH.NT"}},
      {3, {"TRUCK.NT", "TANKER.NT", "LTRACK.NT"}}}},
    // small
    {{{3, {"SL100.NT", "LCAC.NT", "SESHDW.NT"}},
      {1, {"SL100.NT"}},
      {2, {"PMORN.NT", "SARAN.NT"}},
      {1, {"SARAN.NT"}},
      {1, {"SL100.NT"}}}},
    // hovercraft
    {{{3, {"SL100.NT", "LCAC.NT", "SESHDW.NT"}},
      {1, {"SL100.NT"}},
      {2, {"PMORN.NT", "SARAN.NT"}},
      {1, {"SARAN.NT"}},
      {1, {"SL100.NT"}}}},
    // destroyer
    {{{1, {"TICON.NT"}},
      {1, {"TYPE69.NT"}},
      {2, {"KRIVAK.NT", "JIANC.NT"}},
      {2, {"JIANE.NT", "KNOX.NT"}},
      {2, {"JIANE.NT", "KNOX.NT"}}}},
    // cruiser
    {{{2, {"IOWA.NT", "TICON.NT"}},
      {1, {"TYPE69.NT"}},
      {3, {"KIROV.NT", "SOVR.NT", "JIANC.NT"}},
      {2, {"JIANE.NT", "KNOX.NT"}},
      {2, {"JIANE.NT", "KNOX.NT"}}}},
    // carrier
    {{{2, {"NIMZ.NT", "WASP.NT"}},
      {1, {"CLEM.NT"}},
      {1, {"KIEV.NT"}},
      {1, {"KIEV.NT"}},
      {1, {"NIMZ.NT"}}}},
    // cargo
    {{{2, {"CARGO.NT", "SACRAM.NT"}},
      {1, {"CARGO.NT"}},
      {2, {"CARGO.NT", "OLEKMA.NT"}},
      {1, {"CARGO.NT"}},
      {1, {"CARGO.NT"}}}},
}};
// clang-format on

} // namespace

FormatResult<StaticObjectRecord> read_ot_static(Resource bytes) {
    KERV_TRY(const BrfDocument document, brf::parse_brf(bytes));
    KERV_TRY(const std::span<const BrfStatement> statements, brf::brf_statements(document, ""));
    if (statements.size() < kObjectLength)
        return invalid_data("static definition shorter than OBJ_TYPE");
    KERV_TRY(const BrfRecord object,
             brf::brf_record(statements.first(kObjectLength), record_schemas::kObjectSchema));

    const BrfStatement& identity = object.at("ot_names");
    if (identity.keyword != "ptr" || identity.caret)
        return invalid_data("static OT requires an identity reference");
    KERV_TRY(const std::vector<std::string> names, brf::brf_block(document, identity.operand));
    if (names.size() != 3)
        return invalid_data("static OT expected three identity strings");

    KERV_TRY(const std::optional<std::string> shape, read_main_shape(document, object.at("shape")));
    if (!is_valid_resource_name(names[2]) || (shape.has_value() && !is_valid_resource_name(*shape)))
        return invalid_data("invalid static OT resource reference");

    StaticObjectRecord record;
    for (const BrfStatement& statement : statements) {
        if (statement.keyword == "symbol")
            record.symbols.push_back(statement.operand);
    }

    KERV_TRY(const std::int32_t hit_points, read_statistic(object, "hitPoints"));
    KERV_TRY(const std::int32_t obj_class, read_statistic(object, "obj_class"));
    KERV_TRY(record.radar_signature, read_statistic(object, "sigs[3]"));
    KERV_TRY(record.infrared_signature, read_statistic(object, "sigs[2]"));
    if (record.radar_signature < 0 || record.infrared_signature < 0)
        return invalid_data("negative static object signature");
    KERV_TRY(record.exp_type, read_statistic_byte(object, "expType"));
    KERV_TRY(record.crater_size, read_statistic_byte(object, "craterSize"));
    KERV_TRY(record.object_flags, read_statistic(object, "flags"));
    KERV_TRY(record.max_vis_dist, read_statistic(object, "maxVisDist"));

    record.short_name = names[0];
    record.long_name = names[1];
    record.resource_name = kerv_codec::text::ascii_upper(names[2]);
    if (shape.has_value())
        record.shape = kerv_codec::text::ascii_upper(*shape);
    if (hit_points > 0)
        record.hit_points = hit_points;
    record.obj_class = static_cast<std::uint16_t>(static_cast<std::uint32_t>(obj_class) & 0xFFFFu);
    return record;
}

std::optional<std::span<const std::string_view>> surface_layout_row(std::uint8_t kind,
                                                                    std::size_t row) {
    if (kind >= kSurfaceLayoutKindCount || row >= kSurfaceLayoutRowCount)
        return std::nullopt;
    const LayoutCell& cell = kSurfaceLayout[kind][row];
    return std::span<const std::string_view>(cell.names.data(), cell.count);
}

} // namespace kerv_formats::static_object
