#pragma once
// Scripted flights of the acceptance tests: an F18 whose record carries everything the three
// ways of flying it read (the exact model, the research model with its gear contact, the native
// model), a pilot that flies a runway circuit from the state alone, and a driver that steps an
// aircraft through the flight step entry and keeps what a run must reproduce: the hash of the
// state's checkpoint encoding, the trace of every tick and the sequence of ground contact codes.

#include "kerv_codec/checksum.hpp"
#include "kerv_sim/checkpoint/flight_state.hpp"
#include "kerv_sim/flight/services.hpp"
#include "kerv_sim/flight/step_entry.hpp"
#include "kerv_sim/flight/test_fixtures.hpp"
#include "kerv_sim/flight/trace.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/native_tables.hpp"

#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kerv_sim::flight::test {

// An F18 record with a full native profile: envelopes up the low-speed side to the ceiling and
// down the high-speed side, control axes, departure and landing limits, drag and thrust; `more`
// edits it further.
inline kerv_formats::aircraft::AircraftRecord
complete_f18_record(const std::function<void(kerv_test_support::BrfRecordText&)>& more = {}) {
    return aircraft_record(
        kerv_formats::aircraft::AircraftId::F18, "F/A-18D", "F18.SH",
        [&more](kerv_test_support::BrfRecordText& text) {
            const std::vector<kerv_test_support::EnvelopeRowText> rows{
                {-1, {{110, 0}, {160, 30000}, {380, 30000}, {420, 0}}},
                {0, {{90, 0}, {130, 40000}, {520, 40000}, {560, 0}}},
                {1, {{120, 0}, {170, 45000}, {700, 45000}, {760, 0}}},
                {2, {{170, 0}, {240, 40000}, {680, 40000}, {740, 0}}},
                {3, {{210, 0}, {290, 37000}, {660, 37000}, {730, 0}}},
                {4, {{240, 0}, {330, 35000}, {650, 35000}, {720, 0}}},
            };
            kerv_test_support::pt_set_envelopes(text, rows);
            const auto axis = [&](const std::string& name, int lo, int hi, int acc, int dacc) {
                text.set("flight", name + ".min", lo);
                text.set("flight", name + ".max", hi);
                text.set("flight", name + ".acc", acc);
                text.set("flight", name + ".dacc", dacc);
            };
            axis("_brv.x", -90, 90, 40, 40);
            axis("_brv.y", -512, 1536, 12, 24);
            axis("_brv.z", -30, 30, 12, 12);
            axis("_bv.x", 0, 1100, 35, 55);
            axis("_bv.y", -90, 90, 35, 35);
            axis("_bv.z", -250, 250, 50, 50);
            axis("rudderYaw", -4, 8, 90, 45);
            for (const char* puff : {"puffRot.x", "puffRot.y", "puffRot.z"})
                axis(puff, -8, 8, 4, 4);
            for (const auto& [name, value] : std::initializer_list<std::pair<const char*, int>>{
                     {"stallWarningDelay", 200}, {"stallDelay", 400}, {"stallSeverity", 300},
                     {"stallPitchDown", 50}, {"spinEntry", 1}, {"spinExit", 150},
                     {"spinYawLow", 12}, {"spinYawHigh", 100}, {"spinAOALow", 25},
                     {"spinAOAHigh", 70}, {"spinBankLow", 6}, {"spinBankHigh", 40},
                     {"crashSpeedForward", 180}, {"crashSpeedSide", 25},
                     {"crashSpeedVertical", 12}, {"crashPitch", 12}, {"crashRoll", 8},
                     {"rudderDrag", 8}, {"flapsDrag", 12}, {"gearDrag", 6},
                     {"airBrakesDrag", 18}, {"bayDrag", 4}, {"wheelBrakesDrag", 25},
                     {"structure[0]", 850}, {"structure[1]", 850}, {"rudderSlip", 40},
                     {"rudderBank", 25},
                     {"coefDrag", 35}, {"_gpullDrag", 25}, {"loadedDrag", 0},
                     {"loadedGpullDrag", 0}, {"loadedElevator", 0}, {"loadedAileron", 0},
                     {"thrust", 14000}, {"aftThrust", 22000}, {"flapsLift", 25},
                     {"gpullAOA", 3}, {"lowAOASpeed", 25}, {"lowAOAPitch", 12},
                     {"fuelConsumption", 3}, {"aftFuelConsumption", 10}})
                text.set("flight", name, value);
            // 45000 ft in fixed8.
            text.set("object", "maxAlt", 45000 * 256);
            text.set("object", "_minSpeed", 90);
            if (more)
                more(text);
        });
}

// The exact F18 of `record` at `position_ft`, flying the airframe path without research model.
inline state::FlightState
complete_f18(std::array<double, 3> position_ft,
             const kerv_formats::aircraft::AircraftRecord& record = complete_f18_record()) {
    auto s = setup::flight_setup_from_record(record, position_ft);
    if (!s)
        throw std::logic_error("fixture F18 does not build: " + s.error().message);
    s->systems.messages.clear();
    return std::move(*s);
}

