#pragma once
// The powered-lift parameters of the six aircraft that hover: two vectored-thrust jets, a
// tiltrotor and three helicopters. Plain immutable records, filled once when the aircraft's
// flight model is built (from per-aircraft constants, a few retail fields and the flight-model
// configuration) and then shared read-only by every flight state of that aircraft.
//
// Units follow the field-name suffixes: feet, square and cubic feet, ft/s, knots (`_kcas`:
// calibrated knots), degrees, degrees per second, seconds, pounds force, pounds per second,
// horsepower, revolutions per minute.

#include "kerv_formats/aircraft.hpp"
#include "kerv_sim/models/config.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace kerv_sim::flight::powered::params {

enum class RotorRotation : std::uint8_t {
    // Torque sign +1.
    CounterClockwise = 0,
    // Torque sign -1.
    Clockwise = 1,
};

// One main rotor with a tail rotor.
struct Single {
    RotorRotation rotation = RotorRotation::CounterClockwise;
    double tail_rotor_arm_ft = 0.0;
    bool operator==(const Single&) const = default;
};

// Two rotors, one behind the other.
struct Tandem {
    double hub_spacing_ft = 0.0;
    double interference = 0.0;
    double pitch_collective_degrees = 0.0;
    double pedal_cyclic_share = 0.0;
    double trim_tilt_degrees = 0.0;
    bool operator==(const Tandem&) const = default;
};

// Two rotors side by side.
struct SideBySide {
    double hub_spacing_ft = 0.0;
    bool operator==(const SideBySide&) const = default;
};

// The variant index is the layout's tag: Single 0, Tandem 1, SideBySide 2.
using RotorLayout = std::variant<Single, Tandem, SideBySide>;

struct TailRotorParameters {
    double radius_ft = 0.0;
    double tip_speed_fps = 0.0;
    double solidity = 0.0;
    double pedal_authority = 0.0;
    bool operator==(const TailRotorParameters&) const = default;
};

struct StubWing {
    double lift_area_ft2 = 0.0;
    double incidence_degrees = 0.0;
    double stall_degrees = 0.0;
    bool operator==(const StubWing&) const = default;
};

struct RotorcraftAirframe {
    // Along the body's forward, side and vertical axes.
    std::array<double, 3> flat_plate_ft2{};
    double tail_pitch_ft3 = 0.0;
    double tail_trim_degrees = 0.0;
    double fin_yaw_ft3 = 0.0;
    double fin_torque_share = 0.0;
    double half_track_ft = 0.0;
    std::optional<StubWing> stub_wing;
    bool operator==(const RotorcraftAirframe&) const = default;
};

struct RotorParameters {
    RotorLayout layout;
    double radius_ft = 0.0;
    double rotor_speed_rpm = 0.0;
    double solidity = 0.0;
    double max_thrust_lbf = 0.0;
    std::optional<double> rated_power_hp;
    double energy_seconds = 0.0;
    double never_exceed_kt = 0.0;
    std::optional<double> structural_kt;
    // Blade pitch at the bottom and the top of the collective range.
    std::array<double, 2> collective_degrees{};
    // Longitudinal and lateral cyclic limits.
    std::array<double, 2> cyclic_degrees{};
    double blowback = 0.0;
    double lock_number = 0.0;
    double hub_height_ft = 0.0;
    double hub_stiffness = 0.0;
    double profile_drag = 0.0;
    double ground_effect_constant = 0.0;
    double vortex_ring_rise = 0.0;
    std::optional<TailRotorParameters> tail_rotor;
    RotorcraftAirframe airframe;
    bool operator==(const RotorParameters&) const = default;
};

struct LiftEngines {
    double thrust_lbf = 0.0;
    double spool_seconds = 0.0;
    double start_nozzle_degrees = 0.0;
    double stop_nozzle_degrees = 0.0;
    double stop_speed_kt = 0.0;
    double fuel_lbs_per_second = 0.0;
    bool operator==(const LiftEngines&) const = default;
};

struct JetParameters {
    double nozzle_range_degrees = 0.0;
    double nozzle_rate_degrees_per_second = 0.0;
    double vertical_efficiency = 0.0;
    double spool_up_seconds = 0.0;
    double spool_down_seconds = 0.0;
    std::optional<LiftEngines> lift_engines;
    double span_ft = 0.0;
    double intake_arm_ft = 0.0;
    double jet_velocity_fps = 0.0;
    double jet_dihedral = 0.0;
    double half_track_ft = 0.0;
    bool operator==(const JetParameters&) const = default;
};

struct CorridorPoint {
    double nacelle_degrees = 0.0;
    // Absent: no lower limit.
    std::optional<double> minimum_kcas;
    double maximum_kcas = 0.0;
    bool operator==(const CorridorPoint&) const = default;
};

struct TiltrotorParameters {
    double nacelle_range_degrees = 0.0;
    double nacelle_rate_degrees_per_second = 0.0;
    double helicopter_nacelle_degrees = 0.0;
    double airplane_rotor_speed = 0.0;
    double rotor_speed_rate = 0.0;
    double wing_stall_kt = 0.0;
    double wingborne_roll_degrees_per_second = 0.0;
    double aft_lock_kcas = 0.0;
    double gear_limit_kcas = 0.0;
    double wing_download = 0.0;
    // In descending nacelle angle.
    std::vector<CorridorPoint> corridor;
    double differential_collective_degrees = 0.0;
    double differential_cyclic_degrees = 0.0;
    double wingborne_roll_acceleration_degrees = 0.0;
    bool operator==(const TiltrotorParameters&) const = default;
};

struct BodyParameters {
    std::array<double, 3> radii_of_gyration_ft{};
    bool operator==(const BodyParameters&) const = default;
};

struct HandlingTargets {
    // Roll, pitch, yaw.
    std::array<double, 3> hover_rates_degrees_per_second{};
    bool operator==(const HandlingTargets&) const = default;
};

enum class PoweredLiftKind : std::uint8_t {
    VectorJet = 0,
    Tiltrotor = 1,
    Helicopter = 2,
};

// VectorJet: `jet` only. Tiltrotor: `rotor` (SideBySide) and `tiltrotor`. Helicopter: `rotor`
// (Single with a tail rotor, or Tandem). `structural_kt` is present with every rotor.
struct PoweredLift {
    PoweredLiftKind kind = PoweredLiftKind::VectorJet;
    BodyParameters body;
    std::optional<RotorParameters> rotor;
    std::optional<JetParameters> jet;
    std::optional<TiltrotorParameters> tiltrotor;
    HandlingTargets targets;
    bool operator==(const PoweredLift&) const = default;
};

// The powered lift of an Av8, Yak141, V22, Ah64, Mi24 or Ch47 record; none for every other
// identity. Reads "vtLimitDown", "vtSpeed", "thrust" and "fuelConsumption" from the PLANE block
// (a missing or unreadable field counts as absent) and the maximum take-off weight and military
// thrust from the configuration. Never fails.
std::optional<PoweredLift>
powered_lift_from_record(const kerv_formats::aircraft::AircraftRecord& record,
                         const models::config::Configuration& configuration);

} // namespace kerv_sim::flight::powered::params
