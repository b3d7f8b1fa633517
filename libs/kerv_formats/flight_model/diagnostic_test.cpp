#include "kerv_formats/flight_model/diagnostic.hpp"

#include "kerv_test_support/brf_records.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace kerv_formats::flight_model;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::flight_model::diagnostic::flight_model_diagnostic;
using kerv_test_support::BrfRecordText;

using kerv_test_support::error_of;

BrfRecordText fixture() {
    BrfRecordText text = kerv_test_support::pt_record(AircraftId::F18);
    text.set("flight", "vtLimitDown", 0);
    return text;
}

AircraftRecord read(const BrfRecordText& text) {
    const auto bytes = text.bytes();
    auto record = kerv_formats::aircraft::read_pt_aircraft(bytes);
    if (!record)
        throw std::logic_error("fixture does not read: " + record.error().message);
    return std::move(*record);
}

TEST(FlightModelDiagnostic, GathersEveryParameter) {
    const BrfRecordText text = fixture();
    const AircraftRecord record = read(text);
    const auto config = flight_model_diagnostic(record);
    ASSERT_TRUE(config.has_value()) << error_of(config);

    const auto flight = [&](std::string_view name) {
        return static_cast<std::int32_t>(text.number("flight", name));
    };
    const auto object = [&](std::string_view name) {
        return static_cast<std::int32_t>(text.number("object", name));
    };
    const auto axis = [&](std::string_view base) {
        const std::string b(base);
        return AxisLimits{static_cast<std::int16_t>(flight(b + ".min")),
                          static_cast<std::int16_t>(flight(b + ".max")),
                          static_cast<std::int16_t>(flight(b + ".acc")),
                          static_cast<std::int16_t>(flight(b + ".dacc"))};
    };

    EXPECT_EQ(config->profile, *read_stall_spin_crash_params(record.flight_fields));
    EXPECT_EQ(config->envelopes, record.envelopes);
    EXPECT_EQ(config->structure[0], flight("structure[0]"));
    EXPECT_EQ(config->structure[1], flight("structure[1]"));
    EXPECT_EQ(config->g_range[0], flight("envMin"));
    EXPECT_EQ(config->g_range[1], flight("envMax"));
    EXPECT_EQ(config->tail.nominal_max_g, flight("envMax"));
    EXPECT_EQ(config->axes,
              (std::array<AxisLimits, 3>{axis("_brv.x"), axis("_brv.y"), axis("_brv.z")}));
    EXPECT_EQ(config->tail.rudder, axis("rudderYaw"));
    EXPECT_EQ(config->tail.slip, flight("rudderSlip"));
    EXPECT_EQ(config->tail.bank, flight("rudderBank"));
    EXPECT_EQ(config->tail.puff,
              (std::array<AxisLimits, 3>{axis("puffRot.x"), axis("puffRot.y"), axis("puffRot.z")}));
    EXPECT_EQ(config->empty_weight, object("weight"));
    EXPECT_EQ(config->max_weight, flight("maxTakeoffWeight"));
    EXPECT_EQ(config->max_altitude_f8, object("maxAlt"));
    EXPECT_EQ(config->minimum_speed, object("_minSpeed"));
    EXPECT_EQ(config->drag, flight("coefDrag"));
    EXPECT_EQ(config->pull_drag, flight("_gpullDrag"));
    EXPECT_EQ(config->drag_loading, flight("loadedDrag"));
    EXPECT_EQ(config->pull_loading, flight("loadedGpullDrag"));
    EXPECT_EQ(config->elevator_loading, flight("loadedElevator"));
    EXPECT_EQ(config->aileron_loading, flight("loadedAileron"));
    EXPECT_EQ(config->thrust, flight("thrust"));
    EXPECT_EQ(config->ab_thrust, flight("aftThrust"));
    EXPECT_EQ(config->flaps_lift, flight("flapsLift"));
    EXPECT_EQ(config->pull_aoa, flight("gpullAOA"));
    EXPECT_EQ(config->low_speed_span, flight("lowAOASpeed"));
    EXPECT_EQ(config->low_speed_pitch, flight("lowAOAPitch"));
}

