#include "kerv_sim/flight/powered/helicopter.hpp"

#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/rotor_law.hpp"
#include "kerv_sim/flight/powered/support.hpp"
#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::powered::helicopter {

namespace {

using step::kRolloverBankRad;
using step::kTickSeconds;

constexpr double kRolloverThrustShare = 0.1;
constexpr double kRolloverLateralState = -0.01;
constexpr double kBladeStallFactor = 0.05;
// The share of the weight the rotor may leave to the gear before the yaw rate stops.
constexpr double kYawSettleShare = 0.05;

rotor::DiscState disc_state_of(const std::array<double, 3>& lag) {
    return {lag[0], lag[1], lag[2]};
}

std::array<double, 3> lag_of(const rotor::DiscState& disc) {
    return {disc.tilt_forward, disc.tilt_right, disc.induced_velocity};
}

bool standing_on_ground(const state::FlightState& state) {
    return state.research.has_value() && state.research->on_ground != 0;
}

class HelicopterLaw final : public step::ForceLaw {
public:
    explicit HelicopterLaw(const rotor::SingleRotorInputs& inputs) : inputs_(inputs) {}

    void follow_levers(step::PoweredTick& tick) override { step::follow_collective(tick.state); }

    step::LawForces forces(step::PoweredTick& tick) override {
        auto& state = tick.state;
        auto& c = condition_;
        c.hub_clearance_ft = state.position_ft[1] +
                             inputs_.main_disc.hub_height_ft * tick.basis.up[1] -
                             tick.tick_sample.height_ft;
        c.basis = tick.basis;
        c.air_velocity_fps = tick.air_velocity;
        c.density_slug_ft3 = tick.density;
        c.rotor_speed_ratio = state.powered.rotor_speed_ratio;
        c.rotor_state = disc_state_of(state.powered.rotor_lag);
        c.shaft_power = state.powered.engine_output;
        c.collective = state.powered.collective_position;
        c.longitudinal_cyclic = tick.controls[0];
        c.lateral_cyclic = tick.controls[1];
        c.pedal = tick.controls[2];
        c.time_seconds = static_cast<double>(state.tick) * kTickSeconds;
        c.drag_factor = support::fuel_weight_factor(state, tick.configuration,
                                                    step::report_store_drag_percent(tick.report))
                            .first;
        c.stub_wing_factor = step::report_lift_multiplier(tick.report);
        c.torque_coupled_pedal = tick.switches;
        c.vortex_ring = tick.switches;
        c.blade_stall = tick.switches;
        c.rotor_droop = tick.switches;

        const rotor::RotorAirData air = rotor::single_rotor_air_data(inputs_, c);
        sas_ = controls::control_inputs_with_sas(state, tick.lift, tick.controls, air);
        c.longitudinal_cyclic = sas_.augmented[0];
        c.lateral_cyclic = sas_.augmented[1];
        c.pedal = sas_.augmented[2];

        forces_ = rotor::single_rotor_forces(inputs_, c);
        rotor::DiscState disc = disc_state_of(state.powered.rotor_lag);
        rotor::smooth_toward_target(disc, forces_.main_rotor, kTickSeconds);
        state.powered.rotor_lag = lag_of(disc);

        engine_level_ = engine_power_level(state);
        power_available_ = power_available(state, inputs_, tick.density);
        return {forces_.force, forces_.moment, forces_.damping};
    }

    std::optional<step::RotorTick> rotor_speed(step::PoweredTick& tick) override {
        const double ratio =
            rotor_law::rotor_speed_tick(tick, inputs_.available_power, inputs_.rotor_energy,
                                        forces_.power_required, power_available_);
        tick.state.powered.total_thrust_lbf = forces_.main_rotor.thrust;
        return step::RotorTick{ratio, forces_.main_rotor.blade_stall > kBladeStallFactor};
    }

    void before_translation(step::PoweredTick& tick, step::LawForces&) override {
        rotated_bank_ = tick.state.bank_rad;
    }

