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

FlightProfile test_profile() {
    FlightProfile p;
    p.departure.warning_delay = 256;
    p.departure.stall_delay = 512;
    p.departure.severity = 512;
    p.departure.pitch_down = 64;
    p.departure.spin_entry = 0;
    p.departure.spin_exit = 200;
    p.departure.spin_yaw = {10, 110};
    p.departure.spin_aoa = {20, 60};
    p.departure.spin_bank = {5, 45};
    p.landing = {200, 20, 15, 15, 10};
    return p;
}

const NativeTables& tables() {
    static const NativeTables t = kerv_test_support::native_test_tables();
    return t;
}

TEST(NativeDepartureKind, StageMachine) {
    using S = DepartureStage;
    const FlightProfile p = test_profile();
    struct Case {
        DepartureKind from;
        bool stalling, request, extended, reset;
        std::int16_t elapsed;
        DepartureKind to;
    };
    const Case cases[] = {
        {{S::Normal, 77}, false, true, false, false, 3, {S::Warning, 0}},
        {{S::Normal, 77}, true, false, false, false, 3, {S::Normal, 77}},
        {{S::Warning, 253}, true, false, false, false, 3, {S::Stalled, 0}}, // exactly the delay
        {{S::Warning, 252}, true, false, false, false, 3, {S::Warning, 255}},
        {{S::Warning, 253}, true, false, true, false, 3, {S::ExtendedWarning, 0}},
        {{S::ExtendedWarning, 253}, true, false, true, false, 3, {S::Stalled, 0}},
        {{S::Warning, 100}, false, true, false, false, 3, {S::Normal, 100}}, // no re-warning
        {{S::Stalled, 5119}, true, false, false, false, 3, {S::Stalled, 5122}},
        {{S::Stalled, 5120}, true, false, false, false, 3, {S::Stalled, 5120}},
        {{S::Stalled, 509}, false, false, false, false, 3, {S::Normal, 512}},
        {{S::Stalled, 508}, false, false, false, false, 3, {S::Stalled, 511}},
        {{S::Spinning, 9}, true, true, true, false, 3, {S::Spinning, 9}},
        {{S::Spinning, 9}, false, true, false, true, 3, {S::Warning, 0}},
    };
    for (const Case& c : cases) {
        const auto got =
            native_departure_kind(c.from, p, c.stalling, c.request, c.extended, c.reset, c.elapsed);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.to) << static_cast<int>(c.from.stage) << " " << c.from.timer;
    }
    EXPECT_EQ(error_of(native_departure_kind({}, p, false, false, false, false, -1)),
              "negative departure elapsed time");
}

TEST(NativeStall, FractionAndScaledControls) {
    const FlightProfile p = test_profile(); // severity 512
    EXPECT_EQ(native_stall_fraction(p, 256, 100, 100), 128);
    EXPECT_EQ(native_stall_fraction(p, 1024, 100, 100), 256);
    EXPECT_EQ(native_stall_fraction(p, 256, 50, 100), 128); // q = 256: fraction kept
    EXPECT_EQ(native_stall_fraction(p, 256, 25, 100), 192); // q = 384
    EXPECT_EQ(native_stall_fraction(p, 1024, 0, 100), 256); // doubled, capped
    EXPECT_EQ(error_of(native_stall_fraction(p, 1, 1, 0)), "nonpositive native stall speed");

    EXPECT_EQ(native_scaled_controls(0, 256, -256, 100, 300), (ScaledControls{64, -256, 25, 300}));
    // Authority never falls below 150/256; the lift term does.
    EXPECT_EQ(native_scaled_controls(200, 256, 256, -256, 512),
              (ScaledControls{37, 150, -37, 112}));
}

