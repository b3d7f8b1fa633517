#include "kerv_sim/flight/codes.hpp"

#include "kerv_sim/math.hpp"

#include <cstddef>

namespace kerv_sim::flight::codes {

namespace {

using flight::powered::params::PoweredLiftKind;

constexpr std::uint8_t kNoStage = 5;
constexpr std::size_t kAfterburnerDamage = 8;

// The powered lift of a variety model flying the researched model, or null.
const models::variety::PoweredLift* researched_lift(const state::FlightState& state) {
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&state.model);
    if (variety == nullptr || !state.research.has_value())
        return nullptr;
    return variety->lift.get();
}

} // namespace

std::uint8_t departure_stage_code(const state::FlightState& state, double ground_ft) {
    if (state.destroyed)
        return kNoStage;
    const auto& config = state::configuration_of(state);
    const double altitude = state.position_ft[1];
    if (altitude <= ground_ft + config.equipment.ground_clearance_ft)
        return kNoStage;

    if (const auto* lift = researched_lift(state)) {
        double hover = 0.0;
        switch (lift->kind) {
        case PoweredLiftKind::Helicopter:
            return kNoStage;
        case PoweredLiftKind::VectorJet:
            hover = state.powered.nozzle_fraction;
            break;
        case PoweredLiftKind::Tiltrotor: {
            const double t =
                math::clamp_data((state.powered.nacelle_fraction * 97.5 - 30.0) / 45.0, 0.0, 1.0);
            hover = t * t * (3.0 - 2.0 * t);
            break;
        }
        }
        if (hover > 0.5)
            return kNoStage;
    }

    if (state.native.has_value()) {
        const auto& block = state.native->block;
        if (block.has_value()) {
            const auto stage = static_cast<std::uint8_t>(block->departure_state.stage);
            if (stage != 0)
                return stage;
        }
        return kNoStage;
    }

    if (state.research.has_value()) {
        if (state.research->on_ground != 0)
            return kNoStage;
        return state.research->stage == 0 ? kNoStage : state.research->stage;
    }

    for (const auto& envelope : config.aerodynamics.envelopes) {
        if (envelope.g != 1)
            continue;
        const auto bounds = kerv_formats::aircraft::envelope_bounds(envelope.points, altitude);
        if (!bounds || bounds->first <= state.airspeed_fps)
            return kNoStage;
        return 1;
    }
    return kNoStage;
}

std::uint8_t afterburner_state_code(const state::FlightState& state) {
    if (!state.afterburner_selected)
        return 7;
    if (!state.engine_running)
        return 0;
    if (state.systems.damage_counts[kAfterburnerDamage] != 0)
        return 1;
    const auto& engine = state.systems.engine;
    if (engine.flameout_seconds > 0.0 || engine.power_fraction <= 0.0)
        return 2;
    const auto& config = state::configuration_of(state);
    if (config.propulsion.afterburner_thrust_lbf <= 0.0)
        return 3;
    if (state.fuel_lbs + aircraft_systems::total_fuel(state.systems) <= 0.0)
        return 4;
    if (state.throttle <= config.equipment.afterburner_throttle)
        return 5;
    const auto* lift = researched_lift(state);
    if (lift != nullptr && lift->kind == PoweredLiftKind::VectorJet &&
        state.powered.nozzle_fraction >= 0.2)
        return 6;
    return 7;
}

} // namespace kerv_sim::flight::codes
