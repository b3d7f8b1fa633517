// The acceptance flights of the fixed-wing model: the exact F18 on the airframe path, the F18
// with the research model from a runway start round a circuit to a full stop, the F18 in native
// mode, and the runway flight checkpointed half-way and resumed. Each flight runs twice on fresh
// objects; the state hashes are literals that hold in the sanitised and the optimised builds.
// Beside them, the ground queries as the step meets them.

#include "kerv_sim/flight/scripted_flight.hpp"

#include "kerv_sim/flight/ejection.hpp"
#include "kerv_sim/flight/slow_systems.hpp"
#include "kerv_sim/test_golden.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ios>
#include <optional>
#include <vector>

namespace kerv_sim::flight::test {
namespace {

namespace codec = checkpoint::flight_state;
using input::FlightInput;
using input::GroundSample;
using state::FlightState;

constexpr std::uint32_t kGraded = 1;
constexpr std::uint32_t kRolling = 2;
constexpr std::uint32_t kAirborne = 3;
constexpr std::uint32_t kTookOff = 5;
constexpr std::uint8_t kAirframeOutcome = 6;
constexpr std::uint8_t kResearchOutcome = 7;
constexpr std::uint8_t kNativeOutcome = 5;

// A query that answers as `Q` and keeps every answer it gave.
template <class Q> struct Recorded {
    Q query;
    std::vector<GroundSample>* answers;
    GroundSample operator()(double x_ft, double z_ft) const {
        answers->push_back(query(x_ft, z_ft));
        return answers->back();
    }
};

double limit(double x, double bound) {
    return math::fmin_keep(math::fmax_keep(x, -bound), bound);
}

// Asks for a switch position only while the switch is elsewhere, as a pilot would.
void set_switch(FlightInput& in, bool now, input::Switch which, bool on) {
    if (now != on)
        in.actions.push_back(input::Set{which, on});
}

// ---------------------------------------------------------------------------------------------
// The runway circuit.

// From this step on the pilot flies the approach and the landing.
constexpr std::uint64_t kApproachStep = 1250;
// The pilot rotates above this airspeed.
constexpr double kRotateFps = 230.0;

// A pilot who flies from what the state shows: full power with the burner and brakes off on
// the runway, rotation to 10 degrees, a climb to 100 ft with a 20-degree banked turn, then from
// `kApproachStep` a descent at 12 ft/s with the airbrake out, eased to 3 ft/s below 20 ft, and
// on the runway again power off, brakes on and the stick forward to load the wheels.
FlightInput circuit_pilot(const FlightState& s, std::uint64_t t) {
    FlightInput in;
    const double height_ft =
        s.position_ft[1] - state::configuration_of(s).equipment.ground_clearance_ft;
    const bool on_ground = s.research && s.research->on_ground != 0;
    const bool landing = t >= kApproachStep;
    if (on_ground && !landing) {
        in.throttle = 1.0;
        set_switch(in, s.afterburner_selected, input::Switch::Burner, true);
        set_switch(in, s.airbrake_out, input::Switch::Airbrake, false);
        if (s.airspeed_fps > kRotateFps)
            in.pitch = limit(2.0 * (0.17 - s.pitch_rad), 0.6);
        return in;
    }
    if (on_ground) {
        in.throttle = 0.0;
        set_switch(in, s.afterburner_selected, input::Switch::Burner, false);
        set_switch(in, s.airbrake_out, input::Switch::Airbrake, true);
        in.pitch = -1.0;
        return in;
    }
    set_switch(in, s.afterburner_selected, input::Switch::Burner, false);
    set_switch(in, s.airbrake_out, input::Switch::Airbrake, landing);
    const double climb_target = landing ? (height_ft > 20.0 ? -12.0 : -3.0)
                                        : limit(0.25 * (100.0 - height_ft), 20.0);
    in.pitch = limit(0.04 * (climb_target - s.climb_rate_fps), 0.5);
    const double speed_target = landing ? 170.0 : 240.0;
    in.throttle = math::fmin_keep(
        math::fmax_keep(0.5 + 0.02 * (speed_target - s.airspeed_fps), 0.0), 1.0);
    const double bank_target = t >= 850 && t < 1150 ? 0.35 : 0.0;
    in.roll = limit(2.0 * (bank_target - s.bank_rad), 0.5);
    return in;
}

constexpr std::uint64_t kCircuitSteps = 3840;

// The F18 with the research model, standing on a runway at 0 ft heading north. Its landing
// limits let it touch down at its approach speed and attitude: 250 ft/s, 15 degrees nose up.
FlightState runway_f18() {
    static const auto record = complete_f18_record([](kerv_test_support::BrfRecordText& text) {
        text.set("flight", "crashSpeedForward", 250);
        text.set("flight", "crashPitch", 15);
    });
    FlightState s = complete_f18({0.0, 0.0, 0.0}, record);
    if (!services::seed_flight_rng(s, 20261218))
        throw std::logic_error("fixture F18 does not seed");
    if (!services::prepare_ground_start(s, {0.0, 0.0, 0.0}, 0.0))
        throw std::logic_error("fixture F18 does not start on the runway");
    s.systems.messages.clear();
    return s;
}

// The gear contact record of an aircraft that starts on its wheels: the ground start sets the
// state's own on-ground flag, and the record kept beside the state has to agree.
gear_contact::GearContact standing_contact() {
    gear_contact::GearContact contact;
    contact.on_ground = true;
    return contact;
}

// ---------------------------------------------------------------------------------------------
// Scripted stick and throttle of the airborne flights.

FlightInput airborne_script(const FlightState&, std::uint64_t t) {
    FlightInput in;
    const std::uint64_t second = t / 120;
    in.pitch = second % 4 == 1 ? 0.3 : (second % 4 == 3 ? -0.2 : 0.02);
    in.roll = (t / 180) % 3 == 1 ? 0.5 : ((t / 180) % 3 == 2 ? -0.4 : 0.0);
    in.yaw = t % 300 < 30 ? 0.25 : 0.0;
    if (t == 0)
        in.throttle = 0.7;
    if (t == 300)
        in.actions.push_back(input::Set{input::Switch::Burner, true});
    if (t == 600)
        in.actions.push_back(input::Set{input::Switch::Burner, false});
    if (t >= 700 && t < 760)
        in.throttle_rate = -1.0;
    if (t == 900)
        in.actions.push_back(input::Toggle{input::Switch::Airbrake});
    if (t == 1000)
        in.throttle = 0.9;
    return in;
}

// Gentler for the native model, which keeps the aircraft within its own envelope.
FlightInput native_script(const FlightState&, std::uint64_t t) {
    FlightInput in;
    const std::uint64_t second = t / 120;
    in.pitch = second % 4 == 1 ? 0.15 : (second % 4 == 3 ? -0.1 : 0.0);
    in.roll = (t / 240) % 3 == 1 ? 0.3 : ((t / 240) % 3 == 2 ? -0.3 : 0.0);
    if (t == 0)
        in.throttle = 0.8;
    if (t == 600)
        in.throttle = 0.6;
    return in;
}

template <class Ground>
ScriptedRun fly_from_start(const FlightState& start, const gear_contact::GearContact& contact,
                           const Pilot& pilot, const Ground& ground, std::uint64_t steps) {
    return fly_scripted(start, contact, pilot, ground, 0, steps);
}

void expect_same_run(const ScriptedRun& a, const ScriptedRun& b) {
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.contact, b.contact);
    EXPECT_EQ(a.contact_codes, b.contact_codes);
    EXPECT_TRUE(a.traces == b.traces);
    EXPECT_EQ(a.state.report, b.state.report);
}

TEST(AcceptanceFlights, ExactF18OnTheAirframePath) {
    const FlightState start = complete_f18({1000.0, 10000.0, -2000.0});
    ASSERT_FALSE(start.research.has_value());
    ASSERT_FALSE(start.native.has_value());
    const auto fly = [&] {
        FlightState s = start;
        s.airspeed_fps = 600.0;
        s.velocity_fps = {0.0, 0.0, 600.0};
        return fly_from_start(s, {}, airborne_script, ground::FlatGroundAtZero{}, 1200);
    };
    const ScriptedRun a = fly();
    const ScriptedRun b = fly();
    expect_same_run(a, b);
    EXPECT_EQ(a.traces.size(), 1200u);
    EXPECT_FALSE(a.state.destroyed);
    EXPECT_EQ(a.state.tick, 1200u);
    EXPECT_EQ(a.state.report.step_outcome, kAirframeOutcome);
    KERV_EXPECT_GOLDEN(a.hash, 0x666b143fbfaa9663ull) << std::hex << a.hash;
}

TEST(AcceptanceFlights, ResearchedF18FromTheRunwayRoundACircuitToAStop) {
    std::vector<GroundSample> answers;
    const double runway_ft = 0.0;
    const Recorded<ground::FlatRunwayAtHeight> runway{ground::FlatRunwayAtHeight(runway_ft),
                                                      &answers};
    const ScriptedRun a =
        fly_from_start(runway_f18(), standing_contact(), circuit_pilot, runway, kCircuitSteps);
    const ScriptedRun b =
        fly_from_start(runway_f18(), standing_contact(), circuit_pilot, runway, kCircuitSteps);
    expect_same_run(a, b);

    // Rolling, take-off, airborne, graded touchdown, rolling to a stop.
    ASSERT_EQ(a.code_order(),
              (std::vector<std::uint32_t>{kRolling, kTookOff, kAirborne, kGraded, kRolling}));
    EXPECT_EQ(a.contact_codes[1].steps, 1u);
    EXPECT_GT(a.contact_codes[2].steps, 600u);
    EXPECT_EQ(a.contact_codes[3].steps, 1u);
    EXPECT_EQ(a.contact.landings_graded, 1u);
    EXPECT_EQ(a.contact.grade_sum, 100u);
    EXPECT_TRUE(a.contact.on_ground);
    const FlightState& end = a.state;
    EXPECT_FALSE(end.destroyed);
    EXPECT_EQ(end.report.step_outcome, kResearchOutcome);
    EXPECT_EQ(end.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(end.airspeed_fps, 0.0);
    EXPECT_TRUE(end.systems.messages.empty()) << end.systems.messages.front();
    // At rest for the last second.
    const ScriptedRun on = fly_scripted(end, a.contact, circuit_pilot, runway, kCircuitSteps,
                                        kCircuitSteps + 120);
    EXPECT_EQ(on.state.position_ft, end.position_ft);

    // Every sample the flight asked for was the runway at its height.
    ASSERT_FALSE(answers.empty());
    for (const GroundSample& sample : answers) {
        EXPECT_TRUE(sample.on_runway);
        EXPECT_EQ(sample.height_ft, runway_ft);
    }
    KERV_EXPECT_GOLDEN(a.hash, 0xcbecb6a312961d6cull) << std::hex << a.hash;
}

TEST(AcceptanceFlights, NativeF18FliesTwelveHundredAirborneSteps) {
    const auto fly = [] {
        return fly_from_start(native_f18({1000.0, 10000.0, -2000.0}), {}, native_script,
                              ground::FlatGroundAtZero{}, 1200);
    };
    const ScriptedRun a = fly();
    const ScriptedRun b = fly();
    ASSERT_TRUE(a.state.native.has_value());
    EXPECT_FALSE(a.state.native->error.has_value()) << *a.state.native->error;
    EXPECT_EQ(a.state.native->readout.steps, 1200u);
    EXPECT_EQ(a.state.report.step_outcome, kNativeOutcome);
    EXPECT_EQ(a.state.tick, 1200u);
    EXPECT_GT(a.state.position_ft[1], 1000.0);
    EXPECT_EQ(a.contact_codes, b.contact_codes);
    EXPECT_TRUE(a.traces == b.traces);
    EXPECT_EQ(a.state.report, b.state.report);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.hash, 0xfcaf34bc98be6ffbull) << std::hex << a.hash;
}

// The state after `steps` of the circuit, with its gear contact record.
std::pair<FlightState, gear_contact::GearContact> circuit_at(std::uint64_t steps) {
    const double runway_ft = 0.0;
    ScriptedRun run = fly_from_start(runway_f18(), standing_contact(), circuit_pilot,
                                     ground::FlatRunwayAtHeight(runway_ft), steps);
    return {std::move(run.state), run.contact};
}

// Encodes the state and reads it back against the registry's model of its type.
FlightState checkpointed(const FlightState& s, const model::FlightModelHandle& registry_model) {
    kerv_codec::BitWriter writer;
    const auto written = codec::encode_flight_state(s, writer);
    if (!written)
        throw std::logic_error("state does not encode: " +
                               checkpoint::checkpoint_error_message(written.error()));
    const auto bytes = writer.take_bytes();
    kerv_codec::BitReader reader(bytes);
    auto read = codec::decode_flight_state(reader, nullptr, registry_model);
    if (!read)
        throw std::logic_error("state does not decode: " +
                               checkpoint::checkpoint_error_message(read.error()));
    return std::move(*read);
}

// The registry's model of the F18 type: the model before any flight, envelopes unscaled.
model::FlightModelHandle registry_f18(const FlightState& fresh) {
    auto model = codec::rebuild_flight_model(fresh);
    if (!model)
        throw std::logic_error("the F18 model does not rebuild");
    return std::move(*model);
}

TEST(AcceptanceFlights, RunwayFlightResumesFromItsCheckpointBitIdentically) {
    const double runway_ft = 0.0;
    const ground::FlatRunwayAtHeight runway(runway_ft);
    const auto [at600, contact] = circuit_at(600);
    ASSERT_EQ(at600.tick, 600u);
    const auto registry = registry_f18(runway_f18());
    const auto again = codec::rebuild_flight_model(at600);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(codec::flight_model_eq(*again, registry));

    const FlightState restored = checkpointed(at600, registry);
    EXPECT_TRUE(codec::flight_model_eq(restored.model, at600.model));
    EXPECT_EQ(state_hash(restored), state_hash(at600));

    // The gear contact record is the owner's, kept beside the state.
    const ScriptedRun kept = fly_scripted(at600, contact, circuit_pilot, runway, 600, 1200);
    const ScriptedRun resumed = fly_scripted(restored, contact, circuit_pilot, runway, 600, 1200);
    expect_same_run(kept, resumed);
    EXPECT_EQ(resumed.state.tick, 1200u);
    // And both are the uninterrupted flight's steps 600 to 1200.
    const auto [at1200, contact1200] = circuit_at(1200);
    EXPECT_EQ(resumed.hash, state_hash(at1200));
    EXPECT_EQ(resumed.contact, contact1200);
    EXPECT_EQ(resumed.code_order(), (std::vector<std::uint32_t>{kRolling, kTookOff, kAirborne}));

    // Resumed to the end, the landing and the stop come out as in the uninterrupted flight.
    const ScriptedRun to_end =
        fly_scripted(restored, contact, circuit_pilot, runway, 600, kCircuitSteps);
    const ScriptedRun whole = fly_from_start(runway_f18(), standing_contact(), circuit_pilot,
                                             runway, kCircuitSteps);
    EXPECT_EQ(to_end.hash, whole.hash);
    EXPECT_EQ(to_end.contact, whole.contact);
}

TEST(AcceptanceCheckpoint, WeightScaledStateStepsAlikeAfterRestore) {
    FlightState fresh = complete_f18({0.0, 12000.0, 0.0});
    ASSERT_TRUE(services::seed_flight_rng(fresh, 99).has_value());
    fresh.airspeed_fps = 550.0;
    fresh.velocity_fps = {0.0, 0.0, 550.0};
    ASSERT_NE(fresh.envelope_weight_scale, 1.0);
    ASSERT_NE(fresh.base_envelopes, nullptr);
    const auto registry = registry_f18(fresh);

    // Burn some fuel first, so the scale is the flight's own.
    const ScriptedRun first =
        fly_from_start(fresh, {}, airborne_script, ground::FlatGroundAtZero{}, 300);
    const FlightState& original = first.state;
    ASSERT_NE(original.envelope_weight_scale, 1.0);
    const FlightState restored = checkpointed(original, registry);
    EXPECT_EQ(bits(restored.envelope_weight_scale), bits(original.envelope_weight_scale));
    EXPECT_TRUE(codec::flight_model_eq(restored.model, original.model));
    EXPECT_EQ(*restored.base_envelopes, *original.base_envelopes);

    const ScriptedRun a = fly_scripted(original, first.contact, airborne_script,
                                       ground::FlatGroundAtZero{}, 300, 900);
    const ScriptedRun b = fly_scripted(restored, first.contact, airborne_script,
                                       ground::FlatGroundAtZero{}, 300, 900);
    expect_same_run(a, b);
    EXPECT_TRUE(codec::flight_model_eq(a.state.model, b.state.model));
    EXPECT_EQ(a.state.tick, 900u);
    EXPECT_FALSE(a.state.destroyed);
}

// ---------------------------------------------------------------------------------------------
// Ground queries.

TEST(AcceptanceGround, AtRestInFifteenKnotsTheModelSeesTheWindReversed) {
    const auto& wind15 = ground::kProbeWinds[1];
    ASSERT_EQ(wind15.name, "wind15");
    const ground::FlatRunwayInWind query(wind15.wind_fps);
    FlightState s = runway_f18();
    const GroundSample sample = query(s.position_ft[0], s.position_ft[2]);
    FlightState probe = s;
    const slow_systems::SlowSystems slow =
        slow_systems::update_slow_systems(probe, probe.model, sample, FlightInput{});
    EXPECT_EQ(slow.air_velocity_fps, (std::array<double, 3>{-25.31715, 0.0, 0.0}));
    EXPECT_EQ(probe.velocity_fps, slow.air_velocity_fps);
    EXPECT_EQ(slow.ground_speed_fps, 0.0);
    EXPECT_TRUE(slow.runway_assessed());

    // Stepped there it stays where it stands, rolling on the runway.
    gear_contact::GearContact contact = standing_contact();
    const auto position = s.position_ft;
    step::flight_step_entry(s, FlightInput{}, query, contact);
    ASSERT_TRUE(s.report.telemetry.has_value());
    EXPECT_EQ(s.report.telemetry->surface.wind_fps, wind15.wind_fps);
    EXPECT_EQ(s.report.ground_contact.code, kRolling);
    EXPECT_EQ(s.position_ft, position);
    EXPECT_FALSE(s.destroyed);
}

// A query that counts its calls.
struct Counted {
    int* calls;
    GroundSample operator()(double, double) const {
        ++*calls;
        return ground::level_sample(0.0, false);
    }
};

TEST(AcceptanceGround, OneQueryObjectServesStepNativeSeatAndWreck) {
    int calls = 0;
    const Counted query{&calls};
    const auto asked = [&](FlightState s, int steps) {
        calls = 0;
        gear_contact::GearContact contact;
        for (int i = 0; i < steps; ++i)
            step::flight_step_entry(s, FlightInput{}, query, contact);
        return std::make_pair(calls, std::move(s));
    };

    // The airframe path and the native step.
    FlightState flying = complete_f18({0.0, 5000.0, 0.0});
    flying.airspeed_fps = 500.0;
    flying.velocity_fps = {0.0, 0.0, 500.0};
    EXPECT_GT(asked(flying, 1).first, 0);
    const auto [native_calls, native] = asked(native_f18({0.0, 5000.0, 0.0}), 1);
    EXPECT_GT(native_calls, 0);
    EXPECT_EQ(native.report.step_outcome, kNativeOutcome);

    // A falling wreck.
    FlightState wreck = flying;
    wreck.destroyed = true;
    const auto [wreck_calls, falling] = asked(wreck, 2);
    EXPECT_GT(wreck_calls, 0);
    ASSERT_TRUE(falling.wreck.has_value());

    // A pilot under a parachute over a wreck at rest: only the seat asks.
    auto seated_config = state::configuration_of(flying);
    seated_config.ejection_seat = true;
    FlightState seat = exact_state(seated_config, {0.0, 5000.0, 0.0});
    ASSERT_TRUE(ejection::eject_pilot(seat));
    seat.wreck = wreck::seeded_noise(0, 0, {0.0, 0.0, 0.0});
    seat.wreck->phase = static_cast<std::uint8_t>(wreck::WreckPhase::Grounded);
    const auto [seat_calls, descending] = asked(seat, 1);
    EXPECT_GT(seat_calls, 0);
    ASSERT_TRUE(descending.pilot_seat.has_value());
    EXPECT_EQ(descending.pilot_seat->ticks, seat.pilot_seat->ticks + 1);
}

} // namespace
} // namespace kerv_sim::flight::test
