#include "kerv_sim/models/variety.hpp"

#include "kerv_test_support/brf_records.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kerv_sim::models::variety;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::aircraft::Envelope;
using kerv_formats::aircraft::EnvelopePoint;
using kerv_sim::models::config::Configuration;
using kerv_test_support::BrfRecordText;
using kerv_test_support::error_of;

void set_axis(BrfRecordText& text, const std::string& prefix) {
    text.set("flight", prefix + ".min", -30);
    text.set("flight", prefix + ".max", 30);
    text.set("flight", prefix + ".acc", 60);
    text.set("flight", prefix + ".dacc", 90);
}

// A record of `id` with the given retail name and shape that builds a configuration.
AircraftRecord record(AircraftId id, const std::string& name, const std::string& shape,
                      const std::function<void(BrfRecordText&)>& edit = {}) {
    // Every identity reads from the same record; the identity, name and shape are set after.
    BrfRecordText text = kerv_test_support::pt_record(AircraftId::F18);
    text.set("flight", "vtLimitDown", 0);
    text.set("flight", "flags", 0);
    for (const char* prefix : {"_brv.x", "puffRot.x", "puffRot.y", "puffRot.z"})
        set_axis(text, prefix);
    if (edit)
        edit(text);
    auto read = kerv_formats::aircraft::read_pt_aircraft(text.bytes());
    if (!read)
        throw std::logic_error("fixture does not read: " + read.error().message);
    read->identity = id;
    read->name = name;
    read->shape = shape;
    return std::move(*read);
}

template <class Model> std::string outcome(const FormatResult<Model>& result) {
    return error_of(result);
}

