// The retail flight profile: departure, landing, drag and body-velocity limits read from the
// flight part of an aircraft record.

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model.hpp"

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

FormatResult<WordPair> read_word_pair(const brf::BrfRecord& fields, std::string_view key) {
    const std::string base(key);
    WordPair pair;
    KERV_TRY(pair.low, read_flight_word(fields, base + "Low"));
    KERV_TRY(pair.high, read_flight_word(fields, base + "High"));
    return pair;
}

FormatResult<AxisLimits> read_velocity_axis(const brf::BrfRecord& fields, char axis) {
    const std::string base = std::string("_bv.") + axis;
    AxisLimits limits;
    KERV_TRY(limits.minimum, read_flight_word(fields, base + ".min"));
    KERV_TRY(limits.maximum, read_flight_word(fields, base + ".max"));
    KERV_TRY(limits.acceleration, read_flight_word(fields, base + ".acc"));
    KERV_TRY(limits.deceleration, read_flight_word(fields, base + ".dacc"));
    if (limits.maximum < limits.minimum || limits.acceleration < 0 || limits.deceleration < 0)
        return invalid_data("invalid PT velocity limits");
    return limits;
}

} // namespace

FormatResult<FlightProfile> read_stall_spin_crash_params(const brf::BrfRecord& fields) {
    FlightProfile profile;
    DepartureProfile& departure = profile.departure;
    KERV_TRY(departure.warning_delay, read_flight_word(fields, "stallWarningDelay"));
    KERV_TRY(departure.stall_delay, read_flight_word(fields, "stallDelay"));
    KERV_TRY(departure.severity, read_flight_word(fields, "stallSeverity"));
    KERV_TRY(departure.pitch_down, read_flight_word(fields, "stallPitchDown"));
    KERV_TRY(departure.spin_entry, read_flight_word(fields, "spinEntry"));
    KERV_TRY(departure.spin_exit, read_flight_word(fields, "spinExit"));
    KERV_TRY(departure.spin_yaw, read_word_pair(fields, "spinYaw"));
    KERV_TRY(departure.spin_aoa, read_word_pair(fields, "spinAOA"));
    KERV_TRY(departure.spin_bank, read_word_pair(fields, "spinBank"));

    LandingLimits& landing = profile.landing;
    KERV_TRY(landing.forward_fps, read_flight_word(fields, "crashSpeedForward"));
    KERV_TRY(landing.side_fps, read_flight_word(fields, "crashSpeedSide"));
    KERV_TRY(landing.descent_fps, read_flight_word(fields, "crashSpeedVertical"));
    KERV_TRY(landing.pitch_degrees, read_flight_word(fields, "crashPitch"));
    KERV_TRY(landing.roll_degrees, read_flight_word(fields, "crashRoll"));

    DragProfile& drag = profile.drag;
    KERV_TRY(drag.rudder, read_flight_word(fields, "rudderDrag"));
    KERV_TRY(drag.flaps, read_flight_word(fields, "flapsDrag"));
    KERV_TRY(drag.gear, read_flight_word(fields, "gearDrag"));
    KERV_TRY(drag.airbrake, read_flight_word(fields, "airBrakesDrag"));
    KERV_TRY(drag.bay, read_flight_word(fields, "bayDrag"));
    KERV_TRY(drag.wheel, read_flight_word(fields, "wheelBrakesDrag"));

    KERV_TRY(profile.velocity[0], read_velocity_axis(fields, 'x'));
    KERV_TRY(profile.velocity[1], read_velocity_axis(fields, 'y'));
    KERV_TRY(profile.velocity[2], read_velocity_axis(fields, 'z'));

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
