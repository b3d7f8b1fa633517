#include "kerv_sim/flight/setup.hpp"

#include "kerv_sim/flight/powered/hover_setup.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/math.hpp"

#include <stdexcept>
#include <utility>

namespace kerv_sim::flight::setup {

namespace {

using flight::powered::params::PoweredLiftKind;
using kerv_formats::aircraft::AircraftId;

constexpr double kStartHeadingRad = 0.3;
constexpr double kSin03 = 0.29552020666133955;
constexpr double kCos03 = 0.955336489125606;
// The z speed of the 450-kt start: one unit in the last place below the computed product.
constexpr double kStartSpeedNorthFps = 725.59191586999;

struct PoweredStart {
    double speed_fps = kStartSpeedFps;
    double throttle = 0.7;
    double thrust = 0.0;
    bool trim = false;
    double rotor_engaged = 0.0;
};

PoweredStart powered_start(const models::variety::VarietyFlightModel& model, double start_speed,
                           double altitude_ft, const RotorStart& rotor) {
    PoweredStart start;
    start.speed_fps = start_speed;
    const PoweredLift& lift = *model.lift;
    const auto& config = *model.configuration;
    if (lift.kind == PoweredLiftKind::VectorJet) {
        start.thrust =
            0.7 * config.propulsion.military_thrust_lbf *
            math::exp(-math::fmax_keep(altitude_ft, 0.0) / config.tuning.thrust_lapse_feet);
        return start;
    }
    start.rotor_engaged = 1.0;
    if (!lift.rotor.has_value())
        return start;
    const bool inputs = lift.jet.has_value() || rotor.rotor_inputs(lift, config);
    if (!inputs)
        start.speed_fps = 0.0;
    else
        start.speed_fps =
            envelope_start_speed(config.aerodynamics.envelopes, altitude_ft).value_or(0.0);
    start.throttle = 1.0;
    start.trim = true;
    return start;
}

} // namespace

double start_speed_within(double min_fps, double max_fps) {
    return math::fmin_keep(math::fmax_keep(1.3 * min_fps, 0.65 * max_fps), 0.95 * max_fps);
}

std::optional<double>
envelope_start_speed(std::span<const kerv_formats::aircraft::Envelope> envelopes,
                     double altitude_ft) {
    for (const auto& envelope : envelopes) {
        if (envelope.g != 1)
            continue;
        const auto bounds = kerv_formats::aircraft::envelope_bounds(envelope.points, altitude_ft);
        if (!bounds)
            return std::nullopt;
        return start_speed_within(bounds->first, bounds->second);
    }
    return std::nullopt;
}

RotorStart default_rotor_start() {
    return RotorStart{
        [](const PoweredLift& lift, const models::config::Configuration& config) -> bool {
            return powered::rotor::single_rotor_inputs(lift, config).has_value() ||
                   powered::rotor::tandem_rotor_inputs(lift, config).has_value() ||
                   powered::rotor::side_by_side_rotor_inputs(lift, config).has_value();
        },
        [](state::FlightState& state) { return powered::hover_setup::set_up_hover(state); },
    };
}

state::FlightState flight_setup(model::FlightModelHandle model,
                                const std::array<double, 3>& position_ft, const RotorStart& rotor) {
    state::FlightState s;
    s.model = std::move(model);
    const auto& config = state::configuration_of(s);
    const double altitude = position_ft[1];

    double speed = kStartSpeedFps;
    PoweredStart start;
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&s.model);
    if (variety != nullptr) {
        speed = envelope_start_speed(config.aerodynamics.envelopes, altitude).value_or(speed);
        start.speed_fps = speed;
        if (variety->lift != nullptr)
            start = powered_start(*variety, speed, altitude, rotor);
        if (variety->id == AircraftId::Ah64 || variety->id == AircraftId::Ch47) {
            s.gear_down = true;
            s.gear_position = 1.0;
        }
    }
    speed = start.speed_fps;

    s.position_ft = position_ft;
    s.heading_rad = kStartHeadingRad;
    s.airspeed_fps = speed;
    s.velocity_fps = {speed * kSin03, 0.0,
                      speed == kStartSpeedFps ? kStartSpeedNorthFps : speed * kCos03};
    s.throttle = start.throttle;
    s.engine_running = true;
    s.fuel_lbs = config.mass.internal_fuel_lbs;
    s.systems = aircraft_systems::aircraft_systems_new(1, {});
    s.load_factor = 1.0;
    s.control_authority = 1.0;
    s.envelope_weight_scale = 1.0;
    s.radar_on = true;
    s.aux_record = state::AuxRecord{1, 0, 0};

    auto rng = kerv_formats::flight_model::native_rng_seed_check(1);
    if (!rng)
        throw std::logic_error("native generator refused seed 1: " + rng.error().message);
    s.native_rng = *rng;

    auto& powered = s.powered;
    powered.flag_word = 1;
    powered.lift_engine_fractions[1] = 1.0;
    powered.nacelle_fraction = 1.0;
    powered.total_thrust_lbf = start.thrust;
    powered.engine_output = start.thrust;
    powered.rotor_engaged = {start.rotor_engaged, start.rotor_engaged};

    if (start.trim) {
        state::FlightState clone = s;
        if (rotor.trim(clone)) {
            powered.collective_position = clone.powered.collective_position;
            powered.lift_engine_fractions[2] = clone.powered.collective_position;
            powered.total_thrust_lbf = clone.powered.total_thrust_lbf;
        } else {
            powered.collective_position = 1.0;
            powered.lift_engine_fractions[2] = 1.0;
            powered.total_thrust_lbf = 0.0;
        }
    }
    return s;
}

kerv_formats::FormatResult<state::FlightState>
flight_setup_from_record(const kerv_formats::aircraft::AircraftRecord& record,
                         const std::array<double, 3>& position_ft, const RotorStart& rotor) {
    auto model = model::select_flight_model(record);
    if (!model)
        return std::unexpected(std::move(model.error()));
    return flight_setup(std::move(*model), position_ft, rotor);
}

} // namespace kerv_sim::flight::setup
