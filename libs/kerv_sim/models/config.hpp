#pragma once
// The flight-model configuration of an aircraft type: masses, thrust and fuel flow,
// aerodynamic factors and envelopes, equipment timings, handling tuning and control response,
// built once from the retail aircraft record and then shared read-only by the flight model and
// every flight state flying it.
//
// Beside the floating-point values it keeps the retail flight profile and, joined to it, the
// retail (native) configuration of the fixed-point flight model built from the same record, or
// the reason why there is none. The native model may run only while the two still agree.

#include "kerv_formats/aircraft.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/diagnostic.hpp"
#include "kerv_formats/resource.hpp"
#include "kerv_sim/models/control.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_sim::models::config {

// The retail configuration the fixed-point flight model runs on.
using NativeConfiguration = kerv_formats::flight_model::Configuration;

// Seconds of one simulation tick, the shortest time a timing may take.
inline constexpr double kTickSeconds = 0.008333333333333333;

struct Mass {
    double empty_lbs = 0.0;
    // Internal fuel capacity.
    double internal_fuel_lbs = 0.0;
    double max_takeoff_lbs = 0.0;

    bool operator==(const Mass&) const = default;
};

struct Propulsion {
    double military_thrust_lbf = 0.0;
    double afterburner_thrust_lbf = 0.0;
    // The retail fuel consumption values, as read.
    double military_fuel_lbs_per_second = 0.0;
    double afterburner_fuel_lbs_per_second = 0.0;

    bool operator==(const Propulsion&) const = default;
};

struct Aerodynamics {
    // One per load factor, in record order.
    std::vector<kerv_formats::aircraft::Envelope> envelopes;
    // The retail loaded-drag and loaded-elevator percentages, as read.
    double loaded_drag_percent = 0.0;
    double loaded_elevator_percent = 0.0;
    // Drag while pulling g; the retail value with 8 fraction bits, unscaled.
    double g_pull_drag_f8 = 0.0;
    double roll_limit_rad_per_second = 0.0;
    // Lift of the flaps; the retail value with 8 fraction bits, unscaled.
    double flaps_lift_f8 = 0.0;
    // 1.0 unless a flight-model builder sets another fraction.
    double level_speed_fraction = 1.0;

    bool operator==(const Aerodynamics&) const = default;
};

struct Equipment {
    // Travel time of gear, flaps and the other deployables.
    double deployment_seconds = 0.0;
    // Afterburner spool time.
    double exhaust_seconds = 0.0;
    // Control lag.
    double control_seconds = 0.0;
    double throttle_rate_per_second = 0.0;
    // Throttle fraction (0..1) from which the afterburner lights.
    double afterburner_throttle = 0.0;
    double ground_clearance_ft = 0.0;

    bool operator==(const Equipment&) const = default;
};

struct Tuning {
    double legacy_roll_limit_rad_per_second = 0.0;
    double roll_response_seconds = 0.0;
    double pitch_response_seconds = 0.0;
    double alignment_rate = 0.0;
    double rudder_rate = 0.0;
    double sideslip_drag = 0.0;
    double sideslip_force = 0.0;
    double sideslip_roll = 0.0;
    double trim_degrees = 0.0;
    double pull_aoa_degrees_per_g = 0.0;
    double thrust_lapse_feet = 0.0;
    double tire_scrub_rate = 0.0;
    double rolling_deceleration = 0.0;
    double brake_deceleration = 0.0;

    bool operator==(const Tuning&) const = default;
};

// The tuning every flight-model builder starts from; some change the alignment rate.
constexpr Tuning standard_tuning() noexcept {
    return Tuning{1.8, 0.2, 0.1, 0.7, 0.12, 0.5, 0.8, 0.35, 2.0, 1.25, 70000.0, 8.0, 0.8, 18.0};
}

// The native configuration built from the same record, shared, or the text of the error that
// prevented it.
using JoinedNative = std::expected<std::shared_ptr<const NativeConfiguration>, std::string>;

struct Configuration {
    // Absent for aircraft without a retail control response.
    std::optional<control::Profile> controls;
    JoinedNative joined_native = std::unexpected(std::string("no native configuration joined"));
    Mass mass;
    Propulsion propulsion;
    Aerodynamics aerodynamics;
    // The retail flight profile: departure, landing limits, drag increments, velocity axes.
    kerv_formats::flight_model::FlightProfile native;
    Equipment equipment;
    bool hook_available = false;
    bool ejection_seat = false;
    bool multi_crew = false;
    Tuning tuning;
    // The retail turbulence sensitivity; never negative in a valid configuration.
    std::int16_t turbulence_percent = 0;
};

// Builds the configuration of an aircraft type from its record, completed with the caller's
// tuning and equipment, and validates it. A native configuration that cannot be built is not
// an error here: its reason is kept in `joined_native`.
kerv_formats::FormatResult<Configuration>
config_from_record(const kerv_formats::aircraft::AircraftRecord& record, const Tuning& tuning,
                   const Equipment& equipment);

// A numeric field of the PLANE block, else of the object fields, as a float; "missing flight
// field <key>" when neither holds it.
kerv_formats::FormatResult<double>
read_flight_field(const kerv_formats::aircraft::AircraftRecord& record, std::string_view key);

// The handling tuning as it is, or "invalid aircraft tuning": the response times and the thrust
// lapse take at least one tick, every other value is finite and not negative.
kerv_formats::FormatResult<Tuning> validate_tuning(const Tuning& tuning);

// The checks a configuration passes before anything uses it; the first failing group's
// message is returned.
kerv_formats::FormatResult<void> validate_flight_limits(const Configuration& configuration);

// The joined native configuration, provided the compared floating-point values still equal
// the native ones exactly; otherwise the reason why the native model is unavailable.
kerv_formats::FormatResult<std::shared_ptr<const NativeConfiguration>>
resolve_native_configuration(const Configuration& configuration);

} // namespace kerv_sim::models::config
