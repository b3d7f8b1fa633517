#include "kerv_sim/native/flight_step.hpp"

#include "kerv_codec/checksum.hpp"
#include "kerv_sim/aircraft_systems.hpp"
#include "kerv_sim/flight/ground.hpp"
#include "kerv_sim/flight/services.hpp"
#include "kerv_sim/flight/setup.hpp"
#include "kerv_sim/flight/scripted_flight.hpp"
#include "kerv_test_support/bytes.hpp"
#include "kerv_test_support/native_tables.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kerv_sim::native::flight_step {
namespace {

namespace fm = kerv_formats::flight_model;
using flight::input::FlightInput;
using flight::input::GroundMemo;
using flight::input::GroundSample;
using flight::state::FlightState;
using kerv_test_support::error_of;

constexpr const char* kWindNotHorizontal = "native flight requires finite horizontal wind";
constexpr const char* kWindFuelRange = "native research wind/fuel sample outside supported range";
constexpr const char* kContact = "native research flight reached terrain contact; native "
                                 "surface/carrier producers are not connected";
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An F18 flying its exact model at 10000 ft, put into native mode with the synthetic tables,
// level at 500 ft/s.
FlightState f18_native() {
    return flight::test::native_f18({1000.0, 10000.0, -2000.0});
}

// Level ground at 0 ft with a given surface wind.
struct WindyGround {
    std::array<double, 3> wind{};
    double height_ft = 0.0;
    GroundSample operator()(double, double) const {
        GroundSample sample;
        sample.height_ft = height_ft;
        sample.wind_fps = wind;
        return sample;
    }
};

kerv_formats::FormatResult<void> step_once(FlightState& state, const FlightInput& input,
                                           const WindyGround& ground) {
    GroundMemo memo;
    return native_step(state, input, memo, ground);
}

void put_bits(kerv_test_support::ByteBuilder& out, double v) {
    out.u64(std::bit_cast<std::uint64_t>(v));
}

// Every figure the native step reads or writes, as bytes: equal bytes, equal states.
std::vector<std::uint8_t> fingerprint(const FlightState& s) {
    kerv_test_support::ByteBuilder out;
    for (const double v :
         {s.position_ft[0], s.position_ft[1], s.position_ft[2], s.heading_rad, s.pitch_rad,
          s.bank_rad, s.airspeed_fps, s.velocity_fps[0], s.velocity_fps[1], s.velocity_fps[2],
          s.roll_rate, s.pitch_rate, s.climb_rate_fps, s.load_factor, s.throttle,
          s.gear_position, s.flaps_position, s.airbrake_position, s.control_lag[0],
          s.control_lag[1], s.control_lag[2], s.afterburner_spool, s.fuel_lbs, s.payload_lbs})
        put_bits(out, v);
    for (const bool b : {s.engine_running, s.afterburner_selected, s.gear_down, s.flaps_down})
        out.u8(b ? 1 : 0);
    out.u64(s.tick);
    for (const std::int32_t w : s.native_rng.table)
        out.u32(static_cast<std::uint32_t>(w));
    out.u32(static_cast<std::uint32_t>(s.native_rng.state));
    out.u32(static_cast<std::uint32_t>(s.native_rng.output));
    for (const double v : s.systems.tank_fuel_lbs)
        put_bits(out, v);
    out.u32(static_cast<std::uint32_t>(s.systems.messages.size()));
    if (s.native.has_value())
        flight::test::append_native_state(out, *s.native);
    return out.take();
}

std::uint64_t hash_of(const std::vector<std::uint8_t>& bytes) {
    return kerv_codec::fnv1a_64(bytes);
}

// -------------------------------------------------------------------------------------------

TEST(NativeStep, WindAndReserveFuelLimits) {
    const struct {
        std::array<double, 3> wind;
        double fuel_lbs;
        std::string expected;
    } cases[] = {
        {{0.0, 0.5, 0.0}, 1000.0, kWindNotHorizontal},
        {{0.0, -1e-300, 0.0}, 1000.0, kWindNotHorizontal},
        {{kNaN, 0.0, 0.0}, 1000.0, kWindNotHorizontal},
        {{0.0, 0.0, kInf}, 1000.0, kWindNotHorizontal},
        {{0.0, -0.0, 0.0}, 1000.0, "<ok>"},
        {{200.0, 0.0, 0.0}, 1000.0, "<ok>"},
        // 120-160-200: exactly 200 along a diagonal.
        {{120.0, 0.0, -160.0}, 1000.0, "<ok>"},
        {{200.49, 0.0, 0.0}, 1000.0, "<ok>"},
        {{200.5, 0.0, 0.0}, 1000.0, kWindFuelRange},
        {{0.0, 0.0, -200.5}, 1000.0, kWindFuelRange},
        {{0.0, 0.0, 0.0}, -0.0, "<ok>"},
        {{0.0, 0.0, 0.0}, -0.001, kWindFuelRange},
        {{0.0, 0.0, 0.0}, kNaN, kWindFuelRange},
        {{0.0, 0.0, 0.0}, kInf, kWindFuelRange},
    };
    const FlightState start = f18_native();
    for (const auto& c : cases) {
        FlightState s = start;
        s.fuel_lbs = c.fuel_lbs;
        const auto before = fingerprint(s);
        FlightInput input;
        input.throttle = 0.25;
        input.throttle_rate = 1.0;
        input.actions.push_back(flight::input::Toggle{flight::input::Switch::Gear});
        const auto result = step_once(s, input, WindyGround{c.wind});
        EXPECT_EQ(error_of(result), c.expected)
            << c.wind[0] << " " << c.wind[1] << " " << c.wind[2] << " fuel " << c.fuel_lbs;
        if (result.has_value()) {
            EXPECT_EQ(s.tick, start.tick + 1);
            EXPECT_TRUE(s.native->last_output.has_value());
        } else {
            // The throttle setting, the gear toggle and everything else are undone.
            EXPECT_EQ(fingerprint(s), before);
        }
    }
}

TEST(NativeStep, AFailingTickLeavesTheStateAsItWas) {
    FlightState s = f18_native();
    ASSERT_TRUE(step_once(s, {}, WindyGround{}).has_value());
    ASSERT_TRUE(step_once(s, {}, WindyGround{}).has_value());
    const auto before = fingerprint(s);
    const auto messages = s.systems.messages;

    // Ground 1 ft below the aircraft: the native tick's ground check refuses it after the
    // controls, the clock and the housekeeping have run on the working copy.
    FlightInput input;
    input.throttle = 1.0;
    input.pitch = 0.7;
    input.actions.push_back(flight::input::Set{flight::input::Switch::Engine, false});
    WindyGround ground;
    ground.height_ft = s.position_ft[1] - 1.0;
    const auto result = step_once(s, input, ground);
    EXPECT_EQ(error_of(result), kContact);
    EXPECT_EQ(fingerprint(s), before);
    EXPECT_EQ(s.systems.messages, messages);

    // A payload beyond the take-off mass.
    s.payload_lbs = 1.0e7;
    const auto heavy = fingerprint(s);
    EXPECT_EQ(error_of(step_once(s, input, WindyGround{})), "payload outside aircraft mass limits");
    EXPECT_EQ(fingerprint(s), heavy);
}

TEST(NativeStep, TheModelMustStillResolveToItsNativeConfiguration) {
    const FlightState start = f18_native();
    const struct {
        const char* name;
        void (*edit)(models::config::Configuration&);
        std::string expected;
    } cases[] = {
        {"edited", [](models::config::Configuration& c) { c.mass.empty_lbs += 1.0; },
         "edited host configuration differs from resolved native configuration; native "
         "activation is unavailable"},
        {"unjoined",
         [](models::config::Configuration& c) {
             c.joined_native = std::unexpected(std::string("no native record"));
         },
         "native flight configuration unavailable: no native record"},
    };
    for (const auto& c : cases) {
        FlightState s = start;
        auto config = flight::state::configuration_of(s);
        c.edit(config);
        s.model = models::variety::F18FlightModel{flight::test::shared(std::move(config))};
        const auto before = fingerprint(s);
        EXPECT_EQ(error_of(step_once(s, {}, WindyGround{})), c.expected) << c.name;
        EXPECT_EQ(fingerprint(s), before) << c.name;
    }
}

TEST(NativeStep, ProgrammingErrorsOutsideNativeMode) {
    const auto record = flight::test::aircraft_record(kerv_formats::aircraft::AircraftId::F18,
                                                      "F/A-18D", "F18.SH");
    FlightState plain = *flight::setup::flight_setup_from_record(record, {0.0, 10000.0, 0.0});
    EXPECT_THROW((void)step_once(plain, {}, WindyGround{}), std::logic_error);
    FlightState untabled = f18_native();
    untabled.native->tables = nullptr;
    EXPECT_THROW((void)step_once(untabled, {}, WindyGround{}), std::logic_error);
}

TEST(NativeClock, TwoOrThreeUnitsATickAnd256ASecond) {
    std::int32_t clock = 0;
    std::uint16_t remainder = 0;
    std::vector<std::uint16_t> elapsed;
    for (int i = 0; i < 120; ++i) {
        const NativeClock next = native_clock_advance(clock, remainder);
        EXPECT_LT(next.remainder, 120);
        EXPECT_EQ(next.clock_t, clock + next.elapsed_t);
        clock = next.clock_t;
        remainder = next.remainder;
        elapsed.push_back(next.elapsed_t);
    }
    EXPECT_EQ(std::vector<std::uint16_t>(elapsed.begin(), elapsed.begin() + 8),
              (std::vector<std::uint16_t>{2, 2, 2, 2, 2, 2, 2, 3}));
    EXPECT_EQ(clock, 256);
    EXPECT_EQ(remainder, 0);
    // The clock wraps at the end of its 32 bits rather than overflowing.
    EXPECT_EQ(native_clock_advance(std::numeric_limits<std::int32_t>::max(), 0).clock_t,
              std::numeric_limits<std::int32_t>::min() + 1);

    // The state's clock through the step itself.
    FlightState s = f18_native();
    std::vector<std::int32_t> clocks;
    for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(step_once(s, {}, WindyGround{}).has_value()) << i;
        clocks.push_back(s.native->clock_t);
    }
    EXPECT_EQ(std::vector<std::int32_t>(clocks.begin(), clocks.begin() + 8),
              (std::vector<std::int32_t>{2, 4, 6, 8, 10, 12, 14, 17}));
    EXPECT_EQ(s.native->clock_t, 256);
    EXPECT_EQ(s.native->clock_remainder, 0);
}

