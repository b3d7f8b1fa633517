#pragma once
// The complete state of one simulated aircraft as the flight step sees it: flight model,
// motion and attitude, controls and deployables, engines, fuel and load, aircraft systems, the
// powered-lift state, the optional native and researched model states, the crew's seats, the
// wreck, the step's report and readout, and its own tick and random state.
//
// A plain value: copying it shares the flight model's configuration, the native model and the
// base envelopes (read-only, reference-counted) and copies everything else, the cockpit
// messages and the native error text included, so a copy continues exactly where the original
// would.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/tick.hpp"
#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/combat/live.hpp"
#include "kerv_sim/ejection.hpp"
#include "kerv_sim/flight/autopilot.hpp"
#include "kerv_sim/flight/model.hpp"
#include "kerv_sim/flight/powered.hpp"
#include "kerv_sim/flight/report.hpp"
#include "kerv_sim/flight/wreck.hpp"
#include "kerv_sim/models/config.hpp"
#include "kerv_sim/research.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kerv_sim::flight::state {

// What the last native tick produced, for traces and displays.
struct NativeReadout {
    // Native ticks run.
    std::uint64_t steps = 0;
    // The native model's own load factor and its lift over weight, g.
    double native_load = 0.0;
    double lift_load = 0.0;
    // The load along the body's up axis from the change of velocity over the tick, g.
    double measured_load = 0.0;
    // The departure record's body rates and the control reaction rates, rad/s.
    std::array<double, 3> body_rates{};
    std::array<double, 3> control_rates{};
    double yaw_axis = 0.0;
    double yaw_lag = 0.0;
    double tail = 0.0;
    double stall_fraction = 0.0;
    std::uint8_t departure_stage = 0;
    // Vertical air velocity, ft/s.
    double vertical_air_fps = 0.0;

    bool operator==(const NativeReadout&) const = default;
};

// The native (retail fixed-point) flight mode of a state.
struct NativeState {
    // None while native stepping works; else the text of the failure that stopped it.
    std::optional<std::string> error;
    std::shared_ptr<const models::config::NativeConfiguration> model;
    // The retail model's own state; its departure record carries the native departure stage.
    // None until the first native tick fills it from the flight state.
    std::optional<kerv_formats::flight_model::tick::NativeFlightState> block;
    // The native sine and arctangent tables, shared read-only by every aircraft.
    std::shared_ptr<const kerv_formats::flight_model::NativeTables> tables;
    // Native time since native flight began, 1/256 s, and the fraction of a unit carried
    // between ticks, in 1/120 of a unit (always below 120).
    std::int32_t clock_t = 0;
    std::uint16_t clock_remainder = 0;
    // The last native tick's output; none before the first succeeds.
    std::optional<kerv_formats::flight_model::tick::NativeDiagnosticOutput> last_output;
    NativeReadout readout;
};

// Carried with the state and saved with it; nothing in the flight step reads it.
struct AuxRecord {
    std::uint64_t word = 0;
    std::uint8_t first = 0;
    std::uint8_t second = 0;

    bool operator==(const AuxRecord&) const = default;
};

using SharedEnvelopes = std::shared_ptr<const std::vector<kerv_formats::aircraft::Envelope>>;

// World frame: x east, y up (altitude above sea level), z north; feet, seconds, radians.
struct FlightState {
    model::FlightModelHandle model;
    powered::PoweredState powered;
    aircraft_systems::AircraftSystems systems;
    autopilot::Autopilot autopilot;
    report::StepReport report;
    std::optional<NativeState> native;
    std::optional<research::ResearchState> research;
    std::optional<wreck::Wreck> wreck;
    report::StepReadout readout;
    std::optional<ejection::EjectionSeat> pilot_seat;
    std::optional<ejection::EjectionSeat> crew_seat;
    combat::live::Cheats cheats;

    // Motion and attitude.
    std::array<double, 3> position_ft{};
    // 0 north, increasing toward east; kept in [0, 2pi).
    double heading_rad = 0.0;
    double pitch_rad = 0.0;
    double bank_rad = 0.0;
    double airspeed_fps = 0.0;
    // Over the ground.
    std::array<double, 3> velocity_fps{};
    double roll_rate = 0.0;
    double pitch_rate = 0.0;
    std::array<double, 3> surface_deflection_rad{};
    double climb_rate_fps = 0.0;
    double load_factor = 0.0;
    double control_authority = 0.0;
    std::array<double, 3> jolt_rates{};
    // The pose figures of snapshots; not saved.
    std::array<double, 6> animation{};

    // Controls and deployables, 0..1 unless told otherwise.
    double throttle = 0.0;
    double gear_position = 0.0;
    double flaps_position = 0.0;
    double airbrake_position = 0.0;
    double hook_position = 0.0;
    bool gear_down = false;
    bool flaps_down = false;
    bool airbrake_out = false;
    bool hook_down = false;
    // -1..1.
    double vector_position = 0.0;
    bool vector_lock = false;
    std::int8_t vector_command = 0;
    std::array<double, 3> control_lag{};
    std::array<double, 3> airframe_damage{};
    std::array<double, 3> control_damage{};

    // Engines, fuel and mass (lb).
    bool engine_running = false;
    bool afterburner_selected = false;
    double afterburner_spool = 0.0;
    // Internal fuel, burned after the nine external tanks.
    double fuel_lbs = 0.0;
    // Stores carried, including the fuel in external tanks.
    double payload_lbs = 0.0;
    double heat = 0.0;
    bool destroyed = false;

    // Bookkeeping.
    std::uint64_t tick = 0;
    kerv_formats::flight_model::NativeRng native_rng;
    std::optional<std::uint64_t> eject_armed_tick;
    std::optional<std::uint64_t> spare_tick;
    // The model's unscaled envelopes, kept once weight rescaling replaces them.
    SharedEnvelopes base_envelopes;
    double envelope_weight_scale = 0.0;
    std::uint32_t overspeed_ticks = 0;
    AuxRecord aux_record;
    bool radar_on = false;
    bool jammer_on = false;
    // Read with the pose for snapshots; not saved.
    bool control_flag = false;
};

// The configuration of the state's flight model.
const models::config::Configuration& configuration_of(const FlightState& state);

} // namespace kerv_sim::flight::state
