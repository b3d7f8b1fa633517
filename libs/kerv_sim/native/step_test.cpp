#include "kerv_sim/native/step.hpp"

#include "kerv_codec/checksum.hpp"
#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/native_tables.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kerv_sim::native::step;
using kerv_sim::flight::input::GroundMemo;
using kerv_sim::flight::input::GroundSample;
using kerv_test_support::error_of;

constexpr const char* kContact = "native research flight reached terrain contact; native "
                                 "surface/carrier producers are not connected";

TEST(NativeGroundCheck, RefusesOneFootOrLessAboveTheGround) {
    int calls = 0;
    const auto ground = [&](double, double) {
        ++calls;
        return GroundSample{100.0, 0.0, {}, true, false};
    };
    const struct {
        std::int32_t altitude_f8;
        std::string expected;
    } cases[] = {
        {101 * 256, kContact},   // exactly 1 ft above
        {101 * 256 + 1, "<ok>"}, // 1/256 ft higher
        {100 * 256, kContact},
        {-5 * 256, kContact},
    };
    for (const auto& c : cases) {
        GroundMemo memo;
        EXPECT_EQ(error_of(native_ground_check(memo, ground, {512, c.altitude_f8, -256})),
                  c.expected)
            << c.altitude_f8;
        // The memo holds the sample at the native position in feet.
        EXPECT_EQ(memo.x_ft, 2.0);
        EXPECT_EQ(memo.z_ft, -1.0);
    }
    GroundMemo memo;
    const auto ok = native_ground_check(memo, ground, {0, 200 * 256, 0});
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->height_f8, 25600);
    EXPECT_TRUE(ok->sample.surface_flag);
}

TEST(NativeGroundCheck, AHeightOutsideTheFixedPointRangeFails) {
    const auto ground = [](double, double) { return GroundSample{1e9, 0.0, {}, false, false}; };
    GroundMemo memo;
    const auto result = native_ground_check(memo, ground, {0, 0x7FFFFFFF, 0});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "native fixed8 input outside range");
}

TEST(NativeGround, TheTickSeesHeightsAndSurfaceFlagsThroughOneMemo) {
    int calls = 0;
    auto ground = [&](double x, double) {
        ++calls;
        return GroundSample{x > 0 ? 50.0 : 10.0, 0.0, {}, x > 0, false};
    };
    GroundMemo memo;
    NativeGround<decltype(ground)> queries(memo, ground);
    EXPECT_EQ(queries.height({0, 1000 * 256, 0}), 2560);
    const auto surface = queries.surface({0, 1000 * 256, 0});
    ASSERT_TRUE(surface.has_value());
    EXPECT_EQ(*surface, (kerv_formats::flight_model::tick::NativeSurface{2560, 0, 0, 0}));
    EXPECT_EQ(calls, 1);
    const auto water = queries.surface({256, 1000 * 256, 0});
    EXPECT_EQ(water->flag, 1);
    EXPECT_EQ(water->height_f8, 50 * 256);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(error_of(queries.height({256, 51 * 256, 0})), kContact);
}

// A small native aircraft: a level-flight envelope and one on each side of it.
std::shared_ptr<const kerv_formats::flight_model::Configuration> native_configuration() {
    using namespace kerv_formats::flight_model;
    using kerv_formats::aircraft::Envelope;
    const auto chain = [](std::int32_t g, double lower, double upper) {
        return Envelope{g, {{lower, 0}, {lower + 1, 45000}, {upper, 0}}};
    };
    Configuration c;
    c.profile.departure = {200, 400, 300, 50, 1, 150, {12, 100}, {25, 70}, {6, 40}};
    c.profile.landing = {180, 25, 12, 12, 8};
    c.profile.drag = {8, 12, 6, 18, 4, 25};
    c.profile.velocity = {AxisLimits{0, 1100, 35, 55}, AxisLimits{-90, 90, 35, 35},
                          AxisLimits{-250, 250, 50, 50}};
    c.envelopes = {chain(0, 110, 750), chain(1, 160, 680), chain(2, 210, 640)};
    c.structure = {850, 850};
    c.g_range = {0, 2};
    c.axes = {AxisLimits{-90, 90, 40, 40}, AxisLimits{-512, 1536, 12, 24},
              AxisLimits{-30, 30, 12, 12}};
    c.tail.rudder = {-4, 8, 90, 45};
    c.tail.slip = 40;
    c.tail.bank = 25;
    c.tail.nominal_max_g = 6;
    c.tail.puff = {AxisLimits{-8, 8, 4, 4}, AxisLimits{-8, 8, 4, 4}, AxisLimits{-8, 8, 4, 4}};
    c.empty_weight = 18000;
    c.max_weight = 36000;
    c.max_altitude_f8 = 45000 * 256;
    c.minimum_speed = 90;
    c.drag = 35;
    c.pull_drag = 25;
    c.thrust = 14000;
    c.ab_thrust = 22000;
    c.flaps_lift = 25;
    c.pull_aoa = 3;
    c.low_speed_span = 25;
    c.low_speed_pitch = 12;
    return std::make_shared<const Configuration>(std::move(c));
}