TEST(NativeInitialBlock, BodySpeedsAttitudeAndPosition) {
    FlightState s = f18_native();
    s.position_ft = {10.5, 8000.0, -3.25};
    s.heading_rad = 0.0;
    s.pitch_rad = 0.0;
    s.bank_rad = 0.0;
    const auto north = native_initial_block(s, {0.0, 0.0, 300.0});
    ASSERT_TRUE(north.has_value());
    EXPECT_EQ(north->departure_state.speed_f8, 76800);
    EXPECT_EQ(north->side_speed_f8, 0);
    EXPECT_EQ(north->down_speed_f8, 0);
    EXPECT_EQ(north->speed_fps, 300);
    EXPECT_EQ(north->x_f8, 2688);
    EXPECT_EQ(north->altitude_f8, 8000 * 256);
    EXPECT_EQ(north->z_f8, -832);
    EXPECT_EQ(north->attitude_angles, (std::array<std::uint16_t, 3>{0, 0, 0}));
    EXPECT_EQ(north->load_f8, 256);
    EXPECT_EQ(north->on_ground, 0);
    EXPECT_EQ(north->latches.disturbance_start, -1);
    EXPECT_EQ(north->latches.channels[0].memory, 0xFFFF);
    EXPECT_EQ(north->latches.channels[1].memory, 0xFFFF);

    // Heading east, banked 30 degrees right, climbing and slipping: the body axes split the air
    // velocity, and the bank is kept negated.
    s.heading_rad = std::numbers::pi / 2;
    s.bank_rad = std::numbers::pi / 6;
    const auto east = native_initial_block(s, {250.0, 10.0, 0.0});
    ASSERT_TRUE(east.has_value());
    EXPECT_EQ(east->departure_state.attitude.heading, 90 * 256);
    EXPECT_EQ(east->departure_state.attitude.bank, 30 * 256);
    EXPECT_EQ(east->departure_state.speed_f8, 64000);
    EXPECT_EQ(east->speed_fps, 250);
    // up = (0, cos 30, -sin 30) rotated: climbing 10 ft/s shows as 10 cos 30 up.
    EXPECT_EQ(east->down_speed_f8, -2217);
    EXPECT_EQ(east->side_speed_f8, -1280);
    EXPECT_EQ(east->attitude_angles[0], 16387);
    EXPECT_EQ(east->attitude_angles[2], fm::native_angle_units(-30 * 256));

    // A figure outside the fixed-point range.
    s.position_ft[1] = 1.0e8;
    const auto far = native_initial_block(s, {0.0, 0.0, 300.0});
    ASSERT_FALSE(far.has_value());
    EXPECT_EQ(far.error().message, "native fixed8 input outside range");
}