TEST(NativeSpin, EntryCheck) {
    FlightProfile p = test_profile();
    using S = DepartureStage;
    EXPECT_TRUE(native_spin_entry_check(S::Stalled, p, false, 0, 1, 1, 120));
    EXPECT_FALSE(native_spin_entry_check(S::Stalled, p, false, 0, 1, 1, 119));
    EXPECT_FALSE(native_spin_entry_check(S::Stalled, p, false, 0, -1, 1, 120)); // wrong way
    EXPECT_TRUE(native_spin_entry_check(S::Warning, p, false, 0, -1, 1, -120));
    EXPECT_FALSE(native_spin_entry_check(S::Normal, p, false, 0, 1, 1, 256));
    EXPECT_FALSE(native_spin_entry_check(S::Stalled, p, true, 0, 1, 1, 256));
    EXPECT_FALSE(native_spin_entry_check(S::Stalled, p, false, -11520, 1, 1, 256));
    EXPECT_TRUE(native_spin_entry_check(S::Stalled, p, false, -11519, 1, 1, 256));
    EXPECT_FALSE(native_spin_entry_check(S::Stalled, p, false, 0, 1, 0, 256));
    p.departure.spin_entry = 1;
    EXPECT_FALSE(native_spin_entry_check(S::Stalled, p, false, 0, 1, 256, 239));
    EXPECT_TRUE(native_spin_entry_check(S::Stalled, p, false, 0, 1, 129, 240));
    EXPECT_FALSE(native_spin_entry_check(S::Stalled, p, false, 0, 1, 128, 240));
    p.departure.spin_entry = 2;
    EXPECT_FALSE(native_spin_entry_check(S::Stalled, p, false, 0, 1, 256, 256));

    EXPECT_EQ(native_spin_start(-1, true), (SpinState{0, -1, 0, true}));
    EXPECT_EQ(error_of(native_spin_start(0, false)), "spin direction must be signed unit");
}

TEST(NativeSpin, StepDevelopsTheSpin) {
    const FlightProfile p = test_profile();
    SpinState state{12800, -1, 0, false};
    SpinMotion motion{{500, -50, 0}, 0, -46000, 0, 0, 0, 300};
    const SpinInputs in{0, -256, 0, 100, 0, false}; // yaw into the spin (direction -1)
    const auto step = native_spin_step(state, motion, p, in, 2);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->state.intensity_f8, 12850);
    EXPECT_EQ(step->motion.body_rates_f8, (std::array<std::int32_t, 3>{320, 0, 0}));
    EXPECT_EQ(step->motion.movement_pitch_f8, -80);
    // Yaw 10 + 100 * 12850 / 25600 = 60 degrees per second, to the left: -46000 - 120 wraps.
    EXPECT_EQ(step->motion.movement_roll_f8, -46120 + 92160);
    EXPECT_EQ(step->motion.speed_f8, 100);
    EXPECT_EQ(step->motion.bank_offset_f8, 80); // toward +25 degrees
    EXPECT_EQ(step->motion.aoa_offset_f8, 80);
    EXPECT_EQ(step->motion.slip_offset_f8, 220);
    EXPECT_FALSE(step->exit_ready);

    EXPECT_EQ(error_of(native_spin_step(state, motion, p, in, -1)), "invalid spin state/time");
    EXPECT_EQ(error_of(native_spin_step({25601, 1, 0, false}, motion, p, in, 1)),
              "invalid spin state/time");
    EXPECT_EQ(error_of(native_spin_step({0, 0, 0, false}, motion, p, in, 1)),
              "invalid spin state/time");
}

TEST(NativeSpin, Recovery) {
    FlightProfile p = test_profile();
    SpinMotion fast;
    fast.speed_f8 = 200 * 256; // above base 100 + 10, and held there by its own target
    // Opposite rudder, forward stick, half throttle.
    const SpinInputs recover{-101, -200, 12800, 100, 0, false};

    SpinState s{0, 1, 0, false};
    for (int tick = 1; tick <= 3; ++tick) {
        const auto step = native_spin_step(s, fast, p, recover, 256);
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->exit_ready, tick == 3) << tick;
        s = step->state;
    }
    SpinInputs low_throttle = recover;
    low_throttle.recovery_throttle = 12799;
    auto step = native_spin_step({0, 1, 300, false}, fast, p, low_throttle, 256);
    EXPECT_EQ(step->state.recovery_elapsed, 0);

    // spin_exit -2: forward stick alone, and a third of the time.
    p.departure.spin_exit = -2;
    step = native_spin_step({0, 1, 0, false}, fast, p, {-1, -200, 0, 100, 0, false}, 256);
    EXPECT_TRUE(step->exit_ready);

    // spin_exit 0..100 bars recovery once the spin has developed that far.
    p.departure.spin_exit = 40;
    step = native_spin_step({41 * 256, 1, 500, false}, fast, p, recover, 2); // 40 after the step
    EXPECT_TRUE(step->state.recovery_locked);
    EXPECT_EQ(step->state.recovery_elapsed, 0);
    EXPECT_FALSE(step->exit_ready);
}

