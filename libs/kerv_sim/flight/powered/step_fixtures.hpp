#pragma once
// Fixtures of the powered step's tests: an Ah64 built from its powered-lift values with round
// configuration figures, flown with the research adapter at a hover trim, and the ground
// queries and telemetry the flight step would hand over.

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/step.hpp"
#include "kerv_sim/flight/service_fixtures.hpp"

#include <memory>
#include <stdexcept>

namespace kerv_sim::flight::test {

// Counts the samples it answers; level ground at `height_ft`.
struct CountingGround {
    double height_ft = 0.0;
    int* calls = nullptr;
    input::GroundSample operator()(double, double) const {
        ++*calls;
        return ground::level_sample(height_ft, false);
    }
};

// The round figures of `plain_configuration` with an Ah64's masses and thrust, a 1-G envelope
// from the hover to 300 ft/s and 6 ft of gear.
inline models::config::Configuration ah64_configuration() {
    auto c = plain_configuration();
    c.mass = {11400.0, 2500.0, 21000.0};
    c.propulsion = {21000.0, 0.0, 1.5, 0.0};
    c.aerodynamics.envelopes = {level_envelope(0.0, 300.0)};
    c.equipment = models::variety::standard_equipment(6.0);
    return c;
}

inline powered::params::PoweredLift
powered_lift_of_identity(kerv_formats::aircraft::AircraftId id,
                         const models::config::Configuration& c) {
    kerv_formats::aircraft::AircraftRecord record;
    record.identity = id;
    auto lift = powered::params::powered_lift_from_record(record, c);
    if (!lift)
        throw std::logic_error("fixture identity has no powered lift");
    return *lift;
}

// The telemetry the flight step prepares: undamaged handling factors, all else zero.
inline report::Telemetry prepared_telemetry() {
    report::Telemetry t;
    t.damage.handling = {1.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0};
    return t;
}

// An Ah64 at `altitude_ft` (ground at 0), level, north, still air, engine running at full
// throttle, rotor at its governed speed, collective not yet set.
inline state::FlightState ah64_state(double altitude_ft = 100.0) {
    auto c = ah64_configuration();
    auto lift = powered_lift_of_identity(kerv_formats::aircraft::AircraftId::Ah64, c);
    auto s = variety_state(kerv_formats::aircraft::AircraftId::Ah64, lift, c);
    s.position_ft = {0.0, altitude_ft, 0.0};
    s.fuel_lbs = 2500.0;
    s.payload_lbs = 0.0;
    s.throttle = 1.0;
    s.velocity_fps = {0.0, 0.0, 0.0};
    s.airspeed_fps = 0.0;
    s.powered.rotor_speed_ratio = 1.0;
    s.powered.target_rotor_speed_ratio = 1.0;
    s.powered.rotor_lag = {0.0, 0.0, 0.0};
    return s;
}

inline const powered::params::PoweredLift& lift_of(const state::FlightState& s) {
    return *std::get<models::variety::VarietyFlightModel>(s.model).lift;
}

// A hover trim set by hand: the collective, the lateral stick and pedal trims and the bank under
// which the rotor forces at the settled disc state carry the weight with no side force, no roll
// and no yaw moment in still air (alternating bisections), with the engine delivering the power
// that needs.
inline void set_hover_trim(state::FlightState& s) {
    const auto& c = state::configuration_of(s);
    const auto inputs = *powered::rotor::single_rotor_inputs(lift_of(s), c);
    const double weight = c.mass.empty_lbs + s.fuel_lbs + s.payload_lbs;
    powered::rotor::SingleLayoutCondition cond;
    cond.hub_clearance_ft = s.position_ft[1] + inputs.main_disc.hub_height_ft;
    cond.density_slug_ft3 = atmosphere::air_density_at(s.position_ft[1]);
    cond.rotor_speed_ratio = 1.0;
    cond.torque_coupled_pedal = true;
    cond.vortex_ring = true;
    cond.blade_stall = true;
    cond.rotor_droop = true;
    cond.shaft_power = s.powered.engine_output;
    cond.drag_factor =
        1.0 + s.payload_lbs / c.mass.empty_lbs * c.aerodynamics.loaded_drag_percent / 100.0;
    powered::rotor::SingleRotorForces forces;
    auto settle = [&]() {
        cond.rotor_state = {};
        for (int i = 0; i < 8; ++i) {
            forces = powered::rotor::single_rotor_forces(inputs, cond);
            powered::rotor::smooth_toward_target(cond.rotor_state, forces.main_rotor, 1.0);
        }
        forces = powered::rotor::single_rotor_forces(inputs, cond);
    };
    // Bisects `value` within lo..hi so that `residual` (rising with the value) reaches 0.
    auto bisect = [&](double& value, double lo, double hi, auto residual) {
        for (int i = 0; i < 60; ++i) {
            value = 0.5 * (lo + hi);
            settle();
            (residual() < 0.0 ? lo : hi) = value;
        }
        value = lo;
    };
    for (int round = 0; round < 6; ++round) {
        cond.shaft_power = forces.power_required;
        bisect(cond.collective, 0.0, 1.0, [&] { return forces.force[1] - weight; });
        bisect(cond.lateral_cyclic, -0.5, 0.5, [&] { return forces.moment[0]; });
        // The bank at which the world side force (mostly the tail rotor's) vanishes.
        double lo = -0.3;
        double hi = 0.3;
        for (int i = 0; i < 60; ++i) {
            s.bank_rad = 0.5 * (lo + hi);
            cond.basis = geometry::rotation_from_euler(0.0, 0.0, s.bank_rad);
            settle();
            (forces.force[0] < 0.0 ? lo : hi) = s.bank_rad;
        }
        s.bank_rad = lo;
        cond.basis = geometry::rotation_from_euler(0.0, 0.0, s.bank_rad);
        bisect(cond.pedal, -0.5, 0.5, [&] { return forces.moment[2]; });
    }
    settle();
    s.powered.collective_position = cond.collective;
    s.powered.collective_command = cond.collective;
    s.powered.trim = {0.0, cond.lateral_cyclic, cond.pedal};
    s.powered.hold_bank_rad = s.bank_rad;
    s.powered.rotor_lag = {cond.rotor_state.tilt_forward, cond.rotor_state.tilt_right,
                           cond.rotor_state.induced_velocity};
    s.powered.engine_output = forces.power_required;
    s.powered.total_thrust_lbf = forces.main_rotor.thrust;
}

// One powered step as the flight step runs it: wind taken out of the velocity first.
template <class Q>
void step_once(state::FlightState& s, const Q& ground, input::GroundMemo& memo,
               gear_contact::GearContact& contact,
               const powered::step::Controls& controls = {0.0, 0.0, 0.0}) {
    auto telemetry = prepared_telemetry();
    const auto trimmed = powered::controls::apply_control_trim(s, controls);
    const auto sample = ground(s.position_ft[0], s.position_ft[2]);
    const auto lift = lift_of(s);
    powered::step::powered_step(s, lift, state::configuration_of(s), trimmed, sample, 0.0,
                                telemetry, memo, ground, contact, false, 0.5);
}

} // namespace kerv_sim::flight::test
