#include "kerv_sim/models/config.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/brf.hpp"
#include "kerv_sim/math.hpp"

#include <cmath>
#include <utility>

namespace kerv_sim::models::config {

namespace {

using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::resource::invalid_data;


constexpr double kMinimumEnvelopeG = -20.0;
constexpr double kMaximumEnvelopeG = 30.0;
constexpr std::size_t kMaximumEnvelopes = 64;
constexpr std::size_t kMinimumEnvelopePoints = 3;
constexpr std::size_t kMaximumEnvelopePoints = 20;
constexpr double kMaximumEnvelopeAltitudeFt = 200000.0;

bool has_hook(AircraftId id) {
    return id == AircraftId::F18 || id == AircraftId::F14 || id == AircraftId::A4E ||
           id == AircraftId::F22n || id == AircraftId::Faxx;
}

// The fighters from F14 to Faxx carry a retail control response; the others have none.
bool reads_control_response(AircraftId id) {
    const auto value = static_cast<unsigned>(id);
    return value >= static_cast<unsigned>(AircraftId::F14) &&
           value <= static_cast<unsigned>(AircraftId::Faxx);
}

bool positive(double value) {
    return std::isfinite(value) && value > 0.0;
}
// Negative zero passes.
bool not_negative(double value) {
    return std::isfinite(value) && !(value < 0.0);
}
bool at_least_one_tick(double value) {
    return std::isfinite(value) && value >= kTickSeconds;
}

bool valid_mass_propulsion_aerodynamics_equipment(const Configuration& c) {
    const Mass& mass = c.mass;
    const Propulsion& propulsion = c.propulsion;
    const Aerodynamics& aero = c.aerodynamics;
    const Equipment& equipment = c.equipment;
    if (!positive(mass.empty_lbs) || !positive(mass.max_takeoff_lbs) ||
        !positive(propulsion.military_thrust_lbf) || !positive(aero.roll_limit_rad_per_second) ||
        !positive(aero.level_speed_fraction))
        return false;
    for (const double value :
         {mass.internal_fuel_lbs, propulsion.afterburner_thrust_lbf,
          propulsion.military_fuel_lbs_per_second, propulsion.afterburner_fuel_lbs_per_second,
          aero.loaded_drag_percent, aero.loaded_elevator_percent, aero.g_pull_drag_f8,
          aero.flaps_lift_f8, equipment.throttle_rate_per_second, equipment.ground_clearance_ft}) {
        if (!not_negative(value))
            return false;
    }
    if (mass.max_takeoff_lbs < mass.empty_lbs + mass.internal_fuel_lbs)
        return false;
    if (!at_least_one_tick(equipment.deployment_seconds) ||
        !at_least_one_tick(equipment.exhaust_seconds) ||
        !at_least_one_tick(equipment.control_seconds))
        return false;
    return std::isfinite(equipment.afterburner_throttle) && equipment.afterburner_throttle >= 0.0 &&
           equipment.afterburner_throttle <= 1.0;
}

bool valid_envelopes(const std::vector<kerv_formats::aircraft::Envelope>& envelopes) {
    if (envelopes.size() > kMaximumEnvelopes)
        return false;
    for (const auto& envelope : envelopes) {
        const double g = static_cast<double>(envelope.g);
        if (g < kMinimumEnvelopeG || g > kMaximumEnvelopeG)
            return false;
        if (envelope.points.size() < kMinimumEnvelopePoints ||
            envelope.points.size() > kMaximumEnvelopePoints)
            return false;
        for (const auto& point : envelope.points) {
            if (!not_negative(point.speed) || !not_negative(point.altitude_ft) ||
                point.altitude_ft > kMaximumEnvelopeAltitudeFt)
                return false;
        }
    }
    return kerv_formats::aircraft::find_envelope(envelopes, 1) != nullptr;
}

bool valid_native_limits(const kerv_formats::flight_model::FlightProfile& profile) {
    for (const auto& axis : profile.velocity) {
        if (axis.minimum > axis.maximum || axis.acceleration < 0 || axis.deceleration < 0)
            return false;
    }
    const auto& landing = profile.landing;
    if (landing.forward_fps < 0 || landing.side_fps < 0 || landing.descent_fps < 0 ||
        landing.pitch_degrees < 0 || landing.roll_degrees < 0)
        return false;
    const auto& departure = profile.departure;
    return departure.warning_delay >= 0 && departure.stall_delay >= 0 && departure.severity >= 0;
}

bool valid_tuning(const Tuning& t) {
    for (const double value : {t.legacy_roll_limit_rad_per_second, t.roll_response_seconds,
                               t.pitch_response_seconds, t.thrust_lapse_feet}) {
        if (!at_least_one_tick(value))
            return false;
    }
    for (const double value : {t.alignment_rate, t.rudder_rate, t.sideslip_drag, t.sideslip_force,
                               t.sideslip_roll, t.trim_degrees, t.pull_aoa_degrees_per_g,
                               t.tire_scrub_rate, t.rolling_deceleration, t.brake_deceleration}) {
        if (!not_negative(value))
            return false;
    }
    return true;
}

// Floating-point equality throughout, so a NaN on our side never matches.
bool agrees_with_native(const Configuration& c, const NativeConfiguration& native) {
    if (!(native.profile == c.native))
        return false;
    const auto& envelopes = c.aerodynamics.envelopes;
    if (native.envelopes.size() != envelopes.size())
        return false;
    for (std::size_t i = 0; i < envelopes.size(); ++i) {
        const auto& ours = envelopes[i];
        const auto& theirs = native.envelopes[i];
        if (ours.g != theirs.g || ours.points.size() != theirs.points.size())
            return false;
        for (std::size_t p = 0; p < ours.points.size(); ++p) {
            if (!(ours.points[p].speed == theirs.points[p].speed) ||
                !(ours.points[p].altitude_ft == theirs.points[p].altitude_ft))
                return false;
        }
    }
    const auto same = [](double ours, double theirs) { return ours == theirs; };
    return same(c.mass.empty_lbs, native.empty_weight) &&
           same(c.mass.max_takeoff_lbs, native.max_weight) &&
           same(c.propulsion.military_thrust_lbf, native.thrust) &&
           same(c.propulsion.afterburner_thrust_lbf, native.ab_thrust) &&
           same(c.aerodynamics.loaded_drag_percent, native.drag_loading) &&
           same(c.aerodynamics.loaded_elevator_percent, native.elevator_loading) &&
           same(c.aerodynamics.g_pull_drag_f8, native.pull_drag) &&
           same(c.aerodynamics.flaps_lift_f8, native.flaps_lift) &&
           same(c.aerodynamics.roll_limit_rad_per_second,
                static_cast<double>(native.axes[0].maximum) * math::kRadiansPerDegree);
}

} // namespace

FormatResult<double> read_flight_field(const AircraftRecord& record, std::string_view key) {
    const kerv_formats::brf::BrfStatement* statement =
        kerv_formats::aircraft::find_field(record, key);
    if (statement == nullptr) {
        return std::unexpected(kerv_formats::resource::make_format_error_owned(
            ErrorKind::InvalidData, "missing flight field " + std::string(key)));
    }
    KERV_TRY(const std::int32_t value, kerv_formats::brf::read_brf_number(*statement));
    return static_cast<double>(value);
}

FormatResult<Configuration> config_from_record(const AircraftRecord& record, const Tuning& tuning,
                                               const Equipment& equipment) {
    Configuration c;

    const kerv_formats::brf::BrfStatement* flags = record.flight_fields.find("flags");
    if (flags == nullptr)
        return invalid_data("missing PLANE flags");
    KERV_TRY(const std::int32_t flag_bits, kerv_formats::brf::read_brf_number(*flags));
    c.ejection_seat = (flag_bits & (1 << 4)) != 0;
    c.multi_crew = (flag_bits & (1 << 2)) != 0;

    c.hook_available = has_hook(record.identity);

    if (reads_control_response(record.identity)) {
        KERV_TRY(c.controls, control::read_control_response(record));
    }

    auto native = kerv_formats::flight_model::diagnostic::flight_model_diagnostic(record);
    if (native.has_value())
        c.joined_native = std::make_shared<const NativeConfiguration>(std::move(*native));
    else
        c.joined_native = std::unexpected(std::move(native).error().message);

    KERV_TRY(c.mass.empty_lbs, read_flight_field(record, "weight"));
    KERV_TRY(c.mass.internal_fuel_lbs, read_flight_field(record, "internalFuel"));
    KERV_TRY(c.mass.max_takeoff_lbs, read_flight_field(record, "maxTakeoffWeight"));
    KERV_TRY(c.propulsion.military_thrust_lbf, read_flight_field(record, "thrust"));
    KERV_TRY(c.propulsion.afterburner_thrust_lbf, read_flight_field(record, "aftThrust"));
    KERV_TRY(c.propulsion.military_fuel_lbs_per_second,
             read_flight_field(record, "fuelConsumption"));
    KERV_TRY(c.propulsion.afterburner_fuel_lbs_per_second,
             read_flight_field(record, "aftFuelConsumption"));

    c.aerodynamics.envelopes = record.envelopes;

    KERV_TRY(c.aerodynamics.loaded_drag_percent, read_flight_field(record, "loadedDrag"));
    KERV_TRY(c.aerodynamics.loaded_elevator_percent, read_flight_field(record, "loadedElevator"));
    KERV_TRY(c.aerodynamics.g_pull_drag_f8, read_flight_field(record, "_gpullDrag"));
    KERV_TRY(const double roll_limit_degrees, read_flight_field(record, "_brv.x.max"));
    c.aerodynamics.roll_limit_rad_per_second = roll_limit_degrees * math::kRadiansPerDegree;
    KERV_TRY(c.aerodynamics.flaps_lift_f8, read_flight_field(record, "flapsLift"));
    c.aerodynamics.level_speed_fraction = 1.0;

    const kerv_formats::brf::BrfStatement* turbulence =
        record.flight_fields.find("turbulencePercent");
    if (turbulence == nullptr)
        return invalid_data("missing turbulencePercent");
    KERV_TRY(const std::int32_t turbulence_percent,
             kerv_formats::brf::read_brf_number(*turbulence));
    if (turbulence_percent < -32768 || turbulence_percent > 32767)
        return invalid_data("turbulencePercent outside signed word");
    c.turbulence_percent = static_cast<std::int16_t>(turbulence_percent);

    KERV_TRY(c.native,
             kerv_formats::flight_model::read_stall_spin_crash_params(record.flight_fields));

    c.equipment = equipment;
    c.tuning = tuning;
    KERV_TRY_VOID(validate_flight_limits(c));
    return c;
}

FormatResult<void> validate_flight_limits(const Configuration& configuration) {
    if (configuration.turbulence_percent < 0)
        return invalid_data("negative turbulencePercent");
    if (!valid_mass_propulsion_aerodynamics_equipment(configuration))
        return invalid_data("invalid mass, propulsion, aerodynamic or equipment configuration");
    if (!valid_envelopes(configuration.aerodynamics.envelopes))
        return invalid_data("invalid flight envelopes (1G required)");
    if (!valid_native_limits(configuration.native))
        return invalid_data("invalid native flight limits");
    if (auto tuning = validate_tuning(configuration.tuning); !tuning)
        return std::unexpected(tuning.error());
    return {};
}

FormatResult<Tuning> validate_tuning(const Tuning& tuning) {
    if (!valid_tuning(tuning))
        return invalid_data("invalid aircraft tuning");
    return tuning;
}

FormatResult<std::shared_ptr<const NativeConfiguration>>
resolve_native_configuration(const Configuration& configuration) {
    if (!configuration.joined_native.has_value()) {
        return std::unexpected(kerv_formats::resource::make_format_error_owned(
            ErrorKind::InvalidData,
            "native flight configuration unavailable: " + configuration.joined_native.error()));
    }
    const std::shared_ptr<const NativeConfiguration>& native = *configuration.joined_native;
    if (native == nullptr || !agrees_with_native(configuration, *native)) {
        return invalid_data("edited host configuration differs from resolved native "
                            "configuration; native activation is unavailable");
    }
    return native;
}

} // namespace kerv_sim::models::config
