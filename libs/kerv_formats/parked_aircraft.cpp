#include "kerv_formats/parked_aircraft.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/brf.hpp"
#include "kerv_formats/record_schemas.hpp"
#include "kerv_formats/surface_unit.hpp"

#include <vector>

namespace kerv_formats::parked_aircraft {

namespace {

using brf::BrfDocument;
using brf::BrfRecord;
using brf::BrfStatement;
using resource::invalid_data;

constexpr std::size_t kObjectLength = record_schemas::kObjectSchema.size();

constexpr std::string_view kScaled = "scaled aircraft OBJECT statistic unsupported";

FormatResult<std::int32_t> read_statistic(const BrfRecord& record, std::string_view name) {
    return brf::read_unscaled_number(record, name, kScaled);
}

FormatResult<std::uint8_t> read_statistic_byte(const BrfRecord& record, std::string_view name) {
    return brf::read_unscaled_byte(record, name, kScaled, "aircraft OBJECT byte out of range");
}

FormatResult<std::array<std::int32_t, 3>> read_vector(const BrfRecord& record,
                                                      std::string_view base) {
    std::array<std::int32_t, 3> vector{};
    const std::string prefix(base);
    KERV_TRY(vector[0], read_statistic(record, prefix + ".x"));
    KERV_TRY(vector[1], read_statistic(record, prefix + ".y"));
    KERV_TRY(vector[2], read_statistic(record, prefix + ".z"));
    return vector;
}

} // namespace

FormatResult<ParkedAircraftRecord> read_parked_aircraft(Resource bytes) {
    KERV_TRY(const BrfDocument document, brf::parse_brf(bytes));
    KERV_TRY(const std::span<const BrfStatement> statements, brf::brf_statements(document, ""));
    if (statements.size() < kObjectLength)
        return invalid_data("aircraft record shorter than its OBJECT block");
    KERV_TRY(const BrfRecord object,
             brf::brf_record(statements.first(kObjectLength), record_schemas::kObjectSchema));

    KERV_TRY(const std::int32_t struct_type, read_statistic(object, "structType"));
    if (struct_type != 5)
        return invalid_data("aircraft record structType must be 5");

    ParkedAircraftRecord parked;
    KERV_TRY(const std::vector<std::string> names,
             surface_unit::read_nt_names(document, object.at("ot_names"), 3, "identity"));
    parked.resource_name = kerv_codec::text::ascii_upper(names[2]);
    if (!parked.resource_name.ends_with(".PT"))
        return invalid_data("aircraft record identity must name its PT resource");

    KERV_TRY(const std::optional<std::string> shape,
             surface_unit::read_nt_resource_reference(document, object.at("shape")));
    if (!shape.has_value())
        return invalid_data("aircraft record names no main shape");
    parked.shape = *shape;
    KERV_TRY(parked.shadow_shape,
             surface_unit::read_nt_resource_reference(document, object.at("shadowShape")));

    for (std::size_t i = 0; i < parked.sigs.size(); ++i) {
        KERV_TRY(parked.sigs[i], read_statistic(object, "sigs[" + std::to_string(i) + "]"));
    }
    KERV_TRY(parked.hit_points, read_statistic(object, "hitPoints"));
    bool valid = parked.hit_points > 0;
    for (const std::int32_t signature : parked.sigs)
        valid = valid && signature >= 0;
    if (!valid)
        return invalid_data("aircraft record needs positive hit points");

    KERV_TRY(const std::int32_t obj_class, read_statistic(object, "obj_class"));
    parked.obj_class = static_cast<std::uint16_t>(static_cast<std::uint32_t>(obj_class) & 0xFFFFu);
    KERV_TRY(parked.object_flags, read_statistic(object, "flags"));
    KERV_TRY(parked.dmg_debris_pos, read_vector(object, "dmgDebrisPos"));
    KERV_TRY(parked.dst_debris_pos, read_vector(object, "dstDebrisPos"));
    KERV_TRY(parked.exp_type, read_statistic_byte(object, "expType"));
    KERV_TRY(parked.crater_size, read_statistic_byte(object, "craterSize"));

    parked.short_name = names[0];
    parked.long_name = names[1];
    return parked;
}

FormatResult<std::int32_t> diagnostic_field_number(const aircraft::AircraftRecord& record,
                                                   std::string_view name) {
    const BrfStatement* statement = aircraft::find_field(record, name);
    if (statement == nullptr) {
        return std::unexpected(resource::make_format_error_owned(
            ErrorKind::InvalidData, "missing diagnostic field " + std::string(name)));
    }
    return brf::read_brf_number(*statement);
}

FormatResult<std::int16_t> diagnostic_word(const aircraft::AircraftRecord& record,
                                           std::string_view name) {
    KERV_TRY(const std::int32_t value, diagnostic_field_number(record, name));
    if (value < -32768 || value > 32767)
        return invalid_data("diagnostic word overflow");
    return static_cast<std::int16_t>(value);
}

FormatResult<DiagnosticLimits> diagnostic_limits(const aircraft::AircraftRecord& record,
                                                 std::string_view base) {
    const std::string prefix(base);
    DiagnosticLimits limits;
    KERV_TRY(limits.min, diagnostic_word(record, prefix + ".min"));
    KERV_TRY(limits.max, diagnostic_word(record, prefix + ".max"));
    KERV_TRY(limits.acc, diagnostic_word(record, prefix + ".acc"));
    KERV_TRY(limits.dacc, diagnostic_word(record, prefix + ".dacc"));
    return limits;
}

} // namespace kerv_formats::parked_aircraft
