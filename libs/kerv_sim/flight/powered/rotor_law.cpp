#include "kerv_sim/flight/powered/rotor_law.hpp"

#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::powered::rotor_law {

double rotor_speed_tick(step::PoweredTick& tick, double available_power, double rotor_energy,
                        double power_required, double power_limit) {
    const state::FlightState& s = tick.state;
    sas::RotorDrive drive;
    drive.power_required = power_required;
    drive.power_limit = power_limit;
    drive.dt_seconds = step::kTickSeconds;
    drive.no_speed_floor = {tick.switches, s.research.has_value() && s.research->on_ground != 0};
    return sas::rotor_speed_update(available_power, rotor_energy, tick.state.powered, drive);
}

void write_rotor_report(step::PoweredTick& tick, const RotorReportFigures& figures) {
    auto& report = tick.report;
    const auto limits = step::one_g_speed_limits(tick.configuration, tick.state.position_ft[1]);
    auto& airframe = report.limits.airframe;
    airframe.stall_speed_fps = limits[0];
    airframe.upper_speed_fps = limits[1];
    airframe.min_load_factor = -1.0;
    airframe.max_load_factor = 1.0;
    step::write_common_report(tick);
    auto& engine = report.engine;
    engine.thrust_lbf = figures.max_thrust_lbf;
    engine.density_ratio = figures.power_available / math::fmax_keep(figures.rated_power, 1.0);
    engine.power_fraction = figures.engine_power_level;
    engine.effective_thrust_lbf = figures.thrust_lbf;
    engine.afterburner_lit = 0;
    report.drag = airframe::DragBreakdown{};
    report.drag.capped_drag_lbs = figures.airframe_drag_lbs;
    report.drag.clean_drag_lbs = figures.airframe_drag_lbs;
}

void settle_rotorcraft(step::PoweredTick& tick, bool rolling_over, double roll_moment,
                       double half_track_ft, double rotated_bank_rad) {
    helicopter::GroundSettling settling;
    settling.weight_lbs = tick.weight_lbs;
    settling.vertical_force_lbf = tick.force[1];
    settling.roll_moment = roll_moment;
    settling.half_track_ft = half_track_ft;
    settling.rotated_bank_rad = rotated_bank_rad;
    settling.switches = tick.switches;
    helicopter::settle_after_contact(tick.state, rolling_over, settling);
}

} // namespace kerv_sim::flight::powered::rotor_law
