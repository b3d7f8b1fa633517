#pragma once
// Trim searches of the rotor layouts: the controls and attitude at which a single-rotor
// helicopter, a tandem helicopter or a tiltrotor flies level and unaccelerated at an airspeed.
//
// A trim point is evaluated by letting the rotor states and the stability augmentation settle at
// fixed controls and attitude (80 passes: the disc tilts take their targets, the induced
// velocities move half way toward theirs); a Newton search on six variables (collective,
// longitudinal and lateral cyclic, pedal, pitch, roll) drives the forces and moments to zero:
// (Fx / W, Fy / W - 1, Fz / W, roll / 10 W, pitch / 10 W, yaw / 10 W). The tandem search reaches
// high speeds by continuation from the hover in steps of at most 20 kt.
//
// A trim is accepted only when the collective lies within 0..1, the cyclics and the pedal within
// -1..1, both attitudes are finite and every residual is below 1e-6; nothing is clamped into
// range. All functions are pure.

#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/flight/powered/rotor.hpp"
#include "kerv_sim/flight/powered/sas.hpp"
#include "kerv_sim/flight/powered/tandem_rotor.hpp"
#include "kerv_sim/flight/powered/tiltrotor.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace kerv_sim::flight::powered::rotor_trim {

// collective (0..1), longitudinal cyclic, lateral cyclic, pedal (-1..1 each), pitch, roll (rad).
using TrimVector = std::array<double, 6>;
using Residual = std::array<double, 6>;

// 20 kt: the largest speed step of the tandem continuation.
inline constexpr double kContinuationStepFps = 33.7562;
inline constexpr int kNewtonIterations = 16;
inline constexpr int kSettlePasses = 80;
inline constexpr double kDifferenceStep = 1e-6;
inline constexpr double kResidualTolerance = 1e-6;

// The condition switches of a layout (torque-coupled pedal, vortex-ring state, retreating-blade
// stall, low-rotor-speed stall, and one the layouts do not read): all set, or all clear with easy
// flight physics.
using ConditionFlags = std::array<bool, 5>;
inline constexpr ConditionFlags kAllFlags{true, true, true, true, true};

// What every layout's trim point shares. The aircraft flies level along the heading: air
// velocity airspeed x (sin h, 0, cos h), body rates 0.
struct TrimPoint {
    double weight_lbs = 0.0;
    double heading_rad = 0.0;
    double airspeed_fps = 0.0;
    double density_slug_ft3 = 0.0;
    double drag_factor = 1.0;
    sas::StabilityLevel level = sas::StabilityLevel::Off;
    ConditionFlags flags{};
};

// The result of a search.
struct RotorTrim {
    // The settled disc states: the main rotor (single layout; the second is unused), front then
    // rear, or left then right.
    std::array<rotor::DiscState, 2> discs{};
    TrimVector x{};
    // The side-by-side layout's rotor-speed ratio; 1 for the others.
    double rotor_speed_ratio = 1.0;
    double power_required = 0.0;
    bool operator==(const RotorTrim&) const = default;
};

// ---------------------------------------------------------------------------------------------
// The Newton search shared by the layouts.

// One evaluation of a trim point: the residual and whatever the layout keeps of it.
template <class Settled> struct Evaluation {
    Residual residual{};
    Settled settled{};
};

// 16 iterations from `start`: the residual at x, a forward-difference Jacobian (each variable
// raised by 1e-6 in turn), J d = -r solved by `solve_linear_6x6` (none when it is singular), each
// component of d clamped to +-`step_limit`, x += d. Returns the final x (unchecked), or none.
std::optional<TrimVector>
newton_trim_search(const std::function<Residual(const TrimVector&)>& residual, TrimVector start,
                   double step_limit);

// The bounds and tolerance of an accepted trim.
bool trim_acceptable(const TrimVector& x, const Residual& residual);

// The residual of a world force and a body moment (roll, pitch, yaw) against the weight.
Residual trim_residual(const geometry::Vec3& force, const geometry::Vec3& moment,
                       double weight_lbs);

// The basis of a trim attitude: forward (sin h cos p, sin p, cos h cos p), rolled by `roll_rad`.
geometry::Basis trim_basis(double heading_rad, double pitch_rad, double roll_rad);

// The stability augmentation of a settling pass: the trim vector's stick as pilot input and as
// trim, the trim attitude and heading held, zero body rates.
sas::SasOutput trim_augmentation(const params::PoweredLift& lift, const TrimPoint& point,
                                 const TrimVector& x, const rotor::RotorAirData& air);

// ---------------------------------------------------------------------------------------------
// Single main rotor with a tail rotor.

struct SingleTrimCondition {
    const params::PoweredLift* lift = nullptr;
    const rotor::SingleRotorInputs* inputs = nullptr;
    TrimPoint point;
    // The first induced-velocity estimate, sqrt(W / (2 rho A)).
    double hover_inflow = 0.0;
};

struct SingleSettled {
    rotor::SingleLayoutCondition condition;
    rotor::SingleRotorForces forces;
};

// Settles the trim point at x from the disc state (0, 0, hover inflow).
SingleSettled single_rotor_trim_residuals(const SingleTrimCondition& condition,
                                          const TrimVector& x);

// None when the Jacobian is singular at any iteration or the final point fails a bound.
std::optional<RotorTrim> solve_single_rotor_trim(const params::PoweredLift& lift,
                                                 const rotor::SingleRotorInputs& inputs,
                                                 const TrimPoint& point);

// ---------------------------------------------------------------------------------------------
// Tandem rotors.

struct TandemSettled {
    rotor::TandemLayoutCondition condition;
    rotor::TandemRotorForces forces;
};

TandemSettled settle_tandem_trim_point(const params::PoweredLift& lift,
                                       const rotor::TandemRotorInputs& inputs,
                                       const TrimPoint& point, const TrimVector& x,
                                       const std::array<rotor::DiscState, 2>& states);

// max(1, ceil(airspeed / 33.7562)).
int tandem_continuation_steps(double airspeed_fps);

std::optional<RotorTrim> tandem_trim_search(const params::PoweredLift& lift,
                                            const rotor::TandemRotorInputs& inputs,
                                            const TrimPoint& point);

// ---------------------------------------------------------------------------------------------
// Side by side (tiltrotor). The density of the point is taken at the altitude.

struct SideBySideTrimPoint {
    TrimPoint point;
    double nacelle_rad = 0.0;
    double altitude_ft = 0.0;
    // The power a full lever demands, and the most the trim may need.
    double power_limit = 0.0;
};

struct SideBySideSettled {
    tiltrotor::SideBySideCondition condition;
    tiltrotor::TiltrotorForces forces;
};

// `airplane_rotor_speed` below 0.5 degrees of nacelle, else 1.
double trim_rotor_speed_ratio(const params::TiltrotorParameters& tiltrotor, double nacelle_rad);

SideBySideSettled settle_side_by_side_trim_point(const params::PoweredLift& lift,
                                                 const rotor::SideBySideRotorInputs& inputs,
                                                 const SideBySideTrimPoint& point,
                                                 const TrimVector& x,
                                                 const std::array<rotor::DiscState, 2>& states);

// Starts from (0.7, 0, 0, 0, 0.05, 0) with corrections of at most 0.2; the power required must
// not exceed the limit. A lift without tiltrotor parameters is a programming error.
std::optional<RotorTrim> trim_side_by_side(const params::PoweredLift& lift,
                                           const rotor::SideBySideRotorInputs& inputs,
                                           const SideBySideTrimPoint& point);

} // namespace kerv_sim::flight::powered::rotor_trim
