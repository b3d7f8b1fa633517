#include "kerv_sim/flight/setup.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::powered::params::PoweredLift;
using kerv_sim::flight::powered::params::PoweredLiftKind;
using kerv_sim::flight::powered::params::RotorParameters;
using kerv_sim::flight::setup::envelope_start_speed;
using kerv_sim::flight::setup::flight_setup;
using kerv_sim::flight::setup::flight_setup_from_record;
using kerv_sim::flight::setup::kStartSpeedFps;
using kerv_sim::flight::state::FlightState;
using kerv_sim::flight::test::bits;
using kerv_sim::flight::test::level_envelope;
using kerv_sim::flight::test::plain_configuration;
using kerv_sim::flight::test::rotor_start;
using kerv_sim::flight::test::shared;
using kerv_sim::models::config::Configuration;
using kerv_sim::models::variety::VarietyFlightModel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

VarietyFlightModel variety(AircraftId id, Configuration config,
                           std::optional<PoweredLift> lift = std::nullopt) {
    VarietyFlightModel m;
    m.id = id;
    m.configuration = shared(std::move(config));
    if (lift)
        m.lift = std::make_shared<const PoweredLift>(*lift);
    return m;
}

PoweredLift helicopter() {
    PoweredLift lift;
    lift.kind = PoweredLiftKind::Helicopter;
    lift.rotor = RotorParameters{};
    return lift;
}

TEST(FlightSetup, PerTypeModelStartValues) {
    for (const double altitude : {-100.0, 0.0, 12000.0, 60000.0}) {
        const FlightState s =
            kerv_sim::flight::test::exact_state(plain_configuration(), {10.0, altitude, -20.0});
        EXPECT_EQ(s.position_ft, (std::array<double, 3>{10.0, altitude, -20.0}));
        EXPECT_EQ(s.airspeed_fps, 759.5145);
        EXPECT_EQ(bits(s.velocity_fps[0]), bits(224.45188200228398));
        EXPECT_EQ(bits(s.velocity_fps[1]), bits(0.0));
        EXPECT_EQ(bits(s.velocity_fps[2]), bits(725.59191586999));
        EXPECT_EQ(s.heading_rad, 0.3);
        EXPECT_EQ(s.pitch_rad, 0.0);
        EXPECT_EQ(s.bank_rad, 0.0);
        EXPECT_EQ(s.throttle, 0.7);
        EXPECT_TRUE(s.engine_running);
        EXPECT_EQ(s.fuel_lbs, 10000.0);
        EXPECT_EQ(s.payload_lbs, 0.0);
        EXPECT_TRUE(s.radar_on);
        EXPECT_FALSE(s.jammer_on);
        EXPECT_EQ(s.aux_record, (kerv_sim::flight::state::AuxRecord{1, 0, 0}));
        EXPECT_EQ(s.readout, kerv_sim::flight::report::StepReadout{});
        EXPECT_EQ(s.readout.departure_stage, 5);
        EXPECT_EQ(s.report.step_outcome, 2);
        EXPECT_EQ(s.report, kerv_sim::flight::report::StepReport{});
        EXPECT_EQ(s.systems.engine.engine_count, 1);
        EXPECT_EQ(s.systems.tank_fuel_lbs, (std::array<double, 9>{}));
        EXPECT_EQ(s.native_rng, *kerv_formats::flight_model::native_rng_seed_check(1));
        EXPECT_EQ(s.load_factor, 1.0);
        EXPECT_EQ(s.control_authority, 1.0);
        EXPECT_EQ(s.envelope_weight_scale, 1.0);
        EXPECT_FALSE(s.gear_down);
        EXPECT_EQ(s.gear_position, 0.0);
        EXPECT_FALSE(s.native || s.research || s.wreck || s.pilot_seat || s.crew_seat ||
                     s.eject_armed_tick || s.spare_tick || s.base_envelopes);
        EXPECT_EQ(s.cheats, kerv_sim::combat::live::Cheats{});
        EXPECT_EQ(s.cheats.damage, kerv_sim::combat::live::DamageMode::Normal);
        EXPECT_EQ(s.autopilot, kerv_sim::flight::autopilot::Autopilot{});
        EXPECT_EQ(s.tick, 0u);
        // The powered state every aircraft starts with.
        kerv_sim::flight::powered::PoweredState powered;
        powered.flag_word = 1;
        powered.lift_engine_fractions[1] = 1.0;
        powered.nacelle_fraction = 1.0;
        EXPECT_EQ(s.powered, powered);
    }
}

