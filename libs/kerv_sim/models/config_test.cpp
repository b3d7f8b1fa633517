#include "kerv_sim/models/config.hpp"

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/flight_model/diagnostic.hpp"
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

using namespace kerv_sim::models::config;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;
using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;
using kerv_formats::aircraft::Envelope;
using kerv_formats::flight_model::diagnostic::flight_model_diagnostic;
using kerv_test_support::BrfRecordText;

constexpr double kDeg = 0.017453292519943295;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using kerv_test_support::error_of;

constexpr Equipment kEquipment{2.5, 1.5, 0.25, 0.75, 0.9, 6.0};

void set_axis(BrfRecordText& text, const std::string& prefix, int min, int max, int acc, int dacc) {
    text.set("flight", prefix + ".min", min);
    text.set("flight", prefix + ".max", max);
    text.set("flight", prefix + ".acc", acc);
    text.set("flight", prefix + ".dacc", dacc);
}

// A record that builds a configuration and a native configuration for `id`.
BrfRecordText fixture(AircraftId id = AircraftId::F18) {
    BrfRecordText text = kerv_test_support::pt_record(id);
    text.set("flight", "vtLimitDown", 0);
    text.set("flight", "flags", 0);
    set_axis(text, "_brv.x", -30, 120, 60, 90);
    set_axis(text, "puffRot.x", -1, 2, 3, 4);
    set_axis(text, "puffRot.y", -5, 6, 7, 8);
    set_axis(text, "puffRot.z", -9, 10, 11, 12);
    return text;
}

AircraftRecord read(const BrfRecordText& text) {
    const auto bytes = text.bytes();
    auto record = kerv_formats::aircraft::read_pt_aircraft(bytes);
    if (!record)
        throw std::logic_error("fixture does not read: " + record.error().message);
    return std::move(*record);
}

FormatResult<Configuration> build(const AircraftRecord& record) {
    return config_from_record(record, standard_tuning(), kEquipment);
}

Configuration valid_configuration() {
    auto config = build(read(fixture()));
    if (!config)
        throw std::logic_error("fixture does not build: " + config.error().message);
    return std::move(*config);
}

TEST(FlightConfiguration, TakesEachValueFromItsRetailField) {
    const BrfRecordText text = fixture();
    const AircraftRecord record = read(text);
    const auto config = build(record);
    ASSERT_TRUE(config.has_value()) << error_of(config);

    const auto flight = [&](std::string_view name) {
        return static_cast<double>(text.number("flight", name));
    };
    EXPECT_EQ(config->mass, (Mass{20000.0, 10000.0, 50000.0}));
    EXPECT_EQ(config->propulsion,
              (Propulsion{30000.0, flight("aftThrust"), flight("fuelConsumption"),
                          flight("aftFuelConsumption")}));
    EXPECT_EQ(config->aerodynamics.envelopes, record.envelopes);
    EXPECT_EQ(config->aerodynamics.loaded_drag_percent, flight("loadedDrag"));
    EXPECT_EQ(config->aerodynamics.loaded_elevator_percent, flight("loadedElevator"));
    EXPECT_EQ(config->aerodynamics.g_pull_drag_f8, flight("_gpullDrag"));
    EXPECT_EQ(config->aerodynamics.roll_limit_rad_per_second, 120.0 * kDeg);
    EXPECT_EQ(config->aerodynamics.flaps_lift_f8, flight("flapsLift"));
    EXPECT_EQ(config->aerodynamics.level_speed_fraction, 1.0);
    EXPECT_EQ(config->turbulence_percent, flight("turbulencePercent"));
    EXPECT_EQ(config->native,
              *kerv_formats::flight_model::read_stall_spin_crash_params(record.flight_fields));
    EXPECT_EQ(config->equipment, kEquipment);
    EXPECT_EQ(config->tuning, standard_tuning());
    EXPECT_FALSE(config->ejection_seat);
    EXPECT_FALSE(config->multi_crew);

    ASSERT_TRUE(config->joined_native.has_value()) << config->joined_native.error();
    ASSERT_NE(*config->joined_native, nullptr);
    EXPECT_EQ(**config->joined_native, *flight_model_diagnostic(record));
}

