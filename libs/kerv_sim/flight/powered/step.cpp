#include "kerv_sim/flight/powered/step.hpp"

#include "kerv_formats/aircraft.hpp"
#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/airframe.hpp"
#include "kerv_sim/flight/codes.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/helicopter.hpp"
#include "kerv_sim/flight/powered/jet.hpp"
#include "kerv_sim/flight/powered/rigid_body.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/tandem.hpp"
#include "kerv_sim/flight/powered/tiltrotor.hpp"
#include "kerv_sim/math.hpp"

#include <limits>
#include <stdexcept>
#include <string>

namespace kerv_sim::flight::powered::step {

namespace {

constexpr double kUnderspeedRatio = 0.8;
constexpr double kOverspeedRatio = 1.1;
// No kind byte of the research model: the powered step's summary carries this one.
constexpr std::uint8_t kPoweredSummaryKind = 5;
constexpr double kNoEnvelopeMinimumFps = 200.0;
constexpr double kNoEnvelopeMaximumFps = 600.0;
// Positions of the flight step's handling factors in the report.
constexpr std::size_t kYawFactor = 2;
constexpr std::size_t kYawOffset = 4;
constexpr std::size_t kAuthority = 5;
constexpr std::size_t kDragTerm = 6;

[[noreturn]] void missing_research_adapter() {
    throw std::logic_error("hybrid powered lift");
}

// Frame steps 13 to 19: wind, rollover pre-check, position, ground, the research model's
// hand-over, ground contact and the law's outcomes.
void finish_tick(PoweredTick& tick, ForceLaw& law) {
    auto& state = tick.state;
    for (std::size_t i = 0; i < 3; ++i)
        state.velocity_fps[i] += tick.tick_sample.wind_fps[i];
    state.climb_rate_fps = state.velocity_fps[1];

    const bool rolling_over = law.rollover_precheck(tick);

    tick.position_before = airframe::advance_position_120hz(state);
    tick.ground_sample = tick.ground(state.position_ft[0], state.position_ft[2]);

    std::optional<research::ResearchState> adapter = std::move(state.research);
    state.research.reset();
    if (!adapter.has_value())
        missing_research_adapter();
    law.use_research_adapter(tick, *adapter);

    airframe::GroundSupport support;
    support.held = false;
    support.handling = {tick.unloading, tick.ground_wind_term};
    support.point = tick.position_before;
    support.pitch_input = tick.controls[0];
    airframe::ground_contact_step(state, std::move(adapter), tick.configuration, tick.ground_sample,
                                  support, tick.contact);

    law.outcomes(tick, rolling_over);
}

} // namespace

input::GroundSample GroundLookup::operator()(double x_ft, double z_ft) const {
    return input::sample_ground(
        *cache_, [this](double x, double z) { return call_(query_, x, z); }, x_ft, z_ft);
}

void ForceLaw::before_translation(PoweredTick&, LawForces&) {}

void ForceLaw::use_research_adapter(PoweredTick&, research::ResearchState& adapter) {
    clear_research_outputs(adapter);
}

void run_frame(PoweredTick& tick, ForceLaw& law) {
    auto& state = tick.state;
    if (!state.research.has_value())
        missing_research_adapter();

    // 2. Levers.
    law.follow_levers(tick);

    // 3 to 5. Switches, weight, basis and air.
    tick.switches = !state.cheats.easy_physics;
    tick.weight_lbs =
        tick.configuration.mass.empty_lbs + state.fuel_lbs + engine::carried_mass(state);
    tick.mass_slugs = tick.weight_lbs / kGravityFps2;
    tick.basis = geometry::rotation_from_euler(state.heading_rad, state.pitch_rad, state.bank_rad);
    tick.density = atmosphere::air_density_at(state.position_ft[1]);
    tick.air_velocity = state.velocity_fps;

    // 6. Forces.
    LawForces forces = law.forces(tick);

    // 7. Rotor speed and its counters.
    if (const auto rotor = law.rotor_speed(tick))
        count_rotor_ticks(state.powered, *rotor);

    // 8, 9. Inertia and rotation.
    const Vec3 inertia =
        rigid_body::mass_times_squares(tick.weight_lbs, tick.lift.body.radii_of_gyration_ft);
    controls::integrate_rotation(state, inertia, forces.moment, forces.damping);

    // 10. Translation and the speed cap.
    law.before_translation(tick, forces);
    tick.force = forces.force;
    for (std::size_t i = 0; i < 3; ++i)
        state.velocity_fps[i] += forces.force[i] / tick.mass_slugs * kTickSeconds;
    state.velocity_fps[1] += kGravityPerTick;
    const double speed = rigid_body::vec3_length(state.velocity_fps);
    tick.speed_before_cap_fps = speed;
    state.airspeed_fps = speed;
    report::SpeedCap cap;
    if (speed > kSpeedCapFps) {
        const double scale = kSpeedCapFps / speed;
        for (double& v : state.velocity_fps)
            v *= scale;
        state.airspeed_fps = kSpeedCapFps;
        if (law.records_uncapped_speed())
            cap = {true, speed};
    }
    tick.report.speed_cap = cap;
    tick.vertical_force_ratio = forces.force[1] / tick.weight_lbs;
    tick.unloading = math::clamp_data(1.0 - tick.vertical_force_ratio, 0.0, 1.0);

    // 11. Summary.
    const double load_factor = geometry::vec3_dot(forces.force, tick.basis.up) / tick.weight_lbs;
    state.load_factor = load_factor;
    const LawSummary summary = law.summary(tick);
    auto& readout = state.readout;
    readout.tick = state.tick;
    readout.load_demand = summary.commanded_load_factor;
    readout.lift_load = summary.lift_ratio;
    readout.load_factor = load_factor;
    readout.yaw_out = tick.controls[2];
    readout.yaw_lag = state.control_lag[0];
    readout.rudder = summary.law_figure;
    readout.research_counter = 0;
    readout.departure_stage = kPoweredSummaryKind;

    // 12. Report.
    law.write_report(tick);
    state.report.telemetry = tick.report;

    finish_tick(tick, law);
}

std::string_view powered_lift_kind_name(params::PoweredLiftKind kind) {
    switch (kind) {
    case params::PoweredLiftKind::VectorJet:
        return "VectorJet";
    case params::PoweredLiftKind::Tiltrotor:
        return "Tiltrotor";
    case params::PoweredLiftKind::Helicopter:
        return "Helicopter";
    }
    throw std::logic_error("unknown powered lift kind");
}

void throw_no_force_law(params::PoweredLiftKind kind) {
    throw std::logic_error(std::string(powered_lift_kind_name(kind)) + " has no force law");
}

void follow_collective(state::FlightState& state) {
    if (!(state.systems.fluids.hydraulic_pressure > 0.0))
        return;
    auto& p = state.powered;
    const double step = 1.0 / 60.0;
    const double moved =
        p.collective_position +
        math::clamp_checked(p.collective_command - p.collective_position, -step, step);
    if (math::isfinite(moved))
        p.collective_position = math::clamp_checked(moved, 0.0, 1.0);
}

std::uint32_t count_ticks(std::uint32_t counter, bool condition) {
    if (!condition)
        return 0;
    return counter == std::numeric_limits<std::uint32_t>::max() ? counter : counter + 1;
}

void count_rotor_ticks(PoweredState& powered, const RotorTick& rotor) {
    powered.rotor_underspeed_ticks =
        count_ticks(powered.rotor_underspeed_ticks, rotor.rotor_speed_ratio < kUnderspeedRatio);
    powered.rotor_overspeed_ticks =
        count_ticks(powered.rotor_overspeed_ticks, rotor.rotor_speed_ratio > kOverspeedRatio);
    powered.rotor_stall_ticks = count_ticks(powered.rotor_stall_ticks, rotor.blade_stall);
}

void clear_research_outputs(research::ResearchState& adapter) {
    adapter.stall_fraction = 0;
    adapter.stall_evaluated = 0;
    adapter.stage = 0;
    adapter.departure_timer = 0;
    adapter.spin_direction = 0;
    adapter.spin_rate = 0.0;
}

std::array<double, 2> one_g_speed_limits(const models::config::Configuration& configuration,
                                         double altitude_ft) {
    const auto* level =
        kerv_formats::aircraft::find_envelope(configuration.aerodynamics.envelopes, 1);
    if (level == nullptr)
        throw std::logic_error("flight configuration has no 1-G envelope");
    double top = level->points.empty() ? 0.0 : level->points.front().altitude_ft;
    for (const auto& point : level->points)
        top = math::fmax_keep(top, point.altitude_ft);
    const double lookup = math::fmin_keep(top, altitude_ft);
    if (const auto bounds = kerv_formats::aircraft::envelope_bounds(level->points, lookup))
        return {bounds->first, bounds->second};
    return {kNoEnvelopeMinimumFps, kNoEnvelopeMaximumFps};
}

void write_common_report(PoweredTick& tick) {
    const auto& state = tick.state;
    auto& engine = tick.report.engine;
    engine.throttle = state.throttle;
    engine.afterburner_throttle = tick.configuration.equipment.afterburner_throttle;
    engine.fuel_flow_lbs_per_second = state.engine_running ? tick.fuel_flow_lbs_per_second : 0.0;
    engine.status_code = codes::afterburner_state_code(state);
    engine.engine_running = state.engine_running ? 1 : 0;
    engine.fuel_exhausted =
        state.fuel_lbs + aircraft_systems::total_fuel(state.systems) <= 0.0 ? 1 : 0;
    engine.unlimited_fuel = state.cheats.unlimited_fuel ? 1 : 0;
    auto& masses = tick.report.masses;
    masses.mass_lbs = tick.weight_lbs;
    masses.carried_mass_lbs = engine::carried_mass(state);
    masses.payload_lbs = state.payload_lbs;
    auto& support = tick.report.support;
    support.body_up_load_g = state.load_factor;
    support.vertical_force_g = tick.vertical_force_ratio;
    support.unsupported_share = tick.unloading;
    tick.report.weights_ignored = state.cheats.ignore_weapon_weights;
}

double report_lift_multiplier(const report::Telemetry& report) {
    return report.damage.handling[kAuthority];
}
double report_store_drag_percent(const report::Telemetry& report) {
    return report.damage.handling[kDragTerm];
}
double report_rudder_gain(const report::Telemetry& report) {
    return report.damage.handling[kYawFactor];
}
double report_rudder_base(const report::Telemetry& report) {
    return report.damage.handling[kYawOffset];
}

void powered_step_with(state::FlightState& state, const params::PoweredLift& lift,
                       const models::config::Configuration& configuration, const Controls& controls,
                       const input::GroundSample& tick_sample, double ground_wind_term,
                       report::Telemetry& report, const GroundLookup& ground,
                       gear_contact::GearContact& contact, bool afterburner_lit,
                       double fuel_flow_lbs_per_second) {
    PoweredTick tick{.state = state,
                     .lift = lift,
                     .configuration = configuration,
                     .controls = controls,
                     .tick_sample = tick_sample,
                     .ground_wind_term = ground_wind_term,
                     .report = report,
                     .ground = ground,
                     .contact = contact,
                     .afterburner_lit = afterburner_lit,
                     .fuel_flow_lbs_per_second = fuel_flow_lbs_per_second};
    if (const auto side_by_side = rotor::side_by_side_rotor_inputs(lift, configuration)) {
        tiltrotor::tiltrotor_law(tick, *side_by_side);
        return;
    }
    if (const auto single = rotor::single_rotor_inputs(lift, configuration)) {
        helicopter::helicopter_law(tick, *single);
        return;
    }
    if (const auto tandem = rotor::tandem_rotor_inputs(lift, configuration)) {
        tandem::tandem_law(tick, *tandem);
        return;
    }
    if (lift.jet.has_value()) {
        jet::jet_law(tick, *lift.jet);
        return;
    }
    throw_no_force_law(lift.kind);
}

} // namespace kerv_sim::flight::powered::step
