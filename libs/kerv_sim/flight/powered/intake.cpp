#include "kerv_sim/flight/powered/intake.hpp"

#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::powered::intake {

IntakeDrag intake_momentum_drag(const params::JetParameters& jet, const aero::RelativeWind& wind,
                                const geometry::Basis& basis, double thrust_lbf,
                                double nozzle_angle_rad, bool roll_term) {
    const double mass_flow = math::fmax_keep(thrust_lbf, 0.0) / jet.jet_velocity_fps;
    IntakeDrag out;
    for (int i = 0; i < 3; ++i)
        out.force[i] = -mass_flow * (wind.right_fps * basis.right[i] + wind.up_fps * basis.up[i]);
    out.pitch_moment = -mass_flow * jet.intake_arm_ft * wind.up_fps;
    out.yaw_moment = -mass_flow * jet.intake_arm_ft * wind.right_fps;
    if (roll_term) {
        const double sin_beta = math::sin(wind.beta_rad);
        out.roll_moment = math::fmax_keep(math::sin(nozzle_angle_rad), 0.0) * math::fabs(sin_beta) *
                          sin_beta * math::fabs(wind.forward_fps) * mass_flow *
                          (-jet.jet_dihedral * jet.span_ft);
    }
    return out;
}

} // namespace kerv_sim::flight::powered::intake
