#include "kerv_sim/flight/powered/params.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace kerv_sim::flight::powered::params;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::brf::BrfStatement;
using kerv_sim::models::config::Configuration;

AircraftRecord record_of(AircraftId id) {
    AircraftRecord record;
    record.identity = id;
    return record;
}

void set_word(AircraftRecord& record, const std::string& name, const std::string& value) {
    record.flight_fields.fields[name] = BrfStatement{"word", value, false};
}

Configuration configuration(double max_takeoff_lbs, double military_thrust_lbf) {
    Configuration c;
    c.mass.max_takeoff_lbs = max_takeoff_lbs;
    c.propulsion.military_thrust_lbf = military_thrust_lbf;
    return c;
}

TEST(PoweredLift, OnlyTheSixHoveringAircraftHaveOne) {
    const Configuration config = configuration(50000, 20000);
    for (const AircraftId id : kerv_formats::aircraft::all_aircraft_ids()) {
        const auto lift = powered_lift_from_record(record_of(id), config);
        const bool hovers = id == AircraftId::Av8 || id == AircraftId::Yak141 ||
                            id == AircraftId::V22 || id == AircraftId::Ah64 ||
                            id == AircraftId::Mi24 || id == AircraftId::Ch47;
        EXPECT_EQ(lift.has_value(), hovers) << static_cast<int>(id);
        if (!lift.has_value())
            continue;
        // What each kind carries, and what every rotor shares.
        switch (lift->kind) {
        case PoweredLiftKind::VectorJet:
            EXPECT_TRUE(lift->jet && !lift->rotor && !lift->tiltrotor);
            break;
        case PoweredLiftKind::Tiltrotor:
            ASSERT_TRUE(lift->rotor && lift->tiltrotor && !lift->jet);
            EXPECT_TRUE(std::holds_alternative<SideBySide>(lift->rotor->layout));
            break;
        case PoweredLiftKind::Helicopter:
            ASSERT_TRUE(lift->rotor && !lift->tiltrotor && !lift->jet);
            EXPECT_FALSE(std::holds_alternative<SideBySide>(lift->rotor->layout));
            // A tail rotor exactly with the single layout.
            EXPECT_EQ(lift->rotor->tail_rotor.has_value(),
                      std::holds_alternative<Single>(lift->rotor->layout));
            break;
        }
        if (lift->rotor) {
            EXPECT_TRUE(lift->rotor->structural_kt.has_value());
            EXPECT_EQ(lift->rotor->profile_drag, 0.008);
            EXPECT_EQ(lift->rotor->ground_effect_constant, 2.7);
        }
    }
}

TEST(PoweredLift, ValuesDerivedFromTheConfiguration) {
    const auto ch47 =
        powered_lift_from_record(record_of(AircraftId::Ch47), configuration(54000, 1));
    ASSERT_TRUE(ch47.has_value());
    EXPECT_EQ(ch47->rotor->max_thrust_lbf, 63179.99999999999);
    EXPECT_EQ(ch47->rotor->rated_power_hp, 7762.12);

    // Multiplied before dividing.
    const auto v22 =
        powered_lift_from_record(record_of(AircraftId::V22), configuration(52600, 9000));
    ASSERT_TRUE(v22.has_value());
    EXPECT_EQ(v22->rotor->rated_power_hp, 11316.0);
    EXPECT_EQ(v22->rotor->max_thrust_lbf, 9000.0);

    const auto ah64 =
        powered_lift_from_record(record_of(AircraftId::Ah64), configuration(21000, 8000));
    ASSERT_TRUE(ah64.has_value());
    EXPECT_FALSE(ah64->rotor->rated_power_hp.has_value());
    EXPECT_EQ(ah64->rotor->max_thrust_lbf, 8000.0);

    const auto mi24 = powered_lift_from_record(record_of(AircraftId::Mi24), configuration(1, 1));
    EXPECT_EQ(mi24->rotor->rated_power_hp, 3315.25);
}

