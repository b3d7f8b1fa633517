#include "kerv_sim/native/flight_step.hpp"

#include "kerv_codec/numeric.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/aircraft_systems/handling.hpp"
#include "kerv_sim/flight/actions.hpp"
#include "kerv_sim/flight/engine.hpp"
#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/flight/support.hpp"
#include "kerv_sim/geometry.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_sim/native/step.hpp"

#include <stdexcept>
#include <utility>

namespace kerv_sim::native::flight_step {
namespace {

namespace fm = kerv_formats::flight_model;
using flight::state::FlightState;
using geometry::Vec3;
using kerv_formats::FormatResult;

constexpr double kTick = 0.008333333333333333;
constexpr double kGravity = 32.174;
constexpr double kDegreesPerBinaryUnit = 360.0 * (1.0 / 65536.0);
constexpr double kMaxWindFps = 200.0;
constexpr std::uint32_t kTurbulenceDisabled = 1u << 24;
constexpr std::size_t kGearDamage = 16;
constexpr std::size_t kFlapsDamage = 17;
constexpr std::size_t kAirbrakeDamage = 18;
constexpr std::size_t kControlHalvedDamage = 25;

constexpr std::string_view kWindNotHorizontal = "native flight requires finite horizontal wind";
constexpr std::string_view kWindFuelRange =
    "native research wind/fuel sample outside supported range";

double clamp01(double v) { return math::clamp_data(v, 0.0, 1.0); }

// One deployable surface: a step toward 1 while commanded, toward 0 otherwise.
double deploy(double position, bool command, double rate) {
    return clamp01(command ? position + rate : position - rate);
}

// A 16-bit binary angle, read as signed, in radians.
double binary_angle_radians(std::uint16_t angle) {
    return static_cast<double>(static_cast<std::int16_t>(angle)) * kDegreesPerBinaryUnit *
           math::kRadiansPerDegree;
}

double f8_to_double(std::int32_t v) { return static_cast<double>(v) / 256.0; }

// Degrees x 256 per second in rad/s.
double f8_degrees_to_radians(std::int32_t v) { return f8_to_double(v) * math::kRadiansPerDegree; }

Vec3 air_velocity_of(const fm::tick::NativeDiagnosticOutput& output) {
    return {f8_to_double(output.air_velocity_f8[0]), f8_to_double(output.air_velocity_f8[1]),
            f8_to_double(output.air_velocity_f8[2])};
}

std::int32_t rounded_i32(double v) { return math::sat_cast<std::int32_t>(math::round(v)); }

// The step proper on the working copy; on an error the copy is dropped.
FormatResult<void> step_copy(FlightState& s, const flight::input::FlightInput& raw,
                             flight::input::GroundMemo& memo, const GroundSampler& query) {
    // Controls.
    const flight::input::FlightInput in = flight::input::sanitized(raw);
    if (in.throttle.has_value())
        flight::actions::apply_pilot_action(s, flight::input::Throttle{*in.throttle});
    for (const auto& action : in.actions)
        flight::actions::apply_pilot_action(s, action);

    // Model: one reference to the native configuration for the tick.
    const auto& config = flight::state::configuration_of(s);
    KERV_TRY(const std::shared_ptr<const fm::Configuration> native_config,
             models::config::resolve_native_configuration(config));
    auto& native = *s.native;
    const fm::NativeTables& tables = *native.tables;

    // Wind and reserve fuel.
    const flight::input::GroundSample sample =
        flight::input::sample_ground(memo, query, s.position_ft[0], s.position_ft[2]);
    const Vec3 wind = sample.wind_fps;
    if (!math::isfinite(wind[0]) || !math::isfinite(wind[1]) || !math::isfinite(wind[2]) ||
        wind[1] != 0.0)
        return kerv_formats::resource::invalid_data(kWindNotHorizontal);
    const double wind_speed = math::round(math::hypot(wind[0], wind[2]));
    if (wind_speed > kMaxWindFps || !math::isfinite(s.fuel_lbs) || s.fuel_lbs < 0.0)
        return kerv_formats::resource::invalid_data(kWindFuelRange);

    KERV_TRY_VOID(flight::engine::set_payload_mass(s, s.payload_lbs));

    // Wind direction as a binary angle and its table sine and cosine.
    KERV_TRY(const std::int32_t wind_heading_f8,
             fm::to_native_fixed8(math::atan2(wind[0], wind[2]) * math::kDegreesPerRadian));
    const std::uint16_t wind_heading = fm::native_angle_units(wind_heading_f8);
    const fm::SinCos wind_trig = fm::native_sin_cos(tables.sine, wind_heading);

    // Air velocity before the tick.
    const Vec3 v_before = native.last_output.has_value() ? air_velocity_of(*native.last_output)
                                                         : geometry::vec3_sub(s.velocity_fps, wind);

    // Throttle lever.
    s.throttle =
        clamp01(s.throttle + in.throttle_rate * kTick * config.equipment.throttle_rate_per_second);

    // Deployables and control lags move only while the systems are powered.
    const bool powered = s.systems.fluids.hydraulic_pressure > 0.0;
    if (powered) {
        const double rate = kTick / config.equipment.deployment_seconds;
        if (!aircraft_systems::has_system_damage(s.systems, kGearDamage))
            s.gear_position = deploy(s.gear_position, s.gear_down, rate);
        if (!aircraft_systems::has_system_damage(s.systems, kFlapsDamage))
            s.flaps_position = deploy(s.flaps_position, s.flaps_down, rate);
        if (!aircraft_systems::has_system_damage(s.systems, kAirbrakeDamage))
            s.airbrake_position = deploy(s.airbrake_position, s.airbrake_out, rate);
    }

    // Flame-out with nothing left to burn.
    if (aircraft_systems::total_fuel(s.systems) + s.fuel_lbs <= 0.0) {
        s.engine_running = false;
        s.afterburner_selected = false;
    }

    // Afterburner spool.
    const bool afterburner =
        flight::fuel::afterburner_lit(s) && config.propulsion.afterburner_thrust_lbf > 0.0;
    const double spool_rate = kTick / config.equipment.exhaust_seconds;
    s.afterburner_spool = clamp01(
        s.afterburner_spool +
        math::clamp_checked((afterburner ? 1.0 : 0.0) - s.afterburner_spool, -spool_rate,
                            spool_rate));

    // Control lags: yaw, pitch, roll.
    if (powered) {
        const double lag_seconds = config.equipment.control_seconds;
        const double axes[3] = {in.yaw, in.pitch, in.roll};
        for (std::size_t i = 0; i < 3; ++i)
            s.control_lag[i] += (axes[i] - s.control_lag[i]) * kTick / lag_seconds;
    }

    // Fuel burn.
    if (s.engine_running) {
        const double flow = afterburner ? config.propulsion.afterburner_fuel_lbs_per_second
                                        : config.propulsion.military_fuel_lbs_per_second * s.throttle;
        flight::fuel::burn_fuel(s, flow * kTick);
    }

    // Damage scaling of the stick.
    const auto factors = aircraft_systems::handling::damage_handling_factors(
        s.control_damage[0], s.control_damage[1], s.control_damage[2]);
    NativeTickControls controls;
    controls.roll = math::clamp_checked(in.roll * factors[1] + factors[3], -1.0, 1.0);
    controls.yaw = math::clamp_checked(in.yaw * factors[2] + factors[4], -1.0, 1.0);
    controls.pitch = in.pitch * factors[0];
    controls.afterburner = afterburner;
    controls.wind_speed_fps = static_cast<std::int32_t>(wind_speed);
    controls.wind_heading = wind_heading;

    // The native block of the first tick.
    if (!native.block.has_value()) {
        KERV_TRY(auto block, native_initial_block(s, v_before));
        native.block = block;
    }

    const NativeClock clock = native_clock_advance(native.clock_t, native.clock_remainder);
    native.clock_t = clock.clock_t;
    native.clock_remainder = clock.remainder;

    KERV_TRY(const fm::tick::NativeDiagnosticInput input, native_tick_input(s, controls, clock));
    step::NativeGround<const GroundSampler> ground(memo, query);
    KERV_TRY(const fm::tick::NativeDiagnosticOutput output,
             fm::tick::native_diagnostic(*native.block, *native_config, tables.sine, tables.atan,
                                         s.native_rng, input, ground));

    // Write-back.
    const fm::tick::NativeFlightState& block = *native.block;
    const Vec3 air = air_velocity_of(output);
    const double wind_fps = static_cast<double>(controls.wind_speed_fps);
    s.velocity_fps = {air[0] + static_cast<double>(wind_trig.sin) * wind_fps / 32767.0, air[1],
                      air[2] + static_cast<double>(wind_trig.cos) * wind_fps / 32767.0};
    const auto& a = output.air_velocity_f8;
    const double ax = static_cast<double>(a[0]);
    const double ay = static_cast<double>(a[1]);
    const double az = static_cast<double>(a[2]);
    s.airspeed_fps = math::sqrt(ax * ax + ay * ay + az * az) / 256.0;
    s.climb_rate_fps = air[1];
    s.position_ft = {f8_to_double(block.x_f8), f8_to_double(block.altitude_f8),
                     f8_to_double(block.z_f8)};
    s.heading_rad = geometry::wrap_2pi(binary_angle_radians(block.attitude_angles[0]));
    s.pitch_rad = binary_angle_radians(block.attitude_angles[1]);
    s.bank_rad = -binary_angle_radians(block.attitude_angles[2]);
    const auto& body_rates = block.departure_state.body_rates_f8;
    s.roll_rate = f8_degrees_to_radians(body_rates[0]);
    s.pitch_rate = f8_degrees_to_radians(body_rates[1]);
    s.load_factor = f8_to_double(block.load_f8);

    // The load along the new up axis from the change of air velocity over the tick.
    const double per_second = 256.0 / static_cast<double>(clock.elapsed_t);
    const Vec3 accel{(air[0] - v_before[0]) * per_second,
                     (air[1] - v_before[1]) * per_second + kGravity,
                     (air[2] - v_before[2]) * per_second};
    const geometry::Basis attitude = geometry::rotation_from_euler(s.heading_rad, s.pitch_rad,
                                                                   s.bank_rad);

    auto& r = native.readout;
    r.steps += 1;
    r.native_load = f8_to_double(block.load_f8);
    r.lift_load = static_cast<double>(output.lift_f8) /
                  (static_cast<double>(output.weight_lbs) * 256.0);
    r.measured_load = geometry::vec3_dot(attitude.up, accel) / kGravity;
    r.body_rates = {f8_degrees_to_radians(body_rates[0]), f8_degrees_to_radians(body_rates[1]),
                    f8_degrees_to_radians(body_rates[2])};
    r.control_rates = {f8_degrees_to_radians(block.control_rates_f8[0]),
                       f8_degrees_to_radians(block.control_rates_f8[1]),
                       f8_degrees_to_radians(block.control_rates_f8[2])};
    r.yaw_axis = in.yaw;
    r.yaw_lag = s.control_lag[0];
    r.tail = f8_to_double(block.tail_f8);
    r.stall_fraction = f8_to_double(output.departure_output.stall_fraction);
    r.departure_stage = static_cast<std::uint8_t>(block.departure_state.stage);
    r.vertical_air_fps = air[1];
    native.last_output = output;
    s.tick += 1;
    return {};
}

} // namespace

NativeClock native_clock_advance(std::int32_t clock_t, std::uint16_t remainder) {
    const std::uint32_t units = std::uint32_t{remainder} + 256u;
    const std::uint32_t elapsed = units / 120u;
    return {kerv_codec::wrapping_add_i32(clock_t, static_cast<std::int32_t>(elapsed)),
            static_cast<std::uint16_t>(units - 120u * elapsed),
            static_cast<std::uint16_t>(elapsed)};
}

FormatResult<fm::tick::NativeFlightState>
native_initial_block(const FlightState& state, const std::array<double, 3>& air_velocity_fps) {
    fm::tick::NativeFlightState block;
    auto& departure = block.departure_state;
    KERV_TRY(departure.attitude.bank, flight::support::radians_to_native_fixed8(state.bank_rad));
    KERV_TRY(departure.attitude.pitch, flight::support::radians_to_native_fixed8(state.pitch_rad));
    KERV_TRY(departure.attitude.heading,
             flight::support::radians_to_native_fixed8(state.heading_rad));
    KERV_TRY(block.x_f8, fm::to_native_fixed8(state.position_ft[0]));
    KERV_TRY(block.altitude_f8, fm::to_native_fixed8(state.position_ft[1]));
    KERV_TRY(block.z_f8, fm::to_native_fixed8(state.position_ft[2]));

    const geometry::Basis axes =
        geometry::rotation_from_euler(state.heading_rad, state.pitch_rad, state.bank_rad);
    const double forward = geometry::vec3_dot(axes.forward, air_velocity_fps);
    KERV_TRY(departure.speed_f8, fm::to_native_fixed8(forward));
    KERV_TRY(block.side_speed_f8, fm::to_native_fixed8(geometry::vec3_dot(axes.right,
                                                                          air_velocity_fps)));
    KERV_TRY(block.down_speed_f8,
             fm::to_native_fixed8(-geometry::vec3_dot(axes.up, air_velocity_fps)));
    block.speed_fps = math::sat_cast<std::int32_t>(forward);

    KERV_TRY(const std::int32_t negated_bank,
             fm::to_native_fixed8(state.bank_rad * -math::kDegreesPerRadian));
    block.attitude_angles = {fm::native_angle_units(departure.attitude.heading),
                             fm::native_angle_units(departure.attitude.pitch),
                             fm::native_angle_units(negated_bank)};
    block.load_f8 = 256;
    block.latches = fm::LatchRecord{};
    block.on_ground = 0;
    return block;
}

FormatResult<fm::tick::NativeDiagnosticInput>
native_tick_input(const FlightState& state, const NativeTickControls& controls,
                  const NativeClock& clock) {
    fm::tick::NativeDiagnosticInput in;
    in.clock_t = clock.clock_t;
    in.elapsed_t = clock.elapsed_t;
    KERV_TRY(in.roll_f8, fm::to_native_fixed8(controls.roll));
    KERV_TRY(in.pitch_f8, fm::to_native_fixed8(controls.pitch));
    KERV_TRY(in.yaw_f8, fm::to_native_fixed8(controls.yaw));
    in.gear_down = state.gear_position >= 0.5 ? 1 : 0;
    in.flaps_down = state.flaps_position >= 0.5 ? 1 : 0;
    in.airbrake_out = state.airbrake_position >= 0.5 ? 1 : 0;
    KERV_TRY(in.throttle_percent_f8, fm::to_native_fixed8(state.throttle * 100.0));
    KERV_TRY(in.fuel_f8, fm::to_native_fixed8(state.fuel_lbs));
    in.payload_lbs = rounded_i32(state.payload_lbs);
    const auto& engine = state.systems.engine;
    in.engine_power_f8 = state.engine_running && !(engine.flameout_seconds > 0.0)
                             ? rounded_i32(engine.power_fraction * 256.0)
                             : 0;

    const double p = state.control_damage[0];
    const double q = state.control_damage[1];
    const double t = state.control_damage[2];
    const auto factors = aircraft_systems::handling::damage_handling_factors(p, q, t);
    in.damage_drag_percent = math::sat_cast<std::int16_t>(math::round(factors[6]));
    const double k =
        aircraft_systems::has_system_damage(state.systems, kControlHalvedDamage) ? 0.5 : 1.0;
    in.control_loss_percent =
        math::sat_cast<std::uint8_t>(math::round((1.0 - factors[5] * k) * 100.0));

    in.afterburner = controls.afterburner ? 1 : 0;
    in.wind_speed_fps = controls.wind_speed_fps;
    in.wind_heading = controls.wind_heading;
    in.option_flags = kTurbulenceDisabled;
    in.control_loss_enabled = 1;
    in.tail_word = 1;
    return in;
}

FormatResult<void> native_step_sampled(FlightState& state, const flight::input::FlightInput& input,
                                       flight::input::GroundMemo& memo,
                                       const GroundSampler& query) {
    if (!state.native.has_value())
        throw std::logic_error("native step outside native mode");
    if (state.native->tables == nullptr)
        throw std::logic_error("native step without native tables");
    FlightState work = state;
    KERV_TRY_VOID(step_copy(work, input, memo, query));
    state = std::move(work);
    return {};
}

} // namespace kerv_sim::native::flight_step
