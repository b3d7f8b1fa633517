#include "kerv_sim/flight/powered/controls.hpp"

#include "kerv_sim/flight/powered/step_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;
using kerv_formats::aircraft::AircraftId;
using powered::params::PoweredLiftKind;
namespace controls = powered::controls;
namespace sas = powered::sas;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDeg = std::numbers::pi / 180.0;

state::FlightState jet_state() {
    return variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet));
}

state::FlightState tiltrotor_state(double rate_dps) {
    auto lift = powered_lift(PoweredLiftKind::Tiltrotor);
    lift.tiltrotor->nacelle_rate_degrees_per_second = rate_dps;
    return variety_state(AircraftId::V22, lift);
}

TEST(PoweredControls, VectorJetStickPassesTheTrimUnchanged) {
    auto s = jet_state();
    s.powered.trim_mode = 1;
    s.powered.trim = {0.5, 0.5, 0.5};
    const controls::Stick stick{0.7, -0.2, 0.1};
    EXPECT_EQ(controls::apply_control_trim(s, stick), stick);
    EXPECT_EQ(s.powered.trim_mode, 1);
    EXPECT_EQ(s.powered.trim, (std::array<double, 3>{0.5, 0.5, 0.5}));
    // A fixed-wing model passes too.
    auto fixed = exact_state();
    fixed.powered.trim = {0.5, 0.0, 0.0};
    EXPECT_EQ(controls::apply_control_trim(fixed, stick), stick);
}

TEST(PoweredControls, TrimPressedWithTheStickDeflected) {
    auto s = helicopter_state();
    s.powered.trim_mode = 1;
    s.powered.stability_level = 2;
    s.pitch_rad = 40.0 * kDeg;
    s.bank_rad = -50.0 * kDeg;
    s.heading_rad = 1.25;
    // The press: the stick becomes the trim and counts as zero.
    EXPECT_EQ(controls::apply_control_trim(s, {0.5, -0.25, 0.0}),
              (controls::Stick{0.5, -0.25, 0.0}));
    EXPECT_EQ(s.powered.trim_mode, 2);
    EXPECT_EQ(s.powered.hold_pitch_rad, 30.0 * kDeg);
    EXPECT_EQ(s.powered.hold_bank_rad, -45.0 * kDeg);
    EXPECT_EQ(s.powered.hold_heading_rad, 1.25);
    // Still deflected: only the trims.
    EXPECT_EQ(controls::apply_control_trim(s, {0.9, 0.9, 0.9}), (controls::Stick{0.5, -0.25, 0.0}));
    EXPECT_EQ(s.powered.trim_mode, 2);
    EXPECT_EQ(controls::apply_control_trim(s, {0.051, 0.0, 0.0}),
              (controls::Stick{0.5, -0.25, 0.0}));
    // Centred (|axis| <= 0.05): the stick counts again, on top of the trims.
    EXPECT_EQ(controls::apply_control_trim(s, {0.05, -0.05, 0.05}),
              (controls::Stick{0.55, -0.3, 0.05}));
    EXPECT_EQ(s.powered.trim_mode, 0);
    // Trims add up and stay within -1..1; the sum is clamped too.
    s.powered.trim_mode = 1;
    controls::apply_control_trim(s, {0.75, -1.0, 0.0});
    EXPECT_EQ(s.powered.trim, (std::array<double, 3>{1.0, -1.0, 0.0}));
    s.powered.trim_mode = 0;
    EXPECT_EQ(controls::apply_control_trim(s, {0.5, 0.0, 0.0}), (controls::Stick{1.0, -1.0, 0.0}));
}

TEST(PoweredControls, TrimPressedWithACentredStickAndNoHoldCapture) {
    auto s = helicopter_state();
    s.powered.trim_mode = 1;
    s.powered.stability_level = 1;
    s.pitch_rad = 0.1;
    EXPECT_EQ(controls::apply_control_trim(s, {0.01, 0.0, 0.0}), (controls::Stick{0.01, 0.0, 0.0}));
    EXPECT_EQ(s.powered.trim_mode, 0);
    EXPECT_EQ(s.powered.hold_pitch_rad, 0.0);
    // With all trims exactly zero the stick passes untouched.
    s.powered.trim = {0.0, 0.0, 0.0};
    EXPECT_EQ(controls::apply_control_trim(s, {0.3, 0.2, 0.1}), (controls::Stick{0.3, 0.2, 0.1}));
    // Easy physics captures the hold at the Damper level.
    s.cheats.easy_physics = true;
    s.powered.trim_mode = 1;
    controls::apply_control_trim(s, {0.0, 0.0, 0.0});
    EXPECT_EQ(s.powered.hold_pitch_rad, 0.1);
}

