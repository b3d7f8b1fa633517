#include "kerv_sim/flight/powered/sas.hpp"

#include "kerv_sim/math.hpp"

#include <numbers>
#include <stdexcept>
#include <variant>

namespace kerv_sim::flight::powered::sas {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegreesToRadians = kPi / 180.0;
constexpr double kKnotsToFps = 1.68781;
using math::kGravity;
constexpr double kDeg5 = 0.08726646259971647;
constexpr double kDeg30 = 0.5235987755982988;
constexpr double kDeg45 = 0.7853981633974483;
constexpr double kDeg50 = 0.8726646259971648;
constexpr double kDamperLimit = 0.2;
constexpr double kAttitudeLimit = 0.35;
constexpr double kHeadingHoldKnots = 45.0;
constexpr double kPedalHoldBand = 0.05;

double clamp(double v, double lo, double hi) {
    return math::clamp_checked(v, lo, hi);
}

// Into -pi..pi.
double wrap(double angle) {
    double a = math::fmod(angle + kPi, 2.0 * kPi);
    if (a < 0.0)
        a += 2.0 * kPi;
    return a - kPi;
}

bool has_tandem_rotor(const params::PoweredLift& lift) {
    return lift.rotor.has_value() && std::holds_alternative<params::Tandem>(lift.rotor->layout);
}

} // namespace

SasOutput stability_augmentation(const params::PoweredLift& lift, StabilityLevel level,
                                 PoweredState& hold, const Controls& inputs,
                                 const Attitude& attitude, const rotor::RotorAirData& air) {
    const auto& rates_deg = lift.targets.hover_rates_degrees_per_second;
    const double p_max = math::fmax_keep(rates_deg[0] * kDegreesToRadians, 0.001);
    const double q_max = math::fmax_keep(rates_deg[1] * kDegreesToRadians, 0.001);
    const double r_max = math::fmax_keep(rates_deg[2] * kDegreesToRadians, 0.001);
    const double p = attitude.body_rates[0];
    const double q = attitude.body_rates[1];
    const double r = attitude.body_rates[2];

    const double knots = air.airspeed_fps / kKnotsToFps;
    const double s = clamp((knots - 35.0) / 10.0, 0.0, 1.0);
    const double blend = s * s * (3.0 - 2.0 * s);
    // The yaw rate that the bank does not explain.
    const double uncoordinated = r - kGravity * math::sin(attitude.bank_rad) *
                                         math::cos(attitude.pitch_rad) /
                                         math::fmax_keep(air.airspeed_fps, 1.0) * blend;

    const bool heading_hold = level == StabilityLevel::Attitude && knots < kHeadingHoldKnots &&
                              math::fabs(inputs[2] - hold.trim[2]) <= kPedalHoldBand;
    if (!heading_hold)
        hold.hold_heading_rad = attitude.heading_rad;

    SasOutput out;
    out.inputs = inputs;
    out.level = level;
    if (level != StabilityLevel::Off) {
        double limit = kDamperLimit;
        double pitch_error = 0.0;
        double bank_error = 0.0;
        double heading_error = 0.0;
        if (level == StabilityLevel::Attitude) {
            limit = kAttitudeLimit;
            pitch_error = (hold.hold_pitch_rad - attitude.pitch_rad) / kDeg30;
            bank_error = wrap(hold.hold_bank_rad - attitude.bank_rad) / kDeg45;
            if (heading_hold)
                heading_error =
                    wrap(hold.hold_heading_rad - attitude.heading_rad) * (1.0 - blend) / kDeg30;
        }

        if (lift.kind == params::PoweredLiftKind::VectorJet) {
            const double ep = clamp(pitch_error, -limit, limit);
            const double eb = clamp(bank_error, -limit, limit);
            const double eh = clamp(heading_error, -limit, limit);
            out.correction[0] = ep - q / q_max;
            out.correction[1] =
                eb + clamp((p_max * (inputs[1] + eb) - p) / kDeg5, -0.2, 0.2) - 0.8 * p / p_max;
            out.correction[2] =
                eh + clamp((r_max * (inputs[2] + eh) - uncoordinated) / kDeg5, -0.2, 0.2) -
                0.8 * uncoordinated / r_max;
        } else {
            out.correction[0] = clamp(pitch_error - 0.8 * q / q_max, -limit, limit);
            out.correction[1] = clamp(bank_error - 0.8 * p / p_max, -limit, limit);
            const double k = clamp(heading_error + air.sideslip_rad * blend / kDeg30 -
                                       0.8 * uncoordinated / r_max,
                                   -limit, limit);
            out.correction[2] = k + clamp(inputs[2] + k + air.pedal_trim, -1.0, 1.0) -
                                clamp(inputs[2] + k, -1.0, 1.0);
            if (has_tandem_rotor(lift))
                out.tandem_schedule = clamp((knots - 40.0) / 100.0, 0.0, 1.0);
        }
    }
    for (std::size_t i = 0; i < 3; ++i)
        out.augmented[i] = clamp(inputs[i] + out.correction[i], -1.0, 1.0);
    return out;
}

void adjust_attitude_hold(PoweredState& hold, int axis, double amount) {
    if (axis == 0)
        hold.hold_pitch_rad = clamp(hold.hold_pitch_rad + amount * kDeg50, -kDeg30, kDeg30);
    else if (axis == 1)
        hold.hold_bank_rad = clamp(hold.hold_bank_rad + amount * kDeg50, -kDeg45, kDeg45);
    else
        throw std::logic_error("attitude hold axis must be 0 (pitch) or 1 (bank)");
}

double rotor_speed_update(double available_power, double rotor_energy, PoweredState& rotor,
                          const RotorDrive& drive) {
    if (drive.power_limit < 0.0)
        throw std::logic_error("rotor power limit must not be negative");
    const double before = rotor.rotor_speed_ratio;
    double ratio = clamp(before + (rotor.engine_output - drive.power_required) * drive.dt_seconds /
                                      (math::fmax_keep(before, 0.05) * rotor_energy),
                         0.0, 1.5);
    if (!drive.no_speed_floor[0] && !drive.no_speed_floor[1])
        ratio = math::fmax_keep(ratio, 0.85);
    rotor.rotor_speed_ratio = ratio;

    if (drive.power_limit > 0.0) {
        const double demand =
            math::fmax_keep(drive.power_required +
                                (rotor.target_rotor_speed_ratio - before) * 5.0 * available_power,
                            0.0);
        const double goal = math::fmin_keep(drive.power_limit, demand);
        rotor.engine_output +=
            math::fmin_keep(drive.dt_seconds / 0.6, 1.0) * (goal - rotor.engine_output);
    } else {
        rotor.engine_output = 0.0;
    }
    return ratio;
}

} // namespace kerv_sim::flight::powered::sas
