#include "kerv_sim/aircraft_systems/codec.hpp"

#include "kerv_sim/checkpoint/messages.hpp"

namespace kerv_sim::aircraft_systems {

namespace {

using checkpoint::baseline_of;
using checkpoint::CheckpointError;
using checkpoint::CodecError;
using checkpoint::Io;
using checkpoint::serialize_array;
using checkpoint::serialize_bool;
using checkpoint::serialize_f64;
using checkpoint::serialize_int;
using checkpoint::serialize_optional;
using checkpoint::Stream;

static_assert(kMaxMessages == checkpoint::messages::kMaxMessages);

// The loss cause inside its option: 0 or 1 as an unsigned delta against the baseline's.
struct LossCauseField {
    template <Stream S, class V>
    CheckpointResult<void> operator()(S& s, V& cause, const bool* baseline) const {
        std::uint8_t number = cause ? 1 : 0;
        const std::uint8_t base = baseline != nullptr && *baseline ? 1 : 0;
        KERV_TRY_VOID(serialize_int(s, number, &base));
        if constexpr (S::IsReading) {
            if (number > 1)
                return std::unexpected(CheckpointError::bits(CodecError::ValueOutOfRange));
            cause = number == 1;
        }
        return {};
    }
};

template <Stream S>
CheckpointResult<void> code_engine(S& s, Io<S, EngineState> e, const EngineState* base) {
    using R = EngineState;
    KERV_TRY_VOID(serialize_f64(s, e.heat_percent, baseline_of(base, &R::heat_percent)));
    KERV_TRY_VOID(serialize_f64(s, e.power_fraction, baseline_of(base, &R::power_fraction)));
    KERV_TRY_VOID(serialize_f64(s, e.flameout_seconds, baseline_of(base, &R::flameout_seconds)));
    KERV_TRY_VOID(serialize_int(s, e.engine_count, baseline_of(base, &R::engine_count)));
    KERV_TRY_VOID(serialize_array(s, e.engine_shut_down, baseline_of(base, &R::engine_shut_down)));
    KERV_TRY_VOID(serialize_bool(s, e.severe_damage));
    KERV_TRY_VOID(serialize_int(s, e.compressor_damage, baseline_of(base, &R::compressor_damage)));
    KERV_TRY_VOID(serialize_f64(s, e.compressor_strain_seconds,
                                baseline_of(base, &R::compressor_strain_seconds)));
    KERV_TRY_VOID(serialize_bool(s, e.restart_armed));
    return serialize_bool(s, e.overheat_warned);
}

template <Stream S>
CheckpointResult<void> code_fluids(S& s, Io<S, FluidState> f, const FluidState* base) {
    using R = FluidState;
    KERV_TRY_VOID(serialize_f64(s, f.oil_pressure, baseline_of(base, &R::oil_pressure)));
    KERV_TRY_VOID(
        serialize_f64(s, f.hydraulic_pressure, baseline_of(base, &R::hydraulic_pressure)));
    KERV_TRY_VOID(serialize_int(s, f.oil_pump_damage, baseline_of(base, &R::oil_pump_damage)));
    KERV_TRY_VOID(serialize_int(s, f.oil_leaks, baseline_of(base, &R::oil_leaks)));
    KERV_TRY_VOID(serialize_int(s, f.hydraulic_leaks, baseline_of(base, &R::hydraulic_leaks)));
    KERV_TRY_VOID(serialize_bool(s, f.oil_warned));
    return serialize_bool(s, f.hydraulic_warned);
}

template <Stream S>
CheckpointResult<void> code_structure(S& s, Io<S, StructureState> t, const StructureState* base) {
    using R = StructureState;
    KERV_TRY_VOID(serialize_bool(s, t.destroyed));
    KERV_TRY_VOID(
        serialize_optional(s, t.loss_cause, baseline_of(base, &R::loss_cause), LossCauseField{}));
    KERV_TRY_VOID(serialize_bool(s, t.wing_damaged));
    KERV_TRY_VOID(serialize_optional(s, t.fire_seconds, baseline_of(base, &R::fire_seconds)));
    KERV_TRY_VOID(serialize_bool(s, t.weakened));
    return serialize_f64(s, t.overload_seconds, baseline_of(base, &R::overload_seconds));
}

template <Stream S>
CheckpointResult<void> code_pilot(S& s, Io<S, PilotState> p, const PilotState* base) {
    KERV_TRY_VOID(
        serialize_optional(s, p.wound_seconds, baseline_of(base, &PilotState::wound_seconds)));
    KERV_TRY_VOID(serialize_bool(s, p.critical_warned));
    KERV_TRY_VOID(serialize_bool(s, p.dead));
    return serialize_bool(s, p.ejected);
}

template <Stream S>
CheckpointResult<void> code_controls(S& s, Io<S, ControlDamage> c, const ControlDamage* base) {
    using R = ControlDamage;
    KERV_TRY_VOID(serialize_optional(s, c.throttle_jam, baseline_of(base, &R::throttle_jam)));
    KERV_TRY_VOID(serialize_array(s, c.effectiveness, baseline_of(base, &R::effectiveness)));
    KERV_TRY_VOID(serialize_array(s, c.bias, baseline_of(base, &R::bias)));
    KERV_TRY_VOID(serialize_bool(s, c.linkage_damaged));
    return serialize_bool(s, c.controls_unstable);
}

template <Stream S>
CheckpointResult<void> code_systems(S& s, Io<S, AircraftSystems> a, const AircraftSystems* base) {
    using R = AircraftSystems;
    KERV_TRY_VOID(serialize_array(s, a.damage_counts, baseline_of(base, &R::damage_counts)));
    KERV_TRY_VOID(code_engine(s, a.engine, baseline_of(base, &R::engine)));
    KERV_TRY_VOID(code_fluids(s, a.fluids, baseline_of(base, &R::fluids)));
    KERV_TRY_VOID(serialize_array(s, a.tank_fuel_lbs, baseline_of(base, &R::tank_fuel_lbs)));
    KERV_TRY_VOID(serialize_f64(s, a.initial_fuel_lbs, baseline_of(base, &R::initial_fuel_lbs)));
    KERV_TRY_VOID(serialize_int(s, a.fuel_leaks, baseline_of(base, &R::fuel_leaks)));
    KERV_TRY_VOID(code_controls(s, a.controls, baseline_of(base, &R::controls)));
    KERV_TRY_VOID(code_structure(s, a.structure, baseline_of(base, &R::structure)));
    KERV_TRY_VOID(code_pilot(s, a.pilot, baseline_of(base, &R::pilot)));
    KERV_TRY_VOID(serialize_optional(s, a.last_hit_message_tick,
                                     baseline_of(base, &R::last_hit_message_tick)));
    return checkpoint::messages::serialize_message_list(s, a.messages,
                                                        baseline_of(base, &R::messages));
}

} // namespace

CheckpointResult<void> serialize(WriteStream& s, const AircraftSystems& systems,
                                 const AircraftSystems* baseline) {
    return code_systems(s, systems, baseline);
}
CheckpointResult<void> serialize(ReadStream& s, AircraftSystems& systems,
                                 const AircraftSystems* baseline) {
    return code_systems(s, systems, baseline);
}

CheckpointResult<void> serialize(WriteStream& s, const EngineState& value,
                                 const EngineState* baseline) {
    return code_engine(s, value, baseline);
}
CheckpointResult<void> serialize(ReadStream& s, EngineState& value, const EngineState* baseline) {
    return code_engine(s, value, baseline);
}

CheckpointResult<void> serialize(WriteStream& s, const FluidState& value,
                                 const FluidState* baseline) {
    return code_fluids(s, value, baseline);
}
CheckpointResult<void> serialize(ReadStream& s, FluidState& value, const FluidState* baseline) {
    return code_fluids(s, value, baseline);
}

CheckpointResult<void> serialize(WriteStream& s, const ControlDamage& value,
                                 const ControlDamage* baseline) {
    return code_controls(s, value, baseline);
}
CheckpointResult<void> serialize(ReadStream& s, ControlDamage& value,
                                 const ControlDamage* baseline) {
    return code_controls(s, value, baseline);
}

CheckpointResult<void> serialize(WriteStream& s, const StructureState& value,
                                 const StructureState* baseline) {
    return code_structure(s, value, baseline);
}
CheckpointResult<void> serialize(ReadStream& s, StructureState& value,
                                 const StructureState* baseline) {
    return code_structure(s, value, baseline);
}

CheckpointResult<void> serialize(WriteStream& s, const PilotState& value,
                                 const PilotState* baseline) {
    return code_pilot(s, value, baseline);
}
CheckpointResult<void> serialize(ReadStream& s, PilotState& value, const PilotState* baseline) {
    return code_pilot(s, value, baseline);
}

checkpoint::CodecResult<void> checkpoint_write_aircraft_systems(const AircraftSystems& systems,
                                                                checkpoint::BitWriter& writer,
                                                                const AircraftSystems* baseline) {
    WriteStream s(writer);
    return checkpoint::to_raw(serialize(s, systems, baseline));
}

checkpoint::CodecResult<AircraftSystems>
checkpoint_read_aircraft_systems(checkpoint::BitReader& reader, const AircraftSystems* baseline) {
    ReadStream s(reader);
    AircraftSystems systems;
    KERV_TRY_VOID(checkpoint::to_raw(serialize(s, systems, baseline)));
    return systems;
}

} // namespace kerv_sim::aircraft_systems