TEST(NativeTumble, IncrementsAddUpToAboutHalfATurn) {
    const NativeSineTable& sine = tables().sine;
    TumbleRecord r{1000, 1512, 0, 0, -1};
    std::int32_t sum = 0;
    for (std::int32_t now = 1000; now < 1600; now += 2) {
        const auto step = native_tumble_step(r, sine, now, false, DepartureStage::Normal);
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->active, now < 1512);
        if (now == 1000) {
            EXPECT_EQ(step->increment, 0); // the sine at -16380 gives value 0
        }
        sum += step->increment;
        r = step->record;
    }
    EXPECT_LT(sum, -32000);
    EXPECT_GT(sum, -32760);

    EXPECT_FALSE(
        native_tumble_step({0, 2000, 0, 0, 1}, sine, 10, true, DepartureStage::Normal)->active);
    EXPECT_EQ(native_tumble_step({0, 2000, 0, 0, 1}, sine, 10, false, DepartureStage::Spinning)
                  ->record.end_time,
              0);
    for (const TumbleRecord bad : {TumbleRecord{500, 400, 0, 0, 1}, TumbleRecord{20, 400, 0, 0, 1},
                                   TumbleRecord{0, 400, 0, 0, 0}})
        EXPECT_EQ(error_of(native_tumble_step(bad, sine, 10, false, DepartureStage::Normal)),
                  "invalid native tumble time/direction");
}

TEST(NativeStalledFall, DropsAWingAndTheNose) {
    const NativeSineTable& sine = tables().sine;
    StalledFallInputs in{100, 50, 256, 256, 0, 64, false, 0};
    auto fall = native_stalled_fall(sine, {1, 0, 7}, in);
    ASSERT_TRUE(fall.has_value());
    // Nose level or up: g = 64 * 256 * 32767 / 32767; bank rate 256 * 32767 * 20 / 32767.
    EXPECT_EQ(*fall, (NativeAttitude{5121, -16384, 7}));

    EXPECT_EQ(error_of(native_stalled_fall(sine, {0, 0, 0}, in)),
              "missing explicit zero-roll RNG draw");
    in.draw_present = true;
    in.drawn = 3;
    EXPECT_EQ(native_stalled_fall(sine, {0, 0, 0}, in)->bank, 5120);
    in.drawn = 4;
    EXPECT_EQ(native_stalled_fall(sine, {0, 0, 0}, in)->bank, -5120);

    in.now = 49; // the tumble still runs: the nose stays
    EXPECT_EQ(native_stalled_fall(sine, {-23000, 100, 0}, in)->pitch, 100);
    EXPECT_EQ(native_stalled_fall(sine, {-23000, 100, 0}, in)->bank, -23040);

    for (const StalledFallInputs bad : {StalledFallInputs{0, 0, 257, 1, 0, 1, true, 0},
                                        StalledFallInputs{0, 0, 1, -1, 0, 1, true, 0},
                                        StalledFallInputs{0, 0, 1, 1, 0, -1, true, 0}})
        EXPECT_EQ(error_of(native_stalled_fall(sine, {1, 0, 0}, bad)),
                  "invalid stalled fall inputs");
}