TEST(FlightConfiguration, CrewFlagsAreBitsFourAndTwo) {
    struct Case {
        int flags;
        bool ejection_seat;
        bool multi_crew;
    };
    for (const Case& c : {Case{16, true, false}, Case{4, false, true}, Case{20, true, true},
                          Case{8 | 2 | 1 | 32, false, false}, Case{-1, true, true}}) {
        BrfRecordText text = fixture();
        text.set("flight", "flags", c.flags);
        const auto config = build(read(text));
        ASSERT_TRUE(config.has_value()) << error_of(config);
        EXPECT_EQ(config->ejection_seat, c.ejection_seat) << c.flags;
        EXPECT_EQ(config->multi_crew, c.multi_crew) << c.flags;
    }
}

TEST(FlightConfiguration, HookAndControlResponseFollowTheIdentity) {
    for (const AircraftId id : kerv_formats::aircraft::all_aircraft_ids()) {
        const auto name = kerv_formats::aircraft::aircraft_id_name(id);
        // The reader ties a record to its identity; the configuration looks only at the
        // identity it was given.
        AircraftRecord record = read(fixture());
        record.identity = id;
        const auto config = build(record);
        ASSERT_TRUE(config.has_value()) << name << ": " << error_of(config);

        const bool hook = id == AircraftId::F18 || id == AircraftId::F14 || id == AircraftId::A4E ||
                          id == AircraftId::F22n || id == AircraftId::Faxx;
        EXPECT_EQ(config->hook_available, hook) << name;

        const bool fighter = static_cast<int>(id) >= static_cast<int>(AircraftId::F14) &&
                             static_cast<int>(id) <= static_cast<int>(AircraftId::Faxx);
        ASSERT_EQ(config->controls.has_value(), fighter) << name;
        if (fighter) {
            EXPECT_EQ(config->controls->roll,
                      (kerv_sim::models::control::LoadedAxis{-30, 120, 60, 90}))
                << name;
            EXPECT_EQ(config->controls->auxiliary[2],
                      (kerv_sim::models::control::LoadedAxis{-9, 10, 11, 12}))
                << name;
        }
    }
}

TEST(FlightConfiguration, BrokenControlResponseFailsOnlyWhereItIsRead) {
    for (const AircraftId id : {AircraftId::F18, AircraftId::Rafale, AircraftId::C130}) {
        BrfRecordText text = fixture();
        text.set("flight", "puffRot.x.acc", 0);
        AircraftRecord record = read(text);
        record.identity = id;
        EXPECT_EQ(error_of(build(record)), "<ok>") << kerv_formats::aircraft::aircraft_id_name(id);
    }
    BrfRecordText text = fixture(AircraftId::F14);
    text.set("flight", "puffRot.x.acc", 0);
    EXPECT_EQ(error_of(build(read(text))), "invalid aircraft control response");
}

TEST(FlightConfiguration, MissingPlaneFlagsComesFirst) {
    BrfRecordText text = fixture(AircraftId::F14);
    text.set("flight", "puffRot.x.acc", 0);
    AircraftRecord record = read(text);
    record.flight_fields.fields.erase("flags");
    record.flight_fields.fields.erase("turbulencePercent");
    // The object part's flags are not the PLANE flags.
    ASSERT_NE(record.object_fields.find("flags"), nullptr);
    EXPECT_EQ(error_of(build(record)), "missing PLANE flags");
}

