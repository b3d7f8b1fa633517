#include "kerv_sim/checkpoint/flight_state.hpp"

#include "kerv_sim/aircraft_systems/codec.hpp"
#include "kerv_sim/flight/fuel.hpp"
#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kerv_sim::checkpoint::flight_state {
namespace {

using flight::test::bits;
using kerv_formats::aircraft::Envelope;

// A scaler that multiplies every envelope speed by the factor and records what it was given.
struct RecordingScaler {
    std::shared_ptr<std::vector<Envelope>> seen = std::make_shared<std::vector<Envelope>>();
    std::shared_ptr<double> factor = std::make_shared<double>(0.0);

    models::config::Configuration operator()(const FlightState& state,
                                             std::span<const Envelope> base, double f) const {
        *seen = {base.begin(), base.end()};
        *factor = f;
        auto configuration = flight::state::configuration_of(state);
        configuration.aerodynamics.envelopes = *seen;
        for (auto& envelope : configuration.aerodynamics.envelopes)
            for (auto& point : envelope.points)
                point.speed *= f;
        return configuration;
    }
};

models::config::Configuration never_called(const FlightState&, std::span<const Envelope>, double) {
    ADD_FAILURE() << "no envelopes to scale";
    return flight::test::plain_configuration();
}

// A state of a model that passes validation.
FlightState valid_state() {
    auto state = flight::setup::flight_setup_from_record(
        flight::test::aircraft_record(kerv_formats::aircraft::AircraftId::F18, "F/A-18D", "F18.SH"),
        {0.0, 10000.0, 0.0});
    if (!state)
        throw std::logic_error("fixture model does not build: " + state.error().message);
    return std::move(*state);
}

// A state with every coded member away from its setup value, optional parts present.
FlightState busy_state() {
    FlightState f = valid_state();
    f.research = research::ResearchState{0.25, f.native_rng, 77, -9, -3, 2, 119, -1, 1, 1, 1};
    f.envelope_weight_scale = 1.125;
    f.position_ft = {-100.5, 12000.0, 3.0e6};
    f.pitch_rad = -0.0;
    f.bank_rad = std::bit_cast<double>(std::uint64_t{0x7ff8000000000123}); // NaN with a payload
    f.roll_rate = 0.5;
    f.pitch_rate = -0.25;
    f.surface_deflection_rad = {0.1, 0.2, 0.3};
    f.powered.mode_word = 0xfffffffe;
    f.powered.trim_mode = 2;
    f.powered.second_rotor_lag = {1.0, 2.0, 3.0};
    f.climb_rate_fps = 12.0;
    f.readout.departure_stage = 3;
    f.readout.tick = 99;
    f.control_authority = 0.75;
    f.throttle = 0.6;
    aircraft_systems::apply_system_damage(f.systems, 29, 0.4);
    aircraft_systems::push_system_message(f.systems, "Hydraulics hit");
    f.systems.structure.loss_cause = false;
    f.payload_lbs = 2500.0;
    f.afterburner_selected = true;
    f.control_lag = {0.01, 0.02, 0.03};
    f.hook_position = 1.0;
    f.vector_position = -1.0;
    f.hook_down = true;
    f.jammer_on = true;
    f.aux_record = {0x123456789abcdef0, 255, 7};
    f.heat = 1.0;
    f.eject_armed_tick = 4000;
    f.control_damage = {0.5, 0.0, 0.25};
    f.autopilot.waypoint = flight::autopilot::Waypoint{10.0, 20.0, 3};
    f.autopilot.hover_position = flight::autopilot::HoverPoint{-1.0, -2.0};
    f.autopilot.throttle_reference = 0.5;
    f.autopilot.controller = {1.0, -2.0, 3.5};
    f.autopilot.orbit.radius_ft = 9000.0;
    f.autopilot.orbit_state = 1;
    f.autopilot.mode = flight::autopilot::AutopilotMode::Orbit;
    f.wreck = flight::wreck::Wreck{
        12, {1.0, -1.0, 0.5}, {{3.0, 3.0, 0.0, 0.0}, 2, 40.0}, {0.1, 0.2, -0.3}, 5, 0xdeadbeef, 1};
    f.spare_tick = std::numeric_limits<std::uint64_t>::max();
    f.vector_command = -1;
    f.pilot_seat = ejection::EjectionSeat{
        {1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}, 0.3, 200, 48, ejection::PilotPhase::Parachute};
    f.crew_seat = ejection::EjectionSeat{{}, {}, 0.0, 1, 0, ejection::PilotPhase::Impact};
    f.tick = 123456;
    f.overspeed_ticks = 1200;
    f.native_rng.table[31] = -1;
    f.cheats.no_spins = true;
    f.cheats.easy_physics = true;
    f.cheats.damage = combat::live::DamageMode::Realistic;
    f.cheats.enemy_ai = combat::live::EnemyAi::Ace;
    f.jolt_rates = {0.0, -0.5, 2.0};
    return f;
}

std::vector<std::uint8_t> encode(const FlightState& state, const FlightState* baseline) {
    BitWriter writer;
    auto written = encode_flight_state(state, writer, baseline);
    EXPECT_TRUE(written.has_value())
        << (written ? std::string() : checkpoint_error_message(written.error()));
    return writer.take_bytes();
}

CheckpointResult<FlightState> decode(std::span<const std::uint8_t> bytes,
                                     const FlightState* baseline, const FlightModelHandle& model,
                                     const EnvelopeScaler& scale = never_called) {
    BitReader reader(bytes);
    return decode_flight_state(reader, baseline, model, scale);
}

// The index of the first bit at which two streams differ.
std::size_t first_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    BitReader ra(a);
    BitReader rb(b);
    std::size_t index = 0;
    for (;;) {
        auto x = ra.read_bit();
        auto y = rb.read_bit();
        if (!x || !y || *x != *y)
            return index;
        ++index;
    }
}

