#include "kerv_formats/flight_model.hpp"

#include "kerv_test_support/native_tables.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::flight_model;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;

using kerv_test_support::error_of;

const NativeTables& tables() {
    static const NativeTables t = kerv_test_support::native_test_tables();
    return t;
}

TEST(NativeLatch, RequestsAreLatchedAndReleased) {
    LatchRecord l;
    l = native_latch_update(l, 3, 2, false);
    EXPECT_TRUE(l.channels[0].held);
    EXPECT_EQ(l.channels[0].request, 3);
    EXPECT_TRUE(l.channels[1].held);
    EXPECT_EQ(l.channels[1].request, 2);

    // Held with a positive first request: nothing changes, not even the second channel.
    EXPECT_EQ(native_latch_update(l, 4, 0, true), l);
    // A negative first request passes the hold.
    const LatchRecord released = native_latch_update(l, 0xFFFF, 0, true);
    EXPECT_TRUE(released.channels[0].held);
    EXPECT_EQ(released.channels[0].request, 0xFFFF);
    EXPECT_FALSE(released.channels[1].held);
    EXPECT_EQ(released.channels[1].request, 0);

    // 0xFFFF over an empty word cannot latch.
    const LatchRecord empty = native_latch_update(LatchRecord{}, 0xFFFF, 0xFFFF, false);
    EXPECT_FALSE(empty.channels[0].held);
    EXPECT_EQ(empty.channels[0].request, 0);
}

LatchRecord holding(std::uint16_t first, std::uint16_t second) {
    return native_latch_update(LatchRecord{}, first, second, false);
}

TEST(NativeControlDisturbance, AmplitudeGrowsWithThrottle) {
    struct Case {
        std::int32_t throttle_percent;
        std::int32_t value;
    };
    // The amplitude is 0 up to 35 percent and 110 from 95 percent; the slew rate follows it.
    const Case cases[] = {{34, 0}, {35, 0}, {65, 1536}, {95, 2560}, {100, 2560}};
    for (const Case& c : cases) {
        const auto got = native_control_disturbance(
            holding(4, 0), 1000, 256, c.throttle_percent * 256, 300 * 256, 100, false, 0);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->channels[0].value, c.value) << c.throttle_percent;
    }
    // Too slow, or skipped: no amplitude.
    EXPECT_EQ(
        native_control_disturbance(holding(4, 0), 1000, 256, 95 * 256, 99 * 256, 100, false, 0)
            ->channels[0]
            .value,
        0);
    EXPECT_EQ(
        native_control_disturbance(holding(4, 0), 1000, 256, 95 * 256, 300 * 256, 100, true, 0)
            ->channels[0]
            .value,
        0);
    EXPECT_EQ(error_of(native_control_disturbance({}, 0, -1, 0, 0, 0, false, 0)),
              "negative control disturbance time");
}

TEST(NativeControlDisturbance, ReleasedValuesRingDownAndTimeOut) {
    LatchRecord l;
    l.channels[0].value = 300;
    l.channels[1].value = -300;
    auto got = native_control_disturbance(l, 1000, 2, 0, 0, 0, false, 0);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->channels[0].value, 220); // toward -100 by 80
    EXPECT_EQ(got->channels[1].value, -220);
    EXPECT_EQ(got->disturbance_start, 1000);
    // A rate shift of 6 or more stops the ringing.
    EXPECT_EQ(native_control_disturbance(l, 1000, 2, 0, 0, 0, false, 6)->channels[0].value, 300);
    // More than 1280 units after it started, the disturbance clears both channels (releases
    // them, keeping their values) and the start; at 1280 units nothing is cleared.
    for (const std::int32_t now : {2280, 2281}) {
        LatchRecord old = holding(3, 1);
        old.channels[0].value = 200;
        old.channels[1].value = -200;
        old.disturbance_start = 1000;
        got = native_control_disturbance(old, now, 0, 0, 0, 0, true, 0);
        ASSERT_TRUE(got.has_value());
        const bool cleared = now > 2280;
        for (const LatchChannel& channel : got->channels) {
            EXPECT_EQ(channel.held, !cleared) << now;
            EXPECT_EQ(channel.request == 0, cleared) << now;
        }
        EXPECT_EQ(got->channels[0].value, 200) << now;
        EXPECT_EQ(got->channels[1].value, -200) << now;
        EXPECT_EQ(got->disturbance_start, cleared ? -1 : 1000) << now;
    }
    // Large values end it at once.
    l.channels[0].value = 600;
    EXPECT_EQ(native_control_disturbance(l, 1100, 2, 0, 0, 0, false, 0)->disturbance_start, -1);
}

