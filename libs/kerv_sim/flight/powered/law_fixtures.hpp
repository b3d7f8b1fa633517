#pragma once
// Fixtures of the tiltrotor and jet law tests: a V22, an Av8 and a Yak141 built from their
// powered-lift values with round configuration figures and flown with the research adapter,
// one tick of a law as the powered step runs it, and a hash of the whole flight state.

#include "kerv_codec/checksum.hpp"
#include "kerv_sim/checkpoint/flight_state.hpp"
#include "kerv_sim/flight/powered/jet.hpp"
#include "kerv_sim/flight/powered/step_fixtures.hpp"
#include "kerv_sim/flight/powered/tiltrotor.hpp"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kerv_sim::flight::test {

// FNV-1a of the state's checkpoint encoding.
inline std::uint64_t encoded_state_hash(const state::FlightState& s) {
    kerv_codec::BitWriter writer;
    if (!kerv_sim::checkpoint::flight_state::encode_flight_state(s, writer).has_value())
        throw std::logic_error("fixture state does not encode");
    const std::vector<std::uint8_t> bytes = writer.take_bytes();
    return kerv_codec::fnv1a_64(bytes);
}

// A control profile whose roll axis and puffers give 30 deg/s, 60 and 90 deg/s^2.
inline models::control::Profile puffer_profile() {
    models::control::Profile p;
    p.roll = {-30, 30, 60, 90};
    p.auxiliary = {p.roll, p.roll, p.roll};
    return p;
}

inline models::config::Configuration lift_configuration(kerv_formats::aircraft::AircraftId id) {
    using kerv_formats::aircraft::AircraftId;
    models::config::Configuration c;
    switch (id) {
    case AircraftId::V22:
        c.mass = {33000.0, 10000.0, 52600.0};
        c.propulsion = {60000.0, 0.0, 2.0, 0.0};
        c.aerodynamics.envelopes = {level_envelope(0.0, 450.0)};
        c.equipment = models::variety::standard_equipment(13.0);
        break;
    case AircraftId::Yak141:
        c.mass = {25000.0, 8000.0, 43000.0};
        c.propulsion = {34000.0, 0.0, 4.0, 0.0};
        c.aerodynamics.envelopes = {level_envelope(160.0, 1000.0),
                                    {5, {{250.0, -5000.0}, {800.0, -5000.0}, {800.0, 40000.0},
                                         {250.0, 40000.0}}}};
        c.equipment = models::variety::standard_equipment(7.0);
        c.controls = puffer_profile();
        break;
    default:
        c.mass = {13000.0, 7500.0, 31000.0};
        c.propulsion = {21500.0, 0.0, 3.0, 0.0};
        c.aerodynamics.envelopes = {level_envelope(150.0, 900.0),
                                    {5, {{250.0, -5000.0}, {800.0, -5000.0}, {800.0, 40000.0},
                                         {250.0, 40000.0}}}};
        c.equipment = models::variety::standard_equipment(7.0);
        c.controls = puffer_profile();
        break;
    }
    c.tuning = models::config::standard_tuning();
    return c;
}

// The aircraft at `altitude_ft` over level ground at 0, level, north, still air, engine running
// at full throttle, systems powered, with `fuel_lbs` internal fuel and no stores.
inline state::FlightState lift_state(kerv_formats::aircraft::AircraftId id, double altitude_ft,
                                     double fuel_lbs) {
    auto c = lift_configuration(id);
    auto lift = powered_lift_of_identity(id, c);
    auto s = variety_state(id, lift, c);
    s.position_ft = {0.0, altitude_ft, 0.0};
    s.fuel_lbs = fuel_lbs;
    s.payload_lbs = 0.0;
    s.throttle = 1.0;
    s.velocity_fps = {0.0, 0.0, 0.0};
    s.airspeed_fps = 0.0;
    s.gear_position = 1.0;
    return s;
}

// One tick of a law as the powered step runs it (the step's dispatch picks the same law): the
// control trim, the ground under the aircraft, then the frame with the law.
template <class Q, class Law>
void law_tick(state::FlightState& s, const Q& ground, input::GroundMemo& memo,
              gear_contact::GearContact& contact, const powered::step::Controls& controls,
              const Law& law) {
    auto telemetry = prepared_telemetry();
    s.tick += 1;
    const auto trimmed = powered::controls::apply_control_trim(s, controls);
    const auto sample = ground(s.position_ft[0], s.position_ft[2]);
    const auto lift = lift_of(s);
    const auto& configuration = state::configuration_of(s);
    powered::step::PoweredTick tick{.state = s,
                                    .lift = lift,
                                    .configuration = configuration,
                                    .controls = trimmed,
                                    .tick_sample = sample,
                                    .ground_wind_term = 0.0,
                                    .report = telemetry,
                                    .ground = powered::step::GroundLookup(memo, ground),
                                    .contact = contact,
                                    .afterburner_lit = false,
                                    .fuel_flow_lbs_per_second = 0.5};
    law(tick, lift, configuration);
}

// The law the powered step picks for a V22: the tiltrotor law with its side-by-side inputs.
inline void tiltrotor_tick(powered::step::PoweredTick& tick, const powered::params::PoweredLift& lift,
                           const models::config::Configuration& configuration) {
    const auto inputs = powered::rotor::side_by_side_rotor_inputs(lift, configuration);
    if (!inputs)
        throw std::logic_error("fixture has no side-by-side rotors");
    powered::tiltrotor::tiltrotor_law(tick, *inputs);
}

inline void jet_tick(powered::step::PoweredTick& tick, const powered::params::PoweredLift& lift,
                     const models::config::Configuration&) {
    powered::jet::jet_law(tick, *lift.jet);
}

} // namespace kerv_sim::flight::test
