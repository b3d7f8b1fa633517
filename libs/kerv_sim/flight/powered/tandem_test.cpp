#include "kerv_sim/flight/powered/tandem.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/powered/bit_hash.hpp"
#include "kerv_sim/flight/powered/controls.hpp"
#include "kerv_sim/flight/powered/step_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using namespace kerv_sim::flight::powered;
namespace flight = kerv_sim::flight;
namespace fixtures = kerv_sim::flight::test;
using kerv_formats::aircraft::AircraftId;
using kerv_sim::flight::state::FlightState;

kerv_sim::models::config::Configuration ch47_configuration() {
    kerv_sim::models::config::Configuration c;
    c.mass = {23400.0, 6800.0, 50000.0};
    c.propulsion = {1.0, 0.0, 1.5, 0.0};
    c.aerodynamics.envelopes = {fixtures::level_envelope(0.0, 280.0)};
    c.equipment = kerv_sim::models::variety::standard_equipment(6.0);
    c.tuning = kerv_sim::models::config::standard_tuning();
    return c;
}

rotor::TandemRotorInputs inputs_of(const FlightState& s) {
    return *rotor::tandem_rotor_inputs(fixtures::lift_of(s), flight::state::configuration_of(s));
}

// A Ch47 at `altitude_ft` over level ground at 0, level, north, still air, engine running at
// full throttle, rotors at their governed speed, at the Attitude level.
FlightState ch47_state(double altitude_ft) {
    const auto c = ch47_configuration();
    auto s = fixtures::variety_state(AircraftId::Ch47,
                                     fixtures::powered_lift_of_identity(AircraftId::Ch47, c), c);
    s.position_ft = {0.0, altitude_ft, 0.0};
    s.fuel_lbs = 6800.0;
    s.payload_lbs = 0.0;
    s.throttle = 1.0;
    s.velocity_fps = {0.0, 0.0, 0.0};
    s.airspeed_fps = 0.0;
    s.powered.rotor_speed_ratio = 1.0;
    s.powered.target_rotor_speed_ratio = 1.0;
    s.powered.stability_level = 2;
    return s;
}

// The collective and stick trims under which both rotors, at their settled disc states, carry
// the weight with no roll, pitch or yaw moment in still air (alternating bisections); the engine
// delivers the power that needs.
void set_tandem_hover_trim(FlightState& s) {
    const auto& c = flight::state::configuration_of(s);
    const rotor::TandemRotorInputs in = inputs_of(s);
    const double weight = c.mass.empty_lbs + s.fuel_lbs + s.payload_lbs;
    rotor::TandemLayoutCondition cond;
    const rotor::HubPositions hubs = rotor::tandem_hub_positions(in, cond.basis);
    cond.front_clearance_ft = s.position_ft[1] + hubs.front[1];
    cond.rear_clearance_ft = s.position_ft[1] + hubs.rear[1];
    cond.density_slug_ft3 = kerv_sim::atmosphere::air_density_at(s.position_ft[1]);
    cond.rotor_speed_ratio = 1.0;
    cond.torque_coupled_pedal = cond.vortex_ring = cond.blade_stall = cond.rotor_droop = true;
    rotor::TandemRotorForces forces;
    const auto settle = [&] {
        cond.front_state = {};
        cond.rear_state = {};
        for (int i = 0; i < 8; ++i) {
            forces = rotor::tandem_rotor_forces(in, cond);
            rotor::smooth_toward_target(cond.front_state, forces.front_rotor, 1.0);
            rotor::smooth_toward_target(cond.rear_state, forces.rear_rotor, 1.0);
        }
        forces = rotor::tandem_rotor_forces(in, cond);
    };
    const auto bisect = [&](double& value, double lo, double hi, auto residual) {
        for (int i = 0; i < 60; ++i) {
            value = 0.5 * (lo + hi);
            settle();
            (residual() < 0.0 ? lo : hi) = value;
        }
        value = lo;
    };
    settle();
    for (int round = 0; round < 6; ++round) {
        cond.shaft_power = forces.power_required;
        bisect(cond.collective, 0.0, 1.0, [&] { return forces.force[1] - weight; });
        bisect(cond.longitudinal_cyclic, -0.5, 0.5, [&] { return forces.moment[1]; });
        bisect(cond.lateral_cyclic, -0.5, 0.5, [&] { return forces.moment[0]; });
        bisect(cond.pedal, -0.5, 0.5, [&] { return forces.moment[2]; });
    }
    settle();
    s.powered.collective_position = cond.collective;
    s.powered.collective_command = cond.collective;
    s.powered.trim = {cond.longitudinal_cyclic, cond.lateral_cyclic, cond.pedal};
    const auto lag = [](const rotor::DiscState& d) {
        return std::array<double, 3>{d.tilt_forward, d.tilt_right, d.induced_velocity};
    };
    s.powered.rotor_lag = lag(cond.front_state);
    s.powered.second_rotor_lag = lag(cond.rear_state);
    s.powered.engine_output = forces.power_required;
    s.powered.total_thrust_lbf = forces.total_thrust_lbf;
}

