#include "kerv_formats/flight_model/tick.hpp"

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
}

TEST(NativeDiagnostic, ClosedThrottleDragAndGWarning) {
    for (const auto& [angle, drag] :
         {std::pair{0, 64}, std::pair{32767, 64}, std::pair{32768, 0}, std::pair{57345, 0},
          std::pair{57346, 0}, std::pair{61440, 31}, std::pair{65535, 63}})
        EXPECT_EQ(native_closed_throttle_drag(static_cast<std::uint16_t>(angle)), drag) << angle;
    EXPECT_FALSE(native_g_warning(1535).has_value());
    EXPECT_EQ(native_g_warning(1536), 8);
    EXPECT_EQ(native_g_warning(1791), 8);
    EXPECT_EQ(native_g_warning(1792), 4);
    EXPECT_EQ(native_g_warning(2048), 2);
}

} // namespace
