#include "kerv_sim/models/control.hpp"

#include "kerv_codec/numeric.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/brf.hpp"
#include "kerv_sim/math.hpp"

#include <cmath>
#include <string>

namespace kerv_sim::models::control {

namespace {

using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::record_schemas::FlightAxisName;


} // namespace

FormatResult<std::int16_t> read_control_field(const AircraftRecord& record, FlightAxisName prefix,
                                              std::string_view suffix) {
    std::string key;
    key.reserve(prefix.view().size() + 1 + suffix.size());
    key.append(prefix.view()).append(".").append(suffix);
    const kerv_formats::brf::BrfStatement* statement = record.flight_fields.find(key);
    if (statement == nullptr) {
        return std::unexpected(kerv_formats::resource::make_format_error_owned(
            ErrorKind::InvalidData, "missing control field " + key));
    }
    KERV_TRY(const std::int32_t value, kerv_formats::brf::read_brf_number(*statement));
    if (value < -32768 || value > 32767)
        return kerv_formats::resource::invalid_data("control field overflow");
    return static_cast<std::int16_t>(value);
}

FormatResult<LoadedAxis> read_control_axis(const AircraftRecord& record, FlightAxisName prefix) {
    LoadedAxis axis;
    KERV_TRY(axis.minimum, read_control_field(record, prefix, "min"));
    KERV_TRY(axis.maximum, read_control_field(record, prefix, "max"));
    KERV_TRY(axis.acceleration, read_control_field(record, prefix, "acc"));
    KERV_TRY(axis.deceleration, read_control_field(record, prefix, "dacc"));
    if (axis.acceleration < 1 || axis.maximum < 0 || axis.minimum > 0 || axis.deceleration < 1)
        return kerv_formats::resource::invalid_data("invalid aircraft control response");
    return axis;
}

FormatResult<Profile> read_control_response(const AircraftRecord& record) {
    Profile profile;
    KERV_TRY(profile.roll, read_control_axis(record, "_brv.x"));
    KERV_TRY(profile.auxiliary[0], read_control_axis(record, "puffRot.x"));
    KERV_TRY(profile.auxiliary[1], read_control_axis(record, "puffRot.y"));
    KERV_TRY(profile.auxiliary[2], read_control_axis(record, "puffRot.z"));
    return profile;
}

double control_surface_deflection(double current, double command, const LoadedAxis& axis,
                                  double scale, double time_step_seconds) {
    // A NaN command would otherwise leave the surface at NaN for good.
    if (std::isnan(command))
        command = 0.0;
    command = kerv_codec::numeric::checked_clamp(command, -1.0, 1.0);

    const double limit_degrees =
        command < 0.0 ? -static_cast<double>(axis.minimum) : static_cast<double>(axis.maximum);
    const double target = scale * (limit_degrees * math::kRadiansPerDegree * command);

    double rate_degrees_per_second = 0.0;
    if (command == 0.0) {
        rate_degrees_per_second = static_cast<double>(axis.deceleration);
    } else {
        // Crossing neutral the surface also has the centring rate behind it.
        const double extra =
            current * target < 0.0 ? 0.5 * static_cast<double>(axis.deceleration) : 0.0;
        rate_degrees_per_second =
            std::fmax(std::fabs(command), 0.25) * (static_cast<double>(axis.acceleration) + extra);
    }

    const double step = rate_degrees_per_second * math::kRadiansPerDegree * time_step_seconds;
    const double travel = kerv_codec::numeric::checked_clamp(target - current, -step, step);
    // Within one step the surface lands on its target exactly rather than one rounding off.
    if (travel == target - current)
        return target;
    return current + travel;
}

} // namespace kerv_sim::models::control
