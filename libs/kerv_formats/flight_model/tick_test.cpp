#include "kerv_formats/flight_model/tick.hpp"

#include "kerv_codec/checksum.hpp"
#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/native_tables.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::flight_model;
using namespace kerv_formats::flight_model::tick;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::Envelope;

using kerv_test_support::error_of;

const NativeTables& tables() {
    static const NativeTables t = kerv_test_support::native_test_tables();
    return t;
}

// Flat ground at a fixed height that refuses positions 1 ft or less above it.
class FlatGround : public NativeGroundQueries {
public:
    explicit FlatGround(std::int32_t height_f8) : height_f8_(height_f8) {}
    FormatResult<std::int32_t> height(const std::array<std::int32_t, 3>& position) override {
        ++calls;
        if (std::int64_t{height_f8_} + 256 >= position[1])
            return kerv_formats::resource::invalid_data(kTerrainContact);
        return height_f8_;
    }
    FormatResult<NativeSurface> surface(const std::array<std::int32_t, 3>& position) override {
        const auto h = height(position);
        if (!h.has_value())
            return std::unexpected(h.error());
        return NativeSurface{*h, 0, 0, 0};
    }
    int calls = 0;

private:
    std::int32_t height_f8_;
};

Envelope row(std::int32_t g, double lower, double upper) {
    return Envelope{g, {{lower, 0}, {lower + 1, 40000}, {upper, 0}}};
}

Configuration test_config() {
    Configuration c;
    FlightProfile& p = c.profile;
    p.departure = {256, 512, 512, 64, 0, 200, {10, 110}, {20, 60}, {5, 45}};
    p.landing = {200, 20, 15, 15, 10};
    p.drag = {10, 10, 7, 20, 5, 30};
    p.velocity = {AxisLimits{0, 1000, 40, 60}, AxisLimits{-100, 100, 40, 40},
                  AxisLimits{-300, 300, 60, 60}};
    c.envelopes = {row(-1, 200, 600), row(0, 100, 800), row(1, 150, 700), row(2, 200, 650),
                   row(3, 300, 600)};
    c.structure = {900, 900};
    c.g_range = {-1, 3};
    c.axes = {AxisLimits{-60, 60, 30, 30}, AxisLimits{-768, 1792, 10, 20},
              AxisLimits{-20, 20, 10, 10}};
    c.tail.rudder = {-5, 10, 100, 50};
    c.tail.slip = 50;
    c.tail.bank = 20;
    c.tail.nominal_max_g = 7;
    c.tail.puff = {AxisLimits{-10, 10, 5, 5}, AxisLimits{-10, 10, 5, 5}, AxisLimits{-10, 10, 5, 5}};
    c.empty_weight = 20000;
    c.max_weight = 40000;
    c.max_altitude_f8 = 50000 * 256;
    c.minimum_speed = 80;
    c.drag = 40;
    c.pull_drag = 20;
    c.thrust = 15000;
    c.ab_thrust = 25000;
    c.flaps_lift = 30;
    c.pull_aoa = 4;
    c.low_speed_span = 20;
    c.low_speed_pitch = 10;
    return c;
}

NativeFlightState cruising() {
    NativeFlightState s;
    s.altitude_f8 = 5000 * 256;
    s.departure_state.speed_f8 = 400 * 256;
    s.latches.disturbance_start = -1;
    s.on_ground = 0;
    return s;
}

NativeDiagnosticInput cruise_input() {
    NativeDiagnosticInput in;
    in.clock_t = 100000;
    in.elapsed_t = 3;
    in.option_flags = 0x01000000u;
    in.throttle_percent_f8 = 80 * 256;
    in.fuel_f8 = 5000 * 256;
    in.engine_power_f8 = 256;
    in.control_loss_enabled = 1;
    in.tail_word = 1;
    return in;
}

