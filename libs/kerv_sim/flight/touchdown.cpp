#include "kerv_sim/flight/touchdown.hpp"

#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::touchdown {
namespace {

using powered::params::PoweredLiftKind;

constexpr double kFpsPerKnotRecord = 1.6878098571;
constexpr double kFpsPerKnot = 1.68781;
// The nacelle angle of a tiltrotor at a nacelle fraction of 1.
constexpr double kRotorPercent = 97.5;

} // namespace

std::uint8_t aircraft_class_code(const kerv_formats::aircraft::AircraftRecord& record) {
    const double flags = kerv_formats::aircraft::brf_field_number(record, "flags");
    const bool flagged =
        !math::isnan(flags) && (math::sat_cast<std::int32_t>(flags) & 8) != 0;
    double top = 0.0;
    for (const auto& envelope : record.envelopes)
        for (const auto& point : envelope.points)
            top = math::fmax_keep(top, point.speed);
    const double top_kt = math::round(top / kFpsPerKnotRecord);
    if (flagged)
        return 0;
    if (record.identity == kerv_formats::aircraft::AircraftId::Ac130)
        return 1;
    const double max_takeoff = kerv_formats::aircraft::brf_field_number(record, "maxTakeoffWeight");
    const double env_max = kerv_formats::aircraft::brf_field_number(record, "envMax");
    if (max_takeoff >= 150000.0 || math::sat_cast<std::int32_t>(env_max) < 4)
        return 2;
    return top_kt <= 700.0 ? 3 : 4;
}

std::uint8_t hover_lift_class(const state::FlightState& state) {
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&state.model);
    if (variety == nullptr || variety->lift == nullptr)
        return 0;
    const auto control = [](double v) { return math::clamp_checked(v, 0.0, 1.0); };
    switch (variety->lift->kind) {
    case PoweredLiftKind::Tiltrotor:
        return control(state.powered.nacelle_fraction) * kRotorPercent >= 75.0 ? 1 : 0;
    case PoweredLiftKind::Helicopter:
        return 1;
    case PoweredLiftKind::VectorJet: {
        const double range = variety->lift->jet ? variety->lift->jet->nozzle_range_degrees : 0.0;
        return control(state.powered.nozzle_fraction) * range >= 60.0 ? 2 : 0;
    }
    }
    return 0;
}

Touchdown touchdown_state(const state::FlightState& state, const Contact& contact) {
    Touchdown t;
    const auto& v = state.velocity_fps;
    t.lift_class = hover_lift_class(state);
    t.ground_speed_kt = math::hypot(v[0], v[2]) / kFpsPerKnot;
    t.sink_fps = -v[1];
    if (contact.first)
        t.code = 0;
    else if (contact.second)
        t.code = 6;
    else if (t.lift_class == 0)
        t.code = 1;
    else if (contact.height_ft > 10.0)
        t.code = 2;
    else if (t.ground_speed_kt > (t.lift_class == 1 ? 20.0 : 10.0))
        t.code = 3;
    else
        t.code = v[1] < -10.0 ? 4 : 6;
    return t;
}

Touchdown rounded_extent_check(const state::FlightState& state, const Contact& contact) {
    return touchdown_state(state, contact);
}

} // namespace kerv_sim::flight::touchdown
