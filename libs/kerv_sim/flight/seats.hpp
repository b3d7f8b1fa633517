#pragma once
// The seat and parachute of an ejected crew member, moved one tick at a time: separation from
// the seat, free fall, the parachute opening 4000 ft above the ground, and the landing, which
// is survived only under a fully open parachute at a gentle descent. Also the second crew
// member's seat, fired 0.4 s before the pilot's and flown since.
//
// The ground enters only as a height at a point: `seat_step` takes any callable
// `height(x_ft, z_ft) -> double`, so every caller binds its own ground (the flight step's
// memoised query, a plain terrain height, flat ground).

#include "kerv_sim/ejection.hpp"
#include "kerv_sim/geometry.hpp"

#include <array>
#include <cstdint>

namespace kerv_sim::flight::seats {

using ejection::EjectionSeat;
using ejection::PilotPhase;
using geometry::Vec3;

// A seat leaving the aircraft now: 6 ft along its up axis, its velocity plus 80 ft/s along that
// axis, the heading wrapped into [0, 2 pi), counters 0, on the seat.
EjectionSeat launch_seat(const Vec3& position_ft, const Vec3& velocity_fps, const Vec3& up,
                         double heading_rad);

// A borrowed ground-height callable: height(x_ft, z_ft) in feet.
struct HeightQuery {
    const void* context = nullptr;
    double (*call)(const void*, double, double) = nullptr;

    double operator()(double x_ft, double z_ft) const { return call(context, x_ft, z_ft); }
};

template <class Height> HeightQuery borrow_height(const Height& height) {
    return {&height, [](const void* c, double x, double z) -> double {
                return (*static_cast<const Height*>(c))(x, z);
            }};
}

// One tick of a seat. Landed and killed seats are final and never ask the ground; otherwise the
// ground is asked under the seat while it falls freely and descends, and under its new
// position.
void seat_step(EjectionSeat& seat, HeightQuery height);

template <class Height> void seat_step(EjectionSeat& seat, const Height& height) {
    seat_step(seat, borrow_height(height));
}

// The second crew member's seat at the pilot's ejection: as if fired 48 ticks earlier from where
// the aircraft was then (position - 0.4 s of velocity) and flown on the seat since, with no
// ground below. Heading from the basis's forward axis.
EjectionSeat predict_second_seat(const Vec3& position_ft, const Vec3& velocity_fps,
                                 const geometry::Basis& basis);

} // namespace kerv_sim::flight::seats