    bool records_uncapped_speed() const override { return false; }

    step::LawSummary summary(step::PoweredTick& tick) override {
        return {1.0, forces_.main_rotor.thrust / tick.weight_lbs, sas_.augmented[2]};
    }

    void write_report(step::PoweredTick& tick) override {
        rotor_law::RotorReportFigures figures;
        figures.max_thrust_lbf = inputs_.max_thrust_lbf;
        figures.power_available = power_available_;
        figures.rated_power = inputs_.available_power;
        figures.engine_power_level = engine_level_;
        figures.thrust_lbf = forces_.main_rotor.thrust;
        figures.airframe_drag_lbs = forces_.airframe.drag;
        rotor_law::write_rotor_report(tick, figures);
    }

    bool rollover_precheck(step::PoweredTick& tick) override {
        return rolling_over(tick.state, tick.weight_lbs, tick.switches);
    }

    void outcomes(step::PoweredTick& tick, bool rolling) override {
        rotor_law::settle_rotorcraft(tick, rolling, forces_.moment[0],
                                     inputs_.airframe.half_track_ft, rotated_bank_);
    }

private:
    const rotor::SingleRotorInputs& inputs_;
    rotor::SingleLayoutCondition condition_;
    sas::SasOutput sas_;
    rotor::SingleRotorForces forces_;
    double engine_level_ = 0.0;
    double power_available_ = 0.0;
    double rotated_bank_ = 0.0;
};

} // namespace

double engine_power_level(const state::FlightState& state) {
    const auto& engine = state.systems.engine;
    return engine.flameout_seconds > 0.0 ? 0.0 : engine.power_fraction;
}

double power_available(const state::FlightState& state, const rotor::SingleRotorInputs& inputs,
                       double density) {
    if (!state.engine_running)
        return 0.0;
    return rotor::rotor_power_available(inputs, density, engine_power_level(state), state.throttle);
}

bool rolling_over(const state::FlightState& state, double weight_lbs, bool switches) {
    if (!switches || !standing_on_ground(state))
        return false;
    if (!(state.powered.total_thrust_lbf > kRolloverThrustShare * weight_lbs))
        return false;
    if (!(math::fabs(state.bank_rad) > kRolloverBankRad))
        return false;
    const double sign = state.bank_rad > 0.0 ? 1.0 : -1.0;
    return sign * state.powered.rotor_lag[1] > kRolloverLateralState;
}

void settle_after_contact(state::FlightState& state, bool rolling, const GroundSettling& settling) {
    if (state.destroyed)
        return;
    if (rolling) {
        state.destroyed = true;
        state.engine_running = false;
        state.afterburner_selected = false;
        state.climb_rate_fps = 0.0;
        state.airspeed_fps = 0.0;
        state.velocity_fps = {0.0, 0.0, 0.0};
        return;
    }
    if (!standing_on_ground(state))
        return;
    auto rates = controls::body_rates(state);
    rates[1] = 0.0;
    const double unloading =
        math::clamp_data(1.0 - settling.vertical_force_lbf / settling.weight_lbs, 0.0, 1.0);
    if (unloading > kYawSettleShare)
        rates[2] = 0.0;
    const double gear_load =
        math::fmax_keep(settling.weight_lbs - settling.vertical_force_lbf, 0.0);
    double last_roll = 0.0;
    if (settling.switches &&
        math::fabs(settling.roll_moment) > gear_load * settling.half_track_ft) {
        state.bank_rad = settling.rotated_bank_rad;
        last_roll = rates[0];
    } else {
        rates[0] = 0.0;
    }
    controls::set_body_rates(state, rates);
    controls::set_last_body_rates(state, last_roll, 0.0);
}

void helicopter_law(step::PoweredTick& tick, const rotor::SingleRotorInputs& inputs) {
    HelicopterLaw law(inputs);
    step::run_frame(tick, law);
}

} // namespace kerv_sim::flight::powered::helicopter
