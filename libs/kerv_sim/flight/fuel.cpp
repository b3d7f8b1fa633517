#include "kerv_sim/flight/fuel.hpp"

#include "kerv_sim/flight/actions.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/flight/envelope.hpp"
#include "kerv_sim/flight/powered/tiltrotor.hpp"
#include "kerv_sim/flight/timing.hpp"
#include "kerv_sim/flight/wreck.hpp"
#include "kerv_sim/math.hpp"

#include <limits>
#include <numbers>
#include <stdexcept>

namespace kerv_sim::flight::fuel {
namespace {

using kerv_formats::aircraft::Envelope;
using powered::params::PoweredLiftKind;

constexpr double kFpsPerKnot = 1.68781;
constexpr std::uint32_t kOverspeedLimitTicks = 1200;
constexpr std::uint32_t kOverspeedGraceTicks = 601;
constexpr std::uint32_t kOverspeedRollTicks = 120;
constexpr std::int16_t kOverspeedRollPercent = 25;
constexpr std::size_t kAfterburnerDamage = 8;
constexpr double kScaleTolerance = 0.0025;

std::optional<std::pair<double, double>> one_g_bounds(const state::FlightState& state,
                                                      double altitude_ft) {
    const Envelope* envelope = kerv_formats::aircraft::find_envelope(
        state::configuration_of(state).aerodynamics.envelopes, 1);
    if (envelope == nullptr)
        return std::nullopt;
    return kerv_formats::aircraft::envelope_bounds(envelope->points, altitude_ft);
}

std::optional<std::pair<double, double>> one_g_bounds(const state::FlightState& state) {
    return one_g_bounds(state, state.position_ft[1]);
}

bool engine_failed(const state::FlightState& state) {
    return state.systems.engine.flameout_seconds > 0.0 ||
           state.systems.engine.power_fraction <= 0.0;
}

// The upper speed bound of the overspeed check: the 1-G envelope's, or the rotor's limit.
std::optional<double> upper_bound(const state::FlightState& state) {
    const auto bounds = one_g_bounds(state);
    if (!bounds)
        return std::nullopt;
    const auto rotor = rotor_speed_limit(state);
    return rotor ? *rotor : bounds->second;
}

[[noreturn]] void generator_failure() {
    throw std::logic_error("bounded simulation generator");
}

} // namespace

void burn_fuel(state::FlightState& state, double amount_lbs) {
    if (state.cheats.unlimited_fuel || !math::isfinite(amount_lbs) || !(amount_lbs > 0.0))
        return;
    const auto before = state.systems.tank_fuel_lbs;
    aircraft_systems::draw_tank_fuel(state.systems, state.fuel_lbs, amount_lbs);
    double from_tanks = 0.0;
    for (std::size_t i = 0; i < before.size(); ++i)
        from_tanks += before[i] - state.systems.tank_fuel_lbs[i];
    state.payload_lbs = math::fmax_keep(state.payload_lbs - from_tanks, 0.0);
}

void run_aircraft_systems_step(state::FlightState& state) {
    if (state.destroyed)
        return;
    auto& systems = state.systems;
    const bool flamed_out = systems.engine.flameout_seconds > 0.0;
    double fuel = state.fuel_lbs;
    aircraft_systems::aircraft_systems_step(
        systems, state.engine_running, state.throttle, state.load_factor, state.heat,
        actions::rests_on_ground(state) && actions::researched_model_in_force(state), fuel);
    if (!state.cheats.unlimited_fuel)
        state.fuel_lbs = fuel;
    if (flamed_out && systems.engine.flameout_seconds == 0.0 && systems.engine.power_fraction > 0.0)
        state.engine_running = true;
    if (engine_failed(state)) {
        state.engine_running = false;
        state.afterburner_selected = false;
    }
    if (systems.structure.destroyed || systems.pilot.dead)
        state.destroyed = true;
}

bool afterburner_lit(const state::FlightState& state) {
    const auto* lift = actions::lift_handling(state);
    if (lift != nullptr && lift->kind == PoweredLiftKind::VectorJet &&
        state.powered.nozzle_fraction >= 0.2)
        return false;
    if (!state.engine_running)
        return false;
    const auto& c = state::configuration_of(state);
    if (aircraft_systems::has_system_damage(state.systems, kAfterburnerDamage) ||
        engine_failed(state) || !(c.propulsion.afterburner_thrust_lbf > 0.0) ||
        !(actions::fuel_aboard_lbs(state) > 0.0) || !state.afterburner_selected ||
        state.throttle <= c.equipment.afterburner_throttle)
        return false;
    return !state.destroyed;
}

std::optional<double> rotor_speed_limit(const state::FlightState& state) {
    if (!actions::in_research_mode(state))
        return std::nullopt;
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&state.model);
    if (variety == nullptr || variety->lift == nullptr || !variety->lift->rotor.has_value())
        return std::nullopt;
    const double never_exceed = variety->lift->rotor->never_exceed_kt;
    if (!math::isfinite(never_exceed) || !(never_exceed > 0.0))
        return std::nullopt;
    const auto& tilt = variety->lift->tiltrotor;
    if (!tilt)
        return never_exceed * kFpsPerKnot;
    const double angle =
        math::clamp_checked(state.powered.nacelle_fraction, 0.0, 1.0) * tilt->nacelle_range_degrees;
    const double kt = math::fmin_keep(
        powered::tiltrotor::conversion_corridor_at(tilt->corridor, angle).second, never_exceed);
    return kt * kFpsPerKnot *
           math::sqrt(envelope::air_density(0.0) / envelope::air_density(state.position_ft[1]));
}

