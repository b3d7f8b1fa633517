#include "kerv_sim/flight/powered/controls.hpp"

#include "kerv_sim/flight/powered/rigid_body.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_sim/models/variety.hpp"

#include <variant>

namespace kerv_sim::flight::powered::controls {

namespace {

using params::PoweredLiftKind;

constexpr double kCentredStick = 0.05;
constexpr double kHoldPitchLimit = 0.5235987755982988; // 30 degrees
constexpr double kHoldBankLimit = 0.7853981633974483;  // 45 degrees
constexpr double kTickSeconds = 1.0 / 120.0;
constexpr double kNozzleRate = 0.25;
constexpr double kDefaultNacelleRate = 0.25;
constexpr double kCollectiveRate = 0.35;
constexpr double kEasyHoldGain = 0.6;
constexpr double kEasyHoldLimit = 0.1;

const params::PoweredLift* powered_lift_of(const state::FlightState& state) {
    const auto* variety = std::get_if<models::variety::VarietyFlightModel>(&state.model);
    return variety != nullptr ? variety->lift.get() : nullptr;
}

bool hydraulics_work(const state::FlightState& state) {
    return state.systems.fluids.hydraulic_pressure > 0.0;
}

double clamp_unit(double v) {
    return math::clamp_checked(v, -1.0, 1.0);
}
double clamp01(double v) {
    return math::clamp_checked(v, 0.0, 1.0);
}

// A finite preset sets the command; a finite rate then moves it by rate x per-second / 120. A
// rate that comes out non-finite (an unusable lever speed) moves nothing.
void move_lever(double& command, const LeverCommand& lever, double per_second) {
    if (lever.preset.has_value() && math::isfinite(*lever.preset))
        command = clamp01(*lever.preset);
    if (!math::isfinite(lever.rate))
        return;
    const double step = lever.rate * per_second * kTickSeconds;
    if (math::isfinite(step))
        command = clamp01(command + step);
}

} // namespace

bool stick_centred(const Stick& stick) {
    return math::fabs(stick[0]) <= kCentredStick && math::fabs(stick[1]) <= kCentredStick &&
           math::fabs(stick[2]) <= kCentredStick;
}

void capture_attitude_hold(state::FlightState& state) {
    auto& p = state.powered;
    p.hold_pitch_rad = math::clamp_checked(state.pitch_rad, -kHoldPitchLimit, kHoldPitchLimit);
    p.hold_bank_rad = math::clamp_checked(state.bank_rad, -kHoldBankLimit, kHoldBankLimit);
    p.hold_heading_rad = state.heading_rad;
}

Stick apply_control_trim(state::FlightState& state, const Stick& stick) {
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr || lift->kind == PoweredLiftKind::VectorJet)
        return stick;
    auto& p = state.powered;
    Stick out = stick;
    const bool centred = stick_centred(stick);
    if (p.trim_mode == 1) {
        for (std::size_t i = 0; i < 3; ++i)
            p.trim[i] = clamp_unit(p.trim[i] + stick[i]);
        if (p.stability_level == static_cast<std::uint8_t>(sas::StabilityLevel::Attitude) ||
            state.cheats.easy_physics)
            capture_attitude_hold(state);
        p.trim_mode = centred ? 0 : 2;
        out = {0.0, 0.0, 0.0};
    } else if (p.trim_mode == 2) {
        if (centred)
            p.trim_mode = 0;
        else
            out = {0.0, 0.0, 0.0};
    }
    if (p.trim[0] == 0.0 && p.trim[1] == 0.0 && p.trim[2] == 0.0)
        return out;
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = clamp_unit(out[i] + p.trim[i]);
    return out;
}

LeverCommands lever_commands_of(const input::FlightInput& input) {
    LeverCommands out;
    out.nozzle = {input.vector_pitch, input.vector_pitch_rate};
    out.nacelle = {input.conversion, input.conversion_rate};
    out.collective = {input.collective, input.collective_rate};
    return out;
}