TEST(FlightConfiguration, FlightFieldsPreferThePlaneBlock) {
    AircraftRecord record = read(fixture());
    ASSERT_EQ(record.flight_fields.find("weight"), nullptr);
    EXPECT_EQ(read_flight_field(record, "weight"), 20000.0);

    record.flight_fields.fields.emplace("weight",
                                        kerv_formats::brf::BrfStatement{"dword", "25000"});
    EXPECT_EQ(read_flight_field(record, "weight"), 25000.0);

    // Found in the object fields only, the value still counts.
    const auto fuel = *record.flight_fields.find("internalFuel");
    record.flight_fields.fields.erase("internalFuel");
    EXPECT_EQ(error_of(read_flight_field(record, "internalFuel")),
              "missing flight field internalFuel");
    EXPECT_EQ(error_of(build(record)), "missing flight field internalFuel");
    record.object_fields.fields.emplace("internalFuel", fuel);
    const auto config = build(record);
    ASSERT_TRUE(config.has_value()) << error_of(config);
    EXPECT_EQ(config->mass.empty_lbs, 25000.0);
    EXPECT_EQ(config->mass.internal_fuel_lbs, 10000.0);
}

TEST(FlightConfiguration, NumberReaderErrorsPassThrough) {
    for (const char* name : {"flags", "aftFuelConsumption", "flapsLift", "turbulencePercent"}) {
        AircraftRecord record = read(fixture());
        kerv_formats::brf::BrfStatement* statement = record.flight_fields.find(name);
        ASSERT_NE(statement, nullptr) << name;
        statement->keyword = "string";
        const auto expected = kerv_formats::brf::read_brf_number(*statement);
        ASSERT_FALSE(expected.has_value());
        const auto config = build(record);
        ASSERT_FALSE(config.has_value()) << name;
        EXPECT_EQ(config.error(), expected.error()) << name;
    }
}

TEST(FlightConfiguration, TurbulencePercent) {
    {
        AircraftRecord record = read(fixture());
        const auto statement = *record.flight_fields.find("turbulencePercent");
        record.flight_fields.fields.erase("turbulencePercent");
        record.object_fields.fields.emplace("turbulencePercent", statement);
        EXPECT_EQ(error_of(build(record)), "missing turbulencePercent");
    }
    struct Case {
        const char* keyword;
        const char* operand;
        const char* expected;
    };
    for (const Case& c : {Case{"dword", "32768", "turbulencePercent outside signed word"},
                          Case{"dword", "-32769", "turbulencePercent outside signed word"},
                          Case{"word", "-1", "negative turbulencePercent"},
                          Case{"dword", "32767", "<ok>"}, Case{"word", "0", "<ok>"}}) {
        AircraftRecord record = read(fixture());
        *record.flight_fields.find("turbulencePercent") = {c.keyword, c.operand};
        EXPECT_EQ(error_of(build(record)), c.expected) << c.operand;
    }
}

TEST(FlightConfiguration, NativeFailureIsKeptAsTheReason) {
    BrfRecordText text = fixture();
    text.set("flight", "vtLimitDown", 5);
    const AircraftRecord record = read(text);
    const auto native = flight_model_diagnostic(record);
    ASSERT_FALSE(native.has_value());

    const auto config = build(record);
    ASSERT_TRUE(config.has_value()) << error_of(config);
    ASSERT_FALSE(config->joined_native.has_value());
    EXPECT_EQ(config->joined_native.error(), native.error().message);
    EXPECT_EQ(error_of(resolve_native_configuration(*config)),
              "native flight configuration unavailable: " + native.error().message);
}

TEST(FlightConfiguration, ValidationFailureDropsTheConfiguration) {
    Tuning tuning = standard_tuning();
    tuning.roll_response_seconds = 0.0;
    EXPECT_EQ(error_of(config_from_record(read(fixture()), tuning, kEquipment)),
              "invalid aircraft tuning");
    Equipment equipment = kEquipment;
    equipment.control_seconds = 0.0;
    EXPECT_EQ(error_of(config_from_record(read(fixture()), standard_tuning(), equipment)),
              "invalid mass, propulsion, aerodynamic or equipment configuration");
}

using Edit = std::function<void(Configuration&)>;
struct EditCase {
    const char* what;
    Edit edit;
    const char* expected;
};

Envelope envelope(std::int32_t g, std::size_t points, double speed = 100.0,
                  double altitude_ft = 1000.0) {
    Envelope e;
    e.g = g;
    e.points.assign(points, {speed, altitude_ft});
    return e;
}