// The number of bits a state takes against a baseline.
std::size_t bit_cost(const FlightState& state, const FlightState* baseline) {
    BitWriter writer;
    EXPECT_TRUE(encode_flight_state(state, writer, baseline).has_value());
    return writer.bit_len();
}

TEST(FlightStateCodec, RoundTripsEveryCodedMemberBitForBit) {
    const FlightState original = busy_state();
    for (const FlightState* baseline : {static_cast<const FlightState*>(nullptr), &original}) {
        const FlightState base = flight::test::exact_state();
        const FlightState* used = baseline == nullptr ? nullptr : &base;
        const auto bytes = encode(original, used);
        auto decoded = decode(bytes, used, original.model);
        ASSERT_TRUE(decoded.has_value()) << checkpoint_error_message(decoded.error());
        // The decoded state writes exactly the same stream, so every coded bit survived.
        EXPECT_EQ(encode(*decoded, used), bytes);
        EXPECT_EQ(bits(decoded->pitch_rad), bits(-0.0));
        EXPECT_EQ(bits(decoded->bank_rad), bits(original.bank_rad));
        EXPECT_EQ(decoded->systems, original.systems);
        EXPECT_EQ(decoded->autopilot, original.autopilot);
        EXPECT_EQ(decoded->powered, original.powered);
        EXPECT_EQ(decoded->research, original.research);
        EXPECT_EQ(decoded->wreck, original.wreck);
        EXPECT_EQ(decoded->pilot_seat, original.pilot_seat);
        EXPECT_EQ(decoded->crew_seat, original.crew_seat);
        EXPECT_EQ(decoded->cheats, original.cheats);
        EXPECT_EQ(decoded->aux_record, original.aux_record);
        EXPECT_EQ(decoded->readout, original.readout);
        EXPECT_EQ(decoded->native_rng.table, original.native_rng.table);
        EXPECT_EQ(decoded->spare_tick, original.spare_tick);
        EXPECT_EQ(decoded->tick, original.tick);
        EXPECT_EQ(decoded->vector_command, -1);
        EXPECT_FALSE(decoded->native.has_value());
        EXPECT_EQ(decoded->base_envelopes, nullptr);
        EXPECT_TRUE(flight_model_eq(decoded->model, original.model));
    }
}