TEST(NativeDiagnostic, ACruisingTickMovesTheAircraft) {
    NativeFlightState state = cruising();
    NativeRng rng = *native_rng_seed_check(9);
    FlatGround ground(0);
    const auto out = native_diagnostic(state, test_config(), tables().sine, tables().atan, rng,
                                       cruise_input(), ground);
    ASSERT_TRUE(out.has_value()) << out.error().message;
    EXPECT_EQ(out->weight_lbs, 25000);
    EXPECT_TRUE(out->departure_output.not_spinning);
    EXPECT_EQ(out->contact_result, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(state.on_ground, 0);
    EXPECT_EQ(state.ground_f8, 0);
    // About 400 ft/s for 3/256 s along the heading.
    EXPECT_NEAR(std::abs(state.x_f8) + std::abs(state.z_f8), 400 * 3, 40);
    EXPECT_EQ(state.speed_fps, 400);
    EXPECT_GT(out->lift_f8, 0);
    EXPECT_FALSE(out->g_warning.has_value());
}

TEST(NativeDiagnostic, RefusedInputsChangeNothing) {
    const Configuration config = test_config();
    const NativeFlightState start = cruising();
    const NativeRng rng0 = *native_rng_seed_check(9);
    struct Case {
        NativeDiagnosticInput input;
        std::string message;
        int ground_calls;
    };
    NativeDiagnosticInput steep = cruise_input();
    steep.pitch_f8 = 257;
    NativeDiagnosticInput slow = cruise_input();
    slow.elapsed_t = 32768;
    NativeDiagnosticInput turbulent = cruise_input();
    turbulent.option_flags = 0x00FFFFFFu;
    const Case cases[] = {
        {steep, "invalid diagnostic time/control input", 0},
        {slow, "invalid diagnostic time/control input", 0},
        {turbulent, "diagnostic requires native environmental turbulence disabled", 1}};
    for (const Case& c : cases) {
        NativeFlightState state = start;
        NativeRng rng = rng0;
        FlatGround ground(0);
        EXPECT_EQ(error_of(native_diagnostic(state, config, tables().sine, tables().atan, rng,
                                             c.input, ground)),
                  c.message);
        EXPECT_EQ(ground.calls, c.ground_calls) << c.message;
        EXPECT_EQ(state, start);
        EXPECT_EQ(rng, rng0);
    }
}

TEST(NativeDiagnostic, InputLimitsAndTheTurbulenceByte) {
    const auto run = [](std::int32_t roll, std::uint32_t flags, std::int32_t ground_f8) {
        NativeFlightState state = cruising();
        NativeRng rng = *native_rng_seed_check(9);
        FlatGround ground(ground_f8);
        NativeDiagnosticInput in = cruise_input();
        in.roll_f8 = roll;
        in.option_flags = flags;
        return error_of(
            native_diagnostic(state, test_config(), tables().sine, tables().atan, rng, in, ground));
    };
    EXPECT_EQ(run(256, 0x01000000u, 0), "<ok>");
    EXPECT_EQ(run(-256, 0x01000000u, 0), "<ok>");
    EXPECT_EQ(run(-257, 0x01000000u, 0), "invalid diagnostic time/control input");
    // Any bit of the top byte disables the turbulence.
    EXPECT_EQ(run(0, 0x80000000u, 0), "<ok>");
    EXPECT_EQ(run(0, 0x02000000u, 0), "<ok>");
    // The ground under the aircraft is asked first.
    EXPECT_EQ(run(0, 0u, 5000 * 256), std::string(kTerrainContact));
}

TEST(NativeDiagnostic, FailuresKeepTheLastGoodState) {
    Configuration config = test_config();
    NativeFlightState state = cruising();
    NativeRng rng = *native_rng_seed_check(9);
    FlatGround ground(0);
    ASSERT_TRUE(
        native_diagnostic(state, config, tables().sine, tables().atan, rng, cruise_input(), ground)
            .has_value());
    const NativeFlightState good = state;
    const NativeRng good_rng = rng;

    // Ground right under the aircraft: terrain contact.
    FlatGround high(good.altitude_f8 - 100);
    EXPECT_EQ(error_of(native_diagnostic(state, config, tables().sine, tables().atan, rng,
                                         cruise_input(), high)),
              kTerrainContact);
    EXPECT_EQ(state, good);
    EXPECT_EQ(rng, good_rng);

    // No 1 g envelope.
    config.envelopes.erase(config.envelopes.begin() + 2);
    EXPECT_EQ(error_of(native_diagnostic(state, config, tables().sine, tables().atan, rng,
                                         cruise_input(), ground)),
              "missing native 1G envelope");
    EXPECT_EQ(state, good);
    EXPECT_EQ(rng, good_rng);
}

TEST(NativeDiagnostic, LiftTermFollowsControlLossAndCeiling) {
    // A stalled aircraft scales the lift term by the stall fraction; with no stall it passes
    // through to the lift output. Compare lift between control-loss settings.
    const auto lift_with = [](std::uint8_t loss, bool no_lift, std::int32_t ceiling) {
        Configuration config = test_config();
        config.no_lift = no_lift;
        config.max_altitude_f8 = ceiling;
        NativeFlightState state = cruising();
        NativeRng rng = *native_rng_seed_check(9);
        FlatGround ground(0);
        NativeDiagnosticInput in = cruise_input();
        in.control_loss_percent = loss;
        const auto out =
            native_diagnostic(state, config, tables().sine, tables().atan, rng, in, ground);
        EXPECT_TRUE(out.has_value());
        return out->departure_output.controls.lift;
    };
    EXPECT_EQ(lift_with(0, false, 50000 * 256), 256);
    EXPECT_EQ(lift_with(30, false, 50000 * 256), 179);
    EXPECT_EQ(lift_with(30, true, 50000 * 256), 0);
    EXPECT_EQ(lift_with(0, false, 4000 * 256), 0);
    // Authority from the control loss: 100 % takes it all, 50 % half.
    EXPECT_EQ(lift_with(100, false, 50000 * 256), 0);
    EXPECT_EQ(lift_with(50, false, 50000 * 256), 128);
    // A loss above 100 % is used as given: the term turns negative.
    EXPECT_EQ(lift_with(200, false, 50000 * 256), -256);
}

TEST(NativeDiagnostic, ClosedThrottleDragAndGWarning) {
    for (const auto& [angle, drag] :
         {std::pair{0, 64}, std::pair{32767, 64}, std::pair{32768, 0}, std::pair{57345, 0},
          std::pair{57346, 0}, std::pair{60000, 20}, std::pair{61440, 31}, std::pair{65535, 63}})
        EXPECT_EQ(native_closed_throttle_drag(static_cast<std::uint16_t>(angle)), drag) << angle;
    EXPECT_FALSE(native_g_warning(1535).has_value());
    EXPECT_EQ(native_g_warning(1536), 8);
    EXPECT_EQ(native_g_warning(1791), 8);
    EXPECT_EQ(native_g_warning(1792), 4);
    EXPECT_EQ(native_g_warning(2048), 2);
}

TEST(NativeDiagnostic, AMissingLevelEnvelopeFailsBeforeTheDeparture) {
    Configuration config = test_config();
    config.envelopes.erase(config.envelopes.begin() + 2);
    NativeFlightState state = cruising();
    const NativeFlightState start = state;
    NativeRng rng = *native_rng_seed_check(9);
    const NativeRng rng0 = rng;
    FlatGround ground(0);
    EXPECT_EQ(error_of(native_diagnostic(state, config, tables().sine, tables().atan, rng,
                                         cruise_input(), ground)),
              "missing native 1G envelope");
    // Only the first height query ran; the generator was never drawn.
    EXPECT_EQ(ground.calls, 1);
    EXPECT_EQ(state, start);
    EXPECT_EQ(rng, rng0);
}

// A ground that answers fixed heights and surface records without refusing anything, to reach
// the tick's own contact and hold rules.
class ScriptedGround : public NativeGroundQueries {
public:
    ScriptedGround(std::int32_t height_f8, NativeSurface surface)
        : height_f8_(height_f8), surface_(surface) {}
    FormatResult<std::int32_t> height(const std::array<std::int32_t, 3>&) override {
        return height_f8_;
    }
    FormatResult<NativeSurface> surface(const std::array<std::int32_t, 3>&) override {
        return surface_;
    }

private:
    std::int32_t height_f8_;
    NativeSurface surface_;
};

TEST(NativeDiagnostic, ContactCodeOverWaterAndOnLand) {
    const auto contact = [](std::uint8_t water) {
        NativeFlightState state = cruising();
        NativeRng rng = *native_rng_seed_check(9);
        ScriptedGround ground(0, NativeSurface{0, water, 1, 0});
        const auto out = native_diagnostic(state, test_config(), tables().sine, tables().atan, rng,
                                           cruise_input(), ground);
        EXPECT_TRUE(out.has_value());
        return out->contact_result;
    };
    // Over water the contact is a crash whatever the touchdown limits say.
    EXPECT_EQ(contact(1), (std::array<std::uint8_t, 3>{0, 1, 7}));
    // On land it is judged: 400 ft/s is beyond the 200 ft/s landing limit by more than its
    // 20 ft/s margin, class 6.
    EXPECT_EQ(contact(0), (std::array<std::uint8_t, 3>{0, 1, 6}));
}

TEST(NativeDiagnostic, GroundHoldWindowIs25Feet) {
    const auto held = [](std::int32_t surface_gap) {
        NativeFlightState state = cruising();
        state.ground_timer_t = 10;
        NativeRng rng = *native_rng_seed_check(9);
        const std::int32_t ground_f8 = 1000 * 256;
        ScriptedGround ground(ground_f8, NativeSurface{ground_f8 + surface_gap, 0, 0, 0});
        const auto out = native_diagnostic(state, test_config(), tables().sine, tables().atan, rng,
                                           cruise_input(), ground);
        EXPECT_TRUE(out.has_value());
        EXPECT_EQ(state.ground_f8, ground_f8 + surface_gap);
        return std::pair{state.altitude_f8 == ground_f8 + surface_gap, state.ground_timer_t};
    };
    EXPECT_EQ(held(6400), (std::pair{true, std::int16_t{7}}));
    EXPECT_EQ(held(-6400), (std::pair{true, std::int16_t{7}}));
    EXPECT_EQ(held(6401), (std::pair{false, std::int16_t{10}}));
    EXPECT_EQ(held(-6401), (std::pair{false, std::int16_t{10}}));
}

// Every field of the state and the generator, for the flight's hash.
std::vector<std::int64_t> words_of(const NativeFlightState& s, const NativeRng& rng,
                                   const NativeDiagnosticOutput& out) {
    const DepartureRecord& d = s.departure_state;
    std::vector<std::int64_t> w{s.x_f8,
                                s.altitude_f8,
                                s.z_f8,
                                s.side_speed_f8,
                                s.down_speed_f8,
                                s.load_f8,
                                s.speed_fps,
                                s.control_rates_f8[0],
                                s.control_rates_f8[1],
                                s.control_rates_f8[2],
                                s.tail_f8,
                                s.ground_f8,
                                s.contact_words[0],
                                s.contact_words[1],
                                s.latches.disturbance_start,
                                s.attitude_angles[0],
                                s.attitude_angles[1],
                                s.attitude_angles[2],
                                s.ground_timer_t,
                                s.on_ground,
                                d.tumble.start_time,
                                d.tumble.end_time,
                                d.tumble.last_value,
                                d.tumble.previous_value,
                                d.tumble.direction,
                                d.attitude.bank,
                                d.attitude.pitch,
                                d.attitude.heading,
                                d.body_rates_f8[0],
                                d.body_rates_f8[1],
                                d.body_rates_f8[2],
                                d.speed_f8,
                                d.bank_offset_f8,
                                d.aoa_offset_f8,
                                d.slip_offset_f8,
                                d.stage_timer,
                                static_cast<std::int64_t>(d.stage),
                                d.spin.intensity_f8,
                                d.spin.direction,
                                d.spin.recovery_elapsed,
                                d.spin.recovery_locked,
                                rng.state,
                                rng.output,
                                out.lift_f8,
                                out.weight_lbs,
                                out.climb_fps,
                                out.g_warning.value_or(0xFF),
                                out.air_velocity_f8[0],
                                out.air_velocity_f8[1],
                                out.air_velocity_f8[2],
                                out.departure_output.stall_fraction,
                                out.departure_output.controls.lift};
    for (const LatchChannel& c : s.latches.channels) {
        w.insert(w.end(), {c.request, c.held, c.value, c.start_time, c.memory});
    }
    w.insert(w.end(), rng.table.begin(), rng.table.end());
    return w;
}

// 1200 ticks (ten seconds) of scripted stick and throttle over flat ground, the clock advanced
// as the native step advances it; the hash of every tick's state.
std::uint64_t scripted_flight() {
    const Configuration config = test_config();
    NativeFlightState state = cruising();
    NativeRng rng = *native_rng_seed_check(1);
    FlatGround ground(0);
    kerv_test_support::ByteBuilder bytes;
    std::int32_t clock = 0;
    std::uint32_t remainder = 0;
    for (int tick = 0; tick < 1200; ++tick) {
        const std::uint32_t u = remainder + 256;
        const std::uint32_t elapsed = u / 120;
        remainder = u - 120 * elapsed;
        clock += static_cast<std::int32_t>(elapsed);
        NativeDiagnosticInput in = cruise_input();
        in.clock_t = clock;
        in.elapsed_t = static_cast<std::uint16_t>(elapsed);
        // Pull up, roll left and right, ease the throttle back and forth.
        in.pitch_f8 = tick < 300 ? 64 : (tick < 600 ? -32 : 0);
        in.roll_f8 = (tick / 200) % 2 == 0 ? 48 : -48;
        in.yaw_f8 = tick % 97 < 10 ? 20 : 0;
        in.throttle_percent_f8 = (60 + (tick / 100) % 5 * 10) * 256;
        in.fuel_f8 = (5000 * 256) - tick * 40;
        const auto out =
            native_diagnostic(state, config, tables().sine, tables().atan, rng, in, ground);
        if (!out.has_value()) {
            ADD_FAILURE() << "tick " << tick << ": " << out.error().message;
            return 0;
        }
        for (const std::int64_t word : words_of(state, rng, *out))
            bytes.u64(static_cast<std::uint64_t>(word));
    }
    return kerv_codec::fnv1a_64(bytes.data());
}

TEST(NativeDiagnostic, AScriptedFlightHasOneStateHash) {
    const std::uint64_t first = scripted_flight();
    EXPECT_EQ(first, scripted_flight());
    EXPECT_EQ(first, 5882616832956567710ull);
}

} // namespace
