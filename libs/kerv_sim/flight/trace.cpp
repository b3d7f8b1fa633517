#include "kerv_sim/flight/trace.hpp"

namespace kerv_sim::flight::trace {

namespace {

// An unordered comparison (NaN) counts as a difference.
bool stick_changed(const Axes& before, const Axes& after) {
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!(before[i] == after[i]))
            return true;
    }
    return false;
}

bool controls_undisturbed(const report::ControlReport& controls) {
    constexpr std::array<double, 6> kUndisturbed{1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    return controls.hydraulic_pressure >= 1.0 && controls.control_effects == kUndisturbed &&
           controls.control_damage_flags[0] == 0 && controls.control_damage_flags[1] == 0;
}

void telemetry_entries(const report::StepReport& report, const report::Telemetry& t,
                       std::vector<TraceEntry>& out) {
    const auto& limits = t.limits.airframe;
    const double airspeed = t.surface.airspeed_fps;

    if (t.damage.control_damage[0] > 0.0 || t.damage.control_damage[1] > 0.0 ||
        t.damage.control_damage[2] > 0.0) {
        RegionalDamage entry;
        std::size_t n = 0;
        for (double v : t.damage.control_damage)
            entry.values[n++] = v;
        for (double v : t.damage.handling)
            entry.values[n++] = v;
        for (double v : t.stick)
            entry.values[n++] = v;
        out.emplace_back(entry);
    }
    if (t.crosswind.assessment.has_value() && t.crosswind.crosswind > 0.0) {
        const auto& a = *t.crosswind.assessment;
        out.emplace_back(RunwayWind{t.crosswind.taxi_factor,
                                    t.crosswind.crosswind,
                                    {a.caution_kt, a.limit_kt, a.maximum_kt},
                                    {a.crosswind_kt, a.tailwind_kt, a.headwind_kt},
                                    a.crosswind_severity,
                                    a.tailwind_severity,
                                    a.crosswind_band});
    }
    if (t.holds.at_rest != 0 || t.holds.ground_hold != 0)
        out.emplace_back(GroundHold{t.holds.at_rest, t.holds.ground_hold});
    for (std::uint8_t i = 0; i < t.deployments.size(); ++i) {
        const auto& d = t.deployments[i];
        // A device free to move (status 2) is not held by anything.
        if (d.status > 1)
            continue;
        const double end = d.command != 0 ? 1.0 : 0.0;
        if (d.position == end)
            continue;
        out.emplace_back(DeviceMoving{d.position, d.status, d.command, i});
    }
    const auto& engine = t.engine;
    if (engine.fuel_exhausted != 0)
        out.emplace_back(FuelStarved{});
    else if (engine.engine_running == 0)
        out.emplace_back(EngineOff{engine.power_fraction});
    else if (engine.power_fraction < 1.0)
        out.emplace_back(EnginePowerReduced{engine.power_fraction});
    if (engine.status_code != 7)
        out.emplace_back(
            AfterburnerBlocked{engine.throttle, engine.afterburner_throttle, engine.status_code});
    if (engine.fuel_flow_lbs_per_second > 0.0 && engine.unlimited_fuel != 0)
        out.emplace_back(UnlimitedFuel{engine.fuel_flow_lbs_per_second});
    if (t.masses.carried_mass_lbs != t.masses.payload_lbs && t.weights_ignored)
        out.emplace_back(WeaponWeightsIgnored{t.masses.carried_mass_lbs, t.masses.payload_lbs});
    if (limits.outside_envelope)
        out.emplace_back(NoOneGEnvelope{t.surface.altitude_ft});
    if (limits.stall_speed_fps > limits.reference_stall_speed_fps)
        out.emplace_back(FlapStallSpeed{limits.stall_speed_fps, limits.reference_stall_speed_fps,
                                        limits.flap_position});
    if (limits.lift_ratio < 1.0)
        out.emplace_back(
            LowSpeedAuthority{limits.lift_ratio, airspeed, limits.reference_stall_speed_fps});
    if (limits.envelopes_at_point == 0)
        out.emplace_back(OutsideEnvelope{airspeed, t.surface.altitude_ft});
    if (limits.overspeed.has_value())
        out.emplace_back(FastSideGHold{limits.overspeed->g, limits.overspeed->speed_fps, airspeed});
    if (limits.loading_factor != 1.0)
        out.emplace_back(LoadedLimits{limits.loading_factor, limits.fuel_loading});
    if (limits.scaled_max_g < 9.0 && limits.extra_g)
        out.emplace_back(ExtraG{limits.scaled_max_g, 9.0});
    if (limits.pull_limited)
        out.emplace_back(LowSpeedGCeiling{limits.pull_limit_g, limits.flap_stall_speed_fps,
                                          limits.corner_speed_fps, limits.corner_g,
                                          limits.corner_fraction, airspeed, limits.flap_position,
                                          limits.max_load_factor});
    const auto& env = t.envelope;
    if (env.flap_factor != 1.0)
        out.emplace_back(FlapLift{env.flap_factor, limits.flap_position, t.deployments[0].position,
                                  env.native_speed_cap,
                                  static_cast<std::uint8_t>(t.surface.runway_assessed ? 1 : 0)});
    if (env.wing_damaged)
        out.emplace_back(WingDamaged{});
    const auto& nf = t.native_factors;
    if (env.stall_factor != 1.0)
        out.emplace_back(SpinLiftLoss{env.stall_factor, nf.sigma});
    if (nf.applied)
        out.emplace_back(NativeFactors{{nf.k1, nf.k2, nf.k3, nf.k4}, nf.research_counter});
    if (nf.lambda < 1.0)
        out.emplace_back(SpinControlLoss{nf.lambda, nf.sigma});
    if (const auto& r = t.research.result) {
        if (r->entered == 1)
            out.emplace_back(
                SpinEntered{r->entry, r->entered, r->previous_direction, r->direction, r->stage});
        if (r->stopped != 2)
            out.emplace_back(SpinEnded{r->stopped, r->stage});
        if (r->was_reset != 0 && (r->previous_direction != 0 || r->previous_stage != 0))
            out.emplace_back(DepartureCleared{r->previous_stage});
    }
    if (t.trim_blend.applied)
        out.emplace_back(TrimBlend{t.trim_blend.fixed_trim_rad, t.trim_blend.blend_weight,
                                   t.angles.trim_alpha_rad, t.angles.alpha_rad});
    if (t.turn.steering != 0.0)
        out.emplace_back(Steering{t.turn.steering});
    const double gear = t.deployments[0].position;
    if (t.drag.gear_on_ground != 0 && gear > 0.0)
        out.emplace_back(GearDragOff{gear});
    if (report.step_outcome == 7 && t.drag.deployable_factor < 1.0 &&
        (t.deployments[1].position > 0.0 || t.deployments[2].position > 0.0))
        out.emplace_back(DeviceDragScaled{t.drag.deployable_factor});
    if (t.drag.speed_cap_lbs.has_value() && t.drag.total_drag_lbs > *t.drag.speed_cap_lbs)
        out.emplace_back(DragCapped{*t.drag.speed_cap_lbs, t.drag.total_drag_lbs});
    if (t.speed_cap.capped)
        out.emplace_back(SpeedCapped{t.speed_cap.speed_before_fps});
}

void contact_entries(const report::GroundContact& contact, std::vector<TraceEntry>& out) {
    switch (contact.code) {
    case 4:
        out.emplace_back(SurfaceDropped{});
        break;
    case 5:
        out.emplace_back(LiftOff{contact.lift_off});
        break;
    case 6:
        out.emplace_back(UnsafeTouchdown{contact.unsafe});
        break;
    case 8:
        out.emplace_back(GroundStrike{contact.strike});
        break;
    case 0:
    case 1:
    case 7:
        out.emplace_back(Touchdown{contact.code, contact.detail.touchdown});
        out.emplace_back(Rolling{contact.code, contact.detail});
        break;
    case 2:
        out.emplace_back(Rolling{contact.code, contact.detail});
        break;
    default:
        break;
    }
}

} // namespace

