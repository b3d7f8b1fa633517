#include "kerv_sim/flight/powered/rotor_trim.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/powered/rigid_body.hpp"
#include "kerv_sim/math.hpp"

#include <stdexcept>

namespace kerv_sim::flight::powered::rotor_trim {

namespace {

using geometry::Vec3;

constexpr double kLiftSlopeHalf = 5.7 / 2.0;
constexpr double kTandemStepLimit = 0.5;
constexpr double kSideBySideStepLimit = 0.2;
constexpr double kAeroplaneNacelleRad = 0.5 * math::kRadiansPerDegree;

Vec3 level_air_velocity(const TrimPoint& p) {
    return {p.airspeed_fps * math::sin(p.heading_rad), 0.0,
            p.airspeed_fps * math::cos(p.heading_rad)};
}

// The disc's state after one settling pass: the tilts on their targets, the induced velocity
// half way toward its target.
void settle_disc(rotor::DiscState& disc, const rotor::RotorDiscResult& result) {
    disc.tilt_forward = result.tilt_target[0];
    disc.tilt_right = result.tilt_target[1];
    disc.induced_velocity += 0.5 * (result.inflow_target - disc.induced_velocity);
}

// The fields the single-rotor and tandem conditions share: attitude, level air velocity, air,
// rotor on speed, the trim vector's controls and the switches.
template <class Condition>
void fill_rotor_condition(Condition& c, const TrimPoint& p, const TrimVector& x) {
    c.basis = trim_basis(p.heading_rad, x[4], x[5]);
    c.air_velocity_fps = level_air_velocity(p);
    c.density_slug_ft3 = p.density_slug_ft3;
    c.rotor_speed_ratio = 1.0;
    c.shaft_power = 0.0;
    c.collective = x[0];
    c.longitudinal_cyclic = x[1];
    c.lateral_cyclic = x[2];
    c.pedal = x[3];
    c.drag_factor = p.drag_factor;
    c.stub_wing_factor = 1.0;
    c.torque_coupled_pedal = p.flags[0];
    c.vortex_ring = p.flags[1];
    c.blade_stall = p.flags[2];
    c.rotor_droop = p.flags[3];
}

// sqrt(load / (2 rho A)).
double hover_inflow(double load_lbs, double density, double area) {
    return math::sqrt(load_lbs / (2.0 * density * area));
}

// The collective of the hover blade pitch 3 (lambda / 2 + C_T / (sigma 5.7 / 2)) as a fraction
// of the collective range.
double hover_collective(const rotor::RotorDisc& disc, double load_lbs, double density,
                        double inflow) {
    const double tip = disc.tip_speed_fps;
    const double thrust_coefficient = load_lbs / (density * disc.disc_area_ft2 * tip * tip);
    const double theta = 3.0 * (inflow / tip / 2.0 +
                                thrust_coefficient / (disc.solidity * kLiftSlopeHalf));
    return theta / (disc.collective_rad[1] - disc.collective_rad[0]);
}

// Newton search plus the final settling and its acceptance.
template <class Settled, class Settle, class ResidualOf>
std::optional<Settled> search_and_accept(const Settle& settle, const ResidualOf& residual_of,
                                         const TrimVector& start, double step_limit,
                                         TrimVector& solution) {
    const auto x = newton_trim_search(
        [&](const TrimVector& v) { return residual_of(settle(v)); }, start, step_limit);
    if (!x)
        return std::nullopt;
    Settled settled = settle(*x);
    if (!trim_acceptable(*x, residual_of(settled)))
        return std::nullopt;
    solution = *x;
    return settled;
}

} // namespace

std::optional<TrimVector>
newton_trim_search(const std::function<Residual(const TrimVector&)>& residual, TrimVector x,
                   double step_limit) {
    for (int iteration = 0; iteration < kNewtonIterations; ++iteration) {
        const Residual r = residual(x);
        rigid_body::Matrix6 jacobian{};
        for (std::size_t j = 0; j < 6; ++j) {
            TrimVector raised = x;
            raised[j] += kDifferenceStep;
            const Residual rj = residual(raised);
            for (std::size_t i = 0; i < 6; ++i)
                jacobian[i][j] = (rj[i] - r[i]) / kDifferenceStep;
        }
        rigid_body::Vector6 rhs{};
        for (std::size_t i = 0; i < 6; ++i)
            rhs[i] = -r[i];
        const auto d = rigid_body::solve_linear_6x6(jacobian, rhs);
        if (!d)
            return std::nullopt;
        for (std::size_t i = 0; i < 6; ++i)
            x[i] += math::clamp_data((*d)[i], -step_limit, step_limit);
    }
    return x;
}

bool trim_acceptable(const TrimVector& x, const Residual& residual) {
    if (!(x[0] >= 0.0 && x[0] <= 1.0))
        return false;
    for (std::size_t i = 1; i <= 3; ++i)
        if (!(x[i] >= -1.0 && x[i] <= 1.0))
            return false;
    if (!math::isfinite(x[4]) || !math::isfinite(x[5]))
        return false;
    for (const double r : residual)
        if (!(math::fabs(r) < kResidualTolerance))
            return false;
    return true;
}

Residual trim_residual(const Vec3& force, const Vec3& moment, double weight_lbs) {
    const double w = weight_lbs;
    return {force[0] / w,          force[1] / w - 1.0,    force[2] / w,
            moment[0] / (10.0 * w), moment[1] / (10.0 * w), moment[2] / (10.0 * w)};
}

geometry::Basis trim_basis(double heading_rad, double pitch_rad, double roll_rad) {
    return geometry::rotation_from_euler(heading_rad, pitch_rad, roll_rad);
}

sas::SasOutput trim_augmentation(const params::PoweredLift& lift, const TrimPoint& point,
                                 const TrimVector& x, const rotor::RotorAirData& air) {
    PoweredState hold;
    hold.trim = {x[1], x[2], x[3]};
    hold.hold_pitch_rad = x[4];
    hold.hold_bank_rad = x[5];
    hold.hold_heading_rad = point.heading_rad;
    sas::Attitude attitude;
    attitude.pitch_rad = x[4];
    attitude.bank_rad = x[5];
    attitude.heading_rad = point.heading_rad;
    return sas::stability_augmentation(lift, point.level, hold, {x[1], x[2], x[3]}, attitude,
                                       air);
}

// ---------------------------------------------------------------------------------------------

SingleSettled single_rotor_trim_residuals(const SingleTrimCondition& trim, const TrimVector& x) {
    const TrimPoint& p = trim.point;
    const rotor::SingleRotorInputs& inputs = *trim.inputs;
    SingleSettled out;
    rotor::SingleLayoutCondition& c = out.condition;
    fill_rotor_condition(c, p, x);
    c.rotor_state = {0.0, 0.0, trim.hover_inflow};

    out.forces = rotor::single_rotor_forces(inputs, c);
    for (int pass = 0; pass < kSettlePasses; ++pass) {
        const rotor::RotorAirData air = rotor::single_rotor_air_data(inputs, c);
        const sas::SasOutput sas = trim_augmentation(*trim.lift, p, x, air);
        c.longitudinal_cyclic = sas.augmented[0];
        c.lateral_cyclic = sas.augmented[1];
        c.pedal = sas.augmented[2];
        c.shaft_power = out.forces.power_required;
        out.forces = rotor::single_rotor_forces(inputs, c);
        settle_disc(c.rotor_state, out.forces.main_rotor);
    }
    out.forces = rotor::single_rotor_forces(inputs, c);
    return out;
}

std::optional<RotorTrim> solve_single_rotor_trim(const params::PoweredLift& lift,
                                                 const rotor::SingleRotorInputs& inputs,
                                                 const TrimPoint& point) {
    const rotor::RotorDisc& disc = inputs.main_disc;
    SingleTrimCondition condition{&lift, &inputs, point, 0.0};
    condition.hover_inflow =
        hover_inflow(point.weight_lbs, point.density_slug_ft3, disc.disc_area_ft2);
    const TrimVector start{hover_collective(disc, point.weight_lbs, point.density_slug_ft3,
                                            condition.hover_inflow),
                           0.0, 0.0, 0.0, 0.0, 0.0};
    TrimVector x{};
    const auto settled = search_and_accept<SingleSettled>(
        [&](const TrimVector& v) { return single_rotor_trim_residuals(condition, v); },
        [&](const SingleSettled& s) {
            return trim_residual(s.forces.force, s.forces.moment, point.weight_lbs);
        },
        start, kTandemStepLimit, x);
    if (!settled)
        return std::nullopt;
    RotorTrim out;
    out.discs[0] = settled->condition.rotor_state;
    out.x = x;
    out.power_required = settled->forces.power_required;
    return out;
}

// ---------------------------------------------------------------------------------------------

TandemSettled settle_tandem_trim_point(const params::PoweredLift& lift,
                                       const rotor::TandemRotorInputs& inputs,
                                       const TrimPoint& p, const TrimVector& x,
                                       const std::array<rotor::DiscState, 2>& states) {
    TandemSettled out;
    rotor::TandemLayoutCondition& c = out.condition;
    fill_rotor_condition(c, p, x);
    c.front_state = states[0];
    c.rear_state = states[1];

    out.forces = rotor::tandem_rotor_forces(inputs, c);
    for (int pass = 0; pass < kSettlePasses; ++pass) {
        const rotor::RotorAirData air = rotor::tandem_rotor_air_data(inputs, c, out.forces);
        const sas::SasOutput sas = trim_augmentation(lift, p, x, air);
        c.longitudinal_cyclic = sas.augmented[0];
        c.lateral_cyclic = sas.augmented[1];
        c.pedal = sas.augmented[2];
        c.trim_tilt = sas.tandem_schedule;
        c.shaft_power = out.forces.power_required;
        out.forces = rotor::tandem_rotor_forces(inputs, c);
        settle_disc(c.front_state, out.forces.front_rotor);
        settle_disc(c.rear_state, out.forces.rear_rotor);
    }
    out.forces = rotor::tandem_rotor_forces(inputs, c);
    return out;
}

int tandem_continuation_steps(double airspeed_fps) {
    const double steps = math::ceil(airspeed_fps / kContinuationStepFps);
    return steps > 1.0 ? math::sat_cast<int>(steps) : 1;
}

std::optional<RotorTrim> tandem_trim_search(const params::PoweredLift& lift,
                                            const rotor::TandemRotorInputs& inputs,
                                            const TrimPoint& point) {
    const rotor::RotorDisc& disc = inputs.front_disc;
    const double half = point.weight_lbs / 2.0;
    const double vh = hover_inflow(half, point.density_slug_ft3, disc.disc_area_ft2);
    std::array<rotor::DiscState, 2> states{rotor::DiscState{0.0, 0.0, vh},
                                           rotor::DiscState{0.0, 0.0, vh}};
    TrimVector x{hover_collective(disc, half, point.density_slug_ft3, vh), 0.0, 0.0, 0.0, 0.0,
                 0.0};
    const int steps = tandem_continuation_steps(point.airspeed_fps);
    TandemSettled last;
    for (int k = 1; k <= steps; ++k) {
        TrimPoint at = point;
        at.airspeed_fps = point.airspeed_fps * static_cast<double>(k) / static_cast<double>(steps);
        const auto begun = states;
        TrimVector solved{};
        const auto settled = search_and_accept<TandemSettled>(
            [&](const TrimVector& v) {
                return settle_tandem_trim_point(lift, inputs, at, v, begun);
            },
            [&](const TandemSettled& s) {
                return trim_residual(s.forces.force, s.forces.moment, point.weight_lbs);
            },
            x, kTandemStepLimit, solved);
        if (!settled)
            return std::nullopt;
        x = solved;
        states = {settled->condition.front_state, settled->condition.rear_state};
        last = *settled;
    }
    RotorTrim out;
    out.discs = states;
    out.x = x;
    out.power_required = last.forces.power_required;
    return out;
}

// ---------------------------------------------------------------------------------------------

double trim_rotor_speed_ratio(const params::TiltrotorParameters& tiltrotor, double nacelle_rad) {
    return nacelle_rad < kAeroplaneNacelleRad ? tiltrotor.airplane_rotor_speed : 1.0;
}

SideBySideSettled settle_side_by_side_trim_point(const params::PoweredLift& lift,
                                                 const rotor::SideBySideRotorInputs& inputs,
                                                 const SideBySideTrimPoint& point,
                                                 const TrimVector& x,
                                                 const std::array<rotor::DiscState, 2>& states) {
    if (!lift.tiltrotor.has_value())
        throw std::logic_error("side-by-side trim without tiltrotor parameters");
    const TrimPoint& p = point.point;
    const double ratio = trim_rotor_speed_ratio(*lift.tiltrotor, point.nacelle_rad);
    SideBySideSettled out;
    tiltrotor::SideBySideCondition& c = out.condition;
    c.basis = trim_basis(p.heading_rad, x[4], x[5]);
    c.air_velocity_fps = level_air_velocity(p);
    c.altitude_ft = point.altitude_ft;
    c.density_slug_ft3 = p.density_slug_ft3;
    c.rotor_speed_ratio = ratio;
    c.target_rotor_speed_ratio = ratio;
    c.left_state = states[0];
    c.right_state = states[1];
    c.nacelle_rad = point.nacelle_rad;
    c.collective = x[0];
    c.lever_power = point.power_limit;
    c.longitudinal_cyclic = x[1];
    c.lateral_cyclic = x[2];
    c.pedal = x[3];
    c.wing_inputs = {x[1], x[2], x[3]};
    c.rudder = x[3];
    c.flaps = 0.0;
    c.gross_weight_lbs = p.weight_lbs;
    c.drag_factor = p.drag_factor;
    c.stub_wing_factor = 1.0;
    c.lift_factor = 1.0;
    c.load_factor_min = -1.0;
    c.load_factor_max = 3.0;
    c.rudder_gain = inputs.yaw_rate_ratio;
    c.side_force_rate = inputs.sideslip_force;
    c.vortex_ring = p.flags[1];
    c.blade_stall = p.flags[2];
    c.rotor_droop = p.flags[3];

    out.forces = tiltrotor::tiltrotor_forces(lift, inputs, c);
    for (int pass = 0; pass < kSettlePasses; ++pass) {
        const rotor::RotorAirData air = tiltrotor::side_by_side_rotor_air_data(c);
        const sas::SasOutput sas = trim_augmentation(lift, p, x, air);
        c.longitudinal_cyclic = sas.augmented[0];
        c.lateral_cyclic = sas.augmented[1];
        c.pedal = sas.augmented[2];
        out.forces = tiltrotor::tiltrotor_forces(lift, inputs, c);
        settle_disc(c.left_state, out.forces.left_rotor);
        settle_disc(c.right_state, out.forces.right_rotor);
    }
    out.forces = tiltrotor::tiltrotor_forces(lift, inputs, c);
    return out;
}

std::optional<RotorTrim> trim_side_by_side(const params::PoweredLift& lift,
                                           const rotor::SideBySideRotorInputs& inputs,
                                           const SideBySideTrimPoint& given) {
    if (!lift.tiltrotor.has_value())
        throw std::logic_error("side-by-side trim without tiltrotor parameters");
    SideBySideTrimPoint point = given;
    point.point.density_slug_ft3 = atmosphere::air_density_at(point.altitude_ft);
    const double w = point.point.weight_lbs;
    const double vh =
        hover_inflow(w / 2.0, point.point.density_slug_ft3, inputs.left_disc.disc_area_ft2);
    const std::array<rotor::DiscState, 2> states{rotor::DiscState{0.0, 0.0, vh},
                                                 rotor::DiscState{0.0, 0.0, vh}};
    TrimVector x{};
    const auto settled = search_and_accept<SideBySideSettled>(
        [&](const TrimVector& v) {
            return settle_side_by_side_trim_point(lift, inputs, point, v, states);
        },
        [&](const SideBySideSettled& s) {
            return trim_residual(s.forces.force, s.forces.moment, w);
        },
        TrimVector{0.7, 0.0, 0.0, 0.0, 0.05, 0.0}, kSideBySideStepLimit, x);
    if (!settled || !(settled->forces.power_required <= point.power_limit))
        return std::nullopt;
    RotorTrim out;
    out.discs = {settled->condition.left_state, settled->condition.right_state};
    out.x = x;
    out.rotor_speed_ratio = settled->condition.rotor_speed_ratio;
    out.power_required = settled->forces.power_required;
    return out;
}

} // namespace kerv_sim::flight::powered::rotor_trim