TEST(FlightConfiguration, ValidationGroups) {
    constexpr const char* kOk = "<ok>";
    constexpr const char* kTurbulence = "negative turbulencePercent";
    constexpr const char* kMass =
        "invalid mass, propulsion, aerodynamic or equipment configuration";
    constexpr const char* kEnvelopes = "invalid flight envelopes (1G required)";
    constexpr const char* kNative = "invalid native flight limits";
    constexpr const char* kTuning = "invalid aircraft tuning";
    const auto envelopes = [](std::vector<Envelope> list) {
        return [list](Configuration& c) { c.aerodynamics.envelopes = list; };
    };

    const std::vector<EditCase> cases{
        {"unchanged", [](Configuration&) {}, kOk},
        {"negative turbulence", [](Configuration& c) { c.turbulence_percent = -1; }, kTurbulence},
        {"turbulence before mass",
         [](Configuration& c) {
             c.turbulence_percent = -1;
             c.mass.empty_lbs = 0.0;
         },
         kTurbulence},
        // Masses.
        {"empty zero", [](Configuration& c) { c.mass.empty_lbs = 0.0; }, kMass},
        {"empty NaN", [](Configuration& c) { c.mass.empty_lbs = kNaN; }, kMass},
        {"thrust infinite", [](Configuration& c) { c.propulsion.military_thrust_lbf = kInf; },
         kMass},
        {"roll limit zero",
         [](Configuration& c) { c.aerodynamics.roll_limit_rad_per_second = 0.0; }, kMass},
        {"level fraction zero", [](Configuration& c) { c.aerodynamics.level_speed_fraction = 0.0; },
         kMass},
        {"fuel negative zero", [](Configuration& c) { c.mass.internal_fuel_lbs = -0.0; }, kOk},
        {"fuel negative", [](Configuration& c) { c.mass.internal_fuel_lbs = -1.0; }, kMass},
        {"ab thrust zero", [](Configuration& c) { c.propulsion.afterburner_thrust_lbf = 0.0; },
         kOk},
        {"flaps lift NaN", [](Configuration& c) { c.aerodynamics.flaps_lift_f8 = kNaN; }, kMass},
        {"clearance negative", [](Configuration& c) { c.equipment.ground_clearance_ft = -0.5; },
         kMass},
        {"throttle rate infinite",
         [](Configuration& c) { c.equipment.throttle_rate_per_second = kInf; }, kMass},
        {"max takeoff equals empty plus fuel",
         [](Configuration& c) {
             c.mass = {20000.0, 10000.0, 30000.0};
         },
         kOk},
        {"max takeoff below empty plus fuel",
         [](Configuration& c) {
             c.mass = {20000.0, 10000.0, 29999.0};
         },
         kMass},
        {"control one tick", [](Configuration& c) { c.equipment.control_seconds = 1.0 / 120.0; },
         kOk},
        {"deployment under a tick",
         [](Configuration& c) { c.equipment.deployment_seconds = 0.008; }, kMass},
        {"exhaust infinite", [](Configuration& c) { c.equipment.exhaust_seconds = kInf; }, kMass},
        {"afterburner throttle one",
         [](Configuration& c) { c.equipment.afterburner_throttle = 1.0; }, kOk},
        {"afterburner throttle zero",
         [](Configuration& c) { c.equipment.afterburner_throttle = 0.0; }, kOk},
        {"afterburner throttle above one",
         [](Configuration& c) { c.equipment.afterburner_throttle = 1.0000001; }, kMass},
        {"afterburner throttle NaN",
         [](Configuration& c) { c.equipment.afterburner_throttle = kNaN; }, kMass},
        {"mass before envelopes",
         [](Configuration& c) {
             c.mass.empty_lbs = -1.0;
             c.aerodynamics.envelopes.clear();
         },
         kMass},
        // Envelopes.
        {"no envelopes", envelopes({}), kEnvelopes},
        {"no 1 g envelope", envelopes({envelope(0, 4), envelope(2, 4)}), kEnvelopes},
        {"65 envelopes", envelopes(std::vector<Envelope>(65, envelope(1, 4))), kEnvelopes},
        {"64 envelopes", envelopes(std::vector<Envelope>(64, envelope(1, 4))), kOk},
        {"2 points", envelopes({envelope(1, 4), envelope(2, 2)}), kEnvelopes},
        {"3 and 20 points", envelopes({envelope(1, 3), envelope(2, 20)}), kOk},
        {"21 points", envelopes({envelope(1, 21)}), kEnvelopes},
        {"g -20 and 30", envelopes({envelope(-20, 4), envelope(1, 4), envelope(30, 4)}), kOk},
        {"g -21", envelopes({envelope(-21, 4), envelope(1, 4)}), kEnvelopes},
        {"g 31", envelopes({envelope(1, 4), envelope(31, 4)}), kEnvelopes},
        {"altitude 200000", envelopes({envelope(1, 4, 100.0, 200000.0)}), kOk},
        {"altitude 200001", envelopes({envelope(1, 4, 100.0, 200001.0)}), kEnvelopes},
        {"altitude negative", envelopes({envelope(1, 4, 100.0, -1.0)}), kEnvelopes},
        {"altitude NaN", envelopes({envelope(1, 4, 100.0, kNaN)}), kEnvelopes},
        {"speed negative", envelopes({envelope(1, 4, -1.0)}), kEnvelopes},
        {"speed infinite", envelopes({envelope(1, 4, kInf)}), kEnvelopes},
        {"speed zero", envelopes({envelope(1, 4, 0.0)}), kOk},
        // Flight profile.
        {"velocity axis reversed",
         [](Configuration& c) {
             c.native.velocity[1].minimum = 10;
             c.native.velocity[1].maximum = 9;
         },
         kNative},
        {"velocity axis single value",
         [](Configuration& c) {
             c.native.velocity[2].minimum = 9;
             c.native.velocity[2].maximum = 9;
         },
         kOk},
        {"negative acceleration", [](Configuration& c) { c.native.velocity[0].acceleration = -1; },
         kNative},
        {"negative deceleration", [](Configuration& c) { c.native.velocity[2].deceleration = -1; },
         kNative},
        {"negative landing roll", [](Configuration& c) { c.native.landing.roll_degrees = -1; },
         kNative},
        {"negative landing descent", [](Configuration& c) { c.native.landing.descent_fps = -1; },
         kNative},
        {"negative severity", [](Configuration& c) { c.native.departure.severity = -1; }, kNative},
        {"negative warning delay", [](Configuration& c) { c.native.departure.warning_delay = -1; },
         kNative},
        {"negative pitch down is not checked",
         [](Configuration& c) { c.native.departure.pitch_down = -1; }, kOk},
        // Tuning.
        {"roll response under a tick",
         [](Configuration& c) { c.tuning.roll_response_seconds = 0.008; }, kTuning},
        {"thrust lapse NaN", [](Configuration& c) { c.tuning.thrust_lapse_feet = kNaN; }, kTuning},
        {"legacy roll limit one tick",
         [](Configuration& c) { c.tuning.legacy_roll_limit_rad_per_second = 1.0 / 120.0; }, kOk},
        {"trim zero", [](Configuration& c) { c.tuning.trim_degrees = 0.0; }, kOk},
        {"trim negative zero", [](Configuration& c) { c.tuning.trim_degrees = -0.0; }, kOk},
        {"trim negative", [](Configuration& c) { c.tuning.trim_degrees = -1.0; }, kTuning},
        {"trim NaN", [](Configuration& c) { c.tuning.trim_degrees = kNaN; }, kTuning},
        {"roll response exactly one tick",
         [](Configuration& c) { c.tuning.roll_response_seconds = 0.008333333333333333; }, kOk},
        {"brake deceleration negative",
         [](Configuration& c) { c.tuning.brake_deceleration = -1.0; }, kTuning},
        {"alignment rate infinite", [](Configuration& c) { c.tuning.alignment_rate = kInf; },
         kTuning},
        {"native limits before tuning",
         [](Configuration& c) {
             c.native.landing.side_fps = -1;
             c.tuning.rudder_rate = -1.0;
         },
         kNative},
    };
    const Configuration base = valid_configuration();
    for (const EditCase& c : cases) {
        Configuration config = base;
        c.edit(config);
        EXPECT_EQ(error_of(validate_flight_limits(config)), c.expected) << c.what;
    }
}

