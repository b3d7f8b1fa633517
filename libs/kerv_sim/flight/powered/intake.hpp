#pragma once
// Intake momentum drag of a jet-borne aircraft: the air the intake swallows loses its
// cross-flow momentum there, which drags the aircraft, pitches and yaws it about the centre of
// mass, and, with the nozzles down in sideslip, rolls it through the jets' dihedral.
//
// Units: lbf, ft, ft/s, radians; forces in world axes. Pure function.

#include "kerv_sim/flight/powered/aero.hpp"
#include "kerv_sim/flight/powered/params.hpp"

namespace kerv_sim::flight::powered::intake {

struct IntakeDrag {
    geometry::Vec3 force{};
    double roll_moment = 0.0;
    double pitch_moment = 0.0;
    double yaw_moment = 0.0;
    bool operator==(const IntakeDrag&) const = default;
};

// `nozzle_angle_rad` is 0 with the nozzles aft and pi/2 pointing down; the rolling term acts
// only with `roll_term` set. No thrust (zero or negative) gives nothing.
IntakeDrag intake_momentum_drag(const params::JetParameters& jet, const aero::RelativeWind& wind,
                                const geometry::Basis& basis, double thrust_lbf,
                                double nozzle_angle_rad, bool roll_term);

} // namespace kerv_sim::flight::powered::intake
