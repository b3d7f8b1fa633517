#include "kerv_sim/models/variety.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/brf.hpp"
#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/math.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>

namespace kerv_sim::models::variety {

namespace {

using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::aircraft::Envelope;
using kerv_formats::aircraft::EnvelopePoint;
using kerv_formats::resource::invalid_data;

// ---------------------------------------------------------------------------------------------
// Per-type models.

struct TypeRow {
    std::string_view model;
    std::string_view name;
    std::string_view shape;
    double ground_clearance_ft;
};

bool same_identity(const AircraftRecord& record, const TypeRow& row) {
    return record.name == row.name && record.shape == row.shape;
}

template <class Model>
FormatResult<Model> build_type(const AircraftRecord& record, const TypeRow& row,
                               bool identity_matches) {
    if (!identity_matches || !same_identity(record, row)) {
        return std::unexpected(kerv_formats::resource::make_format_error_owned(
            kerv_formats::ErrorKind::InvalidData,
            "aircraft identity does not match " + std::string(row.model)));
    }
    KERV_TRY(config::Configuration c,
             config::config_from_record(record, config::standard_tuning(),
                                        standard_equipment(row.ground_clearance_ft)));
    return Model{std::make_shared<const config::Configuration>(std::move(c))};
}

template <class Model>
FormatResult<Model> build_type(const AircraftRecord& record, const TypeRow& row,
                               AircraftId required) {
    return build_type<Model>(record, row, record.identity == required);
}

// ---------------------------------------------------------------------------------------------
// Variety registry.

struct VarietyRow {
    AircraftId id;
    std::string_view name;
    std::string_view shape;
    double ground_clearance_ft;
};

constexpr std::array<VarietyRow, 23> kVarietyRegistry{{
    {AircraftId::C130, "C-130", "C130.SH", 14.0},
    {AircraftId::Ac130, "AC-130U", "AC130.SH", 40.0 / 3.0},
    {AircraftId::E3, "E-3", "AWACS.SH", 38.0 / 3.0},
    {AircraftId::Il76, "IL-76", "IL76.SH", 50.0 / 3.0},
    {AircraftId::E2, "E-2C", "E2C.SH", 28.0 / 3.0},
    {AircraftId::Av8, "Av-8", "AV8.SH", 7.0},
    {AircraftId::Yak141, "Yak-141", "Y141.SH", 7.0},
    {AircraftId::V22, "V-22", "V22.SH", 13.0},
    {AircraftId::Ah64, "AH-64", "APA.SH", 23.0 / 3.0},
    {AircraftId::Mi24, "Mi-24", "HIND.SH", 10.0},
    {AircraftId::Ch47, "CH-47", "CH47.SH", 29.0 / 3.0},
    {AircraftId::Mig17, "MiG-17", "M17.SH", 14.0 / 3.0},
    {AircraftId::F4B, "F-4B", "F4J.SH", 20.0 / 3.0},
    {AircraftId::F4J, "F-4J", "F4J.SH", 20.0 / 3.0},
    {AircraftId::F4E, "F-4", "F4E.SH", 7.0},
    {AircraftId::F4G, "F-4G", "F4.SH", 7.0},
    {AircraftId::A7, "A-7", "A7.SH", 25.0 / 3.0},
    {AircraftId::F15, "F-15", "F15.SH", 9.0},
    {AircraftId::F16C, "F-16C", "F16.SH", 7.0},
    {AircraftId::F104, "F-104", "F104.SH", 13.0 / 3.0},
    {AircraftId::A10, "A-10", "A10.SH", 22.0 / 3.0},
    {AircraftId::B747, "B747", "B747.SH", 20.0},
    {AircraftId::A310, "A310", "A310.SH", 14.0},
}};

const VarietyRow* variety_row(AircraftId id) {
    for (const VarietyRow& row : kVarietyRegistry) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

// Transports and airliners align more slowly and cruise below their envelope's edge.
bool is_transport(AircraftId id) {
    return id == AircraftId::C130 || id == AircraftId::Ac130 || id == AircraftId::E3 ||
           id == AircraftId::Il76 || id == AircraftId::E2;
}
bool is_airliner(AircraftId id) {
    return id == AircraftId::B747 || id == AircraftId::A310;
}

double variety_alignment_rate(AircraftId id) {
    if (is_transport(id))
        return 0.4;
    if (is_airliner(id))
        return 0.3;
    return 0.7;
}

// ---------------------------------------------------------------------------------------------
// Envelope corrections.

// The first point whose altitude equals the envelope's largest altitude; the first point when
// none does (NaN altitudes).
std::size_t peak_index(const std::vector<EnvelopePoint>& points) {
    double highest = -std::numeric_limits<double>::infinity();
    for (const EnvelopePoint& p : points)
        highest = math::fmax_keep(highest, p.altitude_ft);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].altitude_ft == highest)
            return i;
    }
    return 0;
}