TEST(FlightStateCodec, MembersFollowTheStreamOrder) {
    // Changing one member against the state itself as baseline: the first 1 bit of the stream
    // lies further on for each later member of the order.
    using Edit = std::function<void(FlightState&)>;
    struct Case {
        const char* name;
        Edit edit;
    };
    const Case cases[] = {
        {"research", [](FlightState& f) { f.research.reset(); }},
        {"weight scale", [](FlightState& f) { f.envelope_weight_scale = 2.0; }},
        {"position", [](FlightState& f) { f.position_ft[0] = 1.0; }},
        {"bank", [](FlightState& f) { f.bank_rad = 1.0; }},
        {"airspeed", [](FlightState& f) { f.airspeed_fps = 1.0; }},
        {"velocity", [](FlightState& f) { f.velocity_fps[2] = 1.0; }},
        {"pitch rate", [](FlightState& f) { f.pitch_rate = 1.0; }},
        {"deflection", [](FlightState& f) { f.surface_deflection_rad[2] = 1.0; }},
        {"powered", [](FlightState& f) { f.powered.trim_mode = 0; }},
        {"load factor", [](FlightState& f) { f.load_factor = 3.0; }},
        {"readout", [](FlightState& f) { f.readout.departure_stage = 0; }},
        {"fuel", [](FlightState& f) { f.fuel_lbs = 1.0; }},
        {"systems", [](FlightState& f) { f.systems.fuel_leaks = 9; }},
        {"payload", [](FlightState& f) { f.payload_lbs = 1.0; }},
        {"afterburner", [](FlightState& f) { f.afterburner_selected = false; }},
        {"gear position", [](FlightState& f) { f.gear_position = 0.5; }},
        {"vector position", [](FlightState& f) { f.vector_position = 0.5; }},
        {"jammer", [](FlightState& f) { f.jammer_on = false; }},
        {"aux", [](FlightState& f) { f.aux_record.second = 0; }},
        {"heat", [](FlightState& f) { f.heat = 0.5; }},
        {"eject armed", [](FlightState& f) { f.eject_armed_tick.reset(); }},
        {"control damage", [](FlightState& f) { f.control_damage[2] = 1.0; }},
        {"autopilot", [](FlightState& f) { f.autopilot.mode = {}; }},
        {"wreck", [](FlightState& f) { f.wreck->phase = 2; }},
        {"spare tick", [](FlightState& f) { f.spare_tick = 1; }},
        {"vector command", [](FlightState& f) { f.vector_command = 1; }},
        {"crew seat", [](FlightState& f) { f.crew_seat.reset(); }},
        {"tick", [](FlightState& f) { f.tick = 1; }},
        {"overspeed", [](FlightState& f) { f.overspeed_ticks = 1; }},
        {"generator", [](FlightState& f) { f.native_rng.table[0] ^= 1; }},
        {"cheats", [](FlightState& f) { f.cheats.enemy_ai.reset(); }},
        {"jolt", [](FlightState& f) { f.jolt_rates[2] = 1.0; }},
    };
    const FlightState base = busy_state();
    // The pilot and crew seats sit side by side; take the unchanged stream as reference.
    BitWriter reference;
    ASSERT_TRUE(encode_flight_state(base, reference, &base).has_value());
    const auto same = reference.take_bytes();
    std::size_t previous = 0;
    for (const Case& c : cases) {
        FlightState changed = base;
        c.edit(changed);
        const auto bytes = encode(changed, &base);
        const std::size_t first = first_difference(bytes, same);
        EXPECT_GT(first, previous) << c.name;
        previous = first;
        auto decoded = decode(bytes, &base, base.model);
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_EQ(encode(*decoded, &base), bytes) << c.name;
    }
}

TEST(FlightStateCodec, UnchangedStateCostsABitPerValue) {
    const FlightState state = flight::test::exact_state();
    const std::size_t unchanged = bit_cost(state, &state);
    FlightState moved = state;
    moved.heat = 0.5;
    EXPECT_GT(bit_cost(moved, &state), unchanged);
    // Far below the 64 bits of a single changed float per value.
    EXPECT_LT(unchanged, 400u);
}

TEST(FlightStateCodec, NativeModeIsRefusedBeforeAnythingIsWritten) {
    FlightState state = flight::test::exact_state();
    state.native = flight::state::NativeState{};
    BitWriter writer;
    auto written = encode_flight_state(state, writer, nullptr);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(checkpoint_error_message(written.error()),
              "checkpoint: the native research adapter's state is not coded");
    EXPECT_EQ(writer.bit_len(), 0u);
}

