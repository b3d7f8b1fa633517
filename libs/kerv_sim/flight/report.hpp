#pragma once
// What a flight step leaves behind for displays, the cockpit, diagnostics, traces and replays:
// the step report, which holds what this step did and is reset by the caller before each step
// (a default-constructed `StepReport` is the reset report), and the step readout, the last
// figures of the airframe, kept between steps.

#include "kerv_sim/aircraft_systems/handling.hpp"
#include "kerv_sim/flight/airframe.hpp"
#include "kerv_sim/research.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace kerv_sim::flight::report {

using Axes = std::array<double, 3>; // pitch, roll, yaw

// The increments of the three jolt rates, the push speed and the magnitude.
struct JoltEvent {
    std::array<double, 3> rate_increments{};
    double push_fps = 0.0;
    double magnitude = 0.0;

    bool operator==(const JoltEvent&) const = default;
};

struct HoverReport {
    std::optional<double> collective;
    Axes stick_before{};
    Axes stick_after{};
    std::uint8_t mode_before = 0;
    std::uint8_t outcome = 0;

    bool operator==(const HoverReport&) const = default;
};

struct ControlReport {
    Axes stick_before{};
    Axes stick_after{};
    double hydraulic_pressure = 0.0;
    // Undisturbed controls read 1, 1, 1, 0, 0, 0.
    std::array<double, 6> control_effects{};
    std::array<std::uint8_t, 2> control_damage_flags{};

    bool operator==(const ControlReport&) const = default;
};

struct ThrottleCapture {
    double held = 0.0;
    double rate = 0.0;
    bool given = false;

    bool operator==(const ThrottleCapture&) const = default;
};

// The host's turbulence disturbance: four values and the bump flag.
struct AiCommand {
    std::array<double, 4> values{};
    std::uint8_t bump = 0;

    bool operator==(const AiCommand&) const = default;
};

// The touchdown members of a ground contact's details.
struct TouchdownDetail {
    // The touchdown grade (100 or 50) of a graded touchdown.
    std::uint32_t grade = 0;
    double pitch_deg = 0.0;
    double bank_deg = 0.0;
    std::array<double, 2> speeds{};
    double vertical_speed_fps = 0.0;
    std::uint64_t word = 0;
    std::uint16_t half_word = 0;

    bool operator==(const TouchdownDetail&) const = default;
};

struct ContactDetail {
    TouchdownDetail touchdown;
    std::array<double, 4> rolling{};
    std::array<std::uint8_t, 3> flags{};

    bool operator==(const ContactDetail&) const = default;
};

// The ground contact code of the step with the details its code carries: 0, 1, 2 and 7 the
// contact details, 5 the lift-off figure, 6 the nine words of an unsafe touchdown, 8 the strike
// byte; 3, 4 and 9 (none) carry nothing.
struct GroundContact {
    std::uint32_t code = 9;
    ContactDetail detail;
    double lift_off = 0.0;
    std::array<double, 9> unsafe{};
    std::uint8_t strike = 0;

    bool operator==(const GroundContact&) const = default;
};

// The airframe limits with the shaped pitch stick and the load-factor demand.
struct LimitTerms {
    airframe::AirframeLimits airframe;
    double pitch_out = 0.0;
    double demand = 0.0;

    bool operator==(const LimitTerms&) const = default;
};

struct TrimBlend {
    bool applied = false;
    double fixed_trim_rad = 0.0;
    double blend_weight = 0.0;

    bool operator==(const TrimBlend&) const = default;
};

struct GroundFlags {
    std::uint8_t profile_branch = 0;
    std::uint8_t engine_with_fuel = 0;
    std::uint8_t on_ground = 0;

    bool operator==(const GroundFlags&) const = default;
};

struct RollTerms {
    double target = 0.0;
    double low_speed_deflection = 0.0;

    bool operator==(const RollTerms&) const = default;
};

struct PitchTerms {
    double load_term = 0.0;
    double direct_term = 0.0;
    double blended_target = 0.0;

    bool operator==(const PitchTerms&) const = default;
};

struct Angles {
    double trim_alpha_rad = 0.0;
    double alpha_rad = 0.0;

    bool operator==(const Angles&) const = default;
};

struct TurnTerms {
    double alignment_rate = 0.0;
    double coordinated_turn = 0.0;
    double rudder = 0.0;
    double yaw_deflection = 0.0;
    double steering = 0.0;
    double research_rate = 0.0;
    double spare = 0.0;

    bool operator==(const TurnTerms&) const = default;
};

struct SpeedCap {
    bool capped = false;
    double speed_before_fps = 0.0;

    bool operator==(const SpeedCap&) const = default;
};

struct Masses {
    double mass_lbs = 0.0;
    double carried_mass_lbs = 0.0;
    double payload_lbs = 0.0;

    bool operator==(const Masses&) const = default;
};

struct Support {
    // Load along the body's up axis and the vertical specific force, g.
    double body_up_load_g = 0.0;
    double vertical_force_g = 0.0;
    double unsupported_share = 0.0;

    bool operator==(const Support&) const = default;
};

