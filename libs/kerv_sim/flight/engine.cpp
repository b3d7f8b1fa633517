#include "kerv_sim/flight/engine.hpp"

#include "kerv_sim/math.hpp"

#include <algorithm>
#include <cstddef>

namespace kerv_sim::flight::engine {

namespace {

// Afterburner damage.
constexpr std::size_t kAfterburnerDamage = 8;

std::uint8_t slots_for(std::uint8_t engine_count) {
    return engine_count == 0 ? std::uint8_t{1} : std::min<std::uint8_t>(engine_count, 4);
}

} // namespace

double carried_mass(const state::FlightState& state) {
    if (state.cheats.ignore_weapon_weights)
        return aircraft_systems::total_fuel(state.systems);
    return state.payload_lbs;
}

kerv_formats::FormatResult<void> set_payload_mass(state::FlightState& state, double payload_lbs) {
    const auto& mass = state::configuration_of(state).mass;
    const double gross = state.fuel_lbs + payload_lbs + mass.empty_lbs;
    if (!math::isfinite(payload_lbs) || payload_lbs < 0.0 || !math::isfinite(gross) ||
        gross > mass.max_takeoff_lbs)
        return kerv_formats::resource::invalid_data("payload outside aircraft mass limits");
    state.payload_lbs = payload_lbs;
    return {};
}

Power engine_power(const state::FlightState& state, std::uint8_t engine_count) {
    Power power;
    power.engine_count = engine_count;
    const double fuel = aircraft_systems::total_fuel(state.systems) + state.fuel_lbs;
    if (!state.engine_running || !(fuel > 0.0))
        return power;

    const auto& config = state::configuration_of(state);
    const auto& propulsion = config.propulsion;
    const bool afterburner = state.afterburner_selected &&
                             state.systems.damage_counts[kAfterburnerDamage] == 0 &&
                             state.throttle > config.equipment.afterburner_throttle &&
                             propulsion.afterburner_thrust_lbf > 0.0;
    const double thrust = afterburner ? propulsion.afterburner_thrust_lbf
                                      : propulsion.military_thrust_lbf * state.throttle;
    double flow = afterburner ? propulsion.afterburner_fuel_lbs_per_second
                              : propulsion.military_fuel_lbs_per_second * state.throttle;

    const auto& engine = state.systems.engine;
    const double fraction = engine.flameout_seconds > 0.0 ? 0.0 : engine.power_fraction;
    flow = flow * fraction;

    const double mass = state.fuel_lbs + config.mass.empty_lbs + carried_mass(state);
    const double lapse =
        math::exp(-math::fmax_keep(state.position_ft[1], 0.0) / config.tuning.thrust_lapse_feet);

    const std::uint8_t slots = slots_for(engine_count);
    std::uint8_t working = 0;
    for (std::uint8_t i = 0; i < slots; ++i)
        working += engine.engine_shut_down[i] ? 0 : 1;
    const double share = working == 0 ? 0.0 : fraction / static_cast<double>(working);
    for (std::uint8_t i = 0; i < slots; ++i) {
        if (!engine.engine_shut_down[i])
            power.acceleration[i] = share * thrust * lapse / mass * math::kGravity;
    }
    power.fuel_seconds = flow > 0.0 ? fuel / flow : 0.0;
    return power;
}

Power split_across_engines(std::uint8_t engine_count, double total, double fuel_seconds) {
    Power power;
    const std::uint8_t slots = slots_for(engine_count);
    for (std::uint8_t i = 0; i < slots; ++i)
        power.acceleration[i] = total / static_cast<double>(slots);
    power.engine_count = slots;
    power.fuel_seconds = fuel_seconds;
    return power;
}

} // namespace kerv_sim::flight::engine
