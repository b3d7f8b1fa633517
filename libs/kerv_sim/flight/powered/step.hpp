#pragma once
// The powered step: one 1/120 s tick of a powered-lift aircraft (lift jet, helicopter, tandem
// rotor, tiltrotor). It chooses the aircraft's force law, runs the shared frame of the tick
// around it (levers, weight and basis, forces, rotor speed and its counters, rotation,
// translation with the 6000 ft/s cap, the flight summary and the report, wind, position, the
// ground under the new position, the research model's hand-over and ground contact) and lets the
// law decide its own outcomes (rollover, rotor strike, settling on the ground).
//
// A force law is a `ForceLaw`: the frame calls its hooks in the frame's order within one call of
// `run_frame`. Each law has its own entry point that builds its law object on the stack and runs
// the frame with it; `powered_step` picks the entry point:
//   1. side-by-side rotor inputs answer: the tiltrotor law (`tiltrotor::tiltrotor_law`);
//   2. single-rotor inputs answer: the helicopter law (`helicopter::helicopter_law`);
//   3. tandem rotor inputs answer: the tandem law (`tandem::tandem_law`);
//   4. the lift has jet parameters: the jet law (`jet::jet_law`);
//   5. otherwise a programming error "<kind> has no force law".
//
// Mapping onto the flight state: the body rates of the step are the readout's roll, pitch and
// yaw rates (`readout.*_rate_out`, kept between ticks); the last body rates are the state's
// `roll_rate` and `pitch_rate`; the lagged rudder is `control_lag[0]`; the research adapter is
// `research`; the last report is `report.telemetry`. Of the telemetry's handling factors the
// laws read the yaw factor as rudder gain, the yaw offset as rudder base, the authority as lift
// multiplier and the drag term as store drag percentage.

#include "kerv_sim/flight/gear_contact.hpp"
#include "kerv_sim/flight/ground.hpp"
#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/powered.hpp"
#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/powered/sas.hpp"
#include "kerv_sim/flight/report.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/models/config.hpp"
#include "kerv_sim/research.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kerv_sim::flight::powered::step {

using geometry::Basis;
using geometry::Vec3;
// Pitch, roll, pedal; each -1..1.
using Controls = sas::Controls;

inline constexpr double kTickSeconds = 1.0 / 120.0;
inline constexpr double kGravityFps2 = 32.174;
// Gravity's change of the vertical velocity in one tick.
inline constexpr double kGravityPerTick = -32.174 / 120.0;
inline constexpr double kSpeedCapFps = 6000.0;
// 15 degrees.
inline constexpr double kRolloverBankRad = 0.2617993877991494;

// The ground under (x, z) through the step's one-entry cache: the query is asked only when the
// cache is empty or holds other coordinates (compared bit for bit).
class GroundLookup {
public:
    template <ground::GroundQuery Q>
    GroundLookup(input::GroundMemo& cache, const Q& query)
        : cache_(&cache), query_(&query), call_(&call<Q>) {}

    input::GroundSample operator()(double x_ft, double z_ft) const;

private:
    template <class Q> static input::GroundSample call(const void* query, double x, double z) {
        return (*static_cast<const Q*>(query))(x, z);
    }

    input::GroundMemo* cache_;
    const void* query_;
    input::GroundSample (*call_)(const void*, double, double);
};

// Everything one tick works with. The caller's inputs come first; the frame fills the rest as
// the tick goes on (each group says when).
struct PoweredTick {
    state::FlightState& state;
    // The step's own copy of the aircraft's powered lift.
    const params::PoweredLift& lift;
    const models::config::Configuration& configuration;
    // The stick after the control trim.
    Controls controls{};
    // The ground under the aircraft before the step.
    input::GroundSample tick_sample{};
    // Handed unchanged to ground contact.
    double ground_wind_term = 0.0;
    // The tick's report, prepared by the flight step and completed here.
    report::Telemetry& report;
    GroundLookup ground;
    gear_contact::GearContact& contact;
    bool afterburner_lit = false;
    double fuel_flow_lbs_per_second = 0.0;

    // Before the law's forces (frame steps 3 to 5).
    // Set when easy flight physics is off: the law's switch bytes are all set.
    bool switches = false;
    double weight_lbs = 0.0;
    double mass_slugs = 0.0;
    // From heading, pitch and bank at the start of the tick.
    Basis basis{};
    // slug/ft^3 at the altitude.
    double density = 0.0;
    // The state's velocity at the start of the tick, relative to the air.
    Vec3 air_velocity{};

    // After translation (frame step 10).
    // The world force of the law (lbf) as used for translation.
    Vec3 force{};
    double speed_before_cap_fps = 0.0;
    // Up component of the law's world force over the weight, and 1 minus it within 0..1.
    double vertical_force_ratio = 0.0;
    double unloading = 0.0;

    // After the move (frame steps 15 and 16).
    std::array<double, 3> position_before{};
    input::GroundSample ground_sample{};
};

// What the frame integrates: world force (lbf), body moments (roll, pitch, yaw; ft lbf) and
// damping gains (per rad/s).
struct LawForces {
    Vec3 force{};
    Vec3 moment{};
    Vec3 damping{};
};

// The rotor of a rotor law after its speed update: the new rotor-speed ratio and whether a
// disc's retreating-blade-stall factor exceeds 0.05 this tick.
struct RotorTick {
    double rotor_speed_ratio = 0.0;
    bool blade_stall = false;
};

