#pragma once
// Fixtures of the flight-state tests: aircraft records that build a model, hand-made
// configurations and flight states, and bit comparison of doubles.

#include "kerv_sim/flight/setup.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/models/variety.hpp"

#include "kerv_test_support/brf_records.hpp"

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kerv_sim::flight::test {

inline std::uint64_t bits(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

// A type record of `id` carrying the given name and shape, readable and buildable.
inline kerv_formats::aircraft::AircraftRecord
aircraft_record(kerv_formats::aircraft::AircraftId id, const std::string& name,
                const std::string& shape,
                const std::function<void(kerv_test_support::BrfRecordText&)>& edit = {}) {
    auto text = kerv_test_support::pt_record(kerv_formats::aircraft::AircraftId::F18);
    text.set("flight", "vtLimitDown", 0);
    text.set("flight", "flags", 0);
    for (const char* axis : {"_brv.x", "puffRot.x", "puffRot.y", "puffRot.z"}) {
        const std::string prefix(axis);
        text.set("flight", prefix + ".min", -30);
        text.set("flight", prefix + ".max", 30);
        text.set("flight", prefix + ".acc", 60);
        text.set("flight", prefix + ".dacc", 90);
    }
    if (edit)
        edit(text);
    auto read = kerv_formats::aircraft::read_pt_aircraft(text.bytes());
    if (!read)
        throw std::logic_error("fixture record does not read: " + read.error().message);
    read->identity = id;
    read->name = name;
    read->shape = shape;
    return std::move(*read);
}

// A level-flight envelope from `low` to `high` ft/s between sea level and 40000 ft.
inline kerv_formats::aircraft::Envelope level_envelope(double low, double high) {
    return {1, {{low, -5000.0}, {high, -5000.0}, {high, 40000.0}, {low, 40000.0}}};
}

// A configuration with round figures: 20000 lb empty, 10000 lb internal fuel, 45000 lb
// maximum, 16000/24000 lbf thrust, 2 and 6 lb/s fuel flow, afterburner from 0.95.
inline models::config::Configuration plain_configuration() {
    models::config::Configuration c;
    c.mass = {20000.0, 10000.0, 45000.0};
    c.propulsion = {16000.0, 24000.0, 2.0, 6.0};
    c.aerodynamics.envelopes = {level_envelope(200.0, 1000.0)};
    c.equipment = models::variety::standard_equipment(8.0);
    c.tuning = models::config::standard_tuning();
    return c;
}

inline std::shared_ptr<const models::config::Configuration>
shared(models::config::Configuration c) {
    return std::make_shared<const models::config::Configuration>(std::move(c));
}

// A per-type model state at `position_ft`.
inline state::FlightState exact_state(models::config::Configuration c = plain_configuration(),
                                      std::array<double, 3> position_ft = {0.0, 10000.0, 0.0}) {
    return setup::flight_setup(models::variety::F18FlightModel{shared(std::move(c))}, position_ft);
}

// The rotor services of a test: rotor inputs as given, no trim.
inline setup::RotorStart rotor_start(bool inputs) {
    return setup::RotorStart{[inputs](const models::variety::PoweredLift&,
                                      const models::config::Configuration&) { return inputs; },
                             [](state::FlightState&) { return false; }};
}

} // namespace kerv_sim::flight::test