TEST(FlightStateCodec, EveryPrefixFailsCleanly) {
    const FlightState state = busy_state();
    const auto bytes = encode(state, nullptr);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        auto decoded = decode(std::span(bytes).first(n), nullptr, state.model);
        ASSERT_FALSE(decoded.has_value()) << n;
        EXPECT_EQ(decoded.error().kind, CheckpointError::Kind::Research) << n;
        EXPECT_EQ(decoded.error().research.kind, ResearchAdapterError::Kind::ExactState) << n;
    }
    auto cut = decode(std::span(bytes).first(3), nullptr, state.model);
    EXPECT_EQ(checkpoint_error_message(cut.error()),
              "checkpoint: exact flight state: the data ended before the field did");
}

TEST(FlightStateCodec, OutOfRangeCodesAreRefused) {
    // A seat phase index of 6 and an enemy skill of 4, written by hand through the same
    // fields, are refused by the reader.
    FlightState state = busy_state();
    state.crew_seat->state = static_cast<ejection::PilotPhase>(6);
    auto seat = decode(encode(state, nullptr), nullptr, state.model);
    ASSERT_FALSE(seat.has_value());
    EXPECT_EQ(seat.error().research.code, CodecError::ValueOutOfRange);

    state = busy_state();
    state.cheats.enemy_ai = static_cast<combat::live::EnemyAi>(4);
    auto skill = decode(encode(state, nullptr), nullptr, state.model);
    ASSERT_FALSE(skill.has_value());
    EXPECT_EQ(skill.error().research.code, CodecError::ValueOutOfRange);
}

TEST(FlightStateCodec, KeptBaseEnvelopesAreRebuiltFromTheTemplateScaledOnce) {
    FlightState state = busy_state();
    const auto base_rows = flight::state::configuration_of(state).aerodynamics.envelopes;
    state.base_envelopes = std::make_shared<const std::vector<Envelope>>(base_rows);
    state.envelope_weight_scale = 1.25;
    // The state flies scaled rows; the registry keys it by its model with the base installed.
    auto scaled = flight::state::configuration_of(state);
    scaled.aerodynamics.envelopes[0].points[0].speed *= 1.01;
    ASSERT_TRUE(flight::model::build_exact_model(state.model, scaled).has_value());
    auto key = rebuild_flight_model(state);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(models::variety::model_configuration(*key)->aerodynamics.envelopes, base_rows);
    EXPECT_FALSE(flight_model_eq(*key, state.model));

    RecordingScaler scaler;
    auto decoded = decode(encode(state, nullptr), nullptr, *key, scaler);
    ASSERT_TRUE(decoded.has_value()) << checkpoint_error_message(decoded.error());
    EXPECT_EQ(*scaler.seen, base_rows);
    EXPECT_EQ(*scaler.factor, 1.25);
    ASSERT_NE(decoded->base_envelopes, nullptr);
    EXPECT_EQ(*decoded->base_envelopes, base_rows);
    EXPECT_EQ(flight::state::configuration_of(*decoded).aerodynamics.envelopes[0].points[0].speed,
              base_rows[0].points[0].speed * 1.25);
    // Rebuilding the decoded state gives the registry's key back.
    auto again = rebuild_flight_model(*decoded);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(flight_model_eq(*again, *key));
}

TEST(FlightStateCodec, TheFlightsOwnRescalingRebuildsTheScaledRows) {
    FlightState state = busy_state();
    const auto base_rows = flight::state::configuration_of(state).aerodynamics.envelopes;
    state.base_envelopes = std::make_shared<const std::vector<Envelope>>(base_rows);
    state.envelope_weight_scale = 1.25;
    const auto scaled = flight::fuel::scaled_flight_configuration(state, base_rows, 1.25);
    ASSERT_TRUE(flight::model::build_exact_model(state.model, scaled).has_value());
    auto key = rebuild_flight_model(state);
    ASSERT_TRUE(key.has_value());

    const auto bytes = encode(state, nullptr);
    BitReader reader(bytes);
    auto decoded = decode_flight_state(reader, nullptr, *key);
    ASSERT_TRUE(decoded.has_value()) << checkpoint_error_message(decoded.error());
    EXPECT_EQ(flight::state::configuration_of(*decoded).aerodynamics.envelopes,
              scaled.aerodynamics.envelopes);
}

