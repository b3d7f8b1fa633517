#pragma once
// Choosing an aircraft's flight model from its type record, and installing a new configuration
// into a model after validating it.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/resource.hpp"
#include "kerv_sim/flight/powered/cruise_power.hpp"
#include "kerv_sim/models/config.hpp"
#include "kerv_sim/models/variety.hpp"

namespace kerv_sim::flight::model {

// An aircraft's flight model: the variety model or one of the twelve per-type models, each
// holding its shared configuration. Copying a handle shares the configuration.
using FlightModelHandle = models::variety::FlightModel;

// The handling tuning check the configuration validation runs; callers outside it use it here.
using models::config::validate_tuning;

// Identities C130..A310 build the variety model (its error passes unchanged). Every other
// identity looks up the record's aircraft name and shape file among the per-type models (both
// compared exactly) and builds that model, whose error passes unchanged; any other name or
// shape gives "aircraft has no registered flight model".
kerv_formats::FormatResult<FlightModelHandle> select_flight_model(
    const kerv_formats::aircraft::AircraftRecord& record,
    const models::variety::CruisePower& cruise_power = powered::cruise_power::rotor_cruise_power);

// Validates `configuration` and, when it passes, makes it the handle's shared configuration;
// on failure the handle keeps its old one and the validation error is returned.
kerv_formats::FormatResult<void> build_exact_model(FlightModelHandle& handle,
                                                   models::config::Configuration configuration);

} // namespace kerv_sim::flight::model