TEST(NativeTickInput, FlagsDeployablesEngineAndDamage) {
    FlightState s = f18_native();
    s.throttle = 0.5;
    s.gear_position = 0.5;
    s.flaps_position = 0.49;
    s.airbrake_position = 1.0;
    s.fuel_lbs = 1234.5;
    s.payload_lbs = 100.5;
    s.engine_running = true;
    s.systems.engine.power_fraction = 0.75;
    s.control_damage = {0.0, 0.0, 0.5};
    NativeTickControls controls;
    controls.roll = -1.0;
    controls.pitch = 0.25;
    controls.yaw = 0.5;
    controls.afterburner = true;
    controls.wind_speed_fps = 17;
    controls.wind_heading = 40000;
    const auto in = native_tick_input(s, controls, {514, 86, 2});
    ASSERT_TRUE(in.has_value());
    // The option flags hold exactly the turbulence-off bit.
    EXPECT_EQ(in->option_flags, 1u << 24);
    EXPECT_EQ(in->clock_t, 514);
    EXPECT_EQ(in->elapsed_t, 2);
    EXPECT_EQ(in->roll_f8, -256);
    EXPECT_EQ(in->pitch_f8, 64);
    EXPECT_EQ(in->yaw_f8, 128);
    EXPECT_EQ(in->gear_down, 1);
    EXPECT_EQ(in->flaps_down, 0);
    EXPECT_EQ(in->airbrake_out, 1);
    EXPECT_EQ(in->bay_open, 0);
    EXPECT_EQ(in->throttle_percent_f8, 12800);
    EXPECT_EQ(in->fuel_f8, 316032);
    EXPECT_EQ(in->payload_lbs, 101);
    EXPECT_EQ(in->engine_power_f8, 192);
    // 15 x 0.5 = 7.5 rounds away from zero; authority 0.9 loses 10 %.
    EXPECT_EQ(in->damage_drag_percent, 8);
    EXPECT_EQ(in->control_loss_percent, 10);
    EXPECT_EQ(in->afterburner, 1);
    EXPECT_EQ(in->wind_speed_fps, 17);
    EXPECT_EQ(in->wind_heading, 40000);
    EXPECT_EQ(in->control_loss_enabled, 1);
    EXPECT_EQ(in->tail_word, 1);
    EXPECT_FALSE(in->latch_request.has_value());
    EXPECT_EQ(in->thrust_angle_f8, 0);
    EXPECT_EQ(in->extra_weight_lbs, 0);
    EXPECT_EQ(in->loading_word, 0u);

    // Damage kind 25 halves the authority; a failed engine gives no power.
    aircraft_systems::apply_system_damage(s.systems, 25, 0.0);
    s.systems.engine.flameout_seconds = 3.0;
    const auto halved = native_tick_input(s, controls, {514, 86, 2});
    EXPECT_EQ(halved->control_loss_percent, 55);
    EXPECT_EQ(halved->engine_power_f8, 0);
    s.systems.engine.flameout_seconds = 0.0;
    s.engine_running = false;
    EXPECT_EQ(native_tick_input(s, controls, {514, 86, 2})->engine_power_f8, 0);
}

