// One native tick: the native steps called in the retail order on working copies of the
// aircraft's state and generator, written back only when every step succeeded.

#include "kerv_formats/flight_model/tick.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model/loading.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"

#include <algorithm>
#include <limits>

namespace kerv_formats::flight_model::tick {

using detail::add32;
using detail::mul32;
using detail::sub32;
using detail::to_i16;
using resource::invalid_data;

namespace {

using LoadedAxes = std::array<LoadedAxis, 3>;

std::array<std::int32_t, 3> position_of(const NativeFlightState& s) {
    return {s.x_f8, s.altitude_f8, s.z_f8};
}

std::uint32_t structural_pair(const Configuration& config) {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(config.structure[0])) |
           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(config.structure[1])) << 16);
}

std::int32_t shifted_thrust(std::int32_t thrust, std::uint8_t shift) {
    return thrust >> std::min<unsigned>(shift, 31);
}

} // namespace

std::int32_t native_closed_throttle_drag(std::uint16_t pitch_angle) {
    if (pitch_angle < 32768)
        return 64;
    if (pitch_angle < 57346)
        return 0;
    const std::int64_t w = std::int64_t{pitch_angle} - 57346;
    return static_cast<std::int32_t>((w * 256 * 8390657) >> 38);
}

std::optional<std::uint8_t> native_g_warning(std::int32_t load_f8) {
    if (load_f8 < 1536)
        return std::nullopt;
    if (load_f8 < 1792)
        return 8;
    if (load_f8 < 2048)
        return 4;
    return 2;
}