TEST(FlightModelDiagnostic, NoLiftIsBitThreeOfTheFlightFlags) {
    for (const auto& [flags, expected] :
         {std::pair{8, true}, std::pair{0x7F7, false}, std::pair{0x408, true}}) {
        BrfRecordText text = fixture();
        text.set("flight", "flags", flags);
        text.set("object", "flags", flags ^ 8); // the object part's flags are not consulted
        const auto config = flight_model_diagnostic(read(text));
        ASSERT_TRUE(config.has_value()) << error_of(config);
        EXPECT_EQ(config->no_lift, expected) << flags;
    }
}

TEST(FlightModelDiagnostic, MaxAltitudeWithTheCaretIsInUnitsOf256Feet) {
    const struct {
        std::int64_t value;
        bool caret;
        const char* error;
        std::int32_t expected;
    } cases[] = {
        {50000, true, nullptr, 12800000},        {50000, false, nullptr, 50000},
        {9000000, true, "altitude overflow", 0}, {-9000000, true, "altitude overflow", 0},
        {9000000, false, nullptr, 9000000},
    };
    for (const auto& c : cases) {
        BrfRecordText text = fixture();
        text.set("object", "maxAlt", c.value);
        text.field("object", "maxAlt").caret = c.caret;
        const auto config = flight_model_diagnostic(read(text));
        if (c.error != nullptr) {
            EXPECT_EQ(error_of(config), c.error) << c.value;
        } else {
            ASSERT_TRUE(config.has_value()) << error_of(config);
            EXPECT_EQ(config->max_altitude_f8, c.expected) << c.value;
        }
    }
}

TEST(FlightModelDiagnostic, VerticalTakeoffAircraftAreRefusedFirst) {
    BrfRecordText text = fixture();
    text.set("flight", "vtLimitDown", 1);
    AircraftRecord record = read(text);
    // Even a broken profile is not looked at.
    record.flight_fields.fields.erase("stallDelay");
    EXPECT_EQ(error_of(flight_model_diagnostic(record)),
              "diagnostic requires reviewed non-VTOL aircraft");

    record.flight_fields.fields.erase("vtLimitDown");
    EXPECT_EQ(error_of(flight_model_diagnostic(record)), "missing diagnostic field vtLimitDown");
}

TEST(FlightModelDiagnostic, FieldErrorsPassThrough) {
    const struct {
        const char* what;
        const char* key;
        const char* keyword; // empty: the key is removed from the flight part
        const char* operand;
        const char* expected;
    } cases[] = {
        {"profile error", "crashPitch", "byte", "5", "flight profile expected word"},
        {"structure outside a word", "structure[0]", "dword", "40000", "diagnostic word overflow"},
        {"envMin outside a word", "envMin", "dword", "-40000", "diagnostic word overflow"},
        {"missing axis part", "_brv.y.dacc", "", "", "missing diagnostic field _brv.y.dacc"},
        {"missing tail axis", "puffRot.z.min", "", "", "missing diagnostic field puffRot.z.min"},
        {"missing loading term", "loadedAileron", "", "", "missing diagnostic field loadedAileron"},
        {"unreadable thrust", "aftThrust", "dword", "lots", "invalid BRF number"},
    };
    for (const auto& c : cases) {
        AircraftRecord record = read(fixture());
        if (std::string_view(c.keyword).empty()) {
            record.flight_fields.fields.erase(c.key);
        } else {
            record.flight_fields.fields[c.key] =
                kerv_formats::brf::BrfStatement{c.keyword, c.operand, false};
        }
        EXPECT_EQ(error_of(flight_model_diagnostic(record)), c.expected) << c.what;
    }
}

TEST(FlightModelDiagnostic, FieldsAreLookedUpInTheFlightPartFirst) {
    AircraftRecord record = read(fixture());
    // "weight" lives in the object part; a flight-part field of the same name wins.
    record.flight_fields.fields["weight"] =
        kerv_formats::brf::BrfStatement{"dword", "77777", false};
    const auto config = flight_model_diagnostic(record);
    ASSERT_TRUE(config.has_value()) << error_of(config);
    EXPECT_EQ(config->empty_weight, 77777);
}

} // namespace
