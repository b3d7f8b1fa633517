#pragma once
// The airframe path of the researched flight model: the per-tick dynamics of conventional jets
// and propeller aircraft (and lift-engine aircraft without a research model). It forms the
// load-factor demand from the stick within the airframe's limits, runs the research model's
// stall and departure, turns the attitude, accelerates the aircraft by thrust, drag, lift, side
// force and gravity, caps the speed, moves it, writes the step's telemetry and readout and hands
// the gear contact to the ground contact.

#include "kerv_sim/flight/gear_contact.hpp"
#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/model.hpp"
#include "kerv_sim/flight/research.hpp"
#include "kerv_sim/flight/slow_systems.hpp"

#include <array>
#include <functional>

namespace kerv_sim::flight::state {
struct FlightState;
}

namespace kerv_sim::flight::airframe_path {

// The ground under (x, z) in feet; the flight step binds its memo and ground query to it.
using GroundAt = std::function<input::GroundSample(double x_ft, double z_ft)>;

// The controls of the tick as the damage shaping left them.
struct AirframePathInputs {
    // pitch_out, roll_out, yaw_out, each -1..1.
    std::array<double, 3> shaped_stick{};
    // The damage handling factors: pitch factor, roll factor, yaw factor, roll offset, yaw
    // offset, authority (the factor on the demand), drag term (the extra drag percentage).
    std::array<double, 7> handling{1.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.0};
    // The stall, departure and spin record the research model runs on (`research_record_of`).
    research::ResearchRecord research_record;
};

// The research model's record of a configuration: the retail departure profile with its
// extended-warning flag; departures off when the profile allows no spin entry, at half weight
// when it asks for the firm entry; the highest spin yaw rate of the profile as the maximum spin
// rate; and a quarter of that rate as the recovery rate.
research::ResearchRecord research_record_of(const models::config::Configuration& config);

// One tick of the airframe path, after `update_slow_systems` gave `slow`. `model` is the
// flight-model handle the step flies with. `ground_at` is asked once, at the position after the
// move, for the ground contact; `contact` is the aircraft's gear contact record.
//
// Writes the state's attitude, rates, velocity, airspeed, climb rate, position, load factor,
// control authority, surface deflections, the step report's telemetry and ground contact and
// the step readout.
//
// Programming errors (std::logic_error): airframe limits with the lower load factor above the
// upper, a negative rate in the controls profile.
void airframe_path(state::FlightState& state, const model::FlightModelHandle& model,
                   const slow_systems::SlowSystems& slow, const AirframePathInputs& inputs,
                   const GroundAt& ground_at, gear_contact::GearContact& contact);

} // namespace kerv_sim::flight::airframe_path