TEST(NativeDepartureThresholds, Classes) {
    const LandingLimits l{200, 20, 15, 15, 10}; // forward, side, descent, pitch, roll
    const std::int32_t f8 = 256;
    struct Case {
        std::int32_t bank, pitch, forward, side;
        std::int16_t vz;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {10 * f8, -15 * f8, 200 * f8, -20 * f8, -15, 0},
        {11 * f8, 0, 0, 0, 0, 5},
        {0, 16 * f8, 0, 0, 0, 5},
        {0, 0, 201 * f8, 0, 0, 5},
        {0, 0, 0, 21 * f8, 0, 5},
        {0, 0, 0, 0, -16, 5},
        {-31 * f8, 0, 0, 0, 0, 6},
        {0, 0, 251 * f8, 0, 0, 6},
        {0, 0, 0, -31 * f8, 0, 6},
        {0, 0, 0, 0, -36, 6},
        {0, 0, 0, 0, -35, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(native_departure_thresholds(l, c.bank, c.pitch, c.forward, c.side, c.vz),
                  c.expected)
            << c.bank << " " << c.pitch << " " << c.forward << " " << c.side << " " << c.vz;
}

DepartureInputs stage_inputs() {
    DepartureInputs in;
    in.stall_speed_fps = 150;
    in.base_speed_fps = 120;
    in.pitch_cutoff_speed_fps = 100;
    in.clock = 10000;
    in.elapsed = 3;
    return in;
}

TEST(NativeDepartureStage, RefusesBadInputsWithoutChangingAnything) {
    DepartureRecord rec;
    rec.stage = DepartureStage::Stalled;
    NativeRng rng = *native_rng_seed_check(5);
    const DepartureRecord rec0 = rec;
    const NativeRng rng0 = rng;
    const FlightProfile p = test_profile();
    DepartureInputs in = stage_inputs();
    in.pitch_command = 257;
    EXPECT_EQ(error_of(native_departure_stage(rec, rng, p, tables().sine, tables().atan, in)),
              "invalid native departure stage inputs");

    // A stalled aircraft with level wings draws, then a damaged tumble record fails the tick:
    // neither the record nor the generator may keep the draw.
    in = stage_inputs();
    rec.tumble = {0, 20000, 0, 0, 7};
    const DepartureRecord rec1 = rec;
    EXPECT_EQ(error_of(native_departure_stage(rec, rng, p, tables().sine, tables().atan, in)),
              "invalid native tumble time/direction");
    EXPECT_EQ(rec, rec1);
    EXPECT_EQ(rng, rng0);
    FlightProfile negative = p;
    negative.departure.severity = -1;
    EXPECT_EQ(
        error_of(native_departure_stage(rec, rng, negative, tables().sine, tables().atan, in)),
        "invalid native departure stage inputs");
    (void)rec0;
}

TEST(NativeDepartureStage, LevelWingsInAStallDrawOncePerTick) {
    DepartureRecord rec;
    rec.stage = DepartureStage::Stalled;
    rec.stage_timer = 256;
    rec.speed_f8 = 100 * 256;
    NativeRng rng = *native_rng_seed_check(5);
    NativeRng expected = rng;
    ASSERT_TRUE(native_rng_shuffle(expected, 256).has_value());
    DepartureInputs in = stage_inputs();
    in.stalling = 1;
    in.options = kNativeSpinsDisabled; // else the spin direction would draw as well
    in.roll_command = 256;
    in.lift = 256;
    const auto out =
        native_departure_stage(rec, rng, test_profile(), tables().sine, tables().atan, in);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(rng, expected);
    EXPECT_NE(rec.attitude.bank, 0);
    EXPECT_EQ(out->stall_fraction, 128);
    EXPECT_EQ(out->controls, native_scaled_controls(128, 256, 0, 0, 256));
    EXPECT_TRUE(out->not_spinning);
    EXPECT_EQ(rec.stage_timer, 259);
}

TEST(NativeDepartureStage, SpinDirectionFromTheGeneratorWhenNothingElseDecides) {
    DepartureRecord rec;
    rec.stage = DepartureStage::Warning;
    rec.speed_f8 = 140 * 256;
    rec.attitude.bank = 100;
    NativeRng rng = *native_rng_seed_check(11);
    NativeRng probe = rng;
    const bool left = *native_rng_percent_roll(probe, 50);
    DepartureInputs in = stage_inputs();
    in.pitch_command = 200;
    in.yaw_command = left ? -256 : 256; // rudder into the drawn direction
    in.recovery_lock = true;
    const auto out =
        native_departure_stage(rec, rng, test_profile(), tables().sine, tables().atan, in);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(rng, probe);
    EXPECT_EQ(rec.stage, DepartureStage::Spinning);
    EXPECT_EQ(rec.spin.direction, left ? -1 : 1);
    EXPECT_FALSE(out->not_spinning);
    EXPECT_TRUE(out->recovery_locked);
    EXPECT_EQ(rec.spin.intensity_f8, 75); // the spin step ran in the same tick

    // A roll rate decides without a draw; rudder the other way then starts no spin.
    DepartureRecord rolling;
    rolling.stage = DepartureStage::Warning;
    rolling.body_rates_f8[0] = -5;
    rolling.attitude.bank = 100;
    NativeRng untouched = rng;
    in.yaw_command = 256;
    ASSERT_TRUE(
        native_departure_stage(rolling, untouched, test_profile(), tables().sine, tables().atan, in)
            .has_value());
    EXPECT_EQ(untouched, rng);
    EXPECT_NE(rolling.stage, DepartureStage::Spinning);
}

TEST(NativeDepartureStage, LeavingTheWarningNoseHighStartsATumble) {
    DepartureRecord rec;
    rec.stage = DepartureStage::Warning;
    rec.attitude = {0, 80 * 256, 0};
    rec.speed_f8 = 50 * 256;
    rec.attitude.bank = 256;
    NativeRng rng = *native_rng_seed_check(3);
    DepartureInputs in = stage_inputs(); // not stalling: the warning ends
    in.turn_hint = 5;
    const auto out =
        native_departure_stage(rec, rng, test_profile(), tables().sine, tables().atan, in);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(rec.stage, DepartureStage::Normal);
    const std::int32_t angle = native_angle_units(80 * 256);
    EXPECT_EQ(rec.tumble.start_time, 10000);
    EXPECT_EQ(rec.tumble.end_time, 10000 - angle * 128 / 16380 + 512);
    EXPECT_EQ(rec.tumble.direction, -1);
    EXPECT_TRUE(out->turn);
    EXPECT_TRUE(out->turned);

    // Not nose high: no tumble, and the end time is cleared.
    DepartureRecord level;
    level.stage = DepartureStage::Warning;
    level.speed_f8 = 50 * 256;
    level.tumble = {0, 5, 0, 0, 1};
    ASSERT_TRUE(native_departure_stage(level, rng, test_profile(), tables().sine, tables().atan, in)
                    .has_value());
    EXPECT_EQ(level.tumble.end_time, 0);
}

TEST(NativeDepartureStage, OnTheGroundCommandsAreCutAtLowSpeed) {
    DepartureRecord rec;
    rec.stage = DepartureStage::Stalled;
    rec.speed_f8 = 1279;
    NativeRng rng = *native_rng_seed_check(3);
    DepartureInputs in = stage_inputs();
    in.on_ground = true;
    in.roll_command = 100;
    in.pitch_command = 100;
    in.yaw_command = 100;
    auto out = native_departure_stage(rec, rng, test_profile(), tables().sine, tables().atan, in);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(rec.stage, DepartureStage::Normal);
    EXPECT_EQ(out->controls, (ScaledControls{0, 0, 0, 0}));
    rec.speed_f8 = 73 * 256;
    out = native_departure_stage(rec, rng, test_profile(), tables().sine, tables().atan, in);
    EXPECT_EQ(out->controls, (ScaledControls{100, 100, 100, 0}));
}

TEST(NativeTurnAttitude, ZeroIncrementKeepsTheAttitudeWithinRounding) {
    const NativeAttitude att{10 * 256, 5 * 256, -30 * 256};
    const TurnedAttitude t = native_turn_attitude(tables().sine, tables().atan, att, 0);
    EXPECT_EQ(t.heading, native_angle_units(att.heading));
    EXPECT_EQ(t.pitch, native_angle_units(att.pitch));
    EXPECT_EQ(t.bank, native_negated_angle_units(att.bank));
    // The way back from binary angles truncates: a few 1/256 degrees may be lost.
    EXPECT_NEAR(t.attitude.bank, att.bank, 4);
    EXPECT_NEAR(t.attitude.pitch, att.pitch, 4);
    EXPECT_NEAR(t.attitude.heading, att.heading, 4);
}

} // namespace
