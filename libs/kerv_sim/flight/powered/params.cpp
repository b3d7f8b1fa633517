#include "kerv_sim/flight/powered/params.hpp"

#include "kerv_formats/brf.hpp"
#include "kerv_sim/math.hpp"

#include <string_view>

namespace kerv_sim::flight::powered::params {

namespace {

using kerv_formats::aircraft::AircraftId;
using kerv_formats::aircraft::AircraftRecord;

// A PLANE-block number; a missing field and one that does not read count alike as absent.
std::optional<double> plane_number(const AircraftRecord& record, std::string_view key) {
    const kerv_formats::brf::BrfStatement* statement = record.flight_fields.find(key);
    if (statement == nullptr)
        return std::nullopt;
    const auto value = kerv_formats::brf::read_brf_number(*statement);
    if (!value.has_value())
        return std::nullopt;
    return static_cast<double>(*value);
}

constexpr double kDefaultNozzleDegrees = 100.0;
constexpr double kLiftEngineThrustLbf = 18000.0;

JetParameters jet(const AircraftRecord& record, double vertical_efficiency, double span_ft,
                  double intake_arm_ft, double half_track_ft) {
    JetParameters j;
    const auto limit_down = plane_number(record, "vtLimitDown");
    j.nozzle_range_degrees =
        limit_down.has_value() && *limit_down < 0.0 ? -*limit_down : kDefaultNozzleDegrees;
    const auto speed = plane_number(record, "vtSpeed");
    j.nozzle_rate_degrees_per_second =
        speed.has_value() && *speed > 0.0 ? *speed : kDefaultNozzleDegrees;
    j.vertical_efficiency = vertical_efficiency;
    j.spool_up_seconds = 0.8;
    j.spool_down_seconds = 0.6;
    j.span_ft = span_ft;
    j.intake_arm_ft = intake_arm_ft;
    j.jet_velocity_fps = 1200.0;
    j.jet_dihedral = 4.0;
    j.half_track_ft = half_track_ft;
    return j;
}

LiftEngines lift_engines(const AircraftRecord& record) {
    const auto thrust = plane_number(record, "thrust");
    const double divisor = thrust.has_value() && *thrust > 0.0 ? *thrust : 1.0;
    const double consumption = plane_number(record, "fuelConsumption").value_or(0.0);
    return LiftEngines{kLiftEngineThrustLbf,
                       2.0,
                       30.0,
                       20.0,
                       200.0,
                       2.0 * kLiftEngineThrustLbf * consumption / divisor};
}

// The values every rotor shares.
RotorParameters rotor(RotorLayout layout, double radius_ft, double rpm, double solidity) {
    RotorParameters r;
    r.layout = layout;
    r.radius_ft = radius_ft;
    r.rotor_speed_rpm = rpm;
    r.solidity = solidity;
    r.profile_drag = 0.008;
    r.ground_effect_constant = 2.7;
    return r;
}

RotorcraftAirframe airframe(std::array<double, 3> flat_plate_ft2, double tail_pitch_ft3,
                            double tail_trim_degrees, double fin_yaw_ft3, double fin_torque_share,
                            double half_track_ft) {
    return RotorcraftAirframe{flat_plate_ft2,   tail_pitch_ft3, tail_trim_degrees, fin_yaw_ft3,
                              fin_torque_share, half_track_ft,  std::nullopt};
}

TiltrotorParameters v22_tiltrotor() {
    TiltrotorParameters t;
    t.nacelle_range_degrees = 97.5;
    t.nacelle_rate_degrees_per_second = 8.0;
    t.helicopter_nacelle_degrees = 87.0;
    t.airplane_rotor_speed = 0.84;
    t.rotor_speed_rate = 0.06;
    t.wing_stall_kt = 110.0;
    t.wingborne_roll_degrees_per_second = 45.0;
    t.aft_lock_kcas = 200.0;
    t.gear_limit_kcas = 140.0;
    t.wing_download = 0.1;
    t.corridor = {{85.0, std::nullopt, 100.0}, {80.0, 30.0, 130.0}, {60.0, 60.0, 160.0},
                  {45.0, 75.0, 180.0},         {30.0, 90.0, 200.0}, {15.0, 100.0, 200.0},
                  {0.0, 110.0, 280.0}};
    t.differential_collective_degrees = 2.0;
    t.differential_cyclic_degrees = 4.0;
    t.wingborne_roll_acceleration_degrees = 90.0;
    return t;
}

PoweredLift lift(PoweredLiftKind kind, std::array<double, 3> radii,
                 std::array<double, 3> hover_rates) {
    PoweredLift l;
    l.kind = kind;
    l.body.radii_of_gyration_ft = radii;
    l.targets.hover_rates_degrees_per_second = hover_rates;
    return l;
}

} // namespace

std::optional<PoweredLift> powered_lift_from_record(const AircraftRecord& record,
                                                    const models::config::Configuration& config) {
    const double max_takeoff = config.mass.max_takeoff_lbs;
    const double military_thrust = config.propulsion.military_thrust_lbf;

    switch (record.identity) {
    case AircraftId::Av8: {
        PoweredLift l = lift(PoweredLiftKind::VectorJet, {4.5, 8.5, 9.5}, {50.0, 20.0, 20.0});
        l.jet = jet(record, 0.75, 30.33, 9.0, 8.5);
        return l;
    }
    case AircraftId::Yak141: {
        PoweredLift l = lift(PoweredLiftKind::VectorJet, {4.5, 11.0, 12.0}, {50.0, 20.0, 20.0});
        l.jet = jet(record, 0.92, 33.1, 10.0, 7.0);
        l.jet->lift_engines = lift_engines(record);
        return l;
    }
    case AircraftId::V22: {
        PoweredLift l = lift(PoweredLiftKind::Tiltrotor, {9.0, 10.0, 12.5}, {45.0, 30.0, 30.0});
        RotorParameters r = rotor(SideBySide{46.5}, 19.04, 397.0, 0.105);
        r.max_thrust_lbf = military_thrust;
        r.rated_power_hp = max_takeoff * 11316.0 / 52600.0;
        r.energy_seconds = 1.6;
        r.never_exceed_kt = 280.0;
        r.structural_kt = 280.0;
        r.collective_degrees = {0.0, 20.0};
        r.cyclic_degrees = {8.0, 8.0};
        r.blowback = 0.1;
        r.lock_number = 4.0;
        r.hub_height_ft = 8.0;
        r.hub_stiffness = 0.2;
        r.vortex_ring_rise = 1.3;
        r.airframe = airframe({52.0, 200.0, 400.0}, 0.0, 0.0, 0.0, 0.0, 7.0);
        l.rotor = r;
        l.tiltrotor = v22_tiltrotor();
        return l;
    }
    case AircraftId::Ah64: {
        PoweredLift l = lift(PoweredLiftKind::Helicopter, {3.2, 8.5, 8.3}, {90.0, 45.0, 90.0});
        RotorParameters r =
            rotor(Single{RotorRotation::CounterClockwise, 30.0}, 24.0, 289.0, 0.0928);
        r.max_thrust_lbf = military_thrust;
        r.energy_seconds = 1.8;
        r.never_exceed_kt = 197.0;
        r.structural_kt = 197.0;
        r.collective_degrees = {1.0, 15.0};
        r.cyclic_degrees = {12.0, 22.0};
        r.blowback = 0.05;
        r.lock_number = 2.4;
        r.hub_height_ft = 6.5;
        r.hub_stiffness = 1.5;
        r.vortex_ring_rise = 1.3;
        r.tail_rotor = TailRotorParameters{4.6, 700.0, 0.2, 1.25};
        r.airframe = airframe({65.0, 300.0, 450.0}, 5000.0, -2.0, 2000.0, 0.2, 3.3);
        l.rotor = r;
        return l;
    }
    case AircraftId::Mi24: {
        PoweredLift l = lift(PoweredLiftKind::Helicopter, {3.5, 10.0, 10.0}, {90.0, 40.0, 80.0});
        RotorParameters r = rotor(Single{RotorRotation::Clockwise, 34.0}, 28.4, 240.0, 0.078);
        r.max_thrust_lbf = military_thrust;
        r.rated_power_hp = 3315.25;
        r.energy_seconds = 2.0;
        r.never_exceed_kt = 190.0;
        r.structural_kt = 190.0;
        r.collective_degrees = {1.0, 16.0};
        r.cyclic_degrees = {9.0, 20.0};
        r.blowback = 0.05;
        r.lock_number = 3.5;
        r.hub_height_ft = 7.5;
        r.hub_stiffness = 1.5;
        r.vortex_ring_rise = 1.3;
        r.tail_rotor = TailRotorParameters{6.4, 700.0, 0.15, 2.4};
        r.airframe = airframe({34.0, 300.0, 500.0}, 3000.0, -2.0, 2500.0, 0.2, 4.9);
        r.airframe.stub_wing = StubWing{320.0, 14.0, 15.0};
        l.rotor = r;
        return l;
    }
    case AircraftId::Ch47: {
        PoweredLift l = lift(PoweredLiftKind::Helicopter, {5.5, 13.8, 13.5}, {45.0, 25.0, 45.0});
        RotorParameters r = rotor(Tandem{38.9, 0.3, 1.32, 0.85, 2.5}, 30.0, 225.0, 0.062);
        r.max_thrust_lbf = 1.17 * max_takeoff;
        r.rated_power_hp = 7762.12 * math::pow(max_takeoff / 54000.0, 1.5);
        r.energy_seconds = 2.5;
        r.never_exceed_kt = 190.0;
        r.structural_kt = 190.0;
        r.collective_degrees = {1.0, 17.0};
        r.cyclic_degrees = {8.0, 9.0};
        r.blowback = 0.12;
        r.lock_number = 4.0;
        r.hub_height_ft = 8.0;
        r.hub_stiffness = 1.0;
        r.vortex_ring_rise = 2.0;
        r.airframe = airframe({70.0, 250.0, 150.0}, 4000.0, 0.0, 1500.0, 0.0, 5.0);
        l.rotor = r;
        return l;
    }
    default:
        return std::nullopt;
    }
}

} // namespace kerv_sim::flight::powered::params
