#include "kerv_sim/aircraft_systems/engine.hpp"

#include "kerv_sim/math.hpp"
#include "kerv_sim/models/config.hpp"

#include <cstddef>

namespace kerv_sim::aircraft_systems::engine {

namespace {

using kerv_sim::math::fmax_keep;
using kerv_sim::math::fmin_keep;
using kerv_sim::models::config::kTickSeconds;

constexpr double kFlameoutSeconds = 6.0;
constexpr double kRestartThrottle = 0.25;
constexpr double kCompressorFailSeconds = 30.0;

// The engines the shutdown rule walks: 1..4 whatever a decoded record holds.
std::size_t engine_slots(const EngineState& engine) {
    if (engine.engine_count == 0)
        return 1;
    return engine.engine_count > 4 ? 4 : engine.engine_count;
}

void lose_power(EngineState& engine, double amount) {
    engine.power_fraction = fmax_keep(0.0, engine.power_fraction - amount);
}

// Shuts one engine down, trying `first` and then every engine from engine 0 upwards.
void shut_down_one(EngineState& engine, std::size_t first) {
    const std::size_t count = engine_slots(engine);
    std::size_t chosen = count;
    if (first < count && !engine.engine_shut_down[first]) {
        chosen = first;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            if (!engine.engine_shut_down[i]) {
                chosen = i;
                break;
            }
        }
    }
    if (chosen == count)
        return;
    engine.engine_shut_down[chosen] = true;
    lose_power(engine, 1.0 / static_cast<double>(count));
}

} // namespace

void engine_damage(EngineState& engine, std::size_t kind) {
    switch (kind) {
    case 2:
        engine.power_fraction = 0.0;
        break;
    case 4:
        engine.flameout_seconds = kFlameoutSeconds;
        engine.restart_armed = false;
        break;
    case 5:
        lose_power(engine, 0.25);
        break;
    case 6:
        engine.power_fraction = fmin_keep(engine.power_fraction, 0.25);
        engine.severe_damage = true;
        break;
    case 7:
        lose_power(engine, 0.25);
        if (engine.compressor_damage < 255)
            ++engine.compressor_damage;
        break;
    case 9:
        shut_down_one(engine, 0);
        break;
    case 10:
        shut_down_one(engine, engine_slots(engine) - 1);
        break;
    default:
        break;
    }
}

std::vector<std::string> engine_condition_step(EngineState& engine, bool running, double throttle,
                                               double cooling, bool fire_burning) {
    std::vector<std::string> texts;
    if (engine.severe_damage)
        lose_power(engine, 0.005 * kTickSeconds);

    if (running && engine.compressor_damage > 0 && throttle > kRestartThrottle) {
        engine.compressor_strain_seconds +=
            static_cast<double>(engine.compressor_damage) * kTickSeconds;
        if (engine.compressor_strain_seconds >= kCompressorFailSeconds &&
            engine.power_fraction > 0.0) {
            engine.power_fraction = 0.0;
            texts.emplace_back("Compressor failed: engine power lost");
        }
    }

    double change;
    if (fire_burning)
        change = 10.0 * kTickSeconds;
    else if (running && cooling < 1.0)
        change = (6.0 * throttle + 0.1) * (1.0 - cooling) * kTickSeconds;
    else
        change = -2.0 * kTickSeconds;
    engine.heat_percent = fmin_keep(100.0, fmax_keep(0.0, engine.heat_percent + change));

    if (engine.heat_percent >= 100.0 && engine.power_fraction > 0.0) {
        engine.power_fraction = 0.0;
        texts.emplace_back("Engine failed from overheating");
    }
    if (engine.heat_percent >= 75.0 && !engine.overheat_warned) {
        engine.overheat_warned = true;
        texts.emplace_back("Engine overheating: reduce throttle");
    }

    if (engine.flameout_seconds > 0.0) {
        engine.flameout_seconds =
            fmax_keep(engine.flameout_seconds + -kTickSeconds, kFlameoutFloorSeconds);
        engine.restart_armed = engine.restart_armed || throttle <= kRestartThrottle;
        if (throttle > kRestartThrottle && engine.flameout_seconds <= kTickSeconds &&
            engine.restart_armed) {
            engine.flameout_seconds = 0.0;
            texts.emplace_back("Engine restarted");
        }
    }
    return texts;
}

} // namespace kerv_sim::aircraft_systems::engine
