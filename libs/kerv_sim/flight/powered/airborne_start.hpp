#pragma once
// The airborne start of a powered-lift aircraft: before its first tick a new flight state is put
// into steady level flight at a sensible airspeed (rotorcraft through the trim searches, the
// tiltrotor and the lift jets also through a short refinement by trial ticks of the real flight
// step), then the caller's velocity offset is added. Also the rotor spin-up of a ground start.
//
// The flight step itself is handed in as a `TrialTick`, so that these routines run against the
// same step as the flight they prepare.

#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/geometry.hpp"

#include <array>
#include <functional>
#include <optional>

namespace kerv_sim::flight::powered::airborne_start {

// One hands-off tick of the flight step on `copy` (as the flight step entry runs it: outputs
// cleared, no input, no commands) over ground that is level at `ground_height_ft` everywhere.
using TrialTick = std::function<void(state::FlightState& copy, double ground_height_ft)>;

// The trial ticks stay this far above the ground.
inline constexpr double kTrialGroundDepthFt = 100000.0;
// Gravity's speed change in one tick (ft/s).
inline constexpr double kGravityPerTick = 32.174 / 120.0;
inline constexpr double kTrialTolerance = 2e-5;
inline constexpr int kTrialIterations = 10;

// (along-track acceleration in g, vertical acceleration in g, 10 x pitch rate in rad/s) after
// one trial tick.
using TrialResidual = std::array<double, 3>;
using TrialValues = std::array<double, 3>;

// One tick on a copy with collective command and position x1, pitch x2 and pitch trim x3. The
// state is not changed.
TrialResidual rotor_start_trial(const state::FlightState& state, const TrialValues& x,
                                const TrialTick& tick);
// One tick on a copy with throttle x1 (and the engine thrust of that throttle), pitch x2, pitch
// trim x3 and the other trims 0. The state is not changed.
TrialResidual jet_start_trial(const state::FlightState& state, const TrialValues& x,
                              const TrialTick& tick);

// The engine thrust of a lift jet at `throttle`: 0 unless the engine runs, else the power level
// x throttle x military thrust x the altitude lapse.
double jet_start_thrust(const state::FlightState& state, double throttle);

struct Refinement {
    TrialValues x{};
    TrialResidual residual{};
    // Trial ticks run: at most 1 + 10 x 4.
    int trials = 0;
};

// Newton search on three values: until every residual is below 2e-5 or after 10 iterations,
// a forward-difference Jacobian (steps `first_step`, 0.002, 0.002), stopped when its determinant
// is below 1e-14 in magnitude (or not a number), solved by Cramer's rule, the corrections
// clamped to +-`first_limit`, +-0.05, +-0.1. The last values are kept either way.
Refinement refine_by_trials(const std::function<TrialResidual(const TrialValues&)>& trial,
                            const TrialValues& start, double first_step, double first_limit);

// The start airspeed: the present speed when above 0, else the start speed of the level-flight
// envelope at the altitude; none without one.
std::optional<double> start_airspeed(const state::FlightState& state);

// Before the first tick of a researched, airborne, intact variety model with powered lift: the
// single-rotor or tandem start (trim at the start airspeed, else a hover trim, else full throttle
// and collective at zero airspeed), the lift jet's start or the tiltrotor's (aeroplane mode at the
// start airspeed, else helicopter mode in a hover). Adds the offset to the velocity and takes its
// vertical speed. True when the aircraft starts moving with a trimmed airspeed (a lift jet:
// whenever its start was set up); false, and nothing changed, when the preconditions fail.
bool trim_rotorcraft_start(state::FlightState& state, const geometry::Vec3& offset,
                           const TrialTick& tick);

bool tandem_airborne_start(state::FlightState& state, const geometry::Vec3& offset);
bool tiltrotor_airborne_start(state::FlightState& state, const geometry::Vec3& offset,
                              double helicopter_nacelle_degrees, const TrialTick& tick);
bool jet_airborne_start(state::FlightState& state, const geometry::Vec3& offset,
                        const TrialTick& tick);

// The rotor of a ground start spun up: on a variety model whose powered lift has rotor data the
// rotor is put on its governed speed with the hover inflow of the air at the altitude (a
// tiltrotor's nacelles on their helicopter angle, fully up from half the range), `ticks`
// hands-off ticks run on a copy, and the copy's rotor speed, rotor states, engine output and
// rotor accumulator are taken over. Without rotor data the rotor values are cleared.
// `tick` is one hands-off tick of the flight step over the caller's ground.
using HandsOffTick = std::function<void(state::FlightState& copy)>;
inline constexpr int kGroundSpinUpTicks = 240;
void spin_up_rotor(state::FlightState& state, const HandsOffTick& tick,
                   int ticks = kGroundSpinUpTicks);

} // namespace kerv_sim::flight::powered::airborne_start