TEST(NativeControlDisturbance, AHeldRequestLatchesAfter64Units) {
    LatchRecord l = holding(3, 1);
    l.channels[0].value = 400; // centres by 38 a call, staying above 255
    l = *native_control_disturbance(l, 1000, 1, 0, 0, 0, true, 0);
    EXPECT_EQ(l.channels[0].memory, 3);
    EXPECT_EQ(l.channels[0].start_time, 1000);
    l = *native_control_disturbance(l, 1064, 1, 0, 0, 0, true, 0);
    EXPECT_EQ(l.channels[0].request, 3);
    l = *native_control_disturbance(l, 1065, 1, 0, 0, 0, true, 0);
    EXPECT_EQ(l.channels[0].request, 0xFFFF);
    EXPECT_TRUE(l.channels[0].held);
    EXPECT_EQ(l.channels[0].start_time, 1065);
    EXPECT_FALSE(l.channels[1].held);
    EXPECT_EQ(l.channels[1].request, 0);
}

TEST(NativePassiveFall, SlowAircraftDropTheirNose) {
    const NativeSineTable& sine = tables().sine;
    const NativeAttitude att{100, 0, 5};
    // 50 ft/s under a 100 ft/s threshold: t = 100; the pitch angle of 90 degrees is halved
    // to 45 degrees, whose sine (23170) gives a rate of 7240.
    auto got = native_passive_fall(sine, att, 16384, 0, 1, 50 * 256, 100, false, false, 256);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (NativeAttitude{100, -7240, 5}));
    // Sliding backwards with the nose up, it falls back toward +90.
    got = native_passive_fall(sine, att, 16384, 0, 1, -256, 100, false, false, 256);
    EXPECT_EQ(got->pitch, 7240);
    // Fast enough or skipped: unchanged.
    EXPECT_EQ(*native_passive_fall(sine, att, 16384, 0, 1, 101 * 256, 100, false, false, 256), att);
    EXPECT_EQ(*native_passive_fall(sine, att, 16384, 0, 1, 50 * 256, 100, false, true, 256), att);
    // The bank falls away with the roll factor.
    got = native_passive_fall(sine, {-100, 0, 0}, 0, 16384, 100, 50 * 256, 100, false, false, 256);
    EXPECT_EQ(got->bank, -100 - (10860 * 100 / 32767));
    EXPECT_EQ(error_of(native_passive_fall(sine, att, 0, 0, 1, 0, 100, false, false, -1)),
              "negative passive fall time");
}

LoadedControlInputs loaded_inputs(std::int32_t fps) {
    LoadedControlInputs in;
    in.load_axis = {-768, 1792, 10, 20};
    in.roll_axis = {-40, 40, 30, 30};
    in.load_deflection = 256;
    in.roll_deflection = -256;
    in.speed_f8 = fps * 256;
    in.stall_speed_fps = 100;
    in.elapsed = 32767; // long enough to reach the target
    return in;
}

TEST(NativeLoadedControl, FullLimitsFromTwiceTheStallSpeed) {
    const LoadedControlState start{256, 0, 0, 0, 1000};
    auto got = native_loaded_control(start, loaded_inputs(200));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->load_f8, 1792);
    EXPECT_EQ(got->load_rate, 10240);
    EXPECT_EQ(got->roll, -40 * 256);
    EXPECT_EQ(got->decaying, 0);
    got = native_loaded_control(start, loaded_inputs(199));
    EXPECT_EQ(got->load_f8, 199 * 1536 / 200 + 256);
    EXPECT_EQ(got->roll, -(199 * 40 / 200) * 256);

    LoadedControlInputs in = loaded_inputs(200);
    in.skip_roll = true;
    in.elapsed = 2;
    got = native_loaded_control({256, 0, 77, 0, 1000}, in);
    EXPECT_EQ(got->roll, 0);
    EXPECT_EQ(got->decaying, 820);

    in.stall_speed_fps = 0;
    EXPECT_EQ(error_of(native_loaded_control(start, in)),
              "invalid native control time/stall speed");
    in = loaded_inputs(200);
    in.roll_axis.deceleration = -1;
    EXPECT_EQ(error_of(native_loaded_control(start, in)), "invalid loaded native control axis");
}