TEST(FlightSetup, VarietyStartSpeedFromTheLevelEnvelope) {
    const struct {
        std::vector<kerv_formats::aircraft::Envelope> envelopes;
        double expected;
    } cases[] = {
        {{level_envelope(200.0, 1000.0)}, 650.0},
        {{level_envelope(600.0, 700.0)}, 665.0},
        // Only the first level envelope counts, and it does not reach 50000 ft... at 10000 ft
        // it does; a second one is never asked.
        {{{2, {{100, 0}, {300, 0}, {300, 20000}}},
          level_envelope(600.0, 700.0),
          level_envelope(200.0, 1000.0)},
         665.0},
        // Not covering the altitude, or no level envelope at all.
        {{{1, {{200, 20000}, {1000, 20000}, {1000, 30000}, {200, 30000}}}}, kStartSpeedFps},
        {{{2, {{200, 0}, {1000, 0}, {1000, 30000}}}}, kStartSpeedFps},
        {{}, kStartSpeedFps},
    };
    for (const auto& c : cases) {
        Configuration config = plain_configuration();
        config.aerodynamics.envelopes = c.envelopes;
        const FlightState s =
            flight_setup(variety(AircraftId::F15, config), {0.0, 10000.0, 0.0}, rotor_start(true));
        EXPECT_EQ(s.airspeed_fps, c.expected);
        EXPECT_EQ(s.velocity_fps[0], c.expected * 0.29552020666133955);
        EXPECT_EQ(s.throttle, 0.7);
    }
    // An exact model ignores its envelopes.
    Configuration config = plain_configuration();
    config.aerodynamics.envelopes = {level_envelope(200.0, 1000.0)};
    EXPECT_EQ(kerv_sim::flight::test::exact_state(config).airspeed_fps, kStartSpeedFps);
}

TEST(FlightSetup, StartSpeedBoundsDropANaNOperand) {
    // Envelope points carrying NaN speeds give NaN bounds; the rule keeps the other operand.
    const struct {
        double low;
        double high;
        double expected;
    } cases[] = {
        {200.0, 1000.0, 650.0},
        {kNaN, 1000.0, 650.0}, // max(NaN, 650) = 650, min(650, 950)
        {200.0, kNaN, 260.0},  // max(260, NaN) = 260, min(260, NaN)
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kerv_sim::flight::setup::start_speed_within(c.low, c.high), c.expected)
            << c.low << " " << c.high;
    }
    EXPECT_TRUE(std::isnan(kerv_sim::flight::setup::start_speed_within(kNaN, kNaN)));
    EXPECT_EQ(envelope_start_speed(std::vector{level_envelope(600.0, 700.0)}, 0.0), 665.0);
    EXPECT_EQ(envelope_start_speed(std::vector{level_envelope(600.0, 700.0)}, 50000.0),
              std::nullopt);
}

TEST(FlightSetup, LiftJetThrustFigureUsesTheLapseAboveSeaLevelOnly) {
    PoweredLift jet;
    jet.kind = PoweredLiftKind::VectorJet;
    const Configuration config = plain_configuration();
    const FlightState low = flight_setup(variety(AircraftId::Av8, config, jet), {0.0, -100.0, 0.0});
    EXPECT_EQ(low.powered.total_thrust_lbf, 0.7 * 16000.0);
    EXPECT_EQ(low.powered.engine_output, 0.7 * 16000.0);
    EXPECT_EQ(low.powered.rotor_engaged, (std::array<double, 2>{0.0, 0.0}));
    EXPECT_EQ(low.throttle, 0.7);
    EXPECT_EQ(low.airspeed_fps, 650.0);
    const FlightState high =
        flight_setup(variety(AircraftId::Av8, config, jet), {0.0, 7000.0, 0.0});
    EXPECT_EQ(bits(high.powered.total_thrust_lbf), bits(10134.179082002747));
    EXPECT_EQ(high.powered.collective_position, 0.0);
}

