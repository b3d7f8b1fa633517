#pragma once
// The force law of a vectored-thrust jet with optional lift engines: the main engine and the
// lift engines spool, the main thrust turns with the nozzle, the reaction-control puffers bleed
// thrust for attitude authority at low speed, some thrust is lost near the ground, the wing
// flies its rate-command control law, the gear reacts on the ground, and wing-borne flight
// (nozzles below 45 degrees above the stall speed) runs the research model.

#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/powered/step.hpp"

namespace kerv_sim::flight::powered::jet {

// Below 10 degrees of nozzle no puffer authority and no bleed; full from 20 degrees.
double nozzle_blend(double nozzle_degrees);

// The main engine's spool time constant (s) toward `target_lbf` from `output_lbf`: up to three
// times `spool_up_seconds` from low thrust, `spool_down_seconds` when spooling down.
double main_spool_seconds(const params::JetParameters& jet, double output_lbf, double target_lbf,
                          double density_ratio, double military_thrust_lbf);

// The lift engines' demand (0 or 1): off with the engine stopped or at `stop_speed_kt` and
// above; on from the start nozzle angle, off below the stop angle, unchanged between.
double lift_engine_demand(const params::LiftEngines& lift, bool engine_running,
                          double airspeed_fps, double nozzle_degrees, double spool);

// Wing-borne flight, with the research model, below this nozzle angle.
inline constexpr double kWingborneNozzleDegrees = 45.0;

// One tick of the powered step with the jet law. A configuration without a control profile
// stops with "variety aircraft carry a handling profile" (std::logic_error).
void jet_law(step::PoweredTick& tick, const params::JetParameters& jet);

} // namespace kerv_sim::flight::powered::jet
