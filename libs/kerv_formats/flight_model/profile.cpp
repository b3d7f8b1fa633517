// The retail flight profile: departure, landing, drag and body-velocity limits read from the
// flight part of an aircraft record.

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/record_schemas.hpp"

#include <string>

namespace kerv_formats::flight_model {

using resource::invalid_data;

FormatResult<std::int16_t> read_flight_word(const brf::BrfRecord& fields, std::string_view key) {
    const brf::BrfStatement* field = fields.find(key);
    if (field == nullptr) {
        return std::unexpected(resource::make_format_error_owned(
            ErrorKind::InvalidData, "missing flight field " + std::string(key)));
    }
    if (field->keyword != "word")
        return invalid_data("flight profile expected word");
    KERV_TRY(const std::int32_t value, brf::read_brf_number(*field));
    if (value < -32768 || value > 32767)
        return invalid_data("flight field outside word");
    return static_cast<std::int16_t>(value);
}

FormatResult<std::int32_t> read_flight_flags(const brf::BrfRecord& fields) {
    const brf::BrfStatement* field = fields.find("flags");
    if (field == nullptr)
        return invalid_data("missing flight field flags");
    return brf::read_brf_number(*field);
}

namespace {

using record_schemas::FlightName;

// The words read below are named in the code: each name is checked against the flight part's
// schema when compiling.
FormatResult<std::int16_t> word(const brf::BrfRecord& fields, FlightName name) {
    return read_flight_word(fields, name.view());
}

FormatResult<WordPair> read_word_pair(const brf::BrfRecord& fields, FlightName low,
                                      FlightName high) {
    WordPair pair;
    KERV_TRY(pair.low, word(fields, low));
    KERV_TRY(pair.high, word(fields, high));
    return pair;
}

FormatResult<AxisLimits> read_velocity_axis(const brf::BrfRecord& fields, FlightName minimum,
                                            FlightName maximum, FlightName acceleration,
                                            FlightName deceleration) {
    AxisLimits limits;
    KERV_TRY(limits.minimum, word(fields, minimum));
    KERV_TRY(limits.maximum, word(fields, maximum));
    KERV_TRY(limits.acceleration, word(fields, acceleration));
    KERV_TRY(limits.deceleration, word(fields, deceleration));
    if (!limits.valid())
        return invalid_data("invalid PT velocity limits");
    return limits;
}

} // namespace

FormatResult<FlightProfile> read_stall_spin_crash_params(const brf::BrfRecord& fields) {
    FlightProfile profile;
    DepartureProfile& departure = profile.departure;
    KERV_TRY(departure.warning_delay, word(fields, "stallWarningDelay"));
    KERV_TRY(departure.stall_delay, word(fields, "stallDelay"));
    KERV_TRY(departure.severity, word(fields, "stallSeverity"));
    KERV_TRY(departure.pitch_down, word(fields, "stallPitchDown"));
    KERV_TRY(departure.spin_entry, word(fields, "spinEntry"));
    KERV_TRY(departure.spin_exit, word(fields, "spinExit"));
    KERV_TRY(departure.spin_yaw, read_word_pair(fields, "spinYawLow", "spinYawHigh"));
    KERV_TRY(departure.spin_aoa, read_word_pair(fields, "spinAOALow", "spinAOAHigh"));
    KERV_TRY(departure.spin_bank, read_word_pair(fields, "spinBankLow", "spinBankHigh"));

    LandingLimits& landing = profile.landing;
    KERV_TRY(landing.forward_fps, word(fields, "crashSpeedForward"));
    KERV_TRY(landing.side_fps, word(fields, "crashSpeedSide"));
    KERV_TRY(landing.descent_fps, word(fields, "crashSpeedVertical"));
    KERV_TRY(landing.pitch_degrees, word(fields, "crashPitch"));
    KERV_TRY(landing.roll_degrees, word(fields, "crashRoll"));

    DragProfile& drag = profile.drag;
    KERV_TRY(drag.rudder, word(fields, "rudderDrag"));
    KERV_TRY(drag.flaps, word(fields, "flapsDrag"));
    KERV_TRY(drag.gear, word(fields, "gearDrag"));
    KERV_TRY(drag.airbrake, word(fields, "airBrakesDrag"));
    KERV_TRY(drag.bay, word(fields, "bayDrag"));
    KERV_TRY(drag.wheel, word(fields, "wheelBrakesDrag"));

    KERV_TRY(profile.velocity[0],
             read_velocity_axis(fields, "_bv.x.min", "_bv.x.max", "_bv.x.acc", "_bv.x.dacc"));
    KERV_TRY(profile.velocity[1],
             read_velocity_axis(fields, "_bv.y.min", "_bv.y.max", "_bv.y.acc", "_bv.y.dacc"));
    KERV_TRY(profile.velocity[2],
             read_velocity_axis(fields, "_bv.z.min", "_bv.z.max", "_bv.z.acc", "_bv.z.dacc"));

    KERV_TRY(const std::int32_t flags, read_flight_flags(fields));
    profile.extended_warning = (static_cast<std::uint32_t>(flags) & (1u << 10)) != 0;
    return profile;
}

FormatResult<VelocityLimits> loaded_forward_speed_limit(const FlightProfile& profile,
                                                        std::int16_t limit) {
    if (limit < 1 || limit < profile.velocity[0].minimum)
        return invalid_data("invalid loaded forward speed limit");
    VelocityLimits limits = profile.velocity;
    limits[0].maximum = limit;
    return limits;
}

} // namespace kerv_formats::flight_model
