#include "kerv_sim/models/control.hpp"

#include "kerv_formats/aircraft.hpp"
#include "kerv_test_support/brf_records.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace kerv_sim::models::control;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;
using kerv_test_support::BrfRecordText;

constexpr double kDeg = 0.017453292519943295;
constexpr double kTick = 1.0 / 120.0;

using kerv_test_support::error_of;

void set_axis(BrfRecordText& text, const std::string& prefix, const LoadedAxis& axis) {
    text.set("flight", prefix + ".min", axis.minimum);
    text.set("flight", prefix + ".max", axis.maximum);
    text.set("flight", prefix + ".acc", axis.acceleration);
    text.set("flight", prefix + ".dacc", axis.deceleration);
}

// Each axis distinct, so an axis read under the wrong prefix shows.
BrfRecordText fixture() {
    BrfRecordText text = kerv_test_support::pt_record(AircraftId::F14);
    set_axis(text, "_brv.x", {-30, 30, 60, 90});
    set_axis(text, "puffRot.x", {-1, 2, 3, 4});
    set_axis(text, "puffRot.y", {-5, 6, 7, 8});
    set_axis(text, "puffRot.z", {-9, 10, 11, 12});
    return text;
}

AircraftRecord read(const BrfRecordText& text) {
    const auto bytes = text.bytes();
    auto record = kerv_formats::aircraft::read_pt_aircraft(bytes);
    if (!record)
        throw std::logic_error("fixture does not read: " + record.error().message);
    return std::move(*record);
}

TEST(ControlResponse, ReadsRollAndAuxiliaryAxesFromThePlaneBlock) {
    const auto profile = read_control_response(read(fixture()));
    ASSERT_TRUE(profile.has_value()) << error_of(profile);
    EXPECT_EQ(profile->roll, (LoadedAxis{-30, 30, 60, 90}));
    EXPECT_EQ(profile->auxiliary[0], (LoadedAxis{-1, 2, 3, 4}));
    EXPECT_EQ(profile->auxiliary[1], (LoadedAxis{-5, 6, 7, 8}));
    EXPECT_EQ(profile->auxiliary[2], (LoadedAxis{-9, 10, 11, 12}));
    EXPECT_FALSE(profile->hybrid_roll.has_value());
}

TEST(ControlResponse, AxisLimitsAreChecked) {
    struct Case {
        LoadedAxis axis;
        bool valid;
    };
    const std::vector<Case> cases{
        {{-30, 30, 60, 90}, true},  {{0, 0, 1, 1}, true},        {{-30, 30, 0, 90}, false},
        {{1, 30, 60, 90}, false},   {{-30, -1, 60, 90}, false},  {{-30, 30, 60, 0}, false},
        {{-30, 30, -5, 90}, false}, {{-30, 30, 60, -90}, false},
    };
    for (const Case& c : cases) {
        BrfRecordText text = fixture();
        set_axis(text, "_brv.x", c.axis);
        const auto axis = read_control_axis(read(text), "_brv.x");
        SCOPED_TRACE(testing::Message() << c.axis.minimum << " " << c.axis.maximum << " "
                                        << c.axis.acceleration << " " << c.axis.deceleration);
        if (c.valid)
            EXPECT_EQ(axis, c.axis);
        else
            EXPECT_EQ(error_of(axis), "invalid aircraft control response");
    }
}

TEST(ControlResponse, FieldsComeOnlyFromThePlaneBlock) {
    AircraftRecord record = read(fixture());
    const auto statement = *record.flight_fields.find("puffRot.y.acc");
    record.flight_fields.fields.erase("puffRot.y.acc");
    EXPECT_EQ(error_of(read_control_response(record)), "missing control field puffRot.y.acc");

    // The object fields are not a fallback for control fields.
    record.object_fields.fields.emplace("puffRot.y.acc", statement);
    EXPECT_EQ(error_of(read_control_response(record)), "missing control field puffRot.y.acc");
}

