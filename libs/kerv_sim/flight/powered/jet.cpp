#include "kerv_sim/flight/powered/jet.hpp"

#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/flight/airframe.hpp"
#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/flight/powered/aero.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/helicopter.hpp"
#include "kerv_sim/flight/powered/intake.hpp"
#include "kerv_sim/flight/powered/rigid_body.hpp"
#include "kerv_sim/flight/powered/sas.hpp"
#include "kerv_sim/flight/powered/support.hpp"
#include "kerv_sim/flight/powered/wingborne.hpp"
#include "kerv_sim/flight/state.hpp"
#include "kerv_sim/flight/trim.hpp"
#include "kerv_sim/math.hpp"

#include <stdexcept>

namespace kerv_sim::flight::powered::jet {

namespace {

using geometry::Vec3;
using geometry::vec3_dot;
using rigid_body::vec3_add;
using rigid_body::vec3_scale;

constexpr double kKnotsToFps = 1.68781;
constexpr double kTickSeconds = step::kTickSeconds;
constexpr double kDeg90 = 1.5707963267948966;
constexpr double kPuffBleed = 0.08;
constexpr double kGroundLoss = 0.06;
// Nose-up moment the gear takes per pound of weight it carries.
constexpr double kGearPitchArmFt = 6.0;
// Damage kind of a destroyed wing.
constexpr std::size_t kWingDestroyed = 25;

double clamp(double v, double lo, double hi) {
    return math::clamp_checked(v, lo, hi);
}

double sign_of(double v) {
    return v < 0.0 ? -1.0 : (v > 0.0 ? 1.0 : 0.0);
}

sas::StabilityLevel level_of(std::uint8_t byte) {
    return byte >= 2 ? sas::StabilityLevel::Attitude
                     : (byte == 1 ? sas::StabilityLevel::Damper : sas::StabilityLevel::Off);
}

class JetLaw final : public step::ForceLaw {
public:
    JetLaw(const params::JetParameters& jet, const models::control::Profile& profile)
        : jet_(jet), profile_(profile) {}

    void follow_levers(step::PoweredTick& tick) override {
        PoweredState& p = tick.state.powered;
        p.nozzle_command_value = 0.0;
        if (!(tick.state.systems.fluids.hydraulic_pressure > 0.0))
            return;
        const double rate = jet_.nozzle_rate_degrees_per_second / jet_.nozzle_range_degrees *
                            kTickSeconds;
        p.nozzle_fraction += clamp(p.nozzle_command - p.nozzle_fraction, -rate, rate);
        p.nozzle_settle -= clamp(p.nozzle_settle, -kTickSeconds, kTickSeconds);
    }