struct Surface {
    double altitude_ft = 0.0;
    // At the start of the step.
    double airspeed_fps = 0.0;
    std::array<double, 3> wind_fps{};
    // Horizontal ground speed.
    double ground_speed_fps = 0.0;
    bool runway_assessed = false;

    bool operator==(const Surface&) const = default;
};

struct EnvelopeTerms {
    double native_speed_cap = 0.0;
    double flap_factor = 0.0;
    double flap_lift = 0.0;
    double final_demand = 0.0;
    double stall_factor = 0.0;
    double stalled_demand = 0.0;
    double control_authority = 0.0;
    // Damage kind 25 (wing) is set.
    bool wing_damaged = false;

    bool operator==(const EnvelopeTerms&) const = default;
};

struct Deployment {
    double position = 0.0;
    // 2: free to move.
    std::uint8_t status = 0;
    std::uint8_t command = 0;

    bool operator==(const Deployment&) const = default;
};

struct EngineTerms {
    double throttle = 0.0;
    double afterburner_throttle = 0.0;
    double fuel_flow_lbs_per_second = 0.0;
    double thrust_lbf = 0.0;
    double density_ratio = 0.0;
    double power_fraction = 0.0;
    double effective_thrust_lbf = 0.0;
    // `afterburner_state_code` whenever the afterburner is not burning, else 7.
    std::uint8_t status_code = 7;
    std::uint8_t engine_running = 0;
    std::uint8_t fuel_exhausted = 0;
    std::uint8_t afterburner_lit = 0;
    std::uint8_t unlimited_fuel = 0;

    bool operator==(const EngineTerms&) const = default;
};

struct NativeFactors {
    double k1 = 1.0;
    double k2 = 1.0;
    double k3 = 1.0;
    double k4 = 1.0;
    double sigma = 0.0;
    double lambda = 1.0;
    double k1_lambda = 1.0;
    double k2_applied = 1.0;
    double k3_lambda = 1.0;
    std::uint32_t research_counter = 0;
    bool applied = false;

    bool operator==(const NativeFactors&) const = default;
};

struct ResearchTerms {
    // Absent when no research step ran.
    std::optional<research::ResearchStepReport> result;
    std::uint8_t departure_outcome = 0;
    std::array<double, 2> further{};

    bool operator==(const ResearchTerms&) const = default;
};

struct Crosswind {
    double taxi_factor = 0.0;
    double crosswind = 0.0;
    std::optional<aircraft_systems::handling::RunwayWind> assessment;

    bool operator==(const Crosswind&) const = default;
};

struct DamageTerms {
    std::array<double, 3> control_damage{};
    // Pitch, roll and yaw factor, roll and yaw offset, authority, drag term.
    std::array<double, 7> handling{};

    bool operator==(const DamageTerms&) const = default;
};

struct Holds {
    std::uint8_t at_rest = 0;
    std::uint8_t ground_hold = 0;

    bool operator==(const Holds&) const = default;
};

// The figures of one researched or powered step, in member order.
struct Telemetry {
    LimitTerms limits;
    TrimBlend trim_blend;
    GroundFlags ground_flags;
    RollTerms roll;
    PitchTerms pitch;
    Angles angles;
    TurnTerms turn;
    airframe::DragBreakdown drag;
    SpeedCap speed_cap;
    Masses masses;
    Support support;
    bool weights_ignored = false;
    Surface surface;
    EnvelopeTerms envelope;
    // Gear, flaps, airbrake, hook.
    std::array<Deployment, 4> deployments{};
    EngineTerms engine;
    NativeFactors native_factors;
    ResearchTerms research;
    Crosswind crosswind;
    DamageTerms damage;
    // pitch_out, roll_out, yaw_out.
    Axes stick{};
    Holds holds;

    bool operator==(const Telemetry&) const = default;
};

// Members in declared order; the defaults are the reset values.
struct StepReport {
    std::optional<std::array<double, 3>> jolt_applied;
    std::optional<JoltEvent> jolt_event;
    std::optional<HoverReport> hover;
    std::optional<Telemetry> telemetry;
    GroundContact ground_contact;
    std::optional<ThrottleCapture> throttle_capture;
    std::optional<AiCommand> ai_command;
    std::optional<ControlReport> controls;
    // The tick count after the step.
    std::uint64_t tick = 0;
    std::uint8_t rebound = 0;
    std::uint8_t step_outcome = 2;

    bool operator==(const StepReport&) const = default;
};

// Kept between steps.
struct StepReadout {
    std::uint64_t tick = 0;
    double load_demand = 0.0;
    double lift_load = 0.0;
    // g along the body's up axis; 0 before it is known.
    double load_factor = 0.0;
    double roll_rate_out = 0.0;
    double pitch_rate_out = 0.0;
    double yaw_rate_out = 0.0;
    double yaw_out = 0.0;
    double yaw_lag = 0.0;
    double rudder = 0.0;
    std::uint32_t research_counter = 0;
    // 5 without a research model.
    std::uint8_t departure_stage = 5;

    bool operator==(const StepReadout&) const = default;
};

} // namespace kerv_sim::flight::report
