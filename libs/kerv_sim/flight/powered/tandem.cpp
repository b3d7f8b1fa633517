#include "kerv_sim/flight/powered/tandem.hpp"

#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/helicopter.hpp"
#include "kerv_sim/flight/powered/rotor_law.hpp"
#include "kerv_sim/flight/powered/support.hpp"
#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::powered::tandem {

namespace {

using rotor::DiscState;
using rotor::TandemLayoutCondition;
using rotor::TandemRotorForces;
using rotor::TandemRotorInputs;

constexpr double kTick = step::kTickSeconds;
constexpr double kRolloverThrustShare = 0.1;
constexpr double kRolloverLateralState = -0.01;
constexpr double kBladeStallFactor = 0.05;

DiscState disc_state(const std::array<double, 3>& lag) {
    return {lag[0], lag[1], lag[2]};
}
std::array<double, 3> lag_of(const DiscState& state) {
    return {state.tilt_forward, state.tilt_right, state.induced_velocity};
}

bool standing_on_ground(const state::FlightState& state) {
    return state.research.has_value() && state.research->on_ground != 0;
}

class TandemLaw final : public step::ForceLaw {
public:
    explicit TandemLaw(const TandemRotorInputs& inputs) : inputs_(inputs) {}

    void follow_levers(step::PoweredTick& tick) override { step::follow_collective(tick.state); }

    step::LawForces forces(step::PoweredTick& tick) override {
        state::FlightState& s = tick.state;
        const double altitude = s.position_ft[1];
        const rotor::HubPositions hubs = rotor::tandem_hub_positions(inputs_, tick.basis);

        TandemLayoutCondition c;
        c.front_clearance_ft = altitude + hubs.front[1] - tick.tick_sample.height_ft;
        c.rear_clearance_ft = altitude + hubs.rear[1] - tick.tick_sample.height_ft;
        c.basis = tick.basis;
        c.air_velocity_fps = tick.air_velocity;
        c.body_rates = controls::body_rates(s);
        c.density_slug_ft3 = tick.density;
        c.rotor_speed_ratio = s.powered.rotor_speed_ratio;
        c.front_state = disc_state(s.powered.rotor_lag);
        c.rear_state = disc_state(s.powered.second_rotor_lag);
        c.shaft_power = s.powered.engine_output;
        c.collective = s.powered.collective_position;
        c.longitudinal_cyclic = tick.controls[0];
        c.lateral_cyclic = tick.controls[1];
        c.pedal = tick.controls[2];
        c.trim_tilt = 0.0;
        c.time_seconds = static_cast<double>(s.tick) * kTick;
        c.drag_factor = support::fuel_weight_factor(s, tick.configuration,
                                                    step::report_store_drag_percent(tick.report))
                            .first;
        c.stub_wing_factor = step::report_lift_multiplier(tick.report);
        c.torque_coupled_pedal = c.vortex_ring = c.blade_stall = c.rotor_droop = tick.switches;

        // The first pass only feeds the augmentation's air data (its pedal trim holds the
        // torque reaction of the raw stick).
        const TandemRotorForces first = rotor::tandem_rotor_forces(inputs_, c);
        const rotor::RotorAirData air = rotor::tandem_rotor_air_data(inputs_, c, first);
        sas_ = controls::control_inputs_with_sas(s, tick.lift, tick.controls, air);
        c.longitudinal_cyclic = sas_.augmented[0];
        c.lateral_cyclic = sas_.augmented[1];
        c.pedal = sas_.augmented[2];
        c.trim_tilt = sas_.tandem_schedule;
        forces_ = rotor::tandem_rotor_forces(inputs_, c);

        DiscState front = c.front_state;
        DiscState rear = c.rear_state;
        rotor::smooth_toward_target(front, forces_.front_rotor, kTick);
        rotor::smooth_toward_target(rear, forces_.rear_rotor, kTick);
        s.powered.rotor_lag = lag_of(front);
        s.powered.second_rotor_lag = lag_of(rear);

        engine_level_ = helicopter::engine_power_level(s);
        power_available_ = s.engine_running ? rotor::lapsed_rotor_power(inputs_, tick.density,
                                                                        engine_level_, s.throttle)
                                            : 0.0;
        return {forces_.force, forces_.moment, forces_.damping};
    }

    std::optional<step::RotorTick> rotor_speed(step::PoweredTick& tick) override {
        step::RotorTick out;
        out.rotor_speed_ratio =
            rotor_law::rotor_speed_tick(tick, inputs_.available_power, inputs_.rotor_energy,
                                        forces_.power_required, power_available_);
        tick.state.powered.total_thrust_lbf = forces_.total_thrust_lbf;
        out.blade_stall = tandem_blade_stall(forces_);
        return out;
    }

    void before_translation(step::PoweredTick& tick, step::LawForces&) override {
        // The bank of this tick's rotation, written back if the rotor rolls the aircraft on
        // the ground.
        rotated_bank_ = tick.state.bank_rad;
    }

    bool records_uncapped_speed() const override { return false; }

    step::LawSummary summary(step::PoweredTick& tick) override {
        step::LawSummary out;
        out.commanded_load_factor = 1.0;
        out.lift_ratio = forces_.total_thrust_lbf / tick.weight_lbs;
        out.law_figure = sas_.augmented[2];
        return out;
    }

    void write_report(step::PoweredTick& tick) override {
        rotor_law::RotorReportFigures figures;
        figures.max_thrust_lbf = inputs_.max_thrust_lbf;
        figures.power_available = power_available_;
        figures.rated_power = inputs_.available_power;
        figures.engine_power_level = engine_level_;
        figures.thrust_lbf = forces_.total_thrust_lbf;
        figures.airframe_drag_lbs = forces_.airframe.drag;
        rotor_law::write_rotor_report(tick, figures);
    }

    bool rollover_precheck(step::PoweredTick& tick) override {
        return tandem_rolling_over(tick.state, tick.weight_lbs, tick.switches);
    }

    void outcomes(step::PoweredTick& tick, bool rolling_over) override {
        rotor_law::settle_rotorcraft(tick, rolling_over, forces_.moment[0],
                                     inputs_.airframe.half_track_ft, rotated_bank_);
    }

private:
    const TandemRotorInputs& inputs_;
    sas::SasOutput sas_;
    TandemRotorForces forces_;
    double engine_level_ = 0.0;
    double power_available_ = 0.0;
    double rotated_bank_ = 0.0;
};

} // namespace

bool tandem_blade_stall(const rotor::TandemRotorForces& forces) {
    return forces.front_rotor.blade_stall > kBladeStallFactor ||
           forces.rear_rotor.blade_stall > kBladeStallFactor;
}

bool tandem_rolling_over(const state::FlightState& state, double weight_lbs, bool switches) {
    if (!switches || !standing_on_ground(state))
        return false;
    if (!(state.powered.total_thrust_lbf > kRolloverThrustShare * weight_lbs))
        return false;
    if (!(math::fabs(state.bank_rad) > step::kRolloverBankRad))
        return false;
    // The mean of the two rotors' lateral disc states: opposite leans cancel.
    const double lateral = 0.5 * (state.powered.rotor_lag[1] + state.powered.second_rotor_lag[1]);
    const double sign = state.bank_rad > 0.0 ? 1.0 : -1.0;
    return sign * lateral > kRolloverLateralState;
}

void tandem_law(step::PoweredTick& tick, const rotor::TandemRotorInputs& inputs) {
    TandemLaw law(inputs);
    step::run_frame(tick, law);
}

} // namespace kerv_sim::flight::powered::tandem