std::pair<bool, double> overspeed_ratio(const state::FlightState& state) {
    if (state.native.has_value())
        return {false, 0.0};
    const auto bound = upper_bound(state);
    if (!bound || !(*bound > 0.0))
        return {false, 0.0};
    return {true, state.airspeed_fps / *bound};
}

bool overspeed_damage_enabled(const state::FlightState& state) {
    return state.cheats.damage == combat::live::DamageMode::Realistic;
}

void overspeed_check(state::FlightState& state) {
    if (state.destroyed || state.systems.structure.destroyed)
        return;
    const auto bound = state.native.has_value() ? std::nullopt : upper_bound(state);
    if (!bound || !(*bound > 0.0) || !(state.airspeed_fps / *bound > 1.0)) {
        state.overspeed_ticks = 0;
        return;
    }
    const std::uint32_t n = state.overspeed_ticks + 1;
    state.overspeed_ticks = n < kOverspeedLimitTicks ? n : kOverspeedLimitTicks;
    if (n < kOverspeedGraceTicks || !overspeed_damage_enabled(state))
        return;
    bool fails = n >= kOverspeedLimitTicks;
    if (!fails && n % kOverspeedRollTicks == 0) {
        auto& rng = state.research ? state.research->rng : state.native_rng;
        const auto roll =
            kerv_formats::flight_model::native_rng_percent_roll(rng, kOverspeedRollPercent);
        if (!roll)
            generator_failure();
        fails = *roll;
    }
    if (fails) {
        aircraft_systems::mark_aircraft_lost(state.systems, false);
        state.destroyed = true;
    }
}

double reference_weight_factor(const model::FlightModelHandle& model) {
    // In the model variant's order: the variety model, then the twelve per-type models.
    static constexpr double kFactors[] = {1.0,  1.33, 1.38, 0.85, 1.2,  1.0, 1.2,
                                          0.86, 0.73, 0.51, 0.78, 0.95, 0.42};
    static_assert(std::size(kFactors) == std::variant_size_v<model::FlightModelHandle>);
    return kFactors[model.index()];
}

double weight_factor(const state::FlightState& state) {
    if (!actions::in_research_mode(state) || timing::retail_stall_speeds_enabled())
        return 1.0;
    const auto& mass = state::configuration_of(state).mass;
    const double gross = mass.empty_lbs + state.fuel_lbs + engine::carried_mass(state);
    const double reference = mass.empty_lbs * reference_weight_factor(state.model);
    if (!math::isfinite(gross) || !(reference > 0.0))
        return 1.0;
    return math::sqrt(math::fmax_keep(gross, reference / 4.0) / reference);
}