std::vector<TraceEntry> record_flight_trace(const report::StepReport& report) {
    std::vector<TraceEntry> out;
    switch (report.step_outcome) {
    case 0:
    case 1:
    case 3:
        out.emplace_back(NotFlying{report.step_outcome});
        break;
    case 5:
        out.emplace_back(NativeStep{});
        break;
    default:
        break;
    }
    if (const auto& hover = report.hover) {
        if (stick_changed(hover->stick_before, hover->stick_after))
            out.emplace_back(
                AutopilotSteering{hover->stick_before, hover->stick_after, hover->mode_before});
        if (hover->outcome != 9)
            out.emplace_back(AutopilotReleased{hover->outcome});
    }
    if (const auto& controls = report.controls) {
        if (controls->hydraulic_pressure <= 0.0)
            out.emplace_back(HydraulicsLost{});
        else if (!controls_undisturbed(*controls))
            out.emplace_back(ControlResponse{*controls});
    }
    if (const auto& capture = report.throttle_capture)
        out.emplace_back(ThrottleHeld{capture->held, capture->rate,
                                      static_cast<std::uint8_t>(capture->given ? 1 : 0)});
    if (report.telemetry.has_value())
        telemetry_entries(report, *report.telemetry, out);
    contact_entries(report.ground_contact, out);
    if (report.jolt_applied.has_value())
        out.emplace_back(JoltSpin{*report.jolt_applied});
    if (report.jolt_event.has_value())
        out.emplace_back(JoltReceived{*report.jolt_event});
    if (report.ai_command.has_value())
        out.emplace_back(AiCommand{*report.ai_command});
    if (report.rebound != 0)
        out.emplace_back(Rebound{});
    return out;
}

} // namespace kerv_sim::flight::trace