struct FlightResult {
    std::vector<std::int64_t> words;
    int ground_queries = 0;
};

// Native ticks over rising ground seen through a fresh memo each tick, as the flight step
// hands it; the state and generator of every tick.
FlightResult fly(int ticks) {
    namespace fm = kerv_formats::flight_model;
    const auto config = native_configuration();
    const fm::NativeTables tables = kerv_test_support::native_test_tables();
    fm::tick::NativeFlightState state;
    state.altitude_f8 = 3000 * 256;
    state.departure_state.speed_f8 = 350 * 256;
    state.latches.disturbance_start = -1;
    state.on_ground = 0;
    fm::NativeRng rng = *fm::native_rng_seed_check(1);
    FlightResult result;
    auto ground = [&](double x, double z) {
        ++result.ground_queries;
        return GroundSample{0.01 * x + 0.02 * z, 0.0, {}, false, false};
    };
    std::int32_t clock = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        GroundMemo memo;
        NativeGround<decltype(ground)> queries(memo, ground);
        fm::tick::NativeDiagnosticInput in;
        in.elapsed_t = tick % 8 == 7 ? 3 : 2;
        clock += in.elapsed_t;
        in.clock_t = clock;
        in.option_flags = 0x01000000u;
        in.throttle_percent_f8 = 85 * 256;
        in.fuel_f8 = 4000 * 256;
        in.engine_power_f8 = 256;
        in.control_loss_enabled = 1;
        in.tail_word = 1;
        in.pitch_f8 = tick < 120 ? 40 : -20;
        in.roll_f8 = tick % 90 < 45 ? 30 : -30;
        const auto out =
            fm::tick::native_diagnostic(state, *config, tables.sine, tables.atan, rng, in, queries);
        if (!out.has_value()) {
            ADD_FAILURE() << "tick " << tick << ": " << out.error().message;
            return result;
        }
        for (const std::int64_t w :
             {std::int64_t{state.x_f8}, std::int64_t{state.altitude_f8}, std::int64_t{state.z_f8},
              std::int64_t{state.ground_f8}, std::int64_t{state.load_f8},
              std::int64_t{state.departure_state.speed_f8}, std::int64_t{state.attitude_angles[0]},
              std::int64_t{state.attitude_angles[1]}, std::int64_t{state.attitude_angles[2]},
              std::int64_t{rng.state}, std::int64_t{out->lift_f8}})
            result.words.push_back(w);
    }
    return result;
}

TEST(NativeGround, AFlightThroughTheMemoIsTheSameTwice) {
    const FlightResult first = fly(240);
    const FlightResult second = fly(240);
    EXPECT_EQ(first.words, second.words);
    EXPECT_EQ(first.ground_queries, second.ground_queries);
    kerv_test_support::ByteBuilder bytes;
    for (const std::int64_t w : first.words)
        bytes.u64(static_cast<std::uint64_t>(w));
    const std::uint64_t hash = kerv_codec::fnv1a_64(bytes.data());
    EXPECT_EQ(hash, 5587170140991946056ull);
    // The memo serves repeated queries at one point: fewer ground calls than tick queries.
    EXPECT_LT(first.ground_queries, 240 * 3);
}

} // namespace
