#include "kerv_sim/checkpoint/flight_state.hpp"

#include "kerv_sim/aircraft_systems/codec.hpp"
#include "kerv_sim/checkpoint/native_rng.hpp"
#include "kerv_sim/flight/fuel.hpp"

#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kerv_sim::checkpoint::flight_state {

namespace {

using flight::autopilot::Autopilot;
using flight::autopilot::AutopilotMode;
using flight::autopilot::HoverPoint;
using flight::autopilot::OrbitBlock;
using flight::autopilot::Waypoint;
using flight::powered::PoweredState;
using flight::report::StepReadout;
using flight::state::AuxRecord;
using flight::wreck::Wreck;
using research::ResearchState;

constexpr std::uint8_t kAutopilotModes = 5;
constexpr std::uint8_t kDamageModes = 3;
constexpr std::uint8_t kEnemySkills = 4;
constexpr std::uint8_t kSeatPhases = 6;

CheckpointError mismatch(std::string text) {
    return CheckpointError::from_research(ResearchAdapterError::aircraft_mismatch(std::move(text)));
}

// A field list as an element form of the generic fields (optionals and sequences).
template <auto Fn> struct ListField {
    template <Stream S, class V>
    CheckpointResult<void> operator()(S& s, V& value,
                                      const std::remove_const_t<V>* baseline) const {
        return Fn(s, value, baseline);
    }
};

template <Stream S>
CheckpointResult<void> code_research(S& s, Io<S, ResearchState> r, const ResearchState* base) {
    using R = ResearchState;
    KERV_TRY_VOID(serialize_f64(s, r.spin_rate, baseline_of(base, &R::spin_rate)));
    KERV_TRY_VOID(native_rng::serialize_native_rng(s, r.rng, baseline_of(base, &R::rng)));
    KERV_TRY_VOID(serialize_int(s, r.stall_fraction, baseline_of(base, &R::stall_fraction)));
    KERV_TRY_VOID(serialize_int(s, r.ticks, baseline_of(base, &R::ticks)));
    KERV_TRY_VOID(serialize_int(s, r.departure_timer, baseline_of(base, &R::departure_timer)));
    KERV_TRY_VOID(serialize_int(s, r.stage, baseline_of(base, &R::stage)));
    KERV_TRY_VOID(serialize_int(s, r.sub_tick, baseline_of(base, &R::sub_tick)));
    KERV_TRY_VOID(serialize_int(s, r.spin_direction, baseline_of(base, &R::spin_direction)));
    KERV_TRY_VOID(serialize_int(s, r.reset, baseline_of(base, &R::reset)));
    KERV_TRY_VOID(serialize_int(s, r.stall_evaluated, baseline_of(base, &R::stall_evaluated)));
    return serialize_int(s, r.on_ground, baseline_of(base, &R::on_ground));
}

template <Stream S>
CheckpointResult<void> code_powered(S& s, Io<S, PoweredState> p, const PoweredState* base) {
    using R = PoweredState;
    KERV_TRY_VOID(serialize_int(s, p.mode_word, baseline_of(base, &R::mode_word)));
    KERV_TRY_VOID(serialize_int(s, p.flag_word, baseline_of(base, &R::flag_word)));
    KERV_TRY_VOID(
        serialize_array(s, p.lift_engine_fractions, baseline_of(base, &R::lift_engine_fractions)));
    KERV_TRY_VOID(serialize_f64(s, p.nozzle_command, baseline_of(base, &R::nozzle_command)));
    KERV_TRY_VOID(
        serialize_f64(s, p.nozzle_command_value, baseline_of(base, &R::nozzle_command_value)));
    KERV_TRY_VOID(serialize_f64(s, p.nozzle_fraction, baseline_of(base, &R::nozzle_fraction)));
    KERV_TRY_VOID(serialize_f64(s, p.nozzle_settle, baseline_of(base, &R::nozzle_settle)));
    KERV_TRY_VOID(serialize_f64(s, p.nacelle_command, baseline_of(base, &R::nacelle_command)));
    KERV_TRY_VOID(serialize_f64(s, p.nacelle_fraction, baseline_of(base, &R::nacelle_fraction)));
    KERV_TRY_VOID(serialize_int(s, p.nacelle_limited, baseline_of(base, &R::nacelle_limited)));
    KERV_TRY_VOID(serialize_f64(s, p.nacelle_target, baseline_of(base, &R::nacelle_target)));
    KERV_TRY_VOID(
        serialize_f64(s, p.collective_command, baseline_of(base, &R::collective_command)));
    KERV_TRY_VOID(
        serialize_f64(s, p.collective_position, baseline_of(base, &R::collective_position)));
    KERV_TRY_VOID(serialize_f64(s, p.total_thrust_lbf, baseline_of(base, &R::total_thrust_lbf)));
    KERV_TRY_VOID(serialize_f64(s, p.engine_output, baseline_of(base, &R::engine_output)));
    KERV_TRY_VOID(
        serialize_f64(s, p.lift_engine_output, baseline_of(base, &R::lift_engine_output)));
    KERV_TRY_VOID(serialize_f64(s, p.rotor_speed_ratio, baseline_of(base, &R::rotor_speed_ratio)));
    KERV_TRY_VOID(serialize_f64(s, p.target_rotor_speed_ratio,
                                baseline_of(base, &R::target_rotor_speed_ratio)));
    KERV_TRY_VOID(serialize_f64(s, p.lift_engine_spool, baseline_of(base, &R::lift_engine_spool)));
    KERV_TRY_VOID(serialize_array(s, p.rotor_lag, baseline_of(base, &R::rotor_lag)));
    KERV_TRY_VOID(serialize_array(s, p.second_rotor_lag, baseline_of(base, &R::second_rotor_lag)));
    KERV_TRY_VOID(serialize_array(s, p.rotor_engaged, baseline_of(base, &R::rotor_engaged)));
    KERV_TRY_VOID(serialize_f64(s, p.rotor_accumulator, baseline_of(base, &R::rotor_accumulator)));
    KERV_TRY_VOID(
        serialize_f64(s, p.rotor_accumulator_rate, baseline_of(base, &R::rotor_accumulator_rate)));
    KERV_TRY_VOID(
        serialize_int(s, p.rotor_underspeed_ticks, baseline_of(base, &R::rotor_underspeed_ticks)));
    KERV_TRY_VOID(
        serialize_int(s, p.rotor_overspeed_ticks, baseline_of(base, &R::rotor_overspeed_ticks)));
    KERV_TRY_VOID(
        serialize_int(s, p.gear_overspeed_ticks, baseline_of(base, &R::gear_overspeed_ticks)));
    KERV_TRY_VOID(serialize_int(s, p.rotor_stall_ticks, baseline_of(base, &R::rotor_stall_ticks)));
    KERV_TRY_VOID(serialize_array(s, p.trim, baseline_of(base, &R::trim)));
    KERV_TRY_VOID(serialize_f64(s, p.hold_pitch_rad, baseline_of(base, &R::hold_pitch_rad)));
    KERV_TRY_VOID(serialize_f64(s, p.hold_bank_rad, baseline_of(base, &R::hold_bank_rad)));
    KERV_TRY_VOID(serialize_f64(s, p.hold_heading_rad, baseline_of(base, &R::hold_heading_rad)));
    KERV_TRY_VOID(serialize_int(s, p.stability_level, baseline_of(base, &R::stability_level)));
    return serialize_int(s, p.trim_mode, baseline_of(base, &R::trim_mode));
}

template <Stream S>
CheckpointResult<void> code_readout(S& s, Io<S, StepReadout> r, const StepReadout* base) {
    using R = StepReadout;
    KERV_TRY_VOID(serialize_int(s, r.tick, baseline_of(base, &R::tick)));
    KERV_TRY_VOID(serialize_f64(s, r.load_demand, baseline_of(base, &R::load_demand)));
    KERV_TRY_VOID(serialize_f64(s, r.lift_load, baseline_of(base, &R::lift_load)));
    KERV_TRY_VOID(serialize_f64(s, r.load_factor, baseline_of(base, &R::load_factor)));
    KERV_TRY_VOID(serialize_f64(s, r.roll_rate_out, baseline_of(base, &R::roll_rate_out)));
    KERV_TRY_VOID(serialize_f64(s, r.pitch_rate_out, baseline_of(base, &R::pitch_rate_out)));
    KERV_TRY_VOID(serialize_f64(s, r.yaw_rate_out, baseline_of(base, &R::yaw_rate_out)));
    KERV_TRY_VOID(serialize_f64(s, r.yaw_out, baseline_of(base, &R::yaw_out)));
    KERV_TRY_VOID(serialize_f64(s, r.yaw_lag, baseline_of(base, &R::yaw_lag)));
    KERV_TRY_VOID(serialize_f64(s, r.rudder, baseline_of(base, &R::rudder)));
    KERV_TRY_VOID(serialize_int(s, r.research_counter, baseline_of(base, &R::research_counter)));
    return serialize_int(s, r.departure_stage, baseline_of(base, &R::departure_stage));
}

template <Stream S>
CheckpointResult<void> code_waypoint(S& s, Io<S, Waypoint> w, const Waypoint* base) {
    KERV_TRY_VOID(serialize_f64(s, w.x_ft, baseline_of(base, &Waypoint::x_ft)));
    KERV_TRY_VOID(serialize_f64(s, w.z_ft, baseline_of(base, &Waypoint::z_ft)));
    return serialize_int(s, w.number, baseline_of(base, &Waypoint::number));
}

template <Stream S>
CheckpointResult<void> code_hover_point(S& s, Io<S, HoverPoint> h, const HoverPoint* base) {
    KERV_TRY_VOID(serialize_f64(s, h.x_ft, baseline_of(base, &HoverPoint::x_ft)));
    return serialize_f64(s, h.z_ft, baseline_of(base, &HoverPoint::z_ft));
}

template <Stream S>
CheckpointResult<void> code_orbit(S& s, Io<S, OrbitBlock> o, const OrbitBlock* base) {
    using R = OrbitBlock;
    KERV_TRY_VOID(serialize_array(s, o.previous_target, baseline_of(base, &R::previous_target)));
    KERV_TRY_VOID(serialize_array(s, o.centre, baseline_of(base, &R::centre)));
    KERV_TRY_VOID(serialize_f64(s, o.radius_ft, baseline_of(base, &R::radius_ft)));
    KERV_TRY_VOID(serialize_f64(s, o.height_ft, baseline_of(base, &R::height_ft)));
    KERV_TRY_VOID(serialize_f64(s, o.speed_fps, baseline_of(base, &R::speed_fps)));
    KERV_TRY_VOID(
        serialize_f64(s, o.reference_range_ft, baseline_of(base, &R::reference_range_ft)));
    return serialize_f64(s, o.settle_seconds, baseline_of(base, &R::settle_seconds));
}

template <Stream S>
CheckpointResult<void> code_autopilot(S& s, Io<S, Autopilot> a, const Autopilot* base) {
    using R = Autopilot;
    KERV_TRY_VOID(serialize_optional(s, a.waypoint, baseline_of(base, &R::waypoint),
                                     ListField<code_waypoint<S>>{}));
    KERV_TRY_VOID(serialize_optional(s, a.hover_position, baseline_of(base, &R::hover_position),
                                     ListField<code_hover_point<S>>{}));
    KERV_TRY_VOID(
        serialize_optional(s, a.throttle_reference, baseline_of(base, &R::throttle_reference)));
    KERV_TRY_VOID(serialize_f64(s, a.hold_height_ft, baseline_of(base, &R::hold_height_ft)));
    KERV_TRY_VOID(serialize_sequence(s, a.controller, baseline_of(base, &R::controller)));
    KERV_TRY_VOID(serialize_f64(s, a.speed_target_fps, baseline_of(base, &R::speed_target_fps)));
    KERV_TRY_VOID(serialize_bool(s, a.hold_initialised));
    KERV_TRY_VOID(serialize_bool(s, a.speed_target_set));
    KERV_TRY_VOID(code_orbit(s, a.orbit, baseline_of(base, &R::orbit)));
    KERV_TRY_VOID(serialize_int(s, a.orbit_state, baseline_of(base, &R::orbit_state)));
    KERV_TRY_VOID(
        serialize_f64(s, a.heading_target_rad, baseline_of(base, &R::heading_target_rad)));
    KERV_TRY_VOID(
        serialize_f64(s, a.altitude_target_ft, baseline_of(base, &R::altitude_target_ft)));
    return serialize_enum_delta(s, a.mode, kAutopilotModes, baseline_of(base, &R::mode));
}

template <Stream S> CheckpointResult<void> code_wreck(S& s, Io<S, Wreck> w, const Wreck* base) {
    using R = Wreck;
    using Power = aircraft_systems::handling::Power;
    KERV_TRY_VOID(serialize_int(s, w.ticks, baseline_of(base, &R::ticks)));
    KERV_TRY_VOID(serialize_array(s, w.angular_rates, baseline_of(base, &R::angular_rates)));
    const Power* power = baseline_of(base, &R::power);
    KERV_TRY_VOID(
        serialize_array(s, w.power.acceleration, baseline_of(power, &Power::acceleration)));
    KERV_TRY_VOID(serialize_int(s, w.power.engine_count, baseline_of(power, &Power::engine_count)));
    KERV_TRY_VOID(serialize_f64(s, w.power.fuel_seconds, baseline_of(power, &Power::fuel_seconds)));
    KERV_TRY_VOID(serialize_array(s, w.bias, baseline_of(base, &R::bias)));
    KERV_TRY_VOID(serialize_int(s, w.polls, baseline_of(base, &R::polls)));
    KERV_TRY_VOID(serialize_int(s, w.explosion_rng, baseline_of(base, &R::explosion_rng)));
    return serialize_int(s, w.phase, baseline_of(base, &R::phase));
}

template <Stream S>
CheckpointResult<void> code_seat(S& s, Io<S, ejection::EjectionSeat> e,
                                 const ejection::EjectionSeat* base) {
    using R = ejection::EjectionSeat;
    KERV_TRY_VOID(serialize_array(s, e.position_ft, baseline_of(base, &R::position_ft)));
    KERV_TRY_VOID(serialize_array(s, e.velocity_fps, baseline_of(base, &R::velocity_fps)));
    KERV_TRY_VOID(serialize_f64(s, e.heading_rad, baseline_of(base, &R::heading_rad)));
    KERV_TRY_VOID(serialize_enum_delta(s, e.state, kSeatPhases, baseline_of(base, &R::state)));
    KERV_TRY_VOID(serialize_int(s, e.ticks, baseline_of(base, &R::ticks)));
    return serialize_int(s, e.chute_tick, baseline_of(base, &R::chute_tick));
}

// The enemy skill inside its option: a u8 delta against the baseline's skill, 0..3.
struct EnemySkillField {
    template <Stream S, class V>
    CheckpointResult<void> operator()(S& s, V& skill, const combat::live::EnemyAi* base) const {
        std::uint8_t number = static_cast<std::uint8_t>(skill);
        const std::uint8_t base_number = base == nullptr ? 0 : static_cast<std::uint8_t>(*base);
        KERV_TRY_VOID(serialize_int(s, number, &base_number));
        if constexpr (S::IsReading) {
            if (number >= kEnemySkills)
                return std::unexpected(CheckpointError::bits(CodecError::ValueOutOfRange));
            skill = static_cast<combat::live::EnemyAi>(number);
        }
        return {};
    }
};

template <Stream S>
CheckpointResult<void> code_cheats(S& s, Io<S, combat::live::Cheats> c,
                                   const combat::live::Cheats* base) {
    using R = combat::live::Cheats;
    KERV_TRY_VOID(serialize_enum_delta(s, c.damage, kDamageModes, baseline_of(base, &R::damage)));
    for (auto member :
         {&R::unlimited_ammo, &R::unlimited_fuel, &R::no_spins, &R::no_turbulence, &R::extra_g,
          &R::ignore_weapon_weights, &R::no_sun_whiteout, &R::no_g_effects, &R::no_screen_shake,
          &R::no_crashes, &R::easy_aiming, &R::ignore_midair_collisions, &R::easy_targeting,
          &R::guns_only, &R::easy_physics})
        KERV_TRY_VOID(serialize_bool(s, c.*member));
    return serialize_optional(s, c.enemy_ai, baseline_of(base, &R::enemy_ai), EnemySkillField{});
}

template <Stream S>
CheckpointResult<void> code_aux(S& s, Io<S, AuxRecord> a, const AuxRecord* base) {
    KERV_TRY_VOID(serialize_int(s, a.word, baseline_of(base, &AuxRecord::word)));
    KERV_TRY_VOID(serialize_int(s, a.first, baseline_of(base, &AuxRecord::first)));
    return serialize_int(s, a.second, baseline_of(base, &AuxRecord::second));
}

template <Stream S>
CheckpointResult<void> code_state(S& s, Io<S, FlightState> f, const FlightState* base) {
    using R = FlightState;
    // 1: only whether base envelopes are kept; the reader rebuilds them from its template.
    bool kept = f.base_envelopes != nullptr;
    KERV_TRY_VOID(serialize_bool(s, kept));
    if constexpr (S::IsReading) {
        // A placeholder that `decode_flight_state` replaces with the template's rows.
        f.base_envelopes =
            kept ? std::make_shared<const std::vector<kerv_formats::aircraft::Envelope>>()
                 : nullptr;
    }
    KERV_TRY_VOID(serialize_optional(s, f.research, baseline_of(base, &R::research),
                                     ListField<code_research<S>>{}));
    KERV_TRY_VOID(
        serialize_f64(s, f.envelope_weight_scale, baseline_of(base, &R::envelope_weight_scale)));
    KERV_TRY_VOID(serialize_array(s, f.position_ft, baseline_of(base, &R::position_ft)));
    KERV_TRY_VOID(serialize_f64(s, f.heading_rad, baseline_of(base, &R::heading_rad)));
    KERV_TRY_VOID(serialize_f64(s, f.pitch_rad, baseline_of(base, &R::pitch_rad)));
    KERV_TRY_VOID(serialize_f64(s, f.bank_rad, baseline_of(base, &R::bank_rad)));
    KERV_TRY_VOID(serialize_f64(s, f.airspeed_fps, baseline_of(base, &R::airspeed_fps)));
    KERV_TRY_VOID(serialize_array(s, f.velocity_fps, baseline_of(base, &R::velocity_fps)));
    KERV_TRY_VOID(serialize_f64(s, f.roll_rate, baseline_of(base, &R::roll_rate)));
    KERV_TRY_VOID(serialize_f64(s, f.pitch_rate, baseline_of(base, &R::pitch_rate)));
    KERV_TRY_VOID(serialize_array(s, f.surface_deflection_rad,
                                  baseline_of(base, &R::surface_deflection_rad)));
    // 10
    KERV_TRY_VOID(code_powered(s, f.powered, baseline_of(base, &R::powered)));
    KERV_TRY_VOID(serialize_f64(s, f.climb_rate_fps, baseline_of(base, &R::climb_rate_fps)));
    KERV_TRY_VOID(serialize_f64(s, f.load_factor, baseline_of(base, &R::load_factor)));
    KERV_TRY_VOID(code_readout(s, f.readout, baseline_of(base, &R::readout)));
    KERV_TRY_VOID(serialize_f64(s, f.control_authority, baseline_of(base, &R::control_authority)));
    KERV_TRY_VOID(serialize_f64(s, f.throttle, baseline_of(base, &R::throttle)));
    KERV_TRY_VOID(serialize_f64(s, f.fuel_lbs, baseline_of(base, &R::fuel_lbs)));
    KERV_TRY_VOID(aircraft_systems::serialize(s, f.systems, baseline_of(base, &R::systems)));
    KERV_TRY_VOID(serialize_f64(s, f.payload_lbs, baseline_of(base, &R::payload_lbs)));
    KERV_TRY_VOID(serialize_bool(s, f.engine_running));
    KERV_TRY_VOID(serialize_bool(s, f.afterburner_selected));
    // 17
    KERV_TRY_VOID(serialize_array(s, f.control_lag, baseline_of(base, &R::control_lag)));
    KERV_TRY_VOID(serialize_f64(s, f.flaps_position, baseline_of(base, &R::flaps_position)));
    KERV_TRY_VOID(serialize_f64(s, f.gear_position, baseline_of(base, &R::gear_position)));
    KERV_TRY_VOID(serialize_f64(s, f.airbrake_position, baseline_of(base, &R::airbrake_position)));
    KERV_TRY_VOID(serialize_f64(s, f.hook_position, baseline_of(base, &R::hook_position)));
    KERV_TRY_VOID(serialize_f64(s, f.afterburner_spool, baseline_of(base, &R::afterburner_spool)));
    KERV_TRY_VOID(serialize_f64(s, f.vector_position, baseline_of(base, &R::vector_position)));
    // 18
    for (auto member : {&R::gear_down, &R::flaps_down, &R::airbrake_out, &R::hook_down,
                        &R::vector_lock, &R::destroyed, &R::radar_on, &R::jammer_on})
        KERV_TRY_VOID(serialize_bool(s, f.*member));
    KERV_TRY_VOID(code_aux(s, f.aux_record, baseline_of(base, &R::aux_record)));
    KERV_TRY_VOID(serialize_f64(s, f.heat, baseline_of(base, &R::heat)));
    KERV_TRY_VOID(
        serialize_optional(s, f.eject_armed_tick, baseline_of(base, &R::eject_armed_tick)));
    KERV_TRY_VOID(serialize_array(s, f.airframe_damage, baseline_of(base, &R::airframe_damage)));
    KERV_TRY_VOID(serialize_array(s, f.control_damage, baseline_of(base, &R::control_damage)));
    // 23
    KERV_TRY_VOID(code_autopilot(s, f.autopilot, baseline_of(base, &R::autopilot)));
    KERV_TRY_VOID(
        serialize_optional(s, f.wreck, baseline_of(base, &R::wreck), ListField<code_wreck<S>>{}));
    KERV_TRY_VOID(serialize_optional(s, f.spare_tick, baseline_of(base, &R::spare_tick)));
    KERV_TRY_VOID(serialize_int(s, f.vector_command, baseline_of(base, &R::vector_command)));
    KERV_TRY_VOID(serialize_optional(s, f.pilot_seat, baseline_of(base, &R::pilot_seat),
                                     ListField<code_seat<S>>{}));
    KERV_TRY_VOID(serialize_optional(s, f.crew_seat, baseline_of(base, &R::crew_seat),
                                     ListField<code_seat<S>>{}));
    // 28
    KERV_TRY_VOID(serialize_int(s, f.tick, baseline_of(base, &R::tick)));
    KERV_TRY_VOID(serialize_int(s, f.overspeed_ticks, baseline_of(base, &R::overspeed_ticks)));
    KERV_TRY_VOID(
        native_rng::serialize_native_rng(s, f.native_rng, baseline_of(base, &R::native_rng)));
    KERV_TRY_VOID(code_cheats(s, f.cheats, baseline_of(base, &R::cheats)));
    return serialize_array(s, f.jolt_rates, baseline_of(base, &R::jolt_rates));
}

// Every failure of the field list is bit-level; the flight-state codec reports it as the
// exact-state error of its code.
CheckpointError exact_state(const CheckpointError& error) {
    if (error.kind == CheckpointError::Kind::Bits)
        return CheckpointError::from_research(ResearchAdapterError::exact_state(error.code));
    return error;
}

template <class T>
bool same_shared(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return *a == *b;
}

bool joined_native_eq(const models::config::JoinedNative& a,
                      const models::config::JoinedNative& b) {
    if (a.has_value() != b.has_value())
        return false;
    if (!a.has_value())
        return a.error() == b.error();
    return same_shared(*a, *b);
}

bool shared_configuration_eq(const models::variety::SharedConfiguration& a,
                             const models::variety::SharedConfiguration& b) {
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return configuration_eq(*a, *b);
}

} // namespace

