#include "kerv_sim/flight/model.hpp"

#include "kerv_sim/flight/setup.hpp"
#include "kerv_sim/flight/test_fixtures.hpp"

#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::model::build_exact_model;
using kerv_sim::flight::model::FlightModelHandle;
using kerv_sim::flight::model::select_flight_model;
using kerv_sim::flight::test::aircraft_record;
using kerv_sim::models::variety::model_configuration;
using kerv_test_support::error_of;

TEST(SelectFlightModel, EachPerTypeRowSelectsItsModel) {
    const struct {
        AircraftId id;
        const char* name;
        const char* shape;
        std::size_t variant;
    } rows[] = {
        {AircraftId::F18, "F/A-18D", "F18.SH", 1},  {AircraftId::Rafale, "RAFALE", "RAF.SH", 2},
        {AircraftId::F14, "F-14", "F14.SH", 3},     {AircraftId::A4E, "A-4E", "A4.SH", 4},
        {AircraftId::X31, "X-31", "F31.SH", 5},     {AircraftId::Mig29, "MiG-29", "MIG29.SH", 6},
        {AircraftId::Su27, "Su-27", "SU27.SH", 7},  {AircraftId::Mig21, "MiG-21", "MIG21.SH", 8},
        {AircraftId::Su25, "Su-25", "SU25.SH", 9},  {AircraftId::Mig23, "MiG-23", "MIG23.SH", 10},
        {AircraftId::Su35, "Su-35", "SU35.SH", 11}, {AircraftId::F22, "F-22", "F22.SH", 12},
        {AircraftId::F22n, "F-22", "F22N.SH", 12},  {AircraftId::Faxx, "F-22", "F22N.SH", 12},
        {AircraftId::C130, "C-130", "C130.SH", 0},  {AircraftId::Ah64, "AH-64", "APA.SH", 0},
    };
    for (const auto& row : rows) {
        const auto model = select_flight_model(aircraft_record(row.id, row.name, row.shape));
        ASSERT_TRUE(model.has_value())
            << row.name << " " << row.shape << ": " << model.error().message;
        EXPECT_EQ(model->index(), row.variant) << row.name << " " << row.shape;
        EXPECT_NE(model_configuration(*model), nullptr);
    }
}

TEST(SelectFlightModel, RefusalsPassTheRightMessage) {
    const struct {
        AircraftId id;
        const char* name;
        const char* shape;
        const char* error;
    } rows[] = {
        // Names and shapes compare exactly, case included.
        {AircraftId::Mig29, "MiG-29", "mig29.sh", "aircraft has no registered flight model"},
        {AircraftId::F18, "F/A-18C", "F18.SH", "aircraft has no registered flight model"},
        {AircraftId::F18, "Unknown", "F18.SH", "aircraft has no registered flight model"},
        {AircraftId::F22, "F-22", "F22X.SH", "aircraft has no registered flight model"},
        {AircraftId::X31, "X-31", "X31.SH", "aircraft has no registered flight model"},
        // The row matches; the per-type model refuses a mismatched identity.
        {AircraftId::F22n, "F-22", "F22.SH", "aircraft identity does not match F22FlightModel"},
        {AircraftId::F22, "F-22", "F22N.SH", "aircraft identity does not match F22FlightModel"},
        {AircraftId::Su27, "MiG-29", "MIG29.SH",
         "aircraft identity does not match Mig29FlightModel"},
        // Variety identities never reach the per-type table; the variety error passes.
        {AircraftId::C130, "F/A-18D", "F18.SH",
         "variety aircraft identity does not match its exact PT"},
        {AircraftId::F4G, "F-4", "F4E.SH", "variety aircraft identity does not match its exact PT"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(error_of(select_flight_model(aircraft_record(row.id, row.name, row.shape))),
                  row.error)
            << row.name << " " << row.shape;
    }
}

TEST(BuildExactModel, RefusalKeepsTheOldConfiguration) {
    FlightModelHandle handle =
        *select_flight_model(aircraft_record(AircraftId::F18, "F/A-18D", "F18.SH"));
    const auto old = model_configuration(handle);
    const long holders = old.use_count();

    auto refused = *old;
    refused.tuning.trim_degrees = -1.0;
    EXPECT_EQ(error_of(build_exact_model(handle, refused)), "invalid aircraft tuning");
    EXPECT_EQ(model_configuration(handle).get(), old.get());
    EXPECT_EQ(old.use_count(), holders);

    auto accepted = *old;
    accepted.mass.empty_lbs += 100.0;
    ASSERT_EQ(error_of(build_exact_model(handle, accepted)), "<ok>");
    EXPECT_NE(model_configuration(handle).get(), old.get());
    EXPECT_EQ(model_configuration(handle)->mass.empty_lbs, old->mass.empty_lbs + 100.0);
    EXPECT_EQ(old.use_count(), holders - 1);
    EXPECT_EQ(handle.index(), 1u);
}

TEST(BuildExactModel, ReplacesTheVarietyConfigurationAndKeepsItsLift) {
    FlightModelHandle handle =
        *select_flight_model(aircraft_record(AircraftId::Ch47, "CH-47", "CH47.SH"));
    const auto& variety = std::get<kerv_sim::models::variety::VarietyFlightModel>(handle);
    const auto lift = variety.lift;
    auto edited = *variety.configuration;
    edited.mass.internal_fuel_lbs += 1.0;
    ASSERT_EQ(error_of(build_exact_model(handle, edited)), "<ok>");
    EXPECT_EQ(variety.configuration->mass.internal_fuel_lbs, edited.mass.internal_fuel_lbs);
    EXPECT_EQ(variety.lift, lift);
}

TEST(FlightStateCopy, SharesTheModelAndCopiesTheRest) {
    auto original = kerv_sim::flight::test::exact_state();
    kerv_sim::aircraft_systems::push_system_message(original.systems, "first");
    const auto config = model_configuration(original.model);
    const long holders = config.use_count();
    {
        auto clone = original;
        EXPECT_EQ(config.use_count(), holders + 1);
        EXPECT_EQ(model_configuration(clone.model).get(), config.get());
        clone.systems.messages[0] = "changed";
        kerv_sim::aircraft_systems::push_system_message(clone.systems, "second");
        EXPECT_EQ(original.systems.messages, std::vector<std::string>{"first"});
    }
    EXPECT_EQ(config.use_count(), holders);
    EXPECT_EQ(model_configuration(original.model)->mass.empty_lbs, 20000.0);
}

} // namespace
