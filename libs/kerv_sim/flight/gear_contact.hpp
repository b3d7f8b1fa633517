#pragma once
// Landing-gear contact: whether a tick is flight above the ground, lift-off, a first touchdown
// (graded, hard or a crash) or the ground roll, the roll's braking and steering, and the landing
// grades.

#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/state.hpp"

#include <array>
#include <cstdint>

namespace kerv_sim::flight::gear_contact {

// One per aircraft.
struct GearContact {
    std::uint32_t landings_graded = 0;
    std::uint32_t grade_sum = 0;
    // Saturating.
    std::uint32_t ticks_since_contact = 0;
    bool on_ground = false;

    bool operator==(const GearContact&) const = default;
};

enum class LandingReason : std::uint32_t {
    Touchdown = 0,
    GradedTouchdown = 1,
    Rolling = 2,
    Airborne = 3,
    LiftedOff = 4,
    TookOff = 5,
    Crash = 6,
    None = 9,
};

// What the caller hands to one contact tick.
struct ContactInputs {
    // The position at the start of the tick.
    std::array<double, 3> start_ft{};
    // 0..1 each.
    double wheel_load = 0.0;
    double damping = 0.0;
    // The pitch input of the tick; the nose settles while it is 0 or less.
    double pitch_input = 0.0;
    // Whether a crash or a gear-up touchdown bounces instead.
    bool bounces = false;
};

// The touchdown class of the native model against the landing limits: 0 within, 5 beyond, 6 far
// beyond; 0 for a lift aircraft holding a hover when neither contact flag is set.
std::uint8_t native_departure_stage(const kerv_formats::flight_model::LandingLimits& limits,
                                    const state::FlightState& state, bool first_flag,
                                    bool second_flag);

// A bounce off the ground instead of a crash: the aircraft is put one foot above
// `contact_height_ft`, climbing at half of `vertical_fps` reversed (at least 20 ft/s), with a
// nose-down pitch halved and turned nose-up. Returns the new climb rate, also stored in the
// state as the climb rate and the vertical velocity.
double bounce(state::FlightState& state, double contact_height_ft, double vertical_fps);

// One tick; returns the new climb rate (ft/s), also stored in the state. The outcome goes to the
// step report's ground contact code.
double gear_contact_step(GearContact& contact, state::FlightState& state,
                         const input::GroundSample& ground, const ContactInputs& inputs);

} // namespace kerv_sim::flight::gear_contact