// One tick of the tandem law as the powered step runs it; returns the tick's report.
template <class Q>
flight::report::Telemetry tandem_step_once(FlightState& s, const Q& ground,
                                           flight::input::GroundMemo& memo,
                                           flight::gear_contact::GearContact& contact,
                                           const step::Controls& stick = {0.0, 0.0, 0.0}) {
    auto telemetry = fixtures::prepared_telemetry();
    const auto trimmed = controls::apply_control_trim(s, stick);
    const auto sample = ground(s.position_ft[0], s.position_ft[2]);
    const auto lift = fixtures::lift_of(s);
    const auto& configuration = flight::state::configuration_of(s);
    step::PoweredTick tick{.state = s,
                           .lift = lift,
                           .configuration = configuration,
                           .controls = trimmed,
                           .tick_sample = sample,
                           .ground_wind_term = 0.0,
                           .report = telemetry,
                           .ground = step::GroundLookup(memo, ground),
                           .contact = contact,
                           .afterburner_lit = false,
                           .fuel_flow_lbs_per_second = 0.5};
    tandem::tandem_law(tick, *rotor::tandem_rotor_inputs(lift, configuration));
    return telemetry;
}

using Hash = fixtures::BitHash;

void add_state(Hash& h, const FlightState& s) {
    h.add(s.position_ft);
    h.add(s.velocity_fps);
    h.add(controls::body_rates(s));
    h.add(s.powered.rotor_lag);
    h.add(s.powered.second_rotor_lag);
    for (const double v :
         {s.heading_rad, s.pitch_rad, s.bank_rad, s.airspeed_fps, s.roll_rate, s.pitch_rate,
          s.climb_rate_fps, s.powered.rotor_speed_ratio, s.powered.engine_output,
          s.powered.collective_position, s.powered.total_thrust_lbf, s.powered.hold_heading_rad})
        h.add(v);
    h.add(s.destroyed);
}

// Standing on the ground with the research adapter, easy physics off.
FlightState standing(double bank, double front_lateral, double rear_lateral) {
    FlightState s;
    s.research.emplace();
    s.research->on_ground = 1;
    s.bank_rad = bank;
    s.powered.rotor_lag = {0.0, front_lateral, 30.0};
    s.powered.second_rotor_lag = {0.0, rear_lateral, 30.0};
    return s;
}

TEST(TandemLaw, RolloverTest) {
    const double over = 15.01 * 0.017453292519943295;
    const double limit = 0.2617993877991494;
    struct Case {
        const char* name;
        double bank, front, rear, thrust;
        bool easy, on_ground, over;
    };
    for (const Case& c : {
             Case{"leaning with the bank", over, 0.02, 0.01, 2000.0, false, true, true},
             Case{"mirror", -over, -0.02, -0.01, 2000.0, false, true, true},
             Case{"level discs", over, 0.0, 0.0, 2000.0, false, true, true},
             Case{"exactly 15 degrees", limit, 0.02, 0.01, 2000.0, false, true, false},
             Case{"opposite states cancel", over, -0.3, 0.3, 2000.0, false, true, true},
             Case{"mean leans against", over, -0.05, 0.02, 2000.0, false, true, false},
             Case{"front alone against", over, -0.03, 0.0, 2000.0, false, true, false},
             Case{"thrust at 10 %", over, 0.02, 0.01, 1000.0, false, true, false},
             Case{"easy physics", over, 0.02, 0.01, 2000.0, true, true, false},
             Case{"airborne", over, 0.02, 0.01, 2000.0, false, false, false},
         }) {
        FlightState s = standing(c.bank, c.front, c.rear);
        s.powered.total_thrust_lbf = c.thrust;
        s.research->on_ground = c.on_ground ? 1 : 0;
        EXPECT_EQ(tandem::tandem_rolling_over(s, 10000.0, !c.easy), c.over) << c.name;
    }
    FlightState no_adapter = standing(over, 0.02, 0.01);
    no_adapter.powered.total_thrust_lbf = 2000.0;
    no_adapter.research.reset();
    EXPECT_FALSE(tandem::tandem_rolling_over(no_adapter, 10000.0, true));
}