// The law's part of the flight summary.
struct LawSummary {
    double commanded_load_factor = 1.0;
    double lift_ratio = 0.0;
    // The augmented pedal (the jet: its pedal input).
    double law_figure = 0.0;
};

// One force law, called by `run_frame` in this order within one tick. A law object lives for
// one tick and may keep what its hooks compute for the later ones.
class ForceLaw {
public:
    virtual ~ForceLaw() = default;

    // Frame step 2: the lever followers (rotor laws: `follow_collective`).
    virtual void follow_levers(PoweredTick& tick) = 0;
    // Frame step 6: stability augmentation, the law's force routines and the engine power.
    virtual LawForces forces(PoweredTick& tick) = 0;
    // Frame step 7: the rotor-speed update; none for a law without a rotor. The frame then
    // advances the rotor counters from the answer.
    virtual std::optional<RotorTick> rotor_speed(PoweredTick& tick) = 0;
    // After rotation, before translation: a law may change the world force (drag that depends
    // on the tick's figures). The default leaves it.
    virtual void before_translation(PoweredTick& tick, LawForces& forces);
    // Whether the speed before the 6000 ft/s cap goes to the report (jet and tiltrotor).
    virtual bool records_uncapped_speed() const = 0;
    // Frame step 11.
    virtual LawSummary summary(PoweredTick& tick) = 0;
    // Frame step 12: the law's fields of the report; the frame copies the report into the state
    // afterwards.
    virtual void write_report(PoweredTick& tick) = 0;
    // Frame step 14, before the position moves: whether the aircraft is rolling over.
    virtual bool rollover_precheck(PoweredTick& tick) = 0;
    // Frame step 17: the research adapter, taken out of the state. The default clears its
    // per-tick stall outputs and its departure state without advancing its clock
    // (`clear_research_outputs`).
    virtual void use_research_adapter(PoweredTick& tick, research::ResearchState& adapter);
    // Frame step 19, after ground contact.
    virtual void outcomes(PoweredTick& tick, bool rolling_over) = 0;
};

// Runs the frame of one tick with `law`.
void run_frame(PoweredTick& tick, ForceLaw& law);

// ---------------------------------------------------------------------------------------------
// Pieces of the frame that laws use.

// "VectorJet", "Tiltrotor" or "Helicopter".
std::string_view powered_lift_kind_name(params::PoweredLiftKind kind);
// The programming error of a lift no law applies to: "<kind> has no force law".
[[noreturn]] void throw_no_force_law(params::PoweredLiftKind kind);

// Rotor laws, frame step 2: while the hydraulics deliver power the collective moves toward its
// command by at most 1/60 and stays within 0..1.
void follow_collective(state::FlightState& state);
// Frame step 7's counters: underspeed (ratio below 0.8), overspeed (above 1.1) and blade stall;
// each counts consecutive ticks, saturates and restarts from 0 outside its condition.
void count_rotor_ticks(PoweredState& powered, const RotorTick& rotor);
// Adds one to a saturating tick counter when `condition` holds, else resets it.
std::uint32_t count_ticks(std::uint32_t counter, bool condition);
// What the research model clears when a tick begins on the ground: the per-tick stall outputs
// and the departure state (stage, timer, direction, decaying spin rate). The clock stays.
void clear_research_outputs(research::ResearchState& adapter);
// Rotor laws: (minimum, maximum) speed (ft/s) of the 1-G envelope at the altitude, looked up no
// higher than the envelope's highest point; (200, 600) where it has no range. No 1-G envelope
// is a programming error.
std::array<double, 2> one_g_speed_limits(const models::config::Configuration& configuration,
                                         double altitude_ft);
// The report fields every law writes the same way: throttle, afterburner throttle, fuel flow
// (0 while the engine is stopped), afterburner state code, engine-running, out-of-fuel,
// unlimited-fuel, the weight, fuel aboard, payload, the load factor, the vertical force ratio
// and its unloading, and the weapon-weights switch.
void write_common_report(PoweredTick& tick);
// The handling inputs the flight step placed in the report.
double report_lift_multiplier(const report::Telemetry& report);
double report_store_drag_percent(const report::Telemetry& report);
double report_rudder_gain(const report::Telemetry& report);
double report_rudder_base(const report::Telemetry& report);

// ---------------------------------------------------------------------------------------------
// The step.

// One tick with the ground behind `ground` (through `ground_cache`). Runs only for a state that
// carries the research adapter; its absence at the hand-over is the programming error "hybrid
// powered lift".
void powered_step_with(state::FlightState& state, const params::PoweredLift& lift,
                       const models::config::Configuration& configuration, const Controls& controls,
                       const input::GroundSample& tick_sample, double ground_wind_term,
                       report::Telemetry& report, const GroundLookup& ground,
                       gear_contact::GearContact& contact, bool afterburner_lit,
                       double fuel_flow_lbs_per_second);

template <ground::GroundQuery Q>
void powered_step(state::FlightState& state, const params::PoweredLift& lift,
                  const models::config::Configuration& configuration, const Controls& controls,
                  const input::GroundSample& tick_sample, double ground_wind_term,
                  report::Telemetry& report, input::GroundMemo& ground_cache, const Q& ground,
                  gear_contact::GearContact& contact, bool afterburner_lit,
                  double fuel_flow_lbs_per_second) {
    powered_step_with(state, lift, configuration, controls, tick_sample, ground_wind_term, report,
                      GroundLookup(ground_cache, ground), contact, afterburner_lit,
                      fuel_flow_lbs_per_second);
}

} // namespace kerv_sim::flight::powered::step