TEST(PoweredControls, LeverRatesPerTick) {
    struct Case {
        const char* name;
        state::FlightState state;
        double powered::PoweredState::*lever;
        double per_tick;
    };
    const Case cases[] = {
        {"nozzle", jet_state(), &powered::PoweredState::nozzle_command, 0.25 / 120.0},
        {"nacelle", tiltrotor_state(9.75), &powered::PoweredState::nacelle_command,
         (9.75 / 97.5) / 120.0},
        {"tiltrotor collective", tiltrotor_state(9.75), &powered::PoweredState::collective_command,
         0.35 / 120.0},
        {"helicopter collective", helicopter_state(), &powered::PoweredState::collective_command,
         0.35 / 120.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = c.state;
        controls::LeverCommand lever{0.5, 1.0};
        controls::LeverCommands commands{lever, lever, lever};
        controls::apply_lever_commands(s, commands);
        EXPECT_EQ(s.powered.*c.lever, 0.5 + 1.0 * c.per_tick);
        // Non-finite presets and rates are ignored; the rate moves alone.
        commands = {{kNaN, -1.0}, {kNaN, -1.0}, {kNaN, -1.0}};
        controls::apply_lever_commands(s, commands);
        EXPECT_EQ(s.powered.*c.lever, 0.5 + 1.0 * c.per_tick - 1.0 * c.per_tick);
        commands = {{std::nullopt, kNaN}, {std::nullopt, kNaN}, {std::nullopt, kNaN}};
        const double before = s.powered.*c.lever;
        controls::apply_lever_commands(s, commands);
        EXPECT_EQ(s.powered.*c.lever, before);
        // Presets are clamped to 0..1 and the rate keeps the lever there.
        commands = {{2.0, 1.0}, {2.0, 1.0}, {2.0, 1.0}};
        controls::apply_lever_commands(s, commands);
        EXPECT_EQ(s.powered.*c.lever, 1.0);
    }
}

TEST(PoweredControls, LeversOnlyForTheirKindAndTheResearchedModel) {
    const controls::LeverCommand lever{0.5, 0.0};
    const controls::LeverCommands commands{lever, lever, lever};
    // A jet has no collective or nacelles; a helicopter no nozzle.
    auto jet = jet_state();
    controls::apply_lever_commands(jet, commands);
    EXPECT_EQ(jet.powered.collective_command, 0.0);
    EXPECT_EQ(jet.powered.nacelle_command, 0.0);
    auto heli = helicopter_state();
    controls::apply_lever_commands(heli, commands);
    EXPECT_EQ(heli.powered.nozzle_command, 0.0);
    EXPECT_EQ(heli.powered.nacelle_command, 0.0);
    // Without the research adapter nothing moves.
    heli.research.reset();
    heli.powered.collective_command = 0.0;
    controls::apply_lever_commands(heli, commands);
    EXPECT_EQ(heli.powered.collective_command, 0.0);
    // A tiltrotor without tiltrotor data moves its nacelles at 0.25 per second.
    auto lift = powered_lift(PoweredLiftKind::Tiltrotor);
    lift.tiltrotor.reset();
    auto tilt = variety_state(AircraftId::V22, lift);
    controls::apply_lever_commands(tilt, {{}, {0.5, 1.0}, {}});
    EXPECT_EQ(tilt.powered.nacelle_command, 0.5 + 0.25 / 120.0);
    // A zero nacelle range gives no usable rate: the preset still applies, the rate does not.
    auto zero = tiltrotor_state(9.0);
    auto zero_lift = powered_lift(PoweredLiftKind::Tiltrotor);
    zero_lift.tiltrotor->nacelle_range_degrees = 0.0;
    zero_lift.tiltrotor->nacelle_rate_degrees_per_second = 0.0;
    zero = variety_state(AircraftId::V22, zero_lift);
    controls::apply_lever_commands(zero, {{}, {0.25, 1.0}, {}});
    EXPECT_EQ(zero.powered.nacelle_command, 0.25);
}

TEST(PoweredControls, EasyPhysicsAttitudeHold) {
    const powered::rotor::RotorAirData air{};
    const controls::Stick stick{0.2, 0.3, 0.0};
    auto plain = [&](state::FlightState s) {
        sas::Attitude attitude{s.pitch_rad, s.bank_rad, s.heading_rad, controls::body_rates(s)};
        return sas::stability_augmentation(lift_of(s), sas::StabilityLevel::Off, s.powered, stick,
                                           attitude, air);
    };
    // Hold bank 170 degrees, bank -170: the error is -20 degrees, the correction its limit.
    auto s = helicopter_state();
    s.cheats.easy_physics = true;
    s.powered.hold_bank_rad = 170.0 * kDeg;
    s.bank_rad = -170.0 * kDeg;
    s.powered.hold_pitch_rad = 1.0 * kDeg;
    auto out = controls::control_inputs_with_sas(s, lift_of(s), stick, air);
    const double pitch_correction = 0.6 * (1.0 / 30.0);
    EXPECT_NEAR(out.correction[0], pitch_correction, 1e-15);
    EXPECT_EQ(out.correction[1], -0.1);
    EXPECT_EQ(out.augmented[1], 0.3 - 0.1);
    EXPECT_EQ(out.augmented[2], plain(s).augmented[2]);
    // Hold 3 degrees right of the bank across the wrap: 0.6 x 3/45, within the limit.
    s.powered.hold_bank_rad = -178.0 * kDeg;
    s.bank_rad = 179.0 * kDeg;
    out = controls::control_inputs_with_sas(s, lift_of(s), stick, air);
    EXPECT_NEAR(out.correction[1], 0.6 * (3.0 / 45.0), 1e-12);

    // No hold: a lift jet, the Attitude level, no hydraulics, easy physics off.
    auto jet = jet_state();
    jet.cheats.easy_physics = true;
    jet.powered.hold_bank_rad = 0.5;
    EXPECT_EQ(controls::control_inputs_with_sas(jet, lift_of(jet), stick, air), plain(jet));
    auto attitude = s;
    attitude.powered.stability_level = 2;
    sas::Attitude att{attitude.pitch_rad, attitude.bank_rad, attitude.heading_rad, {}};
    auto held = attitude;
    EXPECT_EQ(controls::control_inputs_with_sas(attitude, lift_of(attitude), stick, air),
              sas::stability_augmentation(lift_of(held), sas::StabilityLevel::Attitude,
                                          held.powered, stick, att, air));
    auto dry = s;
    dry.systems.fluids.hydraulic_pressure = 0.0;
    dry.powered.stability_level = 2;
    EXPECT_EQ(controls::control_inputs_with_sas(dry, lift_of(dry), stick, air), plain(dry));
    auto hard = s;
    hard.cheats.easy_physics = false;
    EXPECT_EQ(controls::control_inputs_with_sas(hard, lift_of(hard), stick, air), plain(hard));
}

TEST(PoweredControls, TiltrotorHoldFadesInWithTheNacelles) {
    const powered::rotor::RotorAirData air{};
    const controls::Stick stick{0.0, 0.0, 0.0};
    struct Case {
        double nacelle_degrees;
        double gain;
    };
    const Case cases[] = {{20.0, 0.0}, {30.0, 0.0}, {52.5, 0.3}, {75.0, 0.6}, {97.5, 0.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nacelle_degrees);
        auto s = tiltrotor_state(9.0);
        s.cheats.easy_physics = true;
        s.powered.nacelle_fraction = c.nacelle_degrees / 97.5;
        s.powered.hold_pitch_rad = 3.0 * kDeg;
        const auto out = controls::control_inputs_with_sas(s, lift_of(s), stick, air);
        EXPECT_NEAR(out.correction[0], c.gain * 0.1, 1e-12);
    }
}

TEST(PoweredControls, RotationKeepsTheHeadingWithinATurn) {
    auto s = helicopter_state();
    s.heading_rad = 0.0;
    controls::set_body_rates(s, {0.0, 0.0, -0.012});
    const auto basis =
        controls::integrate_rotation(s, {1000.0, 1000.0, 1000.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0});
    EXPECT_LT(s.heading_rad, 2.0 * std::numbers::pi);
    EXPECT_NEAR(s.heading_rad, 2.0 * std::numbers::pi - 0.012 / 120.0, 1e-12);
    EXPECT_NEAR(s.pitch_rad, 0.0, 1e-15);
    EXPECT_NEAR(s.bank_rad, 0.0, 1e-15);
    EXPECT_EQ(controls::body_rates(s), (std::array<double, 3>{0.0, 0.0, -0.012}));
    EXPECT_EQ(s.roll_rate, 0.0);
    EXPECT_EQ(s.pitch_rate, 0.0);
    const auto rebuilt =
        kerv_sim::geometry::rotation_from_euler(s.heading_rad, s.pitch_rad, s.bank_rad);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(basis.forward[i], rebuilt.forward[i], 1e-12);
    // A roll and pitch rate turn by rate x dt and are kept as the last rates.
    controls::set_body_rates(s, {0.12, 0.06, 0.0});
    s.heading_rad = 1.0;
    controls::integrate_rotation(s, {1000.0, 1000.0, 1000.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0});
    EXPECT_EQ(s.roll_rate, controls::body_rates(s)[0]);
    EXPECT_EQ(s.pitch_rate, controls::body_rates(s)[1]);
    EXPECT_NEAR(s.pitch_rad, 0.06 / 120.0, 1e-6);
}

} // namespace