ReactionAxisBlock tail_block() {
    ReactionAxisBlock b;
    b.axes = {AxisLimits{-10, 10, 5, 5}, AxisLimits{-10, 10, 5, 5}, AxisLimits{-10, 10, 5, 5}};
    b.gain0 = -5;
    b.gain1 = 10;
    b.divisor = 8;
    b.scale1 = 50;
    b.scale2 = 1280;
    b.command1 = 100;
    b.command2 = 50;
    return b;
}

ReactionControlInputs tail_inputs() {
    ReactionControlInputs in;
    in.elapsed = 10;
    in.stall_speed_fps = 100;
    in.speed_f8 = 400 * 256;
    in.steering = {0, 256};
    in.ground_steering = {-60, 60, 10, 10};
    in.g_limit = 2048;
    return in;
}

TEST(NativeControlTail, AirborneOutput) {
    const auto got = native_control_tail_step({}, tail_block(), tail_inputs());
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->main, 400);
    EXPECT_EQ(got->rate_term, 25);
    EXPECT_EQ(got->secondary, 256);
    EXPECT_EQ(got->accumulated_angle, 100);
    EXPECT_EQ(got->rates, (std::array<std::int32_t, 3>{0, 0, 0}));

    ReactionAxisBlock block = tail_block();
    block.divisor = 0;
    EXPECT_EQ(error_of(native_control_tail_step({}, block, tail_inputs())),
              "native flight division by zero");
    block = tail_block();
    block.gain1 = 0;
    EXPECT_EQ(error_of(native_control_tail_step({}, block, tail_inputs())),
              "native flight division by zero");
    ReactionControlInputs in = tail_inputs();
    in.elapsed = -1;
    EXPECT_EQ(error_of(native_control_tail_step({}, tail_block(), in)),
              "invalid control-tail time/stall speed");
}

TEST(NativeControlTail, ReactionAuthorityFadesWithSpeed) {
    ReactionControlInputs in = tail_inputs();
    in.throttle = 100 * 256;
    in.thrust_angle_f8 = -90 * 256;
    in.commands = {256, -256, 0};
    in.speed_f8 = 0;
    auto got = native_control_tail_step({}, tail_block(), in);
    ASSERT_TRUE(got.has_value());
    // Leaving the centre downward counts as crossing it: half the centring rate is added.
    EXPECT_EQ(got->rates, (std::array<std::int32_t, 3>{50, -70, 0}));
    in.speed_f8 = 220 * 256;
    got = native_control_tail_step({}, tail_block(), in);
    EXPECT_EQ(got->rates, (std::array<std::int32_t, 3>{0, 0, 0}));
}

TEST(NativeControlTail, GroundSteeringNarrowsWithSpeed) {
    ReactionControlInputs in = tail_inputs();
    in.on_ground = true;
    in.elapsed = 32767;
    in.steering = {-200, 100}; // the larger magnitude steers
    const ReactionControlState start{0, 900, 5, {1, 2, 3}, 77};
    for (const auto& [fps, limit] :
         {std::pair{50, -60}, std::pair{73, -60}, std::pair{146, -15}, std::pair{300, -15}}) {
        in.speed_f8 = fps * 256;
        const auto got = native_control_tail_step(start, tail_block(), in);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->main, -200 * limit * 256 / -256) << fps;
        EXPECT_EQ(got->rates, (std::array<std::int32_t, 3>{0, 0, 0}));
        EXPECT_EQ(got->rate_term, 0);
        EXPECT_EQ(got->secondary, 0);
        EXPECT_EQ(got->accumulated_angle, 77);
    }
}

} // namespace