CheckpointResult<void> serialize(WriteStream& s, const FlightState& state,
                                 const FlightState* baseline) {
    return code_state(s, state, baseline);
}

CheckpointResult<void> serialize(ReadStream& s, FlightState& state, const FlightState* baseline) {
    return code_state(s, state, baseline);
}

CheckpointResult<void> encode_flight_state(const FlightState& state, BitWriter& writer,
                                           const FlightState* baseline) {
    if (state.native.has_value())
        return std::unexpected(CheckpointError::from_research(ResearchAdapterError::not_coded()));
    WriteStream s(writer);
    auto written = serialize(s, state, baseline);
    if (!written)
        return std::unexpected(exact_state(written.error()));
    return {};
}

CheckpointResult<FlightState> decode_flight_state(BitReader& reader, const FlightState* baseline,
                                                  const FlightModelHandle& template_model,
                                                  const EnvelopeScaler& scale) {
    FlightState state;
    state.model = template_model;
    ReadStream s(reader);
    auto read = serialize(s, state, baseline);
    if (!read)
        return std::unexpected(exact_state(read.error()));
    if (state.base_envelopes != nullptr) {
        const auto& shared = models::variety::model_configuration(template_model);
        if (shared == nullptr)
            throw std::logic_error("flight model template has no configuration");
        auto base = std::make_shared<const std::vector<kerv_formats::aircraft::Envelope>>(
            shared->aerodynamics.envelopes);
        auto built = flight::model::build_exact_model(
            state.model, scale(state, *base, state.envelope_weight_scale));
        if (!built)
            return std::unexpected(mismatch(built.error().message));
        state.base_envelopes = std::move(base);
    }
    return state;
}