void scale_speeds(std::vector<Envelope>& envelopes, double speed_factor, double altitude_factor) {
    for (Envelope& envelope : envelopes) {
        std::vector<EnvelopePoint>& points = envelope.points;
        if (points.empty())
            continue;
        const std::size_t peak = peak_index(points);
        const double peak_speed = points[peak].speed;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > peak)
                points[i].speed = math::fmax_keep(peak_speed, points[i].speed * speed_factor);
            points[i].altitude_ft = points[i].altitude_ft * altitude_factor;
        }
    }
}

const AirspeedLimit* airspeed_limit_of(AircraftId id) {
    static const AirspeedLimit e3{
        {{0.0, 375.0}, {10000.0, 381.0}, {15000.0, 385.0}, {20000.0, 390.0}, {23000.0, 394.0}},
        0.887};
    static const AirspeedLimit b747{{{0.0, 375.0}}, 0.92};
    static const AirspeedLimit a310{{{0.0, 360.0}}, 0.84};
    switch (id) {
    case AircraftId::E3:
        return &e3;
    case AircraftId::B747:
        return &b747;
    case AircraftId::A310:
        return &a310;
    default:
        return nullptr;
    }
}

double table_speed(const AirspeedLimit& limit, double altitude_ft) {
    const auto& rows = limit.table;
    if (altitude_ft <= rows.front().first)
        return rows.front().second;
    if (altitude_ft >= rows.back().first)
        return rows.back().second;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (altitude_ft <= rows[i].first) {
            const auto& [a0, w0] = rows[i - 1];
            const auto& [a1, w1] = rows[i];
            return w0 + (w1 - w0) * (altitude_ft - a0) / (a1 - a0);
        }
    }
    return rows.back().second;
}

// The points of an envelope with the 5000-ft steps (5000..35000) inserted after its peak,
// speeds interpolated in altitude.
std::vector<EnvelopePoint> with_altitude_steps(const std::vector<EnvelopePoint>& points,
                                               std::size_t peak) {
    std::vector<EnvelopePoint> out(points.begin(), points.begin() + peak + 1);
    for (std::size_t i = peak + 1; i < points.size(); ++i) {
        const EnvelopePoint& from = points[i - 1];
        const EnvelopePoint& to = points[i];
        const auto insert = [&](double altitude) {
            if (altitude > std::min(from.altitude_ft, to.altitude_ft) &&
                altitude < std::max(from.altitude_ft, to.altitude_ft)) {
                const double speed = from.speed + (to.speed - from.speed) *
                                                      (altitude - from.altitude_ft) /
                                                      (to.altitude_ft - from.altitude_ft);
                out.push_back(EnvelopePoint{speed, altitude});
            }
        };
        if (to.altitude_ft < from.altitude_ft) {
            for (int k = 7; k >= 1; --k)
                insert(5000.0 * k);
        } else {
            for (int k = 1; k <= 7; ++k)
                insert(5000.0 * k);
        }
        out.push_back(to);
    }
    return out;
}

void limit_airspeed(std::vector<Envelope>& envelopes, const AirspeedLimit& limit) {
    const Envelope* reference = kerv_formats::aircraft::find_envelope(envelopes, 1);
    if (reference == nullptr)
        return;
    const std::vector<EnvelopePoint> reference_points = reference->points;

    std::vector<std::size_t> peaks;
    for (Envelope& envelope : envelopes) {
        if (envelope.points.empty()) {
            peaks.push_back(0);
            continue;
        }
        const std::size_t peak = peak_index(envelope.points);
        peaks.push_back(peak);
        envelope.points = with_altitude_steps(envelope.points, peak);
        for (std::size_t i = peak + 1; i < envelope.points.size(); ++i) {
            EnvelopePoint& p = envelope.points[i];
            const auto range =
                kerv_formats::aircraft::envelope_bounds(reference_points, p.altitude_ft);
            if (!range.has_value())
                continue;
            const double allowed = airspeed_limit_speed(limit, p.altitude_ft).speed_fps;
            p.speed = p.speed * math::fmin_keep(allowed / range->second, 1.0);
        }
    }

    // Faster load factors may not pass the corrected level-flight envelope.
    // The first 1G envelope is skipped below and the list keeps its size: its points stay put.
    const std::vector<EnvelopePoint>& level_points = reference->points;
    for (std::size_t e = 0; e < envelopes.size(); ++e) {
        Envelope& envelope = envelopes[e];
        if (envelope.g == 1)
            continue;
        for (std::size_t i = peaks[e] + 1; i < envelope.points.size(); ++i) {
            EnvelopePoint& p = envelope.points[i];
            const auto range = kerv_formats::aircraft::envelope_bounds(level_points, p.altitude_ft);
            if (range.has_value())
                p.speed = math::fmin_keep(p.speed, range->second);
        }
    }
}

} // namespace