TEST(FlightSetup, RotorcraftStart) {
    const Configuration config = plain_configuration();
    // Rotor inputs found: the envelope speed, full throttle, and without a trim the collective
    // and third lift-engine fraction at 1.
    const FlightState flying = flight_setup(variety(AircraftId::Ah64, config, helicopter()),
                                            {0, 500, 0}, rotor_start(true));
    EXPECT_EQ(flying.airspeed_fps, 650.0);
    EXPECT_EQ(flying.throttle, 1.0);
    EXPECT_TRUE(flying.gear_down);
    EXPECT_EQ(flying.gear_position, 1.0);
    EXPECT_EQ(flying.powered.rotor_engaged, (std::array<double, 2>{1.0, 1.0}));
    EXPECT_EQ(flying.powered.collective_position, 1.0);
    EXPECT_EQ(flying.powered.lift_engine_fractions, (std::array<double, 3>{0.0, 1.0, 1.0}));
    EXPECT_EQ(flying.powered.total_thrust_lbf, 0.0);

    // No layout's rotor inputs: the helicopter starts at rest; above its envelope likewise.
    const FlightState stopped = flight_setup(variety(AircraftId::Ch47, config, helicopter()),
                                             {0, 500, 0}, rotor_start(false));
    EXPECT_EQ(stopped.airspeed_fps, 0.0);
    EXPECT_EQ(stopped.velocity_fps, (std::array<double, 3>{0.0, 0.0, 0.0}));
    EXPECT_EQ(stopped.throttle, 1.0);
    EXPECT_TRUE(stopped.gear_down);
    const FlightState above = flight_setup(variety(AircraftId::Mi24, config, helicopter()),
                                           {0, 45000, 0}, rotor_start(true));
    EXPECT_EQ(above.airspeed_fps, 0.0);
    EXPECT_FALSE(above.gear_down);

    // A helicopter record without rotor parameters starts as a fixed-wing aircraft would.
    PoweredLift bare = helicopter();
    bare.rotor.reset();
    const FlightState plain =
        flight_setup(variety(AircraftId::Mi24, config, bare), {0, 500, 0}, rotor_start(false));
    EXPECT_EQ(plain.airspeed_fps, 650.0);
    EXPECT_EQ(plain.throttle, 0.7);
    EXPECT_EQ(plain.powered.collective_position, 0.0);
    EXPECT_EQ(plain.powered.rotor_engaged, (std::array<double, 2>{1.0, 1.0}));
}

TEST(FlightSetup, RotorTrimTakesOnlyTheCollectiveAndThrust) {
    int trims = 0;
    kerv_sim::flight::setup::RotorStart rotor = rotor_start(true);
    rotor.trim = [&](FlightState& clone) {
        ++trims;
        EXPECT_EQ(clone.throttle, 1.0);
        clone.powered.collective_position = 0.625;
        clone.powered.total_thrust_lbf = 18000.0;
        clone.heading_rad = 2.0;
        clone.powered.nacelle_fraction = 0.25;
        return true;
    };
    const FlightState s = flight_setup(
        variety(AircraftId::Ah64, plain_configuration(), helicopter()), {0, 500, 0}, rotor);
    EXPECT_EQ(trims, 1);
    EXPECT_EQ(s.powered.collective_position, 0.625);
    EXPECT_EQ(s.powered.lift_engine_fractions[2], 0.625);
    EXPECT_EQ(s.powered.total_thrust_lbf, 18000.0);
    EXPECT_EQ(s.heading_rad, 0.3);
    EXPECT_EQ(s.powered.nacelle_fraction, 1.0);
}

TEST(FlightSetup, RotorInputsAreAProgrammingErrorUntilProvided) {
    EXPECT_THROW(
        flight_setup(variety(AircraftId::Ah64, plain_configuration(), helicopter()), {0, 500, 0}),
        std::logic_error);
}

TEST(FlightSetup, FromRecord) {
    using kerv_sim::flight::test::aircraft_record;
    EXPECT_EQ(kerv_test_support::error_of(flight_setup_from_record(
                  aircraft_record(AircraftId::Mig29, "MiG-29", "mig29.sh"), {0, 1000, 0})),
              "aircraft has no registered flight model");
    EXPECT_EQ(kerv_test_support::error_of(flight_setup_from_record(
                  aircraft_record(AircraftId::F4G, "F-4", "F4E.SH"), {0, 1000, 0})),
              "variety aircraft identity does not match its exact PT");
    const auto s = flight_setup_from_record(aircraft_record(AircraftId::F18, "F/A-18D", "F18.SH"),
                                            {0, 1000, 0});
    ASSERT_TRUE(s.has_value()) << s.error().message;
    EXPECT_EQ(s->model.index(), 1u);
    EXPECT_EQ(s->fuel_lbs,
              kerv_sim::models::variety::model_configuration(s->model)->mass.internal_fuel_lbs);
}

} // namespace
