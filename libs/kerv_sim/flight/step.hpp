#pragma once
// The flight step: one tick of 1/120 s of one aircraft. It handles the eject requests and the
// seats in the air, moves the wreck of a destroyed aircraft, routes the pilot's requests, lets
// the autopilot fly, runs the aircraft systems and control damage, moves the aircraft with the
// native model, the powered step or the airframe path, and closes with the overspeed, jolt,
// ground-impact and hover-at-rest checks.
//
// The step is written once over the ground query. Every ground sample of a step goes through
// the step's `GroundMemo`, so repeated samples at one point ask the query once.

#include "kerv_sim/flight/gear_contact.hpp"
#include "kerv_sim/flight/ground.hpp"
#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/native/flight_step.hpp"

#include <array>
#include <cstdint>

namespace kerv_sim::flight::step {

// A borrowed ground query: calls the caller's query object, which must outlive it. Copying it
// copies the reference; it never allocates.
using QueryRef = native::flight_step::GroundSampler;

// The ground access of one step: the caller's query through the step's memo.
class GroundAccess {
public:
    GroundAccess(input::GroundMemo& memo, QueryRef query) : memo_(&memo), query_(query) {}

    input::GroundSample sample(double x_ft, double z_ft) {
        return input::sample_ground(*memo_, query_, x_ft, z_ft);
    }
    // The sample under the aircraft's current position.
    input::GroundSample under(const state::FlightState& state) {
        return sample(state.position_ft[0], state.position_ft[2]);
    }
    double height(double x_ft, double z_ft) { return sample(x_ft, z_ft).height_ft; }

    input::GroundMemo& memo() { return *memo_; }
    const QueryRef& query() const { return query_; }

private:
    input::GroundMemo* memo_;
    QueryRef query_;
};

// The stick the researched paths fly with after control damage, and the handling factors of
// the three control-damage levels (pitch, roll and yaw factor, roll and yaw offset, authority,
// drag term).
struct ShapedControls {
    double pitch_out = 0.0;
    double roll_out = 0.0;
    double yaw_out = 0.0;
    std::array<double, 7> handling{};

    double authority() const { return handling[5]; }
    double drag_term() const { return handling[6]; }
};

// The handling factors of the state's control damage and the stick they shape: pitch scaled,
// roll scaled and offset, yaw scaled and offset, each of roll and yaw within -1..1.
ShapedControls shape_controls(const std::array<double, 3>& control_damage, double pitch,
                              double roll, double yaw);

// One tick of the aircraft. `memo` is empty at the start of every step; the caller's input is
// only read. `contact` is the aircraft's gear-contact record, kept by the owner of the state
// beside it from one step to the next.
void flight_step(state::FlightState& state, const input::FlightInput& input, GroundAccess& ground,
                 gear_contact::GearContact& contact);

template <ground::GroundQuery Q>
void flight_step(state::FlightState& state, const input::FlightInput& input,
                 input::GroundMemo& memo, const Q& query, gear_contact::GearContact& contact) {
    GroundAccess ground(memo, QueryRef(query));
    flight_step(state, input, ground, contact);
}

} // namespace kerv_sim::flight::step