TEST(NativeStep, HousekeepingOfControlsEngineAndFuel) {
    const FlightState start = f18_native();
    const auto& config = flight::state::configuration_of(start);
    const double lever = 0.008333333333333333 * config.equipment.throttle_rate_per_second;

    // The throttle lever follows the rate and stops at 1.
    FlightState s = start;
    s.throttle = 1.0 - 1.5 * lever;
    FlightInput rate;
    rate.throttle_rate = 1.0;
    ASSERT_TRUE(step_once(s, rate, WindyGround{}).has_value());
    EXPECT_EQ(s.throttle, 1.0 - 1.5 * lever + lever);
    ASSERT_TRUE(step_once(s, rate, WindyGround{}).has_value());
    EXPECT_EQ(s.throttle, 1.0);

    // Engine off: no fuel burned.
    s = start;
    s.engine_running = false;
    const double tanks = aircraft_systems::total_fuel(s.systems);
    const double internal = s.fuel_lbs;
    ASSERT_TRUE(step_once(s, {}, WindyGround{}).has_value());
    EXPECT_EQ(s.fuel_lbs, internal);
    EXPECT_EQ(aircraft_systems::total_fuel(s.systems), tanks);
    // Engine on: fuel burned.
    s.engine_running = true;
    ASSERT_TRUE(step_once(s, {}, WindyGround{}).has_value());
    EXPECT_LT(s.fuel_lbs + aircraft_systems::total_fuel(s.systems), internal + tanks);

    // Nothing to burn: engine and afterburner switches drop.
    s = start;
    s.systems.tank_fuel_lbs.fill(0.0);
    s.fuel_lbs = 0.0;
    s.engine_running = true;
    s.afterburner_selected = true;
    ASSERT_TRUE(step_once(s, {}, WindyGround{}).has_value());
    EXPECT_FALSE(s.engine_running);
    EXPECT_FALSE(s.afterburner_selected);

    // Gear damage holds the gear while the flaps move.
    s = start;
    s.gear_down = true;
    s.flaps_down = true;
    const double gear = s.gear_position;
    const double flaps = s.flaps_position;
    aircraft_systems::apply_system_damage(s.systems, 16, 0.0);
    ASSERT_TRUE(step_once(s, {}, WindyGround{}).has_value());
    EXPECT_EQ(s.gear_position, gear);
    EXPECT_GT(s.flaps_position, flaps);

    // The yaw, pitch and roll lags follow their axes.
    s = start;
    s.control_lag = {0.0, 0.0, 0.0};
    FlightInput stick;
    stick.yaw = 1.0;
    stick.pitch = -0.5;
    stick.roll = 0.25;
    ASSERT_TRUE(step_once(s, stick, WindyGround{}).has_value());
    const double k = 0.008333333333333333 / config.equipment.control_seconds;
    EXPECT_EQ(s.control_lag[0], 1.0 * 0.008333333333333333 / config.equipment.control_seconds);
    EXPECT_DOUBLE_EQ(s.control_lag[1], -0.5 * k);
    EXPECT_DOUBLE_EQ(s.control_lag[2], 0.25 * k);
    EXPECT_EQ(s.native->readout.yaw_axis, 1.0);
    EXPECT_EQ(s.native->readout.yaw_lag, s.control_lag[0]);
}

