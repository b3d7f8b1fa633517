#pragma once
// The flight models an aircraft can fly: twelve per-type models, each for one aircraft the
// system models on its own, and the variety model shared by the 23 further aircraft, whose
// behaviour comes from the retail record with a few corrections to its flight envelopes.
// Every constructor re-checks that the record is the aircraft it was made for.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/resource.hpp"
#include "kerv_sim/flight/powered/params.hpp"
#include "kerv_sim/models/config.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kerv_sim::models::variety {

using SharedConfiguration = std::shared_ptr<const config::Configuration>;
using flight::powered::params::PoweredLift;

// The per-type models: each holds its validated configuration, shared.
struct F18FlightModel {
    SharedConfiguration configuration;
};
struct RafaleCFlightModel {
    SharedConfiguration configuration;
};
struct F14DFlightModel {
    SharedConfiguration configuration;
};
struct A4EFlightModel {
    SharedConfiguration configuration;
};
struct X31FlightModel {
    SharedConfiguration configuration;
};
struct Mig29FlightModel {
    SharedConfiguration configuration;
};
struct Su27FlightModel {
    SharedConfiguration configuration;
};
struct Mig21FlightModel {
    SharedConfiguration configuration;
};
struct Su25FlightModel {
    SharedConfiguration configuration;
};
struct Mig23FlightModel {
    SharedConfiguration configuration;
};
struct Su35FlightModel {
    SharedConfiguration configuration;
};
struct F22FlightModel {
    SharedConfiguration configuration;
};

struct VarietyFlightModel {
    kerv_formats::aircraft::AircraftId id = kerv_formats::aircraft::AircraftId::C130;
    SharedConfiguration configuration;
    // The helicopters, the tiltrotor and the vertical take-off jets.
    std::shared_ptr<const PoweredLift> lift;
    // Cruise power of the lift, ft lbf/s, when it has one.
    std::optional<double> cruise_power;
};

// The variant order is the model's tag.
using FlightModel = std::variant<VarietyFlightModel, F18FlightModel, RafaleCFlightModel,
                                 F14DFlightModel, A4EFlightModel, X31FlightModel, Mig29FlightModel,
                                 Su27FlightModel, Mig21FlightModel, Su25FlightModel,
                                 Mig23FlightModel, Su35FlightModel, F22FlightModel>;

// The shared configuration of any model.
const SharedConfiguration& model_configuration(const FlightModel& model);

// Constructors of the per-type models: "aircraft identity does not match <model>" for another
// aircraft; errors of the configuration pass through.
kerv_formats::FormatResult<F18FlightModel>
build_f18_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<RafaleCFlightModel>
build_rafale_c_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<F14DFlightModel>
build_f14d_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<A4EFlightModel>
build_a4e_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<X31FlightModel>
build_x31_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<Mig29FlightModel>
build_mig29_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<Su27FlightModel>
build_su27_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<Mig21FlightModel>
build_mig21_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<Su25FlightModel>
build_su25_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<Mig23FlightModel>
build_mig23_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<Su35FlightModel>
build_su35_flight_model(const kerv_formats::aircraft::AircraftRecord& record);
kerv_formats::FormatResult<F22FlightModel>
build_f22_flight_model(const kerv_formats::aircraft::AircraftRecord& record);

// The equipment every model starts from, with its ground clearance.
config::Equipment standard_equipment(double ground_clearance_ft);

// The cruise power of a powered lift for a configuration, or none. The variety builder asks
// it for every aircraft with a powered lift; until the rotor model provides one, the default
// answers none.
using CruisePower =
    std::function<std::optional<double>(const PoweredLift&, const config::Configuration&)>;
std::optional<double> no_cruise_power(const PoweredLift& lift,
                                      const config::Configuration& configuration);

// The variety model of an identity from C130 to A310: "unregistered variety aircraft" for any
// other identity, "variety aircraft identity does not match its exact PT" when the name or
// shape differs from the registry. The corrected configuration is validated again and its
// error returned.
kerv_formats::FormatResult<VarietyFlightModel>
build_variety_flight_model(const kerv_formats::aircraft::AircraftRecord& record,
                           const CruisePower& cruise_power = no_cruise_power);

// The record's envelopes with the corrections of its identity (a plain copy for identities
// without one). Every envelope must have at least one point, as every read record does.
std::vector<kerv_formats::aircraft::Envelope>
variety_envelopes(const kerv_formats::aircraft::AircraftRecord& record);

// A calibrated-airspeed table (altitude ft, knots; at least one row, altitudes ascending) with a
// Mach limit.
struct AirspeedLimit {
    std::vector<std::pair<double, double>> table;
    double mach_limit = 0.0;
};

struct LimitSpeed {
    double calibrated_knots = 0.0;
    // The Mach number of the calibrated airspeed, before the limit.
    double mach = 0.0;
    // True airspeed of the limit, ft/s; infinity for a NaN altitude.
    double speed_fps = 0.0;
};

// The speed an airspeed and Mach limit allows at an altitude (clamped to -2000..100000 ft). An
// empty table is a programming error (std::logic_error).
LimitSpeed airspeed_limit_speed(const AirspeedLimit& limit, double altitude_ft);

} // namespace kerv_sim::models::variety
