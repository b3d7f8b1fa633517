#include "kerv_formats/flight_model/diagnostic.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"
#include "kerv_formats/parked_aircraft.hpp"
#include "kerv_formats/record_schemas.hpp"

#include <string>

namespace kerv_formats::flight_model::diagnostic {

using parked_aircraft::diagnostic_field_number;
using parked_aircraft::diagnostic_word;
using resource::invalid_data;

namespace {

using record_schemas::AircraftAxesName;
using record_schemas::AircraftAxisName;
using record_schemas::AircraftName;

// The fields read below are named in the code: each name is checked against the record's
// schemas when compiling.
FormatResult<std::int16_t> word(const aircraft::AircraftRecord& record, AircraftName name) {
    return diagnostic_word(record, name.view());
}

FormatResult<std::int32_t> number(const aircraft::AircraftRecord& record, AircraftName name) {
    return diagnostic_field_number(record, name.view());
}

FormatResult<AxisLimits> axis_limits(const aircraft::AircraftRecord& record, std::string_view key) {
    KERV_TRY(const parked_aircraft::DiagnosticLimits limits,
             parked_aircraft::diagnostic_limits(record, key));
    return AxisLimits{limits.min, limits.max, limits.acc, limits.dacc};
}

FormatResult<AxisLimits> read_axis(const aircraft::AircraftRecord& record, AircraftAxisName key) {
    return axis_limits(record, key.view());
}

FormatResult<std::array<AxisLimits, 3>> read_axes(const aircraft::AircraftRecord& record,
                                                  AircraftAxesName base) {
    std::array<AxisLimits, 3> axes{};
    const char names[3] = {'x', 'y', 'z'};
    for (std::size_t i = 0; i < 3; ++i) {
        KERV_TRY(axes[i], axis_limits(record, std::string(base.view()) + "." + names[i]));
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
    KERV_TRY(const std::int32_t vertical_limit, number(record, "vtLimitDown"));
    if (vertical_limit != 0)
        return invalid_data("diagnostic requires reviewed non-VTOL aircraft");

    Configuration config;
    KERV_TRY(config.profile, read_stall_spin_crash_params(record.flight_fields));
    config.envelopes = record.envelopes;

    KERV_TRY(config.structure[0], word(record, "structure[0]"));
    KERV_TRY(config.structure[1], word(record, "structure[1]"));
    KERV_TRY(config.g_range[0], word(record, "envMin"));
    KERV_TRY(config.g_range[1], word(record, "envMax"));

    KERV_TRY(config.axes, read_axes(record, "_brv"));

    KERV_TRY(config.tail.rudder, read_axis(record, "rudderYaw"));
    KERV_TRY(config.tail.slip, word(record, "rudderSlip"));
    KERV_TRY(config.tail.bank, word(record, "rudderBank"));
    KERV_TRY(config.tail.nominal_max_g, word(record, "envMax"));
    KERV_TRY(config.tail.puff, read_axes(record, "puffRot"));

    KERV_TRY(config.empty_weight, number(record, "weight"));
    KERV_TRY(config.max_weight, number(record, "maxTakeoffWeight"));
    KERV_TRY(const std::int32_t max_altitude, number(record, "maxAlt"));
    KERV_TRY(config.max_altitude_f8, max_altitude_f8(record, max_altitude));

    KERV_TRY(const std::int32_t flags, number(record, "flags"));
    config.no_lift = (flags & 0x08) != 0;

    KERV_TRY(config.minimum_speed, word(record, "_minSpeed"));
    KERV_TRY(config.drag, word(record, "coefDrag"));
    KERV_TRY(config.pull_drag, word(record, "_gpullDrag"));
    KERV_TRY(config.drag_loading, word(record, "loadedDrag"));
    KERV_TRY(config.pull_loading, word(record, "loadedGpullDrag"));
    KERV_TRY(config.elevator_loading, word(record, "loadedElevator"));
    KERV_TRY(config.aileron_loading, word(record, "loadedAileron"));
    KERV_TRY(config.thrust, number(record, "thrust"));
    KERV_TRY(config.ab_thrust, number(record, "aftThrust"));
    KERV_TRY(config.flaps_lift, word(record, "flapsLift"));
    KERV_TRY(config.pull_aoa, word(record, "gpullAOA"));
    KERV_TRY(config.low_speed_span, word(record, "lowAOASpeed"));
    KERV_TRY(config.low_speed_pitch, word(record, "lowAOAPitch"));
    return config;
}

} // namespace kerv_formats::flight_model::diagnostic