TEST(PoweredLift, NozzleTravelAndRateFromTheRecord) {
    const struct {
        std::optional<std::string> limit_down;
        std::optional<std::string> speed;
        double range;
        double rate;
    } cases[] = {
        {"-40", "60", 40, 60},
        {"40", "-60", 100, 100},
        {"0", "0", 100, 100},
        {std::nullopt, std::nullopt, 100, 100},
        // A field that does not read as a number counts as absent.
        {"x", "y", 100, 100},
    };
    for (const auto& c : cases) {
        AircraftRecord record = record_of(AircraftId::Av8);
        if (c.limit_down)
            set_word(record, "vtLimitDown", *c.limit_down);
        if (c.speed)
            set_word(record, "vtSpeed", *c.speed);
        const auto lift = powered_lift_from_record(record, configuration(20000, 20000));
        ASSERT_TRUE(lift.has_value());
        EXPECT_EQ(lift->jet->nozzle_range_degrees, c.range) << c.limit_down.value_or("none");
        EXPECT_EQ(lift->jet->nozzle_rate_degrees_per_second, c.rate) << c.speed.value_or("none");
        EXPECT_FALSE(lift->jet->lift_engines.has_value());
    }
}

TEST(PoweredLift, LiftEngineFuelFlowOfTheYak141) {
    const struct {
        std::optional<std::string> thrust;
        std::optional<std::string> consumption;
        double flow;
    } cases[] = {
        {"1000", "10", 360},  {std::nullopt, "10", 360000}, {"0", "10", 360000},
        {"-5", "10", 360000}, {"1000", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        AircraftRecord record = record_of(AircraftId::Yak141);
        if (c.thrust)
            set_word(record, "thrust", *c.thrust);
        if (c.consumption)
            set_word(record, "fuelConsumption", *c.consumption);
        const auto lift = powered_lift_from_record(record, configuration(20000, 20000));
        ASSERT_TRUE(lift.has_value() && lift->jet && lift->jet->lift_engines);
        EXPECT_EQ(lift->jet->lift_engines->fuel_lbs_per_second, c.flow);
        EXPECT_EQ(lift->jet->lift_engines->thrust_lbf, 18000.0);
    }
}

TEST(PoweredLift, SpotValuesOfTheTable) {
    const Configuration config = configuration(50000, 20000);
    const struct {
        AircraftId id;
        std::array<double, 3> radii;
        double radius_ft;
        double rpm;
    } rotors[] = {
        {AircraftId::V22, {9, 10, 12.5}, 19.04, 397},
        {AircraftId::Ah64, {3.2, 8.5, 8.3}, 24, 289},
        {AircraftId::Mi24, {3.5, 10, 10}, 28.4, 240},
        {AircraftId::Ch47, {5.5, 13.8, 13.5}, 30, 225},
    };
    for (const auto& r : rotors) {
        const auto lift = powered_lift_from_record(record_of(r.id), config);
        ASSERT_TRUE(lift && lift->rotor);
        EXPECT_EQ(lift->body.radii_of_gyration_ft, r.radii);
        EXPECT_EQ(lift->rotor->radius_ft, r.radius_ft);
        EXPECT_EQ(lift->rotor->rotor_speed_rpm, r.rpm);
    }

    const auto mi24 = powered_lift_from_record(record_of(AircraftId::Mi24), config);
    EXPECT_EQ(std::get<Single>(mi24->rotor->layout).rotation, RotorRotation::Clockwise);
    EXPECT_EQ(mi24->rotor->airframe.stub_wing, (StubWing{320, 14, 15}));
    const auto ch47 = powered_lift_from_record(record_of(AircraftId::Ch47), config);
    EXPECT_EQ(std::get<Tandem>(ch47->rotor->layout), (Tandem{38.9, 0.3, 1.32, 0.85, 2.5}));
    EXPECT_EQ(ch47->rotor->layout.index(), 1u);

    const auto v22 = powered_lift_from_record(record_of(AircraftId::V22), config);
    const std::vector<CorridorPoint>& corridor = v22->tiltrotor->corridor;
    ASSERT_EQ(corridor.size(), 7u);
    EXPECT_EQ(corridor.front(), (CorridorPoint{85, std::nullopt, 100}));
    EXPECT_EQ(corridor.back(), (CorridorPoint{0, 110, 280}));
    for (std::size_t i = 1; i < corridor.size(); ++i) {
        EXPECT_LT(corridor[i].nacelle_degrees, corridor[i - 1].nacelle_degrees);
        EXPECT_TRUE(corridor[i].minimum_kcas.has_value());
    }

    const auto av8 = powered_lift_from_record(record_of(AircraftId::Av8), config);
    EXPECT_EQ(av8->jet->vertical_efficiency, 0.75);
    EXPECT_EQ(av8->targets.hover_rates_degrees_per_second, (std::array<double, 3>{50, 20, 20}));
    const auto yak = powered_lift_from_record(record_of(AircraftId::Yak141), config);
    EXPECT_EQ(yak->jet->span_ft, 33.1);
    EXPECT_EQ(yak->jet->half_track_ft, 7.0);
}

} // namespace
