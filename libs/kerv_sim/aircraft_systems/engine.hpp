#pragma once
// The engine share of an aircraft's systems: heat, the power the engines can still deliver,
// flameout and restart, per-engine shutdown and a damaged compressor. Advanced once per tick by
// the systems step; its damage rule is called for every recorded damage kind.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kerv_sim::aircraft_systems::engine {

// The rest value of a flameout timer that has run down: the restart condition compares against
// one tick, so the timer must stay above 0 until the restart itself clears it.
inline constexpr double kFlameoutFloorSeconds = 2.220446049250313e-16;

// Fields in declared order, which is also their checkpoint order.
struct EngineState {
    double heat_percent = 0.0;
    double power_fraction = 1.0;
    // 0 while lit; after a flameout counts down from 6 s to the floor above.
    double flameout_seconds = 0.0;
    std::uint8_t engine_count = 1; // 1..4
    std::array<bool, 4> engine_shut_down{};
    bool severe_damage = false;
    std::uint8_t compressor_damage = 0; // saturating
    double compressor_strain_seconds = 0.0;
    // The throttle has been at or below 25 % since the last flameout.
    bool restart_armed = false;
    bool overheat_warned = false;

    bool operator==(const EngineState&) const = default;
};

// The engine's share of damage kind `kind`: kinds 2, 4, 5, 6, 7, 9 and 10 act, every other kind
// changes nothing.
void engine_damage(EngineState& engine, std::size_t kind);

// One tick. `cooling` is the effective oil pressure; returns the cockpit texts raised, in order.
std::vector<std::string> engine_condition_step(EngineState& engine, bool running, double throttle,
                                               double cooling, bool fire_burning);

} // namespace kerv_sim::aircraft_systems::engine