TEST(NativeStep, WriteBackIsConsistentWithTheNativeBlock) {
    FlightState s = f18_native();
    const WindyGround ground{{30.0, 0.0, 40.0}};
    ASSERT_TRUE(step_once(s, {}, ground).has_value());
    const auto& block = *s.native->block;
    EXPECT_EQ(s.position_ft[1], block.altitude_f8 / 256.0);
    EXPECT_EQ(s.position_ft[0], block.x_f8 / 256.0);
    EXPECT_GE(s.heading_rad, 0.0);
    EXPECT_LT(s.heading_rad, 2 * std::numbers::pi);
    // The wind is added back to the air velocity: 50 ft/s toward the north-east.
    const auto& air = s.native->last_output->air_velocity_f8;
    EXPECT_NEAR(s.velocity_fps[0] - air[0] / 256.0, 30.0, 0.01);
    EXPECT_EQ(s.velocity_fps[1], air[1] / 256.0);
    EXPECT_NEAR(s.velocity_fps[2] - air[2] / 256.0, 40.0, 0.01);
    EXPECT_NEAR(s.airspeed_fps,
                std::hypot(air[0] / 256.0, air[1] / 256.0, air[2] / 256.0), 1e-9);
    EXPECT_EQ(s.native->readout.steps, 1u);
    EXPECT_EQ(s.tick, 1u);
    // Level unaccelerated flight reads about 1 g.
    EXPECT_NEAR(s.native->readout.measured_load, 1.0, 0.5);
    EXPECT_EQ(s.load_factor, block.load_f8 / 256.0);
}