    step::LawForces forces(step::PoweredTick& tick) override {
        state::FlightState& s = tick.state;
        const models::config::Configuration& config = tick.configuration;
        PoweredState& p = s.powered;
        const double weight = tick.weight_lbs;
        bank_at_start_ = s.bank_rad;

        nozzle_degrees_ = p.nozzle_fraction * jet_.nozzle_range_degrees;
        const double nu = nozzle_degrees_ * math::kRadiansPerDegree;
        const double blend = nozzle_blend(nozzle_degrees_);
        const double proximity =
            clamp(1.0 - (s.position_ft[1] - tick.tick_sample.height_ft -
                         config.equipment.ground_clearance_ft) /
                            jet_.span_ft,
                  0.0, 1.0);

        const Vec3 inertia =
            rigid_body::mass_times_squares(weight, tick.lift.body.radii_of_gyration_ft);
        wind_ = aero::relative_wind(tick.basis, tick.air_velocity, s.position_ft[1]);
        limits_ = airframe::airframe_step(s, config);
        sigma_ =
            trim::trim_alpha_and_thrust_lapse(config, s.position_ft[1], s.airspeed_fps, s.load_factor)
                .lapse;

        // Main engine.
        const double military = config.propulsion.military_thrust_lbf;
        rated_thrust_ = !s.engine_running ? 0.0
                        : tick.afterburner_lit ? config.propulsion.afterburner_thrust_lbf
                                               : s.throttle * military;
        const double target = sigma_ * rated_thrust_ * helicopter::engine_power_level(s);
        const double spool = main_spool_seconds(jet_, p.engine_output, target, sigma_, military);
        p.engine_output += math::fmin_keep(kTickSeconds / spool, 1.0) * (target - p.engine_output);
        const double output = p.engine_output;
        const double thrust_fraction =
            math::sqrt(clamp(output / math::fmax_keep(military, 1.0), 0.0, 1.0));

        // Lift engines.
        if (jet_.lift_engines.has_value()) {
            const params::LiftEngines& lift = *jet_.lift_engines;
            const double demand = lift_engine_demand(lift, s.engine_running, wind_.speed_fps,
                                                     nozzle_degrees_, p.lift_engine_spool);
            const double step = kTickSeconds / lift.spool_seconds;
            p.lift_engine_spool += clamp(demand - p.lift_engine_spool, -step, step);
            const double lift_target = p.lift_engine_spool * lift.thrust_lbf * s.throttle * sigma_;
            const double lag = lift_target > p.lift_engine_output ? jet_.spool_up_seconds
                                                                  : jet_.spool_down_seconds;
            p.lift_engine_output +=
                math::fmin_keep(kTickSeconds / lag, 1.0) * (lift_target - p.lift_engine_output);
            if (p.lift_engine_output > 0.0)
                fuel::burn_fuel(s, lift.fuel_lbs_per_second * p.lift_engine_output /
                                       lift.thrust_lbf / 120.0);
        } else {
            p.lift_engine_output = 0.0;
            p.lift_engine_spool = 0.0;
        }

        // Stability augmentation at the level the lift-engine gate gives.
        const auto gates = support::request_gate_word(
            s, s.cheats.easy_physics ? 0u : support::kGateRequest);
        sas::Attitude attitude;
        attitude.pitch_rad = s.pitch_rad;
        attitude.bank_rad = s.bank_rad;
        attitude.heading_rad = s.heading_rad;
        attitude.body_rates = controls::body_rates(s);
        rotor::RotorAirData air;
        air.airspeed_fps = wind_.speed_fps;
        air.sideslip_rad = wind_.beta_rad;
        sas_ = sas::stability_augmentation(tick.lift, level_of(gates[0]), p, tick.controls,
                                           attitude, air);
        const auto& aug = sas_.augmented;

        // Thrust, puffer bleed, ground loss and intake drag.
        const double sin_nu = math::sin(nu);
        const double cos_nu = math::cos(nu);
        const double main =
            output * (1.0 - (1.0 - jet_.vertical_efficiency) * math::sin(clamp(nu, 0.0, kDeg90))) *
            (1.0 - kPuffBleed * blend *
                       math::fmax_keep(math::fmax_keep(math::fabs(aug[0]), math::fabs(aug[1])),
                                       math::fabs(aug[2]))) *
            (1.0 - kGroundLoss * proximity * math::fmax_keep(sin_nu, 0.0));
        const double lift_thrust = p.lift_engine_output * (1.0 - kGroundLoss * proximity);
        const intake::IntakeDrag intake = intake::intake_momentum_drag(
            jet_, wind_, tick.basis, output, nu, !s.cheats.easy_physics);
        const Vec3 thrust_force = vec3_add(
            vec3_add(vec3_add(vec3_scale(tick.basis.forward, main * cos_nu),
                              vec3_scale(tick.basis.up, main * sin_nu)),
                     vec3_scale(tick.basis.up, lift_thrust)),
            intake.force);

        // Reaction-control puffers.
        const double puff = thrust_fraction * blend;
        const auto authority = [&](std::size_t axis) {
            return static_cast<double>(profile_.auxiliary[axis].acceleration) *
                   math::kRadiansPerDegree;
        };
        const Vec3 puffs{puff * authority(0) * inertia[0] * aug[1],
                         puff * authority(1) * inertia[1] * aug[0],
                         puff * authority(2) * inertia[2] * aug[2]};

        // The wing.
        aero::AeroInputs wing;
        wing.load_factor_min = limits_.min_load_factor;
        wing.load_factor_max = limits_.max_load_factor;
        wing.wing = aero::kJetWing;
        wing.roll_rate_max_rad_per_second =
            static_cast<double>(profile_.roll.maximum) * math::kRadiansPerDegree;
        wing.roll_acceleration_rad_per_second2 =
            static_cast<double>(profile_.roll.acceleration) * math::kRadiansPerDegree;
        wing.roll_deceleration_rad_per_second2 =
            static_cast<double>(profile_.roll.deceleration) * math::kRadiansPerDegree;
        wing.basis = tick.basis;
        wing.body_rates = attitude.body_rates;
        wing.inertia = inertia;
        wing.weight_lbs = weight;
        wing.lift = aero::aero_coefficients(config.aerodynamics.envelopes, s.position_ft[1], weight,
                                            s.flaps_position, wind_);
        wing.lift_factor = step::report_lift_multiplier(tick.report);
        if (aircraft_systems::has_system_damage(s.systems, kWingDestroyed))
            wing.lift_factor *= 0.5;
        wing.pitch_input = clamp(sas_.inputs[0] + p.trim[0], -1.0, 1.0);
        wing.roll_input = sas_.inputs[1];
        wing.yaw_input = sas_.inputs[2];
        wing.rudder = step::report_rudder_base(tick.report) +
                      step::report_rudder_gain(tick.report) * s.control_lag[0];
        wing.other_force = thrust_force;
        wing.rudder_gain = config.tuning.rudder_rate / config.tuning.alignment_rate;
        wing.side_force_rate = config.tuning.sideslip_force;
        aero_ = aero::aero_forces(wind_, wing);

        // Drag.
        airframe::DragInputs d;
        d.weight_lbs = weight;
        d.reference_speed_fps = limits_.upper_speed_fps;
        d.thrust_lbs = math::fmax_keep(config.propulsion.afterburner_thrust_lbf, military);
        d.thrust_lapse = sigma_;
        d.load_share = limits_.fuel_loading;
        d.load_factor = aero_.load_factor;
        if (wind_.speed_fps > 1e-9) {
            const double side = wind_.right_fps / wind_.speed_fps;
            d.sideslip_drag_lbs =
                (side * side) * config.tuning.sideslip_drag * weight * aero_.pressure_ratio;
        }
        d.speed_percent = airframe::native_speed_percent(s, limits_.upper_speed_fps);
        d.extra_drag_percent = step::report_store_drag_percent(tick.report);
        d.gear_on_ground = wingborne::standing_on_gear(s) ? 1 : 0;
        drag_ = airframe::drag_breakdown(s, config, d);
        const Vec3 drag_force = vec3_scale(geometry::vec3_normalize(tick.air_velocity),
                                           -drag_.drag_lbs * aero_.pressure_ratio);

        step::LawForces out;
        out.force = vec3_add(vec3_add(aero_.force, thrust_force), drag_force);
        out.moment = {aero_.moment[0] + puffs[0] + intake.roll_moment,
                      aero_.moment[1] + puffs[1] + intake.pitch_moment,
                      aero_.moment[2] + puffs[2] + intake.yaw_moment};
        out.damping = aero_.damping;
        p.total_thrust_lbf = output + p.lift_engine_output;

        // The gear while standing on it.
        unloading_ = clamp(1.0 - out.force[1] / weight, 0.0, 1.0);
        if (wingborne::standing_on_gear(s))
            gear_reactions(s, weight, out.moment);
        return out;
    }