void apply_lever_commands(state::FlightState& state, const LeverCommands& commands) {
    if (!state.research.has_value() || state.native.has_value())
        return;
    const auto* lift = powered_lift_of(state);
    if (lift == nullptr)
        return;
    auto& p = state.powered;
    if (lift->kind == PoweredLiftKind::VectorJet)
        move_lever(p.nozzle_command, commands.nozzle, kNozzleRate);
    if (lift->kind == PoweredLiftKind::Tiltrotor) {
        const double k = lift->tiltrotor.has_value()
                             ? lift->tiltrotor->nacelle_rate_degrees_per_second /
                                   lift->tiltrotor->nacelle_range_degrees
                             : kDefaultNacelleRate;
        move_lever(p.nacelle_command, commands.nacelle, k);
    }
    if (lift->kind == PoweredLiftKind::Tiltrotor || lift->kind == PoweredLiftKind::Helicopter)
        move_lever(p.collective_command, commands.collective, kCollectiveRate);
}

sas::SasOutput control_inputs_with_sas(state::FlightState& state, const params::PoweredLift& lift,
                                       const Stick& stick, const rotor::RotorAirData& air) {
    const bool hydraulics = hydraulics_work(state);
    auto level = sas::StabilityLevel::Off;
    if (hydraulics && powered_lift_of(state) != nullptr)
        level = static_cast<sas::StabilityLevel>(state.powered.stability_level);

    sas::Attitude attitude;
    attitude.pitch_rad = state.pitch_rad;
    attitude.bank_rad = state.bank_rad;
    attitude.heading_rad = state.heading_rad;
    attitude.body_rates = body_rates(state);
    sas::SasOutput out =
        sas::stability_augmentation(lift, level, state.powered, stick, attitude, air);

    if (!state.cheats.easy_physics || level == sas::StabilityLevel::Attitude ||
        lift.kind == PoweredLiftKind::VectorJet || !hydraulics)
        return out;
    double gain = kEasyHoldGain;
    if (lift.kind == PoweredLiftKind::Tiltrotor) {
        const double x =
            math::clamp_data((state.powered.nacelle_fraction * 97.5 - 30.0) / 45.0, 0.0, 1.0);
        gain *= x * x * (3.0 - 2.0 * x);
    }
    const double bank_error = geometry::wrap_pi(state.powered.hold_bank_rad - state.bank_rad);
    const double pitch_error = state.powered.hold_pitch_rad - state.pitch_rad;
    out.correction[0] += math::clamp_checked(gain * (pitch_error / kHoldPitchLimit),
                                             -kEasyHoldLimit, kEasyHoldLimit);
    out.correction[1] +=
        math::clamp_checked(gain * (bank_error / kHoldBankLimit), -kEasyHoldLimit, kEasyHoldLimit);
    for (std::size_t i = 0; i < 2; ++i)
        out.augmented[i] = clamp_unit(stick[i] + out.correction[i]);
    return out;
}

Vec3 body_rates(const state::FlightState& state) {
    return {state.readout.roll_rate_out, state.readout.pitch_rate_out, state.readout.yaw_rate_out};
}

void set_body_rates(state::FlightState& state, const Vec3& rates) {
    state.readout.roll_rate_out = rates[0];
    state.readout.pitch_rate_out = rates[1];
    state.readout.yaw_rate_out = rates[2];
}

void set_last_body_rates(state::FlightState& state, double roll, double pitch) {
    state.roll_rate = roll;
    state.pitch_rate = pitch;
}

Basis integrate_rotation(state::FlightState& state, const Vec3& inertia, const Vec3& moments,
                         const Vec3& damping) {
    const Basis start =
        geometry::rotation_from_euler(state.heading_rad, state.pitch_rad, state.bank_rad);
    const auto motion = rigid_body::integrate_body_attitude(start, body_rates(state), inertia,
                                                            moments, damping, kTickSeconds);
    const auto angles = geometry::basis_heading_pitch_roll(motion.basis);
    state.heading_rad = angles[0];
    state.pitch_rad = angles[1];
    state.bank_rad = angles[2];
    set_body_rates(state, motion.body_rates);
    set_last_body_rates(state, motion.body_rates[0], motion.body_rates[1]);
    return motion.basis;
}

} // namespace kerv_sim::flight::powered::controls