TEST(FlightConfiguration, ResolvesTheNativeConfigurationOnlyWhileUnchanged) {
    constexpr const char* kOk = "<ok>";
    constexpr const char* kEdited = "edited host configuration differs from resolved native "
                                    "configuration; native activation is unavailable";
    const std::vector<EditCase> cases{
        {"unchanged", [](Configuration&) {}, kOk},
        {"empty mass", [](Configuration& c) { c.mass.empty_lbs += 1.0; }, kEdited},
        {"max takeoff", [](Configuration& c) { c.mass.max_takeoff_lbs -= 1.0; }, kEdited},
        {"thrust", [](Configuration& c) { c.propulsion.military_thrust_lbf = 29999.0; }, kEdited},
        {"afterburner thrust", [](Configuration& c) { c.propulsion.afterburner_thrust_lbf += 1.0; },
         kEdited},
        {"loaded drag", [](Configuration& c) { c.aerodynamics.loaded_drag_percent += 1.0; },
         kEdited},
        {"loaded elevator", [](Configuration& c) { c.aerodynamics.loaded_elevator_percent += 1.0; },
         kEdited},
        {"pull drag", [](Configuration& c) { c.aerodynamics.g_pull_drag_f8 += 0.5; }, kEdited},
        {"flaps lift NaN", [](Configuration& c) { c.aerodynamics.flaps_lift_f8 = kNaN; }, kEdited},
        {"roll limit",
         [](Configuration& c) {
             c.aerodynamics.roll_limit_rad_per_second =
                 std::nextafter(c.aerodynamics.roll_limit_rad_per_second, 10.0);
         },
         kEdited},
        {"envelope speed",
         [](Configuration& c) { c.aerodynamics.envelopes[1].points[2].speed += 1.0; }, kEdited},
        {"envelope altitude",
         [](Configuration& c) { c.aerodynamics.envelopes[0].points[0].altitude_ft = -0.5; },
         kEdited},
        {"envelope g", [](Configuration& c) { c.aerodynamics.envelopes[0].g = 5; }, kEdited},
        {"envelope point dropped",
         [](Configuration& c) { c.aerodynamics.envelopes[2].points.pop_back(); }, kEdited},
        {"envelope dropped", [](Configuration& c) { c.aerodynamics.envelopes.pop_back(); },
         kEdited},
        {"flight profile", [](Configuration& c) { c.native.drag.bay += 1; }, kEdited},
        {"flight profile flag",
         [](Configuration& c) { c.native.extended_warning = !c.native.extended_warning; }, kEdited},
        // Values the native model does not share do not matter.
        {"internal fuel", [](Configuration& c) { c.mass.internal_fuel_lbs = 1.0; }, kOk},
        {"fuel flow", [](Configuration& c) { c.propulsion.military_fuel_lbs_per_second = 1.0; },
         kOk},
        {"level fraction", [](Configuration& c) { c.aerodynamics.level_speed_fraction = 0.9; },
         kOk},
        {"tuning", [](Configuration& c) { c.tuning.alignment_rate = 0.3; }, kOk},
        {"controls", [](Configuration& c) { c.controls.reset(); }, kOk},
        {"turbulence", [](Configuration& c) { c.turbulence_percent = 3; }, kOk},
    };
    const Configuration base = valid_configuration();
    ASSERT_TRUE(base.joined_native.has_value());
    for (const EditCase& c : cases) {
        Configuration config = base;
        c.edit(config);
        const auto native = resolve_native_configuration(config);
        EXPECT_EQ(error_of(native), c.expected) << c.what;
        if (native.has_value()) {
            EXPECT_EQ(native->get(), base.joined_native->get()) << c.what;
        }
    }
}

} // namespace