models::config::Configuration scaled_flight_configuration(const state::FlightState& state,
                                                          std::span<const Envelope> envelopes,
                                                          double factor) {
    models::config::Configuration c = state::configuration_of(state);
    std::int32_t highest = 0;
    for (const Envelope& e : envelopes)
        highest = e.g > highest ? e.g : highest;
    c.aerodynamics.envelopes.clear();
    for (const Envelope& e : envelopes)
        c.aerodynamics.envelopes.push_back(envelope::scale_envelope(
            e, aircraft_systems::handling::envelope_row_factor(e.g, highest, factor)));
    return c;
}

void update_weight_envelope_scale(state::FlightState& state) {
    const double factor = weight_factor(state);
    const double current = state.envelope_weight_scale;
    const bool back_to_one = factor == 1.0 && current != 1.0;
    if (!back_to_one && math::fabs(factor / current - 1.0) < kScaleTolerance)
        return;
    state::SharedEnvelopes base = state.base_envelopes;
    if (!base)
        base = std::make_shared<const std::vector<Envelope>>(
            state::configuration_of(state).aerodynamics.envelopes);
    model::FlightModelHandle rebuilt = state.model;
    if (!model::build_exact_model(rebuilt, scaled_flight_configuration(state, *base, factor)))
        return;
    state.model = std::move(rebuilt);
    state.base_envelopes = std::move(base);
    state.envelope_weight_scale = factor;
}

double fuel_loading(const state::FlightState& state) {
    return (state.fuel_lbs + engine::carried_mass(state)) /
           state::configuration_of(state).mass.empty_lbs;
}

double envelope_speed_bound(const state::FlightState& state, double altitude_ft, double b) {
    const auto& c = state::configuration_of(state);
    const auto& envelopes = c.aerodynamics.envelopes;
    const auto one_g = one_g_bounds(state, altitude_ft);
    const double low = one_g ? (1.0 - b / 4.0) * one_g->first : 0.0;
    const auto next = envelope::higher_g_envelope_above(envelopes, altitude_ft, low);
    if (!next)
        return low;
    const double share = fuel_loading(state) * c.aerodynamics.loaded_elevator_percent / 100.0 /
                         static_cast<double>(next->g - 1);
    const double t = math::isnan(share) ? 0.0 : math::clamp_checked(share, 0.0, 1.0);
    return low + (next->min_speed_fps - low) * t;
}

std::optional<double> one_g_lower_speed(const state::FlightState& state) {
    const auto b = one_g_bounds(state);
    return b ? std::optional<double>(b->first) : std::nullopt;
}

std::optional<double> one_g_upper_speed(const state::FlightState& state) {
    const auto b = one_g_bounds(state);
    return b ? std::optional<double>(b->second) : std::nullopt;
}

bool hook_available(const state::FlightState& state) {
    return state::configuration_of(state).hook_available;
}

double nosewheel_fade(const state::FlightState& state) {
    if (!(state.gear_position >= 0.99) || !actions::rests_on_ground(state))
        return 0.0;
    const double mph = actions::horizontal_speed_fps(state) * 3600.0 / 5280.0;
    return math::clamp_checked((50.0 - mph) / 40.0, 0.0, 1.0);
}

double nosewheel_steer_angle(const state::FlightState& state, double rudder) {
    return math::clamp_checked(rudder, -1.0, 1.0) * (std::numbers::pi / 2.0) *
           nosewheel_fade(state);
}

void ground_impact_casualty(state::FlightState& state, double ground_height_ft) {
    if (!state.destroyed || state.wreck.has_value() ||
        !(state.position_ft[1] <=
          ground_height_ft + state::configuration_of(state).equipment.ground_clearance_ft))
        return;
    state.wreck = wreck::seeded_noise(0, state.tick, {0.0, 0.0, 0.0});
    state.wreck->phase = static_cast<std::uint8_t>(wreck::WreckPhase::Grounded);
    state.engine_running = false;
    state.afterburner_selected = false;
    state.afterburner_spool = 0.0;
    state.airspeed_fps = 0.0;
    state.velocity_fps = {0.0, 0.0, 0.0};
    state.climb_rate_fps = 0.0;
    state.heat = 1.0;
    auto& pilot = state.systems.pilot;
    if (!pilot.dead && !pilot.ejected) {
        pilot.dead = true;
        pilot.wound_seconds.reset();
        aircraft_systems::push_system_message(state.systems, "Pilot killed in ground impact");
    }
}

} // namespace kerv_sim::flight::fuel