TEST(TandemLaw, BladeStallOfEitherDiscCounts) {
    struct Case {
        double front, rear;
        bool stall;
    };
    for (const Case& c : {Case{0.0, 0.0, false}, Case{0.05, 0.05, false}, Case{0.06, 0.0, true},
                          Case{0.0, 0.06, true}, Case{1.0, 1.0, true}}) {
        rotor::TandemRotorForces f;
        f.front_rotor.blade_stall = c.front;
        f.rear_rotor.blade_stall = c.rear;
        EXPECT_EQ(tandem::tandem_blade_stall(f), c.stall) << c.front << " " << c.rear;
    }
}

} // namespace

namespace {

// A Ch47 from a hover trim: 1200 ticks hands-off, then stick inputs, hashed along the way.
std::uint64_t ch47_flight(FlightState* end = nullptr) {
    FlightState s = ch47_state(100.0);
    set_tandem_hover_trim(s);
    flight::ground::FlatGroundAtZero flat;
    flight::input::GroundMemo memo;
    flight::gear_contact::GearContact contact;
    Hash h;
    for (int i = 0; i < 1200; ++i) {
        s.tick += 1;
        const double t = i / 1200.0;
        const step::Controls stick =
            i < 600 ? step::Controls{0.0, 0.0, 0.0}
                    : step::Controls{0.3 * t, -0.2 * t, 0.1 * std::sin(20.0 * t)};
        tandem_step_once(s, flat, memo, contact, stick);
        if (i % 60 == 59)
            add_state(h, s);
    }
    if (end != nullptr)
        *end = s;
    return h.value();
}

TEST(TandemLaw, Ch47Flies1200TicksBitIdentically) {
    FlightState end;
    const std::uint64_t first = ch47_flight(&end);
    EXPECT_EQ(first, ch47_flight());
    EXPECT_EQ(first, 0x73137af4615b60c8ull);
    EXPECT_FALSE(end.destroyed);
    // Still flying: pulling back on the stick has taken it backwards without a crash.
    EXPECT_NEAR(end.position_ft[1], 100.0, 20.0);
    EXPECT_LT(end.velocity_fps[2], 0.0);
}

TEST(TandemLaw, HoverTrimHoldsHandsOff) {
    FlightState s = ch47_state(100.0);
    set_tandem_hover_trim(s);
    flight::ground::FlatGroundAtZero flat;
    flight::input::GroundMemo memo;
    flight::gear_contact::GearContact contact;
    for (int i = 0; i < 240; ++i) {
        s.tick += 1;
        tandem_step_once(s, flat, memo, contact);
    }
    EXPECT_NEAR(s.position_ft[1], 100.0, 5.0);
    EXPECT_LT(std::fabs(s.velocity_fps[0]) + std::fabs(s.velocity_fps[2]), 5.0);
    EXPECT_LT(std::fabs(s.bank_rad) + std::fabs(s.pitch_rad), 0.2);
    EXPECT_NEAR(s.powered.rotor_speed_ratio, 1.0, 0.05);
}

TEST(TandemLaw, SecondForcePassMovesTheAircraft) {
    // The tick's disc states follow the second pass: augmented stick and trim schedule.
    FlightState s = ch47_state(100.0);
    set_tandem_hover_trim(s);
    s.velocity_fps = {0.0, 0.0, 150.0};
    s.airspeed_fps = 150.0;
    const step::Controls stick{0.2, -0.1, 0.3};

    FlightState copy = s;
    const auto trimmed = controls::apply_control_trim(copy, stick);
    const rotor::TandemRotorInputs in = inputs_of(copy);
    rotor::TandemLayoutCondition c;
    c.basis =
        kerv_sim::geometry::rotation_from_euler(copy.heading_rad, copy.pitch_rad, copy.bank_rad);
    const rotor::HubPositions hubs = rotor::tandem_hub_positions(in, c.basis);
    c.front_clearance_ft = copy.position_ft[1] + hubs.front[1];
    c.rear_clearance_ft = copy.position_ft[1] + hubs.rear[1];
    c.air_velocity_fps = copy.velocity_fps;
    c.density_slug_ft3 = kerv_sim::atmosphere::air_density_at(copy.position_ft[1]);
    c.rotor_speed_ratio = copy.powered.rotor_speed_ratio;
    const auto disc = [](const std::array<double, 3>& l) {
        return rotor::DiscState{l[0], l[1], l[2]};
    };
    c.front_state = disc(copy.powered.rotor_lag);
    c.rear_state = disc(copy.powered.second_rotor_lag);
    c.shaft_power = copy.powered.engine_output;
    c.collective = copy.powered.collective_position;
    c.longitudinal_cyclic = trimmed[0];
    c.lateral_cyclic = trimmed[1];
    c.pedal = trimmed[2];
    c.time_seconds = static_cast<double>(copy.tick) * (1.0 / 120.0);
    c.drag_factor = 1.0;
    c.torque_coupled_pedal = c.vortex_ring = c.blade_stall = c.rotor_droop = true;
    const rotor::TandemRotorForces first = rotor::tandem_rotor_forces(in, c);
    const sas::SasOutput out = controls::control_inputs_with_sas(
        copy, fixtures::lift_of(copy), trimmed, rotor::tandem_rotor_air_data(in, c, first));
    ASSERT_GT(out.tandem_schedule, 0.0);
    c.longitudinal_cyclic = out.augmented[0];
    c.lateral_cyclic = out.augmented[1];
    c.pedal = out.augmented[2];
    c.trim_tilt = out.tandem_schedule;
    const rotor::TandemRotorForces second = rotor::tandem_rotor_forces(in, c);
    rotor::DiscState front = c.front_state;
    rotor::DiscState rear = c.rear_state;
    rotor::smooth_toward_target(front, second.front_rotor, 1.0 / 120.0);
    rotor::smooth_toward_target(rear, second.rear_rotor, 1.0 / 120.0);
    ASSERT_NE(second.front_rotor.tilt_target, first.front_rotor.tilt_target);

    flight::ground::FlatGroundAtZero flat;
    flight::input::GroundMemo memo;
    flight::gear_contact::GearContact contact;
    const auto report = tandem_step_once(s, flat, memo, contact, stick);
    EXPECT_EQ(s.powered.rotor_lag, (std::array<double, 3>{front.tilt_forward, front.tilt_right,
                                                          front.induced_velocity}));
    EXPECT_EQ(s.powered.second_rotor_lag,
              (std::array<double, 3>{rear.tilt_forward, rear.tilt_right, rear.induced_velocity}));
    EXPECT_EQ(s.powered.total_thrust_lbf, second.total_thrust_lbf);
    EXPECT_EQ(report.engine.effective_thrust_lbf, second.total_thrust_lbf);
    EXPECT_EQ(report.limits.airframe.min_load_factor, -1.0);
    EXPECT_EQ(report.limits.airframe.max_load_factor, 1.0);
    EXPECT_EQ(report.drag.clean_drag_lbs, second.airframe.drag);
}

TEST(TandemLaw, ProgrammingErrorsOfTheFrame) {
    flight::ground::FlatGroundAtZero flat;
    flight::input::GroundMemo memo;
    flight::gear_contact::GearContact contact;

    FlightState no_adapter = ch47_state(100.0);
    no_adapter.research.reset();
    try {
        tandem_step_once(no_adapter, flat, memo, contact);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "hybrid powered lift");
    }

    // Without a 1-G envelope the report has no speed limits.
    auto c = ch47_configuration();
    c.aerodynamics.envelopes.clear();
    FlightState no_envelope = fixtures::variety_state(
        AircraftId::Ch47, fixtures::powered_lift_of_identity(AircraftId::Ch47, c), c);
    try {
        tandem_step_once(no_envelope, flat, memo, contact);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "flight configuration has no 1-G envelope");
    }
}

TEST(TandemLaw, EngineStoppedGivesNoPower) {
    FlightState s = ch47_state(100.0);
    set_tandem_hover_trim(s);
    s.engine_running = false;
    flight::ground::FlatGroundAtZero flat;
    flight::input::GroundMemo memo;
    flight::gear_contact::GearContact contact;
    const double ratio = s.powered.rotor_speed_ratio;
    const auto report = tandem_step_once(s, flat, memo, contact);
    EXPECT_EQ(report.engine.density_ratio, 0.0);
    EXPECT_EQ(s.powered.engine_output, 0.0);
    // The rotors now run down on their stored energy.
    s.tick += 1;
    tandem_step_once(s, flat, memo, contact);
    EXPECT_LT(s.powered.rotor_speed_ratio, ratio);
}

} // namespace