    std::optional<step::RotorTick> rotor_speed(step::PoweredTick&) override {
        return std::nullopt;
    }

    bool records_uncapped_speed() const override { return true; }

    step::LawSummary summary(step::PoweredTick& tick) override {
        return {aero_.commanded_load_factor, aero_.load_factor, tick.controls[2]};
    }

    void write_report(step::PoweredTick& tick) override {
        report::Telemetry& r = tick.report;
        step::write_common_report(tick);
        r.limits.airframe = limits_;
        r.engine.thrust_lbf = rated_thrust_;
        r.engine.density_ratio = sigma_;
        r.engine.power_fraction = helicopter::engine_power_level(tick.state);
        r.engine.effective_thrust_lbf = tick.state.powered.total_thrust_lbf;
        r.angles.alpha_rad = wind_.alpha_rad;
        r.angles.trim_alpha_rad = aero_.target_alpha_rad;
        r.drag = drag_;
    }

    bool rollover_precheck(step::PoweredTick&) override { return false; }

    void use_research_adapter(step::PoweredTick& tick, research::ResearchState& adapter) override {
        if (!(nozzle_degrees_ < kWingborneNozzleDegrees &&
              wind_.speed_fps > limits_.reference_stall_speed_fps)) {
            step::clear_research_outputs(adapter);
            return;
        }
        wingborne::research_step(tick, adapter, tick.state.airspeed_fps,
                                 limits_.reference_stall_speed_fps);
    }