const SharedConfiguration& model_configuration(const FlightModel& model) {
    return std::visit([](const auto& m) -> const SharedConfiguration& { return m.configuration; },
                      model);
}

config::Equipment standard_equipment(double ground_clearance_ft) {
    return config::Equipment{3.0, 0.2, 0.1, 0.35, 0.95, ground_clearance_ft};
}

FormatResult<F18FlightModel> build_f18_flight_model(const AircraftRecord& record) {
    return build_type<F18FlightModel>(record, {"F18FlightModel", "F/A-18D", "F18.SH", 8.0}, true);
}
FormatResult<RafaleCFlightModel> build_rafale_c_flight_model(const AircraftRecord& record) {
    return build_type<RafaleCFlightModel>(record, {"RafaleCFlightModel", "RAFALE", "RAF.SH", 8.0},
                                          true);
}
FormatResult<F14DFlightModel> build_f14d_flight_model(const AircraftRecord& record) {
    return build_type<F14DFlightModel>(record, {"F14DFlightModel", "F-14", "F14.SH", 8.0},
                                       AircraftId::F14);
}
FormatResult<A4EFlightModel> build_a4e_flight_model(const AircraftRecord& record) {
    const TypeRow row{"A4EFlightModel", "A-4E", "A4.SH", 26.0 / 3.0};
    if (record.identity != AircraftId::A4E || !same_identity(record, row))
        return build_type<A4EFlightModel>(record, row, false);
    KERV_TRY(config::Configuration c,
             config::config_from_record(record, config::standard_tuning(),
                                        standard_equipment(row.ground_clearance_ft)));
    // The A-4E flies a hybrid roll law next to its retail roll axis.
    if (c.controls.has_value())
        c.controls->hybrid_roll = control::LoadedAxis{-648, 648, 1296, 2592};
    return A4EFlightModel{std::make_shared<const config::Configuration>(std::move(c))};
}
FormatResult<X31FlightModel> build_x31_flight_model(const AircraftRecord& record) {
    return build_type<X31FlightModel>(record, {"X31FlightModel", "X-31", "F31.SH", 16.0 / 3.0},
                                      AircraftId::X31);
}
FormatResult<Mig29FlightModel> build_mig29_flight_model(const AircraftRecord& record) {
    return build_type<Mig29FlightModel>(
        record, {"Mig29FlightModel", "MiG-29", "MIG29.SH", 6.666666666667}, AircraftId::Mig29);
}
FormatResult<Su27FlightModel> build_su27_flight_model(const AircraftRecord& record) {
    return build_type<Su27FlightModel>(
        record, {"Su27FlightModel", "Su-27", "SU27.SH", 7.666666666667}, AircraftId::Su27);
}
FormatResult<Mig21FlightModel> build_mig21_flight_model(const AircraftRecord& record) {
    return build_type<Mig21FlightModel>(record, {"Mig21FlightModel", "MiG-21", "MIG21.SH", 6.0},
                                        AircraftId::Mig21);
}
FormatResult<Su25FlightModel> build_su25_flight_model(const AircraftRecord& record) {
    return build_type<Su25FlightModel>(
        record, {"Su25FlightModel", "Su-25", "SU25.SH", 7.666666666667}, AircraftId::Su25);
}
FormatResult<Mig23FlightModel> build_mig23_flight_model(const AircraftRecord& record) {
    return build_type<Mig23FlightModel>(
        record, {"Mig23FlightModel", "MiG-23", "MIG23.SH", 6.666666666667}, AircraftId::Mig23);
}
FormatResult<Su35FlightModel> build_su35_flight_model(const AircraftRecord& record) {
    return build_type<Su35FlightModel>(
        record, {"Su35FlightModel", "Su-35", "SU35.SH", 7.333333333333}, AircraftId::Su35);
}
FormatResult<F22FlightModel> build_f22_flight_model(const AircraftRecord& record) {
    // The F-22 flies with its own shape; the naval F-22 and the F/A-XX share the naval shape.
    const bool plain = record.identity == AircraftId::F22 && record.shape == "F22.SH";
    const bool naval =
        (record.identity == AircraftId::F22n || record.identity == AircraftId::Faxx) &&
        record.shape == "F22N.SH";
    const TypeRow row{"F22FlightModel", "F-22", record.shape, 7.666666666667};
    return build_type<F22FlightModel>(record, row, plain || naval);
}

