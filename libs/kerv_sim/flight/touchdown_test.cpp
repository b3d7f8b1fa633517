#include "kerv_sim/flight/touchdown.hpp"

#include "kerv_sim/flight/service_fixtures.hpp"

#include <gtest/gtest.h>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::state::FlightState;
using namespace kerv_sim::flight::touchdown;
using namespace kerv_sim::flight::test;

TEST(AircraftClassCode, Classes) {
    // Without the three keys every one reads 0: envMax 0 is below 4.
    kerv_formats::aircraft::AircraftRecord bare;
    bare.identity = AircraftId::C130;
    EXPECT_EQ(aircraft_class_code(bare), 2);
    bare.identity = AircraftId::Ac130;
    EXPECT_EQ(aircraft_class_code(bare), 1);

    const auto record = [](std::int64_t flags, std::int64_t max_takeoff) {
        return aircraft_record(AircraftId::F18, "x", "X.SH",
                               [&](kerv_test_support::BrfRecordText& t) {
                                   t.set("flight", "flags", flags);
                                   t.set("flight", "maxTakeoffWeight", max_takeoff);
                                   const kerv_test_support::EnvelopeRowText rows[] = {
                                       {0, {{150, 0}, {950, 0}, {950, 30000}}},
                                       {1, {{200, 0}, {900, 0}, {900, 30000}}},
                                       {2, {{250, 0}, {850, 0}, {850, 30000}}},
                                       {3, {{280, 0}, {820, 0}, {820, 30000}}},
                                       {4, {{300, 0}, {800, 0}, {800, 30000}}}};
                                   kerv_test_support::pt_set_envelopes(t, rows);
                               });
    };
    auto fighter = record(0, 50000);
    fighter.envelopes = {{1, {{700.0 * 1.6878098571, 0.0}, {200.0, 0.0}}}};
    EXPECT_EQ(aircraft_class_code(fighter), 3);
    fighter.envelopes[0].points[0].speed = 701.0 * 1.6878098571;
    EXPECT_EQ(aircraft_class_code(fighter), 4);
    auto heavy = record(0, 150000);
    heavy.envelopes = fighter.envelopes;
    EXPECT_EQ(aircraft_class_code(heavy), 2);
    auto flagged = record(8, 50000);
    flagged.identity = AircraftId::Ac130;
    EXPECT_EQ(aircraft_class_code(flagged), 0);
    EXPECT_EQ(aircraft_class_code(record(7, 50000)), 3);
}

TEST(TouchdownState, Codes) {
    FlightState tilt = variety_state(AircraftId::V22, powered_lift(PoweredLiftKind::Tiltrotor));
    tilt.powered.nacelle_fraction = 75.0 / 97.5;
    EXPECT_EQ(hover_lift_class(tilt), 1);
    tilt.powered.nacelle_fraction = 0.76;
    EXPECT_EQ(hover_lift_class(tilt), 0);

    FlightState heli = helicopter_state();
    struct Case {
        double height;
        double speed_kt;
        double vy;
        std::uint8_t code;
    };
    const Case cases[] = {
        {10.0, 0.0, 0.0, 6}, {10.01, 0.0, 0.0, 2}, {5.0, 21.0, 0.0, 3},
        {5.0, 19.0, -10.0, 6}, {5.0, 0.0, -10.01, 4},
    };
    for (const Case& c : cases) {
        heli.velocity_fps = {0.0, c.vy, c.speed_kt * 1.68781};
        EXPECT_EQ(touchdown_state(heli, Contact{c.height}).code, c.code) << c.height;
    }
    FlightState jet = variety_state(AircraftId::Av8, powered_lift(PoweredLiftKind::VectorJet, 120));
    jet.powered.nozzle_fraction = 0.5;
    EXPECT_EQ(hover_lift_class(jet), 2);
    jet.velocity_fps = {0.0, 0.0, 11.0 * 1.68781};
    EXPECT_EQ(touchdown_state(jet, Contact{1.0}).code, 3);
    EXPECT_EQ(touchdown_state(jet, Contact{1.0, true}).code, 0);
    EXPECT_EQ(touchdown_state(jet, Contact{1.0, false, true}).code, 6);
    EXPECT_EQ(touchdown_state(exact_state(), Contact{1.0}).code, 1);
    EXPECT_EQ(rounded_extent_check(jet, Contact{1.0}), touchdown_state(jet, Contact{1.0}));
}

} // namespace