TEST(FlightStateCodec, AConfigurationThatNoLongerFitsIsAnError) {
    FlightState state = busy_state();
    state.base_envelopes = std::make_shared<const std::vector<Envelope>>();
    const EnvelopeScaler no_level_flight = [](const FlightState& f, std::span<const Envelope>,
                                              double) {
        auto configuration = flight::state::configuration_of(f);
        configuration.aerodynamics.envelopes.clear();
        return configuration;
    };
    auto decoded = decode(encode(state, nullptr), nullptr, state.model, no_level_flight);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(checkpoint_error_message(decoded.error()),
              "checkpoint: exact flight state does not fit its aircraft type: invalid flight "
              "envelopes (1G required)");

    // The same refusal from the registry's rebuild, never a stop.
    state.base_envelopes = std::make_shared<const std::vector<Envelope>>();
    auto rebuilt = rebuild_flight_model(state);
    ASSERT_FALSE(rebuilt.has_value());
    EXPECT_EQ(rebuilt.error().research.kind, ResearchAdapterError::Kind::AircraftMismatch);
}

TEST(FlightModelEq, ComparesContentsNotIdentity) {
    const FlightState state = flight::test::exact_state();
    // Separate shared records with the same contents are equal.
    const FlightModelHandle copy =
        models::variety::F18FlightModel{flight::test::shared(flight::test::plain_configuration())};
    EXPECT_TRUE(flight_model_eq(state.model, copy));
    // Another per-type model with the same configuration is not.
    const FlightModelHandle other =
        models::variety::F22FlightModel{flight::test::shared(flight::test::plain_configuration())};
    EXPECT_FALSE(flight_model_eq(state.model, other));
    // A NaN never equals itself, so a model holding one differs from its own copy.
    auto with_nan = flight::test::plain_configuration();
    with_nan.tuning.roll_response_seconds = std::nan("");
    const FlightModelHandle nan_model =
        models::variety::F18FlightModel{flight::test::shared(with_nan)};
    EXPECT_FALSE(flight_model_eq(nan_model, nan_model));

    models::variety::VarietyFlightModel variety{
        kerv_formats::aircraft::AircraftId::C130,
        flight::test::shared(flight::test::plain_configuration()), nullptr, 5.0};
    auto other_power = variety;
    other_power.cruise_power = std::nullopt;
    EXPECT_TRUE(flight_model_eq(variety, variety));
    EXPECT_FALSE(flight_model_eq(variety, other_power));
    auto nan_power = variety;
    nan_power.cruise_power = std::nan("");
    EXPECT_FALSE(flight_model_eq(nan_power, nan_power));
}

// The systems sub-records keep their own codings inside the systems record.
TEST(SystemsSubRecordCodec, UnchangedAndAbsentValuesCostSingleBits) {
    using aircraft_systems::PilotState;
    using aircraft_systems::StructureState;
    const PilotState pilot;
    BitWriter writer;
    WriteStream w(writer);
    ASSERT_TRUE(aircraft_systems::serialize(w, pilot, &pilot).has_value());
    EXPECT_EQ(writer.bit_len(), 4u);

    // An absent loss cause is one 0 bit; a present one is a 1 bit and 0 against the baseline's.
    StructureState absent;
    StructureState present;
    present.loss_cause = false;
    const auto cost = [](const StructureState& value, const StructureState* baseline) {
        BitWriter out;
        WriteStream s(out);
        EXPECT_TRUE(aircraft_systems::serialize(s, value, baseline).has_value());
        return out.bit_len();
    };
    EXPECT_EQ(cost(absent, &absent), 6u);
    EXPECT_EQ(cost(present, &absent), 7u);

    // A wound whose baseline has none is coded against 0 even with a baseline record.
    PilotState wounded;
    wounded.wound_seconds = 900.0;
    BitWriter a;
    BitWriter b;
    WriteStream sa(a);
    WriteStream sb(b);
    ASSERT_TRUE(aircraft_systems::serialize(sa, wounded, &pilot).has_value());
    ASSERT_TRUE(aircraft_systems::serialize(sb, wounded, nullptr).has_value());
    EXPECT_EQ(a.take_bytes(), b.take_bytes());

    // A loss cause read as 2 is refused.
    BitWriter forged;
    forged.push_bool(true); // destroyed
    forged.push_bool(true); // cause present
    ASSERT_TRUE(checkpoint_write_u8(2, forged).has_value());
    const auto bytes = forged.take_bytes();
    BitReader reader(bytes);
    ReadStream r(reader);
    StructureState read;
    auto refused = aircraft_systems::serialize(r, read, nullptr);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, CodecError::ValueOutOfRange);
}

} // namespace
} // namespace kerv_sim::checkpoint::flight_state