// Puts the state into native mode with the synthetic native tables.
inline void enter_native_mode(state::FlightState& s) {
    const auto native =
        models::config::resolve_native_configuration(state::configuration_of(s));
    if (!native)
        throw std::logic_error("fixture state has no native configuration: " +
                               native.error().message);
    if (!services::enter_hybrid_mode(s, *native, 1))
        throw std::logic_error("fixture state does not enter native mode");
    static const auto tables = std::make_shared<const kerv_formats::flight_model::NativeTables>(
        kerv_test_support::native_test_tables());
    s.native->tables = tables;
}

// The complete F18 in native mode, flying level at 500 ft/s along its heading.
inline state::FlightState native_f18(std::array<double, 3> position_ft) {
    state::FlightState s = complete_f18(position_ft);
    enter_native_mode(s);
    s.airspeed_fps = 500.0;
    s.velocity_fps = {500.0 * math::sin(s.heading_rad), 0.0, 500.0 * math::cos(s.heading_rad)};
    return s;
}

// The native record's moving parts as bytes: the failure flag, the native clock, the native
// model's own state, whether a tick produced output, and the readout.
inline void append_native_state(kerv_test_support::ByteBuilder& out, const state::NativeState& n) {
    out.u8(n.error.has_value() ? 1 : 0);
    out.u32(static_cast<std::uint32_t>(n.clock_t));
    out.u16(n.clock_remainder);
    out.u8(n.block.has_value() ? 1 : 0);
    if (n.block.has_value()) {
        const auto& b = *n.block;
        for (const std::int32_t w :
             {b.x_f8, b.altitude_f8, b.z_f8, b.side_speed_f8, b.down_speed_f8, b.load_f8,
              b.speed_fps, b.control_rates_f8[0], b.control_rates_f8[1], b.control_rates_f8[2],
              b.tail_f8, b.ground_f8, b.departure_state.attitude.bank,
              b.departure_state.attitude.pitch, b.departure_state.attitude.heading,
              b.departure_state.body_rates_f8[0], b.departure_state.body_rates_f8[1],
              b.departure_state.body_rates_f8[2], b.departure_state.speed_f8,
              b.departure_state.bank_offset_f8, b.departure_state.aoa_offset_f8,
              b.departure_state.slip_offset_f8})
            out.u32(static_cast<std::uint32_t>(w));
        for (const std::uint16_t a : b.attitude_angles)
            out.u16(a);
        out.u8(static_cast<std::uint8_t>(b.departure_state.stage));
        out.u8(b.on_ground);
    }
    out.u8(n.last_output.has_value() ? 1 : 0);
    out.u64(n.readout.steps);
    for (const double v : {n.readout.native_load, n.readout.lift_load, n.readout.measured_load,
                           n.readout.stall_fraction})
        out.u64(std::bit_cast<std::uint64_t>(v));
}

// FNV-1a of the state's checkpoint encoding: every saved field of the state. The checkpoint
// refuses a state in native mode; such a state is hashed as the encoding of its copy without
// the native record, followed by the native clock, the native model's own state and readout.
inline std::uint64_t state_hash(const state::FlightState& s) {
    kerv_codec::BitWriter writer;
    if (!s.native.has_value()) {
        if (!checkpoint::flight_state::encode_flight_state(s, writer).has_value())
            throw std::logic_error("fixture state does not encode");
        return kerv_codec::fnv1a_64(writer.take_bytes());
    }
    state::FlightState coded = s;
    coded.native.reset();
    if (!checkpoint::flight_state::encode_flight_state(coded, writer).has_value())
        throw std::logic_error("fixture state does not encode");
    kerv_test_support::ByteBuilder out;
    out.bytes(writer.take_bytes());
    append_native_state(out, *s.native);
    return kerv_codec::fnv1a_64(out.data());
}

// A run of equal ground contact codes: the code, the tick index of its first step and the
// number of steps in a row.
struct ContactRun {
    std::uint32_t code = 9;
    std::uint64_t first = 0;
    std::uint64_t steps = 0;

    bool operator==(const ContactRun&) const = default;
};

// What a scripted flight must reproduce.
struct ScriptedRun {
    std::uint64_t hash = 0;
    std::vector<std::vector<trace::TraceEntry>> traces;
    std::vector<ContactRun> contact_codes;
    gear_contact::GearContact contact;
    state::FlightState state;

    std::vector<std::uint32_t> code_order() const {
        std::vector<std::uint32_t> order;
        for (const ContactRun& run : contact_codes)
            order.push_back(run.code);
        return order;
    }
};

// The pilot's input for the step with index `t`, from the state before the step.
using Pilot = std::function<input::FlightInput(const state::FlightState&, std::uint64_t t)>;

// Steps `s` from step index `from` up to (not including) `to` through the flight step entry
// over `ground`, carrying `contact` along.
template <class Ground>
ScriptedRun fly_scripted(state::FlightState s, gear_contact::GearContact contact,
                         const Pilot& pilot, const Ground& ground, std::uint64_t from,
                         std::uint64_t to) {
    ScriptedRun run;
    for (std::uint64_t t = from; t < to; ++t) {
        step::flight_step_entry(s, pilot(s, t), ground, contact);
        run.traces.push_back(trace::record_flight_trace(s.report));
        const std::uint32_t code = s.report.ground_contact.code;
        if (run.contact_codes.empty() || run.contact_codes.back().code != code)
            run.contact_codes.push_back({code, t, 0});
        ++run.contact_codes.back().steps;
    }
    run.hash = state_hash(s);
    run.contact = contact;
    run.state = std::move(s);
    return run;
}

} // namespace kerv_sim::flight::test