std::optional<double> no_cruise_power(const PoweredLift&, const config::Configuration&) {
    return std::nullopt;
}

FormatResult<VarietyFlightModel> build_variety_flight_model(const AircraftRecord& record,
                                                            const CruisePower& cruise_power) {
    const VarietyRow* row = variety_row(record.identity);
    if (row == nullptr)
        return invalid_data("unregistered variety aircraft");
    if (record.name != row->name || record.shape != row->shape)
        return invalid_data("variety aircraft identity does not match its exact PT");

    config::Tuning tuning = config::standard_tuning();
    tuning.alignment_rate = variety_alignment_rate(record.identity);
    KERV_TRY(
        config::Configuration c,
        config::config_from_record(record, tuning, standard_equipment(row->ground_clearance_ft)));

    c.aerodynamics.envelopes = variety_envelopes(record);
    if (is_transport(record.identity) || is_airliner(record.identity))
        c.aerodynamics.level_speed_fraction = 0.96;

    const kerv_formats::brf::BrfStatement* flags = record.flight_fields.find("flags");
    if (flags == nullptr)
        return invalid_data("missing PLANE flags");
    KERV_TRY(const std::int32_t flag_bits, kerv_formats::brf::read_brf_number(*flags));
    c.hook_available = (flag_bits & (1 << 1)) != 0;

    KERV_TRY(c.controls, control::read_control_response(record));

    VarietyFlightModel model;
    model.id = record.identity;
    auto lift = flight::powered::params::powered_lift_from_record(record, c);
    if (lift.has_value()) {
        model.cruise_power = cruise_power ? cruise_power(*lift, c) : std::nullopt;
        model.lift = std::make_shared<const PoweredLift>(std::move(*lift));
    }

    // The corrections may leave the configuration outside its limits (inserted envelope
    // points, scaled altitudes): check it again rather than share an invalid one.
    KERV_TRY_VOID(config::validate_flight_limits(c));
    model.configuration = std::make_shared<const config::Configuration>(std::move(c));
    return model;
}

std::vector<Envelope> variety_envelopes(const AircraftRecord& record) {
    std::vector<Envelope> envelopes = record.envelopes;
    switch (record.identity) {
    case AircraftId::Ac130:
        scale_speeds(envelopes, 261.0 / 338.0, 1.0);
        break;
    case AircraftId::V22:
        scale_speeds(envelopes, 55.0 / 26.0, 25.0 / 7.0);
        break;
    case AircraftId::Ah64:
        scale_speeds(envelopes, 79.0 / 65.0, 1.0);
        break;
    default:
        if (const AirspeedLimit* limit = airspeed_limit_of(record.identity))
            limit_airspeed(envelopes, *limit);
        break;
    }
    return envelopes;
}

LimitSpeed airspeed_limit_speed(const AirspeedLimit& limit, double altitude_ft) {
    if (limit.table.empty())
        throw std::logic_error("airspeed limit table is empty");
    if (math::isnan(altitude_ft))
        return LimitSpeed{table_speed(limit, 0.0), 0.0, std::numeric_limits<double>::infinity()};
    const double h = math::clamp_checked(altitude_ft, -2000.0, 100000.0);
    // Within the clamped range the atmosphere always answers.
    const atmosphere::AtmosphereSample air = *atmosphere::standard_atmosphere(h);

    LimitSpeed out;
    out.calibrated_knots = table_speed(limit, h);
    const double v = out.calibrated_knots * 0.514444 / 340.294;
    const double impact = (math::pow(0.2 * (v * v) + 1.0, 3.5) - 1.0) * 101325.0;
    out.mach =
        math::sqrt(5.0 * (math::pow(impact / air.pressure_pa + 1.0, 0.2857142857142857) - 1.0));
    const double mach = math::fmin_keep(limit.mach_limit, out.mach);
    out.speed_fps = math::sqrt(401.8742 * air.temperature_k) * mach / 0.514444 * 1.68781;
    return out;
}

} // namespace kerv_sim::models::variety