TEST(TypeModels, EachConstructorChecksItsAircraft) {
    using Build = std::function<std::string(const AircraftRecord&)>;
    const auto f22 = [](const AircraftRecord& r) { return outcome(build_f22_flight_model(r)); };
    const auto f18 = [](const AircraftRecord& r) { return outcome(build_f18_flight_model(r)); };
    const auto mig21 = [](const AircraftRecord& r) { return outcome(build_mig21_flight_model(r)); };
    const struct {
        AircraftId id;
        const char* name;
        const char* shape;
        Build build;
        std::string expected;
    } cases[] = {
        {AircraftId::F22, "F-22", "F22.SH", f22, "<ok>"},
        {AircraftId::F22n, "F-22", "F22.SH", f22,
         "aircraft identity does not match F22FlightModel"},
        {AircraftId::F22n, "F-22", "F22N.SH", f22, "<ok>"},
        {AircraftId::Faxx, "F-22", "F22N.SH", f22, "<ok>"},
        {AircraftId::F22, "F-22", "F22N.SH", f22,
         "aircraft identity does not match F22FlightModel"},
        // Any identity byte flies the F/A-18D model when name and shape match.
        {AircraftId::Mig17, "F/A-18D", "F18.SH", f18, "<ok>"},
        {AircraftId::F18, "F/A-18", "F18.SH", f18,
         "aircraft identity does not match F18FlightModel"},
        {AircraftId::Mig21, "MiG-21", "MIG21.SH", mig21, "<ok>"},
        {AircraftId::Mig23, "MiG-21", "MIG21.SH", mig21,
         "aircraft identity does not match Mig21FlightModel"},
        {AircraftId::Mig21, "MiG-21", "MIG23.SH", mig21,
         "aircraft identity does not match Mig21FlightModel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.build(record(c.id, c.name, c.shape)), c.expected) << c.name << " " << c.shape;
}

TEST(TypeModels, GroundClearanceAndTuningConstants) {
    const auto clearance = [](const auto& model) {
        EXPECT_TRUE(model.has_value()) << model.error().message;
        EXPECT_EQ(model->configuration->tuning, kerv_sim::models::config::standard_tuning());
        EXPECT_EQ(model->configuration->equipment.deployment_seconds, 3.0);
        EXPECT_EQ(model->configuration->equipment.afterburner_throttle, 0.95);
        return model->configuration->equipment.ground_clearance_ft;
    };
    EXPECT_EQ(
        clearance(build_rafale_c_flight_model(record(AircraftId::Rafale, "RAFALE", "RAF.SH"))),
        8.0);
    EXPECT_EQ(clearance(build_f14d_flight_model(record(AircraftId::F14, "F-14", "F14.SH"))), 8.0);
    EXPECT_EQ(clearance(build_x31_flight_model(record(AircraftId::X31, "X-31", "F31.SH"))),
              5.333333333333333);
    EXPECT_EQ(clearance(build_mig29_flight_model(record(AircraftId::Mig29, "MiG-29", "MIG29.SH"))),
              6.666666666667);
    EXPECT_NE(6.666666666667, 20.0 / 3.0);
    EXPECT_EQ(clearance(build_su27_flight_model(record(AircraftId::Su27, "Su-27", "SU27.SH"))),
              7.666666666667);
    EXPECT_NE(7.666666666667, 23.0 / 3.0);
    EXPECT_EQ(clearance(build_su25_flight_model(record(AircraftId::Su25, "Su-25", "SU25.SH"))),
              7.666666666667);
    EXPECT_EQ(clearance(build_mig23_flight_model(record(AircraftId::Mig23, "MiG-23", "MIG23.SH"))),
              6.666666666667);
    EXPECT_EQ(clearance(build_su35_flight_model(record(AircraftId::Su35, "Su-35", "SU35.SH"))),
              7.333333333333);
    EXPECT_EQ(clearance(build_f22_flight_model(record(AircraftId::Faxx, "F-22", "F22N.SH"))),
              7.666666666667);

    EXPECT_EQ(kerv_sim::models::config::standard_tuning(),
              (kerv_sim::models::config::Tuning{1.8, 0.2, 0.1, 0.7, 0.12, 0.5, 0.8, 0.35, 2.0, 1.25,
                                                70000.0, 8.0, 0.8, 18.0}));

    const auto a4 = build_a4e_flight_model(record(AircraftId::A4E, "A-4E", "A4.SH"));
    EXPECT_EQ(clearance(a4), 8.666666666666666);
    // The A-4E carries its hybrid roll axis next to the roll axis it read.
    ASSERT_TRUE(a4->configuration->controls.has_value());
    EXPECT_EQ(a4->configuration->controls->hybrid_roll,
              (kerv_sim::models::control::LoadedAxis{-648, 648, 1296, 2592}));
    EXPECT_EQ(a4->configuration->controls->roll,
              (kerv_sim::models::control::LoadedAxis{-30, 30, 60, 90}));

    const auto broken =
        build_a4e_flight_model(record(AircraftId::A4E, "A-4E", "A4.SH",
                                      [](BrfRecordText& t) { t.set("flight", "_brv.x.acc", 0); }));
    EXPECT_EQ(error_of(broken), "invalid aircraft control response");
}

TEST(TypeModels, CopiesOfAModelShareItsConfiguration) {
    const FlightModel model = *build_f18_flight_model(record(AircraftId::F18, "F/A-18D", "F18.SH"));
    const FlightModel copy = model;
    EXPECT_EQ(model.index(), 1u);
    EXPECT_EQ(model_configuration(copy).get(), model_configuration(model).get());
}

TEST(VarietyModel, RegistryAndIdentity) {
    EXPECT_EQ(error_of(build_variety_flight_model(record(AircraftId::F18, "F/A-18D", "F18.SH"))),
              "unregistered variety aircraft");
    EXPECT_EQ(error_of(build_variety_flight_model(record(AircraftId::F4E, "F-4", "F4E.SH"))),
              "<ok>");
    EXPECT_EQ(error_of(build_variety_flight_model(record(AircraftId::F4G, "F-4", "F4E.SH"))),
              "variety aircraft identity does not match its exact PT");
    EXPECT_EQ(error_of(build_variety_flight_model(record(AircraftId::F4E, "F-4", "F4.SH"))),
              "variety aircraft identity does not match its exact PT");
}

TEST(VarietyModel, TuningSpeedFractionHookAndControls) {
    const struct {
        AircraftId id;
        const char* name;
        const char* shape;
        double alignment;
        double level_fraction;
        double clearance;
    } cases[] = {
        {AircraftId::C130, "C-130", "C130.SH", 0.4, 0.96, 14.0},
        {AircraftId::Il76, "IL-76", "IL76.SH", 0.4, 0.96, 16.666666666666668},
        {AircraftId::A310, "A310", "A310.SH", 0.3, 0.96, 14.0},
        {AircraftId::F15, "F-15", "F15.SH", 0.7, 1.0, 9.0},
        {AircraftId::Ah64, "AH-64", "APA.SH", 0.7, 1.0, 7.666666666666667},
        {AircraftId::Mig17, "MiG-17", "M17.SH", 0.7, 1.0, 4.666666666666667},
    };
    for (const auto& c : cases) {
        // Bit 1 of the flags is the hook.
        const auto model = build_variety_flight_model(
            record(c.id, c.name, c.shape, [](BrfRecordText& t) { t.set("flight", "flags", 2); }));
        ASSERT_TRUE(model.has_value()) << c.name << ": " << model.error().message;
        const Configuration& config = *model->configuration;
        EXPECT_EQ(model->id, c.id);
        EXPECT_EQ(config.tuning.alignment_rate, c.alignment) << c.name;
        EXPECT_EQ(config.aerodynamics.level_speed_fraction, c.level_fraction) << c.name;
        EXPECT_EQ(config.equipment.ground_clearance_ft, c.clearance) << c.name;
        EXPECT_TRUE(config.hook_available) << c.name;
        EXPECT_TRUE(config.controls.has_value()) << c.name;
    }
    const auto no_hook = build_variety_flight_model(record(AircraftId::F15, "F-15", "F15.SH"));
    EXPECT_FALSE(no_hook->configuration->hook_available);
}

TEST(VarietyModel, CruisePowerComesFromTheHookForLiftAircraftOnly) {
    const AircraftRecord ch47 = record(AircraftId::Ch47, "CH-47", "CH47.SH");
    const auto plain = build_variety_flight_model(ch47);
    ASSERT_TRUE(plain.has_value()) << plain.error().message;
    ASSERT_NE(plain->lift, nullptr);
    EXPECT_EQ(plain->lift->kind, kerv_sim::flight::powered::params::PoweredLiftKind::Helicopter);
    EXPECT_FALSE(plain->cruise_power.has_value());

    int calls = 0;
    const CruisePower hook = [&](const PoweredLift& lift, const Configuration& config) {
        ++calls;
        EXPECT_EQ(lift.rotor->max_thrust_lbf, 1.17 * config.mass.max_takeoff_lbs);
        return std::optional<double>(1234.5);
    };
    EXPECT_EQ(build_variety_flight_model(ch47, hook)->cruise_power, 1234.5);
    const auto f15 = build_variety_flight_model(record(AircraftId::F15, "F-15", "F15.SH"), hook);
    EXPECT_EQ(f15->lift, nullptr);
    EXPECT_FALSE(f15->cruise_power.has_value());
    EXPECT_EQ(calls, 1);
}

TEST(VarietyModel, CorrectedConfigurationIsValidatedAgain) {
    // Scaled by 25/7, a 60000-ft point passes 200000 ft.
    const auto high = [](BrfRecordText& t) {
        const std::vector<kerv_test_support::EnvelopeRowText> rows{
            {-1, {{100, 0}, {300, 0}, {300, 10000}, {100, 10000}}},
            {0, {{90, 0}, {400, 0}, {400, 30000}, {90, 30000}}},
            {1, {{120, 0}, {500, 0}, {450, 60000}, {150, 60000}}}};
        kerv_test_support::pt_set_envelopes(t, rows);
    };
    EXPECT_EQ(error_of(build_variety_flight_model(record(AircraftId::V22, "V-22", "V22.SH", high))),
              "invalid flight envelopes (1G required)");
    EXPECT_EQ(
        error_of(build_variety_flight_model(record(AircraftId::C130, "C-130", "C130.SH", high))),
        "<ok>");
}

TEST(VarietyModel, CorrectedAircraftRefuseNativeMode) {
    const auto corrected =
        build_variety_flight_model(record(AircraftId::Ac130, "AC-130U", "AC130.SH"));
    ASSERT_TRUE(corrected.has_value()) << corrected.error().message;
    ASSERT_TRUE(corrected->configuration->joined_native.has_value());
    EXPECT_EQ(
        error_of(kerv_sim::models::config::resolve_native_configuration(*corrected->configuration)),
        "edited host configuration differs from resolved native configuration; native "
        "activation is unavailable");
    const auto plain = build_variety_flight_model(record(AircraftId::Il76, "IL-76", "IL76.SH"));
    EXPECT_EQ(
        error_of(kerv_sim::models::config::resolve_native_configuration(*plain->configuration)),
        "<ok>");
}

AircraftRecord bare(AircraftId id, std::vector<Envelope> envelopes) {
    AircraftRecord r;
    r.identity = id;
    r.envelopes = std::move(envelopes);
    return r;
}

std::vector<double> altitudes(const Envelope& e) {
    std::vector<double> out;
    for (const EnvelopePoint& p : e.points)
        out.push_back(p.altitude_ft);
    return out;
}

TEST(VarietyEnvelopes, SpeedScalingAfterThePeak) {
    const auto v22 =
        variety_envelopes(bare(AircraftId::V22, {{1, {{100, 0}, {200, 7000}, {300, 0}}}}));
    ASSERT_EQ(v22.size(), 1u);
    EXPECT_EQ(v22[0].points,
              (std::vector<EnvelopePoint>{{100, 0}, {200, 25000}, {634.6153846153846, 0}}));

    // The scaled speed never falls below the peak's; a NaN product takes the peak speed.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto ah64 = variety_envelopes(
        bare(AircraftId::Ah64, {{2, {{100, 0}, {300, 9000}, {200, 5000}, {nan, 0}}}}));
    EXPECT_EQ(ah64[0].points[0], (EnvelopePoint{100, 0}));
    EXPECT_EQ(ah64[0].points[2].speed, 300.0);
    EXPECT_EQ(ah64[0].points[3].speed, 300.0);
    EXPECT_EQ(ah64[0].points[2].altitude_ft, 5000.0);

    // No correction: a plain copy.
    const std::vector<Envelope> retail{{1, {{100, 0}, {200, 7000}, {300, 0}}}};
    EXPECT_EQ(variety_envelopes(bare(AircraftId::F15, retail)), retail);
}

TEST(VarietyEnvelopes, AirspeedLimitInsertsAltitudeSteps) {
    const auto e3 =
        variety_envelopes(bare(AircraftId::E3, {{1, {{100, 0}, {300, 30000}, {400, 0}}},
                                                {2, {{150, 9000}, {200, 12000}, {250, 9000}}}}));
    EXPECT_EQ(altitudes(e3[0]),
              (std::vector<double>{0, 30000, 25000, 20000, 15000, 10000, 5000, 0}));
    EXPECT_EQ(altitudes(e3[1]), (std::vector<double>{9000, 12000, 10000, 9000}));
    // Inserted speeds lie on the line between their neighbours (before the limit scales them).
    EXPECT_EQ(e3[0].points[1], (EnvelopePoint{300, 30000}));

    // Without a level-flight envelope nothing changes.
    const std::vector<Envelope> no_level{{2, {{100, 0}, {300, 30000}, {400, 0}}}};
    EXPECT_EQ(variety_envelopes(bare(AircraftId::E3, no_level)), no_level);
}

TEST(VarietyEnvelopes, AirlinerSeaLevelLimit) {
    const AirspeedLimit b747{{{0.0, 375.0}}, 0.92};
    const LimitSpeed sea_level = airspeed_limit_speed(b747, 0.0);
    EXPECT_EQ(sea_level.calibrated_knots, 375.0);
    EXPECT_EQ(sea_level.mach, 0.5667145017857979);
    EXPECT_EQ(sea_level.speed_fps, 632.6982221711562);
    EXPECT_EQ(airspeed_limit_speed(b747, std::nan("")).speed_fps,
              std::numeric_limits<double>::infinity());
    // Below the model's floor the altitude is clamped.
    EXPECT_EQ(airspeed_limit_speed(b747, -9000.0).speed_fps,
              airspeed_limit_speed(b747, -2000.0).speed_fps);
    EXPECT_THROW(airspeed_limit_speed(AirspeedLimit{{}, 0.9}, 0.0), std::logic_error);
    // Between rows the calibrated limit is interpolated; beyond the last it holds.
    const AirspeedLimit e3{{{0, 375}, {10000, 381}, {15000, 385}, {20000, 390}, {23000, 394}},
                           0.887};
    EXPECT_EQ(airspeed_limit_speed(e3, 12500).calibrated_knots, 383.0);
    EXPECT_EQ(airspeed_limit_speed(e3, 40000).calibrated_knots, 394.0);
    // High up the Mach limit decides.
    EXPECT_GT(airspeed_limit_speed(e3, 40000).mach, 0.887);

    const auto corrected =
        variety_envelopes(bare(AircraftId::B747, {{1, {{100, 0}, {150, 40000}, {800, 0}}},
                                                  {2, {{120, 0}, {160, 40000}, {900, 0}}}}));
    const EnvelopePoint& level_sea = corrected[0].points.back();
    EXPECT_EQ(level_sea.altitude_ft, 0.0);
    EXPECT_EQ(level_sea.speed, 800.0 * (632.6982221711562 / 800.0));
    // A faster load factor is held to the corrected level envelope.
    EXPECT_EQ(corrected[1].points.back().speed, level_sea.speed);
    // Points up to the peak stay.
    EXPECT_EQ(corrected[0].points[0], (EnvelopePoint{100, 0}));
    EXPECT_EQ(corrected[0].points[1], (EnvelopePoint{150, 40000}));
}

} // namespace