TEST(ControlResponse, FieldErrors) {
    for (const std::string operand : {"40000", "-40000"}) {
        AircraftRecord record = read(fixture());
        *record.flight_fields.find("_brv.x.dacc") = {"dword", operand};
        EXPECT_EQ(error_of(read_control_field(record, "_brv.x", "dacc")), "control field overflow")
            << operand;
    }

    // The number reader's own error reaches the caller unchanged.
    AircraftRecord record = read(fixture());
    kerv_formats::brf::BrfStatement* statement = record.flight_fields.find("puffRot.z.max");
    statement->keyword = "string";
    const auto expected = kerv_formats::brf::read_brf_number(*statement);
    ASSERT_FALSE(expected.has_value());
    const auto profile = read_control_response(record);
    ASSERT_FALSE(profile.has_value());
    EXPECT_EQ(profile.error(), expected.error());
}

TEST(ControlSurfaceDeflection, MovesAtTheAxisRates) {
    const LoadedAxis axis{-30, 30, 60, 90};
    struct Case {
        const char* what;
        double current_degrees;
        double command;
        double expected_degrees;
    };
    const std::vector<Case> cases{
        {"full command", 0.0, 1.0, 0.5},
        {"small commands move at a quarter of the rate", 0.0, 0.1, 0.125},
        {"no command returns at the deceleration rate", 10.0, 0.0, 9.25},
        {"negative zero is no command", 10.0, -0.0, 9.25},
        {"reversing adds half the deceleration", 10.0, -1.0, 10.0 - 0.875},
        {"negative full command", 0.0, -1.0, -0.5},
        {"commands beyond full are clamped", 0.0, 7.0, 0.5},
        {"negative clamped too", -10.0, -7.0, -10.5},
        {"no reversal bonus on the same side", 20.0, 0.5, 20.0 - 0.25},
    };
    for (const Case& c : cases) {
        const double result =
            control_surface_deflection(c.current_degrees * kDeg, c.command, axis, 1.0, kTick);
        EXPECT_NEAR(result / kDeg, c.expected_degrees, 1e-9) << c.what;
    }
}

TEST(ControlSurfaceDeflection, TargetsFollowTheSignedLimitAndScale) {
    // An asymmetric axis and a long step, so that every case settles on its target.
    const LoadedAxis axis{-20, 30, 60, 90};
    struct Case {
        double command;
        double scale;
        double expected_degrees;
    };
    const std::vector<Case> cases{
        {1.0, 1.0, 30.0},   {-1.0, 1.0, -20.0}, {0.5, 1.0, 15.0},
        {-0.5, 1.0, -10.0}, {1.0, 0.5, 15.0},   {0.0, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        const double result =
            control_surface_deflection(5.0 * kDeg, c.command, axis, c.scale, 10.0);
        EXPECT_NEAR(result / kDeg, c.expected_degrees, 1e-9) << c.command << " scale " << c.scale;
    }
}

TEST(ControlSurfaceDeflection, LandsOnItsTargetExactly) {
    const LoadedAxis axis{-30, 30, 60, 90};
    const double target = 1.0 * (30.0 * kDeg * 1.0);
    for (const double short_by_degrees : {0.1, 0.5, 1e-7}) {
        const double current = target - short_by_degrees * kDeg;
        EXPECT_EQ(control_surface_deflection(current, 1.0, axis, 1.0, kTick), target)
            << short_by_degrees;
    }
    // A surface at its target stays there.
    EXPECT_EQ(control_surface_deflection(target, 1.0, axis, 1.0, kTick), target);
}

TEST(ControlSurfaceDeflection, NanCommandCentresTheSurface) {
    const LoadedAxis axis{-30, 30, 60, 90};
    const double result = control_surface_deflection(
        10.0 * kDeg, std::numeric_limits<double>::quiet_NaN(), axis, 1.0, kTick);
    EXPECT_NEAR(result / kDeg, 9.25, 1e-9);
}

TEST(ControlSurfaceDeflection, NegativeTimeStepIsAProgrammingError) {
    const LoadedAxis axis{-30, 30, 60, 90};
    EXPECT_THROW(control_surface_deflection(0.0, 1.0, axis, 1.0, -kTick), std::logic_error);
}

} // namespace
