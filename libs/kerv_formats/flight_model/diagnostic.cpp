#include "kerv_formats/flight_model/diagnostic.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"
#include "kerv_formats/parked_aircraft.hpp"

#include <string>

namespace kerv_formats::flight_model::diagnostic {

using parked_aircraft::diagnostic_field_number;
using parked_aircraft::diagnostic_word;
using resource::invalid_data;

namespace {

FormatResult<AxisLimits> read_axis(const aircraft::AircraftRecord& record, std::string_view key) {
    KERV_TRY(const parked_aircraft::DiagnosticLimits limits,
             parked_aircraft::diagnostic_limits(record, key));
    return AxisLimits{limits.min, limits.max, limits.acc, limits.dacc};
}

FormatResult<std::array<AxisLimits, 3>> read_axes(const aircraft::AircraftRecord& record,
                                                  std::string_view base) {
    std::array<AxisLimits, 3> axes{};
    const char names[3] = {'x', 'y', 'z'};
    for (std::size_t i = 0; i < 3; ++i) {
        KERV_TRY(axes[i], read_axis(record, std::string(base) + "." + names[i]));
    }
    return axes;
}

// "maxAlt" in fixed8 feet: a value written with the caret prefix is in units of 256 ft.
FormatResult<std::int32_t> max_altitude_f8(const aircraft::AircraftRecord& record,
                                           std::int32_t value) {
    const brf::BrfStatement* field = record.flight_fields.find("maxAlt");
    if (field == nullptr)
        field = record.object_fields.find("maxAlt");
    if (field == nullptr)
        return invalid_data("missing maxAlt");
    const std::int64_t scaled = std::int64_t{value} * (field->caret ? 256 : 1);
    if (!detail::fits_i32(scaled))
        return invalid_data("altitude overflow");
    return static_cast<std::int32_t>(scaled);
}

} // namespace

FormatResult<Configuration> flight_model_diagnostic(const aircraft::AircraftRecord& record) {
    KERV_TRY(const std::int32_t vertical_limit, diagnostic_field_number(record, "vtLimitDown"));
    if (vertical_limit != 0)
        return invalid_data("diagnostic requires reviewed non-VTOL aircraft");

    Configuration config;
    KERV_TRY(config.profile, read_stall_spin_crash_params(record.flight_fields));
    config.envelopes = record.envelopes;

    KERV_TRY(config.structure[0], diagnostic_word(record, "structure[0]"));
    KERV_TRY(config.structure[1], diagnostic_word(record, "structure[1]"));
    KERV_TRY(config.g_range[0], diagnostic_word(record, "envMin"));
    KERV_TRY(config.g_range[1], diagnostic_word(record, "envMax"));

    KERV_TRY(config.axes, read_axes(record, "_brv"));

    KERV_TRY(config.tail.rudder, read_axis(record, "rudderYaw"));
    KERV_TRY(config.tail.slip, diagnostic_word(record, "rudderSlip"));
    KERV_TRY(config.tail.bank, diagnostic_word(record, "rudderBank"));
    KERV_TRY(config.tail.nominal_max_g, diagnostic_word(record, "envMax"));
    KERV_TRY(config.tail.puff, read_axes(record, "puffRot"));

    KERV_TRY(config.empty_weight, diagnostic_field_number(record, "weight"));
    KERV_TRY(config.max_weight, diagnostic_field_number(record, "maxTakeoffWeight"));
    KERV_TRY(const std::int32_t max_altitude, diagnostic_field_number(record, "maxAlt"));
    KERV_TRY(config.max_altitude_f8, max_altitude_f8(record, max_altitude));

    KERV_TRY(const std::int32_t flags, diagnostic_field_number(record, "flags"));
    config.no_lift = (flags & 0x08) != 0;

    KERV_TRY(config.minimum_speed, diagnostic_word(record, "_minSpeed"));
    KERV_TRY(config.drag, diagnostic_word(record, "coefDrag"));
    KERV_TRY(config.pull_drag, diagnostic_word(record, "_gpullDrag"));
    KERV_TRY(config.drag_loading, diagnostic_word(record, "loadedDrag"));
    KERV_TRY(config.pull_loading, diagnostic_word(record, "loadedGpullDrag"));
    KERV_TRY(config.elevator_loading, diagnostic_word(record, "loadedElevator"));
    KERV_TRY(config.aileron_loading, diagnostic_word(record, "loadedAileron"));
    KERV_TRY(config.thrust, diagnostic_field_number(record, "thrust"));
    KERV_TRY(config.ab_thrust, diagnostic_field_number(record, "aftThrust"));
    KERV_TRY(config.flaps_lift, diagnostic_word(record, "flapsLift"));
    KERV_TRY(config.pull_aoa, diagnostic_word(record, "gpullAOA"));
    KERV_TRY(config.low_speed_span, diagnostic_word(record, "lowAOASpeed"));
    KERV_TRY(config.low_speed_pitch, diagnostic_word(record, "lowAOAPitch"));
    return config;
}

} // namespace kerv_formats::flight_model::diagnostic
