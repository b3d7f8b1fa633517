#pragma once
// Two small classifiers: the class of an aircraft type from its record, and, for an aircraft that
// can hover (jet lift or rotors), whether it hovers and whether a contact with the ground is a
// settled landing, too fast or too steep.

#include "kerv_formats/aircraft.hpp"
#include "kerv_sim/flight/state.hpp"

#include <cstdint>

namespace kerv_sim::flight::touchdown {

// 0 flagged (flags & 8), 1 the gunship, 2 heavy (150000 lb or more) or below 4 G, 3 at most
// 700 kt, else 4.
std::uint8_t aircraft_class_code(const kerv_formats::aircraft::AircraftRecord& record);

// 0 not hovering (or no powered lift), 1 a rotorcraft hovering (a tiltrotor from 75 degrees of
// its nacelles), 2 a lift jet with its nozzles at 60 degrees or more.
std::uint8_t hover_lift_class(const state::FlightState& state);

// The ground contact as the classifier sees it.
struct Contact {
    double height_ft = 0.0;
    bool first = false;
    bool second = false;
};

struct Touchdown {
    double sink_fps = 0.0;
    double ground_speed_kt = 0.0;
    // 0 first contact flag, 1 not hovering, 2 above 10 ft, 3 too fast, 4 too steep, 6 settled.
    std::uint8_t code = 0;
    std::uint8_t lift_class = 0;

    bool operator==(const Touchdown&) const = default;
};

Touchdown touchdown_state(const state::FlightState& state, const Contact& contact);

// Refines the code with the aircraft's footprint; no footprint data exists, so this is
// `touchdown_state` itself.
Touchdown rounded_extent_check(const state::FlightState& state, const Contact& contact);

} // namespace kerv_sim::flight::touchdown