FormatResult<NativeDiagnosticOutput>
native_diagnostic(NativeFlightState& state, const Configuration& config,
                  const NativeSineTable& sine, const NativeAtanTable& atan, NativeRng& rng,
                  const NativeDiagnosticInput& in, NativeGroundQueries& ground) {
    const auto command_ok = [](std::int32_t c) { return c >= -256 && c <= 256; };
    if (in.elapsed_t >= 32768 || !command_ok(in.roll_f8) || !command_ok(in.pitch_f8) ||
        !command_ok(in.yaw_f8))
        return invalid_data("invalid diagnostic time/control input");

    NativeFlightState s = state;
    NativeRng gen = rng;
    DepartureRecord& dep = s.departure_state;
    const FlightProfile& profile = config.profile;
    const auto elapsed = static_cast<std::int16_t>(in.elapsed_t);
    const std::uint32_t pair = structural_pair(config);
    NativeDiagnosticOutput out;

    KERV_TRY(s.ground_f8, ground.height(position_of(s)));
    if ((in.option_flags >> 24) == 0)
        return invalid_data("diagnostic requires native environmental turbulence disabled");
    s.on_ground = 0;
    const bool on_ground = false;

    if (in.latch_request.has_value()) {
        if (in.latch_request->first >= 1) {
            KERV_TRY_VOID(ground.height(position_of(s)));
        }
        s.latches =
            native_latch_update(s.latches, static_cast<std::uint16_t>(in.latch_request->first),
                                in.latch_request->second, false);
    }

    KERV_TRY(const loading::WeightClamp weight,
             loading::native_weight_clamp(config.empty_weight, config.max_weight, in.fuel_f8,
                                          in.payload_lbs, in.extra_weight_lbs,
                                          in.weight_override != 0));
    const std::int32_t percent = std::int32_t{weight.load_percent} + weight.extra_percent;
    out.weight_lbs = weight.weight;

    KERV_TRY(const EnvelopeClassification env,
             native_1g_envelope(config.envelopes, pair, s.load_f8, s.altitude_f8, dep.speed_f8,
                                in.flaps_down != 0, in.option_flags));

    loading::GRowInputs rows;
    rows.from = config.g_range[0];
    rows.to = config.g_range[1];
    rows.altitude_f8 = s.altitude_f8;
    rows.speed_f8 = dep.speed_f8;
    rows.structural_pair = pair;
    rows.percent = percent;
    rows.factor = config.elevator_loading;
    rows.quarter = in.flaps_down != 0;
    rows.extend = in.control_loss_enabled != 0;
    rows.shrink = in.row_flag != 0;
    rows.extend_enabled = (in.option_flags & kNativeRoundLoadLevel) != 0;
    KERV_TRY(const std::int32_t g_pair, loading::native_loaded_g_rows(config.envelopes, rows));
    KERV_TRY(const LoadedAxes axes,
             loading::native_loading_split(config.axes, g_pair, in.loading_word, percent,
                                           config.aileron_loading));

    s.attitude_angles[1] = native_angle_units(dep.attitude.pitch);
    const std::int32_t cp =
        std::max<std::int32_t>(native_sin_cos(sine, s.attitude_angles[1]).cos, 0);

    const bool below_ceiling = s.altitude_f8 <= config.max_altitude_f8;
    std::int32_t lift_term = 0;
    if (!config.no_lift) {
        if (below_ceiling && in.control_loss_enabled != 0)
            lift_term = (25600 - 256 * std::int32_t{in.control_loss_percent}) / 100;
        else if (below_ceiling)
            lift_term = 256;
    }

    DepartureInputs di;
    di.stall_speed_fps = env.severity_speed;
    di.base_speed_fps = env.clean_speed;
    di.pitch_cutoff_speed_fps = env.reference_speed;
    di.warning_request = env.class_a;
    di.stalling = env.class_b;
    di.clock = in.clock_t;
    di.options = in.option_flags;
    di.entry_angle_f8 = in.thrust_angle_f8;
    di.recovery_throttle = in.throttle_percent_f8;
    di.roll_command = in.roll_f8;
    di.pitch_command = in.pitch_f8;
    di.yaw_command = in.yaw_f8;
    di.lift = lift_term;
    di.elapsed = elapsed;
    di.turn_hint = static_cast<std::int16_t>(s.attitude_angles[2]);
    di.on_ground = on_ground;
    di.extended_warning = profile.extended_warning;
    di.stall_suppressed = false;
    di.recovery_lock = dep.spin.recovery_locked;
    KERV_TRY(out.departure_output, native_departure_stage(dep, gen, profile, sine, atan, di));
    const DepartureOutput& departure = out.departure_output;
    if (departure.turn)
        s.attitude_angles = {departure.turn_heading, departure.turn_pitch, departure.turn_bank};

    if (departure.not_spinning) {
        KERV_TRY(dep.attitude,
                 native_passive_fall(sine, dep.attitude, s.attitude_angles[1], s.attitude_angles[2],
                                     to_i16(cp), dep.speed_f8, env.clean_speed, on_ground,
                                     dep.stage != DepartureStage::Normal, elapsed));
        if ((dep.speed_f8 >> 8) >= config.minimum_speed) {
            KERV_TRY_VOID(ground.height(position_of(s)));
        }
        KERV_TRY(s.latches, native_control_disturbance(
                                s.latches, in.clock_t, elapsed, in.throttle_percent_f8,
                                dep.speed_f8, config.minimum_speed, false, in.disturbance_flag));

        const LoadedControlState loaded_in{s.load_f8, dep.body_rates_f8[1], dep.body_rates_f8[0],
                                           dep.aoa_offset_f8, dep.bank_offset_f8};
        LoadedControlInputs li;
        li.load_axis = axes[1];
        li.roll_axis = axes[0];
        li.load_deflection = departure.controls.pitch;
        li.roll_deflection = departure.controls.roll;
        li.speed_f8 = dep.speed_f8;
        li.stall_speed_fps = env.clean_speed;
        li.load_follow_gain = config.pull_aoa;
        li.elapsed = elapsed;
        li.skip_roll = on_ground;
        KERV_TRY(const LoadedControlState loaded, native_loaded_control(loaded_in, li));
        s.load_f8 = loaded.load_f8;
        dep.body_rates_f8[1] = loaded.load_rate;
        dep.body_rates_f8[0] = loaded.roll;
        dep.aoa_offset_f8 = loaded.load_follow;
        dep.bank_offset_f8 = loaded.decaying;

        s.speed_fps = dep.speed_f8 >> 8;
        out.g_warning = native_g_warning(s.load_f8);

        const ReactionControlState tail_in{dep.body_rates_f8[2], dep.slip_offset_f8, s.tail_f8,
                                           s.control_rates_f8, dep.attitude.bank};
        const Profile& tail = config.tail;
        ReactionAxisBlock block;
        block.axes = tail.puff;
        block.gain0 = tail.rudder.minimum;
        block.gain1 = tail.rudder.maximum;
        block.divisor = tail.nominal_max_g;
        block.scale1 = tail.slip;
        block.scale2 = tail.bank;
        block.command1 = tail.rudder.acceleration;
        block.command2 = tail.rudder.deceleration;
        ReactionControlInputs ri;
        ri.elapsed = elapsed;
        ri.stall_speed_fps = env.clean_speed;
        ri.speed_f8 = dep.speed_f8;
        ri.on_ground = on_ground;
        ri.thrust_angle_f8 = in.thrust_angle_f8;
        ri.throttle = in.throttle_percent_f8;
        ri.commands = {in.roll_f8, in.pitch_f8, in.yaw_f8};
        ri.steering = {departure.controls.roll, departure.controls.yaw};
        ri.ground_steering = axes[2];
        ri.g_limit = axes[1].maximum;
        ri.enable_percent = static_cast<std::uint8_t>(in.tail_word & 0xFFu);
        ri.percent = static_cast<std::uint8_t>(in.tail_word >> 8);
        KERV_TRY(const ReactionControlState tail_out, native_control_tail_step(tail_in, block, ri));
        dep.body_rates_f8[2] = tail_out.main;
        dep.slip_offset_f8 = tail_out.secondary;
        s.tail_f8 = tail_out.rate_term;
        s.control_rates_f8 = tail_out.rates;
        dep.attitude.bank = tail_out.accumulated_angle;
    }

    // The clean envelope sets the forward speed limit and the sink base speed. The 1 g
    // classification above has already required it.
    const aircraft::Envelope* clean = aircraft::find_envelope(config.envelopes, 1);
    if (clean == nullptr)
        return invalid_data("missing native 1G envelope");
    KERV_TRY(const EnvelopeIntersections clean_speeds,
             native_envelope_intersections(*clean, s.altitude_f8, false, pair));
    if (clean_speeds.upper < std::numeric_limits<std::int16_t>::min() ||
        clean_speeds.upper > std::numeric_limits<std::int16_t>::max())
        return invalid_data("loaded speed overflow");
    const auto upper = static_cast<std::int16_t>(clean_speeds.upper);
    KERV_TRY(const VelocityLimits limits, loaded_forward_speed_limit(profile, upper));

    const std::int32_t drag_percent =
        mul32(add32(add32(mul32(percent, config.drag_loading) / 100, in.damage_drag_percent), 100),
              config.drag) /
        100;
    const std::int32_t pull_percent =
        mul32(add32(add32(mul32(percent, config.pull_loading) / 100, in.extra_pull_percent), 100),
              config.pull_drag) /
        100;
    const std::int32_t full_thrust =
        shifted_thrust(config.ab_thrust != 0 ? config.ab_thrust : config.thrust, in.thrust_shift);
    const std::int32_t present_thrust = shifted_thrust(
        config.ab_thrust != 0 && in.afterburner != 0 ? config.ab_thrust : config.thrust,
        in.thrust_shift);
    const std::int32_t engine_power = below_ceiling ? in.engine_power_f8 : 0;
    const std::uint16_t thrust_angle = native_angle_units(in.thrust_angle_f8);
    const std::int32_t least_drag = in.throttle_percent_f8 <= 255 && !on_ground
                                        ? native_closed_throttle_drag(s.attitude_angles[1])
                                        : 0;

    LiftStallAirframe airframe;
    airframe.velocity = limits;
    airframe.drag = profile.drag;
    airframe.drag_factor = drag_percent;
    airframe.pull_drag = pull_percent;
    airframe.full_thrust = full_thrust;
    airframe.present_thrust = present_thrust;
    airframe.flaps_lift = config.flaps_lift;
    airframe.upper_speed_fps = upper;
    LiftStallState ls;
    ls.lift_stall_speed_fps = env.clean_speed;
    ls.minimum_speed_fps = env.reference_speed;
    ls.velocity = {dep.speed_f8, s.side_speed_f8, s.down_speed_f8};
    ls.weight = weight.weight;
    ls.fuel_f8 = in.fuel_f8;
    ls.altitude_f8 = s.altitude_f8;
    ls.load_f8 = s.load_f8;
    ls.mode = static_cast<std::uint8_t>(dep.stage);
    ls.commanded_load = departure.controls.lift;
    // The engine power goes where the throttle percentage is read and the throttle where the
    // power is, as the retail tick passes them.
    ls.throttle = engine_power;
    ls.engine_power = in.throttle_percent_f8;
    ls.pitch = s.attitude_angles[1];
    ls.bank = s.attitude_angles[2];
    ls.slip_offset = dep.slip_offset_f8;
    ls.latch_s = s.latches.channels[0].value;
    ls.latch_t = s.latches.channels[1].value;
    ls.glide = least_drag;
    ls.thrust_angle = thrust_angle;
    ls.elapsed = elapsed;
    ls.deployables = {in.gear_down != 0, in.flaps_down != 0, in.airbrake_out != 0, in.bay_open != 0,
                      on_ground};
    KERV_TRY(const LiftStallOutput forces, native_lift_stall_step(sine, airframe, ls));
    out.lift_f8 = forces.lift;

    std::array<std::int32_t, 3> rate_sums{};
    for (std::size_t k = 0; k < 3; ++k)
        rate_sums[k] = add32(s.control_rates_f8[k], dep.body_rates_f8[k]);
    MovementInputs mi;
    mi.turn_heading_f8 = s.latches.channels[1].value;
    mi.turn_pitch_f8 = s.latches.channels[0].value;
    mi.attitude = dep.attitude;
    mi.position = position_of(s);
    mi.body_velocity = forces.velocity;
    mi.body_rates_f8 = rate_sums;
    mi.speed_fps = s.speed_fps;
    mi.bank_trim_f8 = dep.bank_offset_f8;
    mi.second_pitch_f8 = dep.aoa_offset_f8;
    mi.second_heading_f8 = dep.slip_offset_f8;
    mi.base_speed_fps = std::max(1, clean_speeds.lower);
    mi.margin_fps = config.low_speed_span;
    mi.sink_rate = config.low_speed_pitch;
    mi.wind_fps = in.wind_speed_fps;
    mi.last_heading = s.attitude_angles[0];
    mi.wind_heading = in.wind_heading;
    mi.elapsed = elapsed;
    mi.stage = dep.stage;
    mi.flag = on_ground;
    KERV_TRY(const MovementStep moved, native_movement_step(sine, atan, mi));
    out.air_velocity_f8 = moved.world_velocity;
    out.climb_fps = to_i16(moved.world_velocity[1] >> 8);
    out.turned = moved.turned ? 1 : 0;

    KERV_TRY(const NativeSurface surface, ground.surface(moved.position));
    std::int32_t altitude = moved.position[1];
    const std::int64_t gap = std::int64_t{surface.height_f8} - s.ground_f8;
    if (gap >= -6400 && gap <= 6400 && s.ground_timer_t > 0) {
        altitude = surface.height_f8;
        s.ground_timer_t = to_i16(std::int32_t{s.ground_timer_t} - elapsed);
    }
    KERV_TRY_VOID(ground.height({moved.position[0], altitude, moved.position[2]}));
    s.ground_f8 = surface.height_f8;

    const std::uint8_t touchdown_class = native_departure_thresholds(
        profile.landing, moved.attitude.bank, moved.attitude.pitch, moved.body_velocity.forward,
        moved.body_velocity.side, out.climb_fps);
    std::uint8_t code = 5;
    if (surface.flag != 0)
        code = 7;
    else if (touchdown_class != 0)
        code = touchdown_class;

    // Ground contact. The connected ground functions never report a held contact, so this
    // normally reports no contact.
    GroundState ground_state;
    ground_state.height_f8 = altitude;
    ground_state.pitch_f8 = moved.attitude.pitch;
    ground_state.vertical = {moved.body_velocity.side, moved.body_velocity.down};
    ground_state.settle_speed = s.ground_timer_t;
    ground_state.further = {rate_sums[0], rate_sums[2]};
    ground_state.touchdown_marker = static_cast<std::uint16_t>(s.contact_words[1]);
    ContactInputs ci;
    ci.in_contact = surface.hold != 0;
    ci.judging = code != 7;
    ci.limits = profile.landing;
    ci.bank_f8 = moved.attitude.bank;
    ci.forward_f8 = moved.body_velocity.forward;
    ci.side_f8 = moved.body_velocity.side;
    ci.vertical_fps = out.climb_fps;
    ci.ground_f8 = surface.height_f8;
    ci.crash = surface.flag != 0;
    ci.elapsed = elapsed;
    KERV_TRY(const ContactResult contact, native_contact_timing(ground_state, ci));
    out.contact_result = {static_cast<std::uint8_t>(contact.touchdown),
                          static_cast<std::uint8_t>(contact.active), contact.code};
    if (contact.active)
        s.contact_words[0] = (s.contact_words[0] & ~(1u << 26)) |
                             (static_cast<std::uint32_t>(surface.hold & 1u) << 26);
    s.on_ground = surface.hold;
    altitude = contact.state.height_f8;
    rate_sums[0] = contact.state.further[0];
    rate_sums[2] = contact.state.further[1];
    s.ground_timer_t = to_i16(contact.state.settle_speed);
    s.contact_words[1] = (s.contact_words[1] & 0xFFFF0000u) | contact.state.touchdown_marker;

    for (std::size_t k = 0; k < 3; ++k)
        dep.body_rates_f8[k] = sub32(rate_sums[k], s.control_rates_f8[k]);
    dep.attitude = moved.attitude;
    dep.attitude.pitch = contact.state.pitch_f8;
    dep.speed_f8 = moved.body_velocity.forward;
    s.x_f8 = moved.position[0];
    s.altitude_f8 = altitude;
    s.z_f8 = moved.position[2];
    s.side_speed_f8 = contact.state.vertical[0];
    s.down_speed_f8 = contact.state.vertical[1];
    s.attitude_angles = {moved.heading, moved.pitch, moved.bank};

    state = s;
    rng = gen;
    return out;
}

} // namespace kerv_formats::flight_model::tick