    void outcomes(step::PoweredTick& tick, bool) override {
        state::FlightState& s = tick.state;
        if (s.destroyed || !wingborne::standing_on_gear(s))
            return;
        support::ground_rollover_check(s, rolling_on_gear_, controls::body_rates(s)[0],
                                       bank_at_start_, unloading_);
    }

private:
    // The gear holds the nose down and, within its track, the wings level.
    void gear_reactions(state::FlightState& s, double weight, Vec3& moment) {
        if (!(s.pitch_rad > 1e-9) && moment[1] > 0.0)
            moment[1] = math::fmax_keep(moment[1] - kGearPitchArmFt * weight * unloading_, 0.0);
        Vec3 rates = controls::body_rates(s);
        if (s.cheats.easy_physics) {
            rates[0] = 0.0;
            moment[0] = 0.0;
            controls::set_body_rates(s, rates);
            return;
        }
        const double restoring = weight * unloading_ * jet_.half_track_ft;
        const bool banked = math::fabs(s.bank_rad) > 1e-6;
        if (banked || math::fabs(moment[0]) > restoring) {
            moment[0] -= restoring * (banked ? sign_of(s.bank_rad) : sign_of(moment[0]));
            rolling_on_gear_ = true;
        } else {
            moment[0] = 0.0;
            rates[0] = 0.0;
            controls::set_body_rates(s, rates);
        }
    }

    const params::JetParameters& jet_;
    const models::control::Profile& profile_;
    aero::RelativeWind wind_;
    aero::AeroForces aero_;
    airframe::AirframeLimits limits_;
    airframe::DragBreakdown drag_;
    sas::SasOutput sas_;
    double nozzle_degrees_ = 0.0;
    double sigma_ = 0.0;
    double rated_thrust_ = 0.0;
    double unloading_ = 0.0;
    double bank_at_start_ = 0.0;
    bool rolling_on_gear_ = false;
};

} // namespace

double nozzle_blend(double nozzle_degrees) {
    return clamp((nozzle_degrees - 10.0) / 10.0, 0.0, 1.0);
}

double main_spool_seconds(const params::JetParameters& jet, double output_lbf, double target_lbf,
                          double density_ratio, double military_thrust_lbf) {
    if (!(target_lbf > output_lbf))
        return jet.spool_down_seconds;
    const double share = clamp(
        output_lbf / math::fmax_keep(density_ratio * military_thrust_lbf, 1.0), 0.0, 1.0);
    const double lag = 1.0 - share;
    return (1.0 + 2.0 * (lag * lag)) * jet.spool_up_seconds;
}

double lift_engine_demand(const params::LiftEngines& lift, bool engine_running,
                          double airspeed_fps, double nozzle_degrees, double spool) {
    if (!engine_running || !(airspeed_fps < lift.stop_speed_kt * kKnotsToFps))
        return 0.0;
    if (nozzle_degrees >= lift.start_nozzle_degrees)
        return 1.0;
    if (nozzle_degrees < lift.stop_nozzle_degrees)
        return 0.0;
    return spool > 0.0 ? 1.0 : 0.0;
}

void jet_law(step::PoweredTick& tick, const params::JetParameters& jet) {
    if (!tick.configuration.controls.has_value())
        throw std::logic_error("variety aircraft carry a handling profile");
    JetLaw law(jet, *tick.configuration.controls);
    step::run_frame(tick, law);
}

} // namespace kerv_sim::flight::powered::jet
