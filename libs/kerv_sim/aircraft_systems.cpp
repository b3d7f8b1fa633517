#include "kerv_sim/aircraft_systems.hpp"

#include "kerv_sim/math.hpp"
#include "kerv_sim/models/config.hpp"

#include <cstdio>
#include <stdexcept>

namespace kerv_sim::aircraft_systems {

namespace {

using kerv_sim::math::fmax_keep;
using kerv_sim::math::fmin_keep;
using kerv_sim::models::config::kTickSeconds;

constexpr std::array<std::string_view, 36> kDamageMessages = {
    "Airframe hit",
    "Fuel leak",
    "Fuel feed failed",
    "Fuel fire",
    "Engine flameout: cycle throttle to restart",
    "Engine power reduced",
    "Severe engine damage",
    "Compressor damaged: throttle below 25%",
    "Afterburner failed",
    "Engine shutdown",
    "Engine shutdown",
    "Engine fire",
    "Oil pump damaged: reduce throttle",
    "Oil leak",
    "Hydraulic leak",
    "Hydraulic fire",
    "Landing gear jammed",
    "Flaps jammed",
    "Airbrake jammed",
    "Elevator damaged",
    "Elevator bent",
    "Ailerons damaged",
    "Ailerons bent",
    "Rudder damaged",
    "Rudder bent",
    "Wing damaged",
    "Wing destroyed",
    "Control linkage damaged",
    "Flight controls unstable",
    "Throttle jammed",
    "Structure weakened: avoid high G",
    "Flight sensors failed",
    "Instrument display failed",
    "Navigation failed",
    "Pilot wounded: return to base",
    "Critical fire: explosion imminent",
};

// Bent surfaces: pitch and yaw take the first entry, roll the second.
constexpr std::array<double, 2> kBendBias = {0.25, -0.25};

constexpr double kFireSeconds = 10.0;
constexpr double kCriticalFireSeconds = 5.0;
constexpr double kLeakLbsPerSecond = 4.0;
constexpr std::uint64_t kHitMessagePauseTicks = 480;

void saturating_increment(std::uint8_t& counter) {
    if (counter < 255)
        ++counter;
}

std::uint8_t checked_count(const AircraftSystems& systems, std::size_t kind) {
    if (kind >= kDamageKinds)
        throw std::out_of_range("index out of bounds");
    return systems.damage_counts[kind];
}

// The longest prefix of at most kMaxMessageBytes bytes that does not split a UTF-8 sequence.
std::string_view cut_message(std::string_view text) {
    if (text.size() <= kMaxMessageBytes)
        return text;
    std::size_t end = kMaxMessageBytes;
    // Back off over continuation bytes to the lead byte of the character that crosses the cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Fixed notation without decimals (the C library rounds the exact value, ties to even).
std::string fixed0(double value) {
    char buffer[64];
    const int written = std::snprintf(buffer, sizeof buffer, "%.0f", value);
    if (written < 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(written) < sizeof buffer
                                   ? static_cast<std::size_t>(written)
                                   : sizeof buffer - 1);
}

} // namespace

AircraftSystems aircraft_systems_new(std::uint8_t engine_count,
                                     const std::array<double, kTankCount>& tank_fuel_lbs) {
    AircraftSystems systems;
    systems.engine.engine_count = engine_count == 0 ? 1 : engine_count > 4 ? 4 : engine_count;
    systems.tank_fuel_lbs = tank_fuel_lbs;
    systems.initial_fuel_lbs = total_fuel(systems);
    return systems;
}

std::string_view damage_message(std::size_t kind) {
    return kind < kDamageMessages.size() ? kDamageMessages[kind] : std::string_view{};
}

void apply_system_damage(AircraftSystems& systems, std::size_t kind, double value) {
    if (kind >= kDamageKinds)
        return;
    saturating_increment(systems.damage_counts[kind]);
    if (kind < kDamageMessages.size())
        push_system_message(systems, kDamageMessages[kind]);
    engine::engine_damage(systems.engine, kind);

    ControlDamage& controls = systems.controls;
    switch (kind) {
    case 1:
        saturating_increment(systems.fuel_leaks);
        break;
    case 3:
    case 11:
        structure::start_fire(systems.structure, kFireSeconds);
        break;
    case 12:
        saturating_increment(systems.fluids.oil_pump_damage);
        break;
    case 13:
        saturating_increment(systems.fluids.oil_leaks);
        break;
    case 14:
        saturating_increment(systems.fluids.hydraulic_leaks);
        break;
    case 15:
        systems.fluids.hydraulic_pressure = 0.0;
        structure::start_fire(systems.structure, kFireSeconds);
        break;
    case 19:
        controls.effectiveness[0] *= 0.5;
        break;
    case 20:
        controls.bias[0] = kBendBias[0];
        break;
    case 21:
        controls.effectiveness[1] *= 0.5;
        break;
    case 22:
        controls.bias[1] = kBendBias[1];
        break;
    case 23:
        controls.effectiveness[2] *= 0.5;
        if (controls.bias[2] == 0.0)
            controls.bias[2] = 0.1;
        break;
    case 24:
        controls.bias[2] = kBendBias[0];
        break;
    case 25:
        systems.structure.wing_damaged = true;
        break;
    case 26:
        systems.structure.destroyed = true;
        break;
    case 27:
        controls.linkage_damaged = true;
        break;
    case 28:
        controls.controls_unstable = true;
        break;
    case 29:
        controls.throttle_jam = value;
        break;
    case 30:
        systems.structure.weakened = true;
        break;
    case 34:
        pilot::wound_pilot(systems.pilot);
        break;
    case 35:
        structure::start_fire(systems.structure, kCriticalFireSeconds);
        break;
    default:
        break;
    }
}

void push_system_message(AircraftSystems& systems, std::string_view text) {
    if (systems.messages.size() >= kMaxMessages)
        return;
    systems.messages.emplace_back(cut_message(text));
}

void aircraft_systems_step(AircraftSystems& systems, bool engine_running, double throttle,
                           double load_factor, double damage_fraction, bool resting_on_ground,
                           double& own_fuel_lbs) {
    if (systems.structure.destroyed || systems.pilot.dead)
        return;
    own_fuel_lbs = fmax_keep(0.0, own_fuel_lbs + static_cast<double>(systems.fuel_leaks) *
                                                     -kLeakLbsPerSecond * kTickSeconds);

    std::vector<std::string> texts = fluids::fluids_step(systems.fluids);
    const auto add = [&texts](std::vector<std::string> more) {
        for (std::string& text : more)
            texts.push_back(std::move(text));
    };
    add(engine::engine_condition_step(systems.engine, engine_running, throttle,
                                      fluids::effective_oil_pressure(systems.fluids),
                                      systems.structure.fire_seconds.has_value()));
    add(structure::structure_step(systems.structure, load_factor, damage_fraction));
    add(pilot::pilot_condition(systems.pilot, resting_on_ground));
    for (const std::string& text : texts)
        push_system_message(systems, text);
}

bool system_available(const AircraftSystems& systems, std::size_t kind) {
    if (!(systems.fluids.hydraulic_pressure > 0.0))
        return false;
    return checked_count(systems, kind) == 0;
}

bool has_system_damage(const AircraftSystems& systems, std::size_t kind) {
    return checked_count(systems, kind) != 0;
}

bool autopilot_serviceable(const AircraftSystems& systems) {
    constexpr std::array<std::size_t, 13> kBlocking = {19, 20, 21, 22, 23, 24, 25,
                                                       26, 27, 28, 14, 15, 31};
    for (const std::size_t kind : kBlocking) {
        if (systems.damage_counts[kind] != 0)
            return false;
    }
    return !(systems.engine.power_fraction < 0.5) && !systems.pilot.dead &&
           !systems.structure.destroyed;
}

double total_fuel(const AircraftSystems& systems) {
    double sum = 0.0;
    for (const double tank : systems.tank_fuel_lbs)
        sum += tank;
    return sum;
}

std::pair<double, double> fuel_used_and_total(const AircraftSystems& systems) {
    const double total = total_fuel(systems);
    return {systems.initial_fuel_lbs - total, total};
}

void draw_tank_fuel(AircraftSystems& systems, double& own_fuel_lbs, double amount_lbs) {
    if (!kerv_sim::math::isfinite(amount_lbs) || !(amount_lbs > 0.0))
        return;
    double remaining = amount_lbs;
    for (double& tank : systems.tank_fuel_lbs) {
        const double take = fmin_keep(remaining, tank);
        tank -= take;
        remaining -= take;
    }
    own_fuel_lbs = fmax_keep(0.0, own_fuel_lbs - remaining);
}

std::uint32_t damage_percent(double damage_fraction) {
    // A NaN fraction stays NaN through the clamp and converts to 0.
    const double clamped = kerv_sim::math::clamp_checked(damage_fraction, 0.0, 1.0);
    const auto percent =
        kerv_sim::math::sat_cast<std::uint32_t>(kerv_sim::math::round(clamped * 100.0));
    const std::uint32_t cap = damage_fraction >= 1.0 ? 100 : 99;
    return percent < cap ? percent : cap;
}

void post_hit_damage_message(AircraftSystems& systems, std::uint64_t tick, double damage_fraction) {
    if (systems.last_hit_message_tick.has_value()) {
        const std::uint64_t last = *systems.last_hit_message_tick;
        const std::uint64_t since = tick > last ? tick - last : 0;
        if (since < kHitMessagePauseTicks)
            return;
    }
    systems.last_hit_message_tick = tick;
    push_system_message(
        systems, "Aircraft hit: " + std::to_string(damage_percent(damage_fraction)) + "% damage");
}

void kill_pilot(AircraftSystems& systems, std::string_view text) {
    if (systems.pilot.dead || systems.pilot.ejected)
        return;
    systems.pilot.dead = true;
    systems.pilot.wound_seconds.reset();
    push_system_message(systems, text);
}

void mark_aircraft_lost(AircraftSystems& systems, bool out_of_bounds) {
    if (systems.structure.destroyed)
        return;
    systems.structure.destroyed = true;
    systems.structure.loss_cause = out_of_bounds;
    push_system_message(systems, out_of_bounds ? "Aircraft lost: out of bounds"
                                               : "Airframe failed: overspeed");
}

std::string systems_status_line(const AircraftSystems& systems, double damage_fraction) {
    const double power =
        systems.engine.flameout_seconds > 0.0 ? 0.0 : systems.engine.power_fraction * 100.0;
    std::string line = "Damage " + std::to_string(damage_percent(damage_fraction));
    line += "% | TEMP " + fixed0(systems.engine.heat_percent);
    line += "% OIL " + fixed0(fluids::effective_oil_pressure(systems.fluids) * 100.0);
    line += "% HYD " + fixed0(systems.fluids.hydraulic_pressure * 100.0);
    line += "% | Power " + fixed0(power);
    line += "%";
    return line;
}

Axes apply_control_damage(const AircraftSystems& systems, const Axes& input, const Axes& hold,
                          std::uint64_t tick) {
    return control_response(systems, input, hold, tick, systems.fluids.hydraulic_pressure);
}

Axes control_response(const AircraftSystems& systems, const Axes& input, const Axes& hold,
                      std::uint64_t tick, double authority) {
    if (authority <= 0.0)
        return hold;
    constexpr double kTwoPi = 6.283185307179586;
    const ControlDamage& controls = systems.controls;
    const double oscillation =
        controls.controls_unstable
            ? 0.2 * kerv_sim::math::sin(2.0 * kTwoPi * static_cast<double>(tick) / 120.0)
            : 0.0;
    const double linkage = controls.linkage_damaged ? 0.3 : 1.0;
    Axes output{};
    for (std::size_t axis = 0; axis < output.size(); ++axis) {
        const double raw =
            (input[axis] * controls.effectiveness[axis] + controls.bias[axis] + oscillation) *
            authority * linkage;
        output[axis] = kerv_sim::math::clamp_checked(raw, -1.0, 1.0);
    }
    return output;
}

} // namespace kerv_sim::aircraft_systems