// 1200 airborne ticks of scripted stick and throttle in a light wind; the per-tick state bytes
// hashed.
std::uint64_t scripted_flight(std::vector<std::uint8_t>* last = nullptr) {
    FlightState s = f18_native();
    const WindyGround ground{{12.0, 0.0, -5.0}};
    std::vector<std::uint8_t> all;
    for (int tick = 0; tick < 1200; ++tick) {
        FlightInput input;
        input.pitch = tick < 300 ? 0.2 : (tick < 700 ? -0.1 : 0.05);
        input.roll = (tick / 150) % 2 == 0 ? 0.3 : -0.3;
        input.yaw = tick % 400 < 20 ? 0.5 : 0.0;
        input.throttle_rate = tick < 600 ? 0.5 : -0.25;
        if (tick == 100)
            input.actions.push_back(flight::input::Set{flight::input::Switch::Burner, true});
        if (tick == 900)
            input.actions.push_back(flight::input::Toggle{flight::input::Switch::Airbrake});
        GroundMemo memo;
        const auto result = native_step(s, input, memo, ground);
        if (!result.has_value()) {
            ADD_FAILURE() << "tick " << tick << ": " << result.error().message;
            return 0;
        }
        const auto bytes = fingerprint(s);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    if (last != nullptr)
        *last = fingerprint(s);
    return hash_of(all);
}

TEST(NativeStep, AnF18FliesTwelveHundredTicksTheSameTwice) {
    std::vector<std::uint8_t> first_state;
    std::vector<std::uint8_t> second_state;
    const std::uint64_t first = scripted_flight(&first_state);
    const std::uint64_t second = scripted_flight(&second_state);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first_state, second_state);
    EXPECT_EQ(first, 11258940170890760627ull);
}

} // namespace
} // namespace kerv_sim::native::flight_step
