#pragma once
// Fixtures of the flight-state service tests: variety models with and without powered lift,
// flown with the researched model.

#include "kerv_sim/flight/test_fixtures.hpp"

#include <memory>

namespace kerv_sim::flight::test {

using powered::params::PoweredLift;
using powered::params::PoweredLiftKind;

// Rotor data with its never-exceed speed; tiltrotors add a 97.5-degree nacelle range, lift jets
// carry only jet data with a nozzle range of `nozzle_range` degrees.
inline PoweredLift powered_lift(PoweredLiftKind kind, double nozzle_range = 120.0) {
    PoweredLift lift;
    lift.kind = kind;
    if (kind == PoweredLiftKind::VectorJet) {
        lift.jet.emplace();
        lift.jet->nozzle_range_degrees = nozzle_range;
        return lift;
    }
    lift.rotor.emplace();
    lift.rotor->never_exceed_kt = 180.0;
    if (kind == PoweredLiftKind::Tiltrotor) {
        lift.tiltrotor.emplace();
        lift.tiltrotor->nacelle_range_degrees = 97.5;
    }
    return lift;
}

// A variety model state of identity `id`, in research mode, at 10000 ft, flying level north.
inline state::FlightState variety_state(kerv_formats::aircraft::AircraftId id,
                                        std::optional<PoweredLift> lift = std::nullopt,
                                        models::config::Configuration c = plain_configuration()) {
    models::variety::VarietyFlightModel model;
    model.id = id;
    model.configuration = shared(std::move(c));
    if (lift)
        model.lift = std::make_shared<const PoweredLift>(*lift);
    state::FlightState s = setup::flight_setup(model, {0.0, 10000.0, 0.0}, rotor_start(true));
    s.research.emplace();
    s.heading_rad = 0.0;
    s.pitch_rad = 0.0;
    s.bank_rad = 0.0;
    s.engine_running = true;
    s.fuel_lbs = 5000.0;
    s.systems.messages.clear();
    return s;
}

inline state::FlightState helicopter_state(double speed_fps = 0.0) {
    auto s = variety_state(kerv_formats::aircraft::AircraftId::Ah64,
                           powered_lift(PoweredLiftKind::Helicopter));
    s.velocity_fps = {0.0, 0.0, speed_fps};
    s.airspeed_fps = speed_fps;
    return s;
}

} // namespace kerv_sim::flight::test
