#pragma once
// The systems record of one flown aircraft: what damage has done to its engines, fuel, fluids,
// flight controls, structure and pilot, its nine fuel tanks, and the cockpit messages raised and
// not yet taken. Combat and the world record damage by kind (0..44); the flight step advances
// the record once per tick. Nothing here draws random numbers or reads a clock: the record is
// copied whole into checkpoints and standby copies.

#include "kerv_sim/aircraft_systems/engine.hpp"
#include "kerv_sim/aircraft_systems/fluids.hpp"
#include "kerv_sim/aircraft_systems/pilot.hpp"
#include "kerv_sim/aircraft_systems/structure.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_sim::aircraft_systems {

using engine::EngineState;
using fluids::FluidState;
using pilot::PilotState;
using structure::StructureState;

inline constexpr std::size_t kDamageKinds = 45;
inline constexpr std::size_t kTankCount = 9;
inline constexpr std::size_t kMaxMessages = 64;
// The longest text a message keeps, in bytes; longer texts are cut at a character boundary.
inline constexpr std::size_t kMaxMessageBytes = 255;

// Fields in declared order, which is also their checkpoint order.
struct ControlDamage {
    std::optional<double> throttle_jam;                 // throttle held by a jammed throttle
    std::array<double, 3> effectiveness{1.0, 1.0, 1.0}; // pitch, roll, yaw
    std::array<double, 3> bias{};                       // pitch, roll, yaw (bent surfaces)
    bool linkage_damaged = false;                       // output scaled by 0.3
    bool controls_unstable = false;                     // a 2 Hz oscillation is added

    bool operator==(const ControlDamage&) const = default;
};

// Fields in declared order, which is also their checkpoint order.
struct AircraftSystems {
    std::array<std::uint8_t, kDamageKinds> damage_counts{}; // saturating at 255
    EngineState engine;
    FluidState fluids;
    std::array<double, kTankCount> tank_fuel_lbs{};
    double initial_fuel_lbs = 0.0; // tank fuel at construction
    std::uint8_t fuel_leaks = 0;   // saturating at 255
    ControlDamage controls;
    StructureState structure;
    PilotState pilot;
    std::optional<std::uint64_t> last_hit_message_tick;
    std::vector<std::string> messages; // pending, oldest first, at most 64

    bool operator==(const AircraftSystems&) const = default;
};

// A fresh record. An engine count of 0 becomes 1 and counts above 4 become 4; the initial fuel
// is the tank sum, added in tank order.
AircraftSystems aircraft_systems_new(std::uint8_t engine_count,
                                     const std::array<double, kTankCount>& tank_fuel_lbs);

// The cockpit text of damage kind `kind` (0..35), or an empty view for the silent kinds.
std::string_view damage_message(std::size_t kind);

// Records one damage event. Kinds above 44 are ignored; `value` is read by kind 29 (the
// throttle a jammed throttle holds) only.
void apply_system_damage(AircraftSystems& systems, std::size_t kind, double value);

// Appends a copy of `text`, cut to 255 bytes at a character boundary, while fewer than 64
// messages are pending; otherwise drops it.
void push_system_message(AircraftSystems& systems, std::string_view text);

// One tick. `own_fuel_lbs` is the flight state's fuel outside the nine tanks (read and written).
void aircraft_systems_step(AircraftSystems& systems, bool engine_running, double throttle,
                           double load_factor, double damage_fraction, bool resting_on_ground,
                           double& own_fuel_lbs);

// True when the hydraulic pressure is above 0 and the counter of `kind` is 0. Used for the gear
// (16), flap (17) and airbrake (18) actuators. A kind of 45 or more is a programming error
// (std::out_of_range) when the pressure is up.
bool system_available(const AircraftSystems& systems, std::size_t kind);

// Whether the counter of `kind` is non-zero; a kind of 45 or more is a programming error.
bool has_system_damage(const AircraftSystems& systems, std::size_t kind);

bool autopilot_serviceable(const AircraftSystems& systems);

// The fuel in the nine tanks, tank 0 first.
double total_fuel(const AircraftSystems& systems);

// (initial fuel minus tank fuel, tank fuel).
std::pair<double, double> fuel_used_and_total(const AircraftSystems& systems);

// Burns `amount_lbs` from the tanks in order, the rest from `own_fuel_lbs` (not below 0).
// Ignored unless the amount is finite and above 0.
void draw_tank_fuel(AircraftSystems& systems, double& own_fuel_lbs, double amount_lbs);

// "Aircraft hit: N% damage", at most once per 480 ticks (a dropped text still starts the pause).
void post_hit_damage_message(AircraftSystems& systems, std::uint64_t tick, double damage_fraction);

// Marks a living, not ejected pilot dead, clears the wound and pushes `text`.
void kill_pilot(AircraftSystems& systems, std::string_view text);

// Marks the airframe lost (once): out of bounds, or overspeed when the flag is clear.
void mark_aircraft_lost(AircraftSystems& systems, bool out_of_bounds);

// The damage percentage shown for a fraction: rounded, 0..100, and never 100 below 1.
std::uint32_t damage_percent(double damage_fraction);

// "Damage D% | TEMP T% OIL O% HYD H% | Power P%".
std::string systems_status_line(const AircraftSystems& systems, double damage_fraction);

using Axes = std::array<double, 3>; // pitch, roll, yaw

// The control outputs after control damage, with the hydraulic pressure as authority.
Axes apply_control_damage(const AircraftSystems& systems, const Axes& input, const Axes& hold,
                          std::uint64_t tick);

// The same with the caller's authority: at or below 0 the surfaces hold where they are.
Axes control_response(const AircraftSystems& systems, const Axes& input, const Axes& hold,
                      std::uint64_t tick, double authority);

} // namespace kerv_sim::aircraft_systems