CheckpointResult<FlightModelHandle> rebuild_flight_model(const FlightState& state) {
    FlightModelHandle model = state.model;
    if (state.base_envelopes != nullptr) {
        models::config::Configuration configuration = flight::state::configuration_of(state);
        configuration.aerodynamics.envelopes = *state.base_envelopes;
        auto built = flight::model::build_exact_model(model, std::move(configuration));
        if (!built)
            return std::unexpected(mismatch(built.error().message));
    }
    return model;
}

bool configuration_eq(const models::config::Configuration& a,
                      const models::config::Configuration& b) {
    return a.controls == b.controls && joined_native_eq(a.joined_native, b.joined_native) &&
           a.mass == b.mass && a.propulsion == b.propulsion && a.aerodynamics == b.aerodynamics &&
           a.native == b.native && a.equipment == b.equipment &&
           a.hook_available == b.hook_available && a.ejection_seat == b.ejection_seat &&
           a.multi_crew == b.multi_crew && a.tuning == b.tuning &&
           a.turbulence_percent == b.turbulence_percent;
}

bool flight_model_eq(const FlightModelHandle& a, const FlightModelHandle& b) {
    if (a.index() != b.index())
        return false;
    if (const auto* va = std::get_if<models::variety::VarietyFlightModel>(&a)) {
        const auto& vb = std::get<models::variety::VarietyFlightModel>(b);
        return va->id == vb.id && shared_configuration_eq(va->configuration, vb.configuration) &&
               same_shared(va->lift, vb.lift) && va->cruise_power == vb.cruise_power;
    }
    return shared_configuration_eq(models::variety::model_configuration(a),
                                   models::variety::model_configuration(b));
}

CheckpointResult<FlightState> decode_flight_state(BitReader& reader, const FlightState* baseline,
                                                  const FlightModelHandle& template_model) {
    return decode_flight_state(reader, baseline, template_model,
                               flight::fuel::scaled_flight_configuration);
}

} // namespace kerv_sim::checkpoint::flight_state
