#include "kerv_sim/flight/powered/step.hpp"

#include "kerv_sim/flight/powered/helicopter.hpp"
#include "kerv_sim/flight/powered/law_fixtures.hpp"
#include "kerv_sim/flight/powered/tandem.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;
using kerv_formats::aircraft::AircraftId;
using powered::params::PoweredLiftKind;
namespace step = powered::step;

// A law that applies a fixed world force and nothing else, and records the order of its hooks.
class StubLaw final : public step::ForceLaw {
public:
    explicit StubLaw(bool records_uncapped) : records_(records_uncapped) {}

    void follow_levers(step::PoweredTick&) override { log += "L"; }
    step::LawForces forces(step::PoweredTick& tick) override {
        log += "F";
        weight_seen = tick.weight_lbs;
        return {force, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    }
    std::optional<step::RotorTick> rotor_speed(step::PoweredTick&) override {
        log += "R";
        return rotor;
    }
    bool records_uncapped_speed() const override { return records_; }
    step::LawSummary summary(step::PoweredTick&) override {
        log += "S";
        return {1.0, 0.5, 0.25};
    }
    void write_report(step::PoweredTick&) override { log += "W"; }
    bool rollover_precheck(step::PoweredTick& tick) override {
        log += "P";
        position_at_precheck = tick.state.position_ft;
        research_at_precheck = tick.state.research.has_value();
        return false;
    }
    void use_research_adapter(step::PoweredTick& tick,
                              kerv_sim::research::ResearchState& a) override {
        log += "A";
        research_in_state_at_handover = tick.state.research.has_value();
        ForceLaw::use_research_adapter(tick, a);
    }
    void outcomes(step::PoweredTick& tick, bool) override {
        log += "O";
        research_back = tick.state.research.has_value();
    }

    step::Vec3 force{};
    std::optional<step::RotorTick> rotor;
    std::string log;
    double weight_seen = 0.0;
    std::array<double, 3> position_at_precheck{};
    bool research_at_precheck = false;
    bool research_in_state_at_handover = true;
    bool research_back = false;

private:
    bool records_;
};

struct FrameRun {
    kerv_sim::flight::state::FlightState state = ah64_state(5000.0);
    input::GroundMemo memo;
    gear_contact::GearContact contact;
    report::Telemetry telemetry = prepared_telemetry();
    int calls = 0;

    void run(StubLaw& law,
             const input::GroundSample& tick_sample = ground::level_sample(0.0, false)) {
        CountingGround ground{0.0, &calls};
        const auto& lift = lift_of(state);
        step::PoweredTick tick{.state = state,
                               .lift = lift,
                               .configuration = kerv_sim::flight::state::configuration_of(state),
                               .controls = {0.0, 0.0, 0.0},
                               .tick_sample = tick_sample,
                               .ground_wind_term = 0.0,
                               .report = telemetry,
                               .ground = step::GroundLookup(memo, ground),
                               .contact = contact,
                               .afterburner_lit = false,
                               .fuel_flow_lbs_per_second = 0.0};
        step::run_frame(tick, law);
    }
};

TEST(PoweredFrame, RunsTheHooksInTheFrameOrderAndHandsTheAdapterBack) {
    FrameRun run;
    StubLaw law(false);
    run.run(law);
    EXPECT_EQ(law.log, "LFRSWPAO");
    EXPECT_TRUE(law.research_at_precheck);
    EXPECT_FALSE(law.research_in_state_at_handover);
    EXPECT_TRUE(law.research_back);
    EXPECT_TRUE(run.state.research.has_value());
    // The pre-check sees the position before the move.
    EXPECT_EQ(law.position_at_precheck[1], 5000.0);
    EXPECT_EQ(law.weight_seen, 11400.0 + 2500.0);
    // Summary and the report copy.
    EXPECT_EQ(run.state.readout.load_demand, 1.0);
    EXPECT_EQ(run.state.readout.lift_load, 0.5);
    EXPECT_EQ(run.state.readout.rudder, 0.25);
    EXPECT_EQ(run.state.readout.departure_stage, 5);
    ASSERT_TRUE(run.state.report.telemetry.has_value());
    EXPECT_EQ(*run.state.report.telemetry, run.telemetry);
}

TEST(PoweredFrame, GravityWindAndPosition) {
    FrameRun run;
    StubLaw law(false);
    const double weight = 11400.0 + 2500.0;
    law.force = {0.0, weight, 0.0};
    auto sample = ground::level_sample(0.0, false);
    sample.wind_fps = {3.0, 0.0, -4.0};
    run.run(law, sample);
    // Weight carried: only the wind remains of the velocity; the load factor is 1.
    EXPECT_NEAR(run.state.velocity_fps[1], 0.0, 1e-12);
    EXPECT_EQ(run.state.velocity_fps[0], 3.0);
    EXPECT_EQ(run.state.velocity_fps[2], -4.0);
    EXPECT_EQ(run.state.climb_rate_fps, run.state.velocity_fps[1]);
    EXPECT_EQ(run.state.load_factor, 1.0);
    EXPECT_EQ(run.state.position_ft[0], 3.0 / 120.0);
    EXPECT_EQ(run.state.position_ft[2], -4.0 / 120.0);
    // The airspeed is taken before the wind goes back in.
    EXPECT_NEAR(run.state.airspeed_fps, 0.0, 1e-12);
}

TEST(PoweredFrame, SpeedCapAtExactly6000) {
    const double g = -step::kGravityPerTick;
    struct Case {
        const char* name;
        std::array<double, 3> velocity;
        bool records;
        bool capped;
    };
    const Case cases[] = {
        {"exactly 6000 kept", {0.0, g, 6000.0}, true, false},
        {"6000.5 scaled, helicopter-like", {0.0, g, 6000.5}, false, true},
        {"oblique, recorded", {3000.0, g, 5200.0}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRun run;
        run.state.velocity_fps = c.velocity;
        StubLaw law(c.records);
        run.run(law);
        const std::array<double, 3> after{c.velocity[0], c.velocity[1] + step::kGravityPerTick,
                                          c.velocity[2]};
        const double speed =
            std::sqrt(after[0] * after[0] + after[1] * after[1] + after[2] * after[2]);
        if (!c.capped) {
            EXPECT_EQ(run.state.airspeed_fps, 6000.0);
            EXPECT_EQ(run.state.velocity_fps, after);
            EXPECT_FALSE(run.telemetry.speed_cap.capped);
            continue;
        }
        EXPECT_EQ(run.state.airspeed_fps, 6000.0);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(run.state.velocity_fps[i], after[i] * (6000.0 / speed));
        EXPECT_EQ(run.telemetry.speed_cap.capped, c.records);
        if (c.records) {
            EXPECT_EQ(run.telemetry.speed_cap.speed_before_fps, speed);
        }
    }
}

TEST(PoweredFrame, GroundAskedOnlyWhenTheCoordinatesChange) {
    FrameRun run;
    StubLaw first(false);
    run.run(first);
    EXPECT_EQ(run.calls, 1);
    // Straight down: x and z keep their bits.
    StubLaw second(false);
    run.run(second);
    EXPECT_EQ(run.calls, 1);
    // One bit of x changes.
    run.state.position_ft[0] = std::nextafter(run.state.position_ft[0], 1.0);
    StubLaw third(false);
    run.run(third);
    EXPECT_EQ(run.calls, 2);
}

TEST(PoweredFrame, RotorCountersSaturateAndRestart) {
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    powered::PoweredState p;
    p.rotor_underspeed_ticks = kMax - 1;
    p.rotor_overspeed_ticks = 7;
    p.rotor_stall_ticks = kMax;
    step::count_rotor_ticks(p, {0.5, true});
    EXPECT_EQ(p.rotor_underspeed_ticks, kMax);
    EXPECT_EQ(p.rotor_overspeed_ticks, 0u);
    EXPECT_EQ(p.rotor_stall_ticks, kMax);
    step::count_rotor_ticks(p, {0.5, true});
    EXPECT_EQ(p.rotor_underspeed_ticks, kMax);
    step::count_rotor_ticks(p, {1.2, false});
    EXPECT_EQ(p.rotor_underspeed_ticks, 0u);
    EXPECT_EQ(p.rotor_overspeed_ticks, 1u);
    EXPECT_EQ(p.rotor_stall_ticks, 0u);
    // The bounds themselves are outside both conditions.
    step::count_rotor_ticks(p, {0.8, false});
    EXPECT_EQ(p.rotor_underspeed_ticks, 0u);
    step::count_rotor_ticks(p, {1.1, false});
    EXPECT_EQ(p.rotor_overspeed_ticks, 0u);
}

TEST(PoweredFrame, CollectiveFollowsAtTwoPerSecondOnlyWithHydraulics) {
    auto s = ah64_state();
    s.powered.collective_position = 0.5;
    s.powered.collective_command = 1.0;
    step::follow_collective(s);
    EXPECT_EQ(s.powered.collective_position, 0.5 + 1.0 / 60.0);
    s.powered.collective_command = 0.51;
    step::follow_collective(s);
    EXPECT_EQ(s.powered.collective_position, 0.51);
    s.systems.fluids.hydraulic_pressure = 0.0;
    s.powered.collective_command = 0.0;
    step::follow_collective(s);
    EXPECT_EQ(s.powered.collective_position, 0.51);
}

TEST(PoweredFrame, MissingResearchAdapterIsHybridPoweredLift) {
    FrameRun run;
    run.state.research.reset();
    const auto before = run.state;
    StubLaw law(false);
    try {
        run.run(law);
        FAIL() << "expected a programming error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "hybrid powered lift");
    }
    EXPECT_EQ(law.log, "");
    EXPECT_EQ(run.state.position_ft, before.position_ft);
}

TEST(PoweredFrame, ResearchOutputsClearedWithoutTheClock) {
    kerv_sim::research::ResearchState a;
    a.ticks = 77;
    a.sub_tick = 5;
    a.stall_fraction = 200;
    a.stall_evaluated = 1;
    a.stage = 3;
    a.departure_timer = 12;
    a.spin_direction = -1;
    a.spin_rate = -1.5;
    a.on_ground = 1;
    step::clear_research_outputs(a);
    kerv_sim::research::ResearchState want;
    want.ticks = 77;
    want.sub_tick = 5;
    want.on_ground = 1;
    want.rng = a.rng;
    EXPECT_EQ(a, want);
}

TEST(PoweredStep, NoLawForTheLiftStopsWithTheKindName) {
    struct Case {
        const char* name;
        PoweredLiftKind kind;
        void (*edit)(powered::params::PoweredLift&);
        const char* message;
    };
    const Case cases[] = {
        {"helicopter without a tail rotor", PoweredLiftKind::Helicopter,
         [](powered::params::PoweredLift& l) { l.rotor->tail_rotor.reset(); },
         "Helicopter has no force law"},
        {"tiltrotor without tiltrotor data", PoweredLiftKind::Tiltrotor,
         [](powered::params::PoweredLift& l) {
             l.rotor->layout = powered::params::SideBySide{30.0};
             l.tiltrotor.reset();
         },
         "Tiltrotor has no force law"},
        {"jet without jet data", PoweredLiftKind::VectorJet,
         [](powered::params::PoweredLift& l) {
             l.rotor.reset();
             l.jet.reset();
         },
         "VectorJet has no force law"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = ah64_state();
        auto lift = lift_of(s);
        lift.kind = c.kind;
        c.edit(lift);
        input::GroundMemo memo;
        gear_contact::GearContact contact;
        auto telemetry = prepared_telemetry();
        ground::FlatGroundAtZero flat;
        try {
            step::powered_step(s, lift, kerv_sim::flight::state::configuration_of(s),
                               {0.0, 0.0, 0.0}, ground::level_sample(0.0, false), 0.0, telemetry,
                               memo, flat, contact, false, 0.0);
            FAIL() << "expected a programming error";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The step hands each aircraft to its law: the same tick run through the law directly leaves
// the same state.
TEST(PoweredStep, EachAircraftReachesItsLaw) {
    auto ch47 = ah64_configuration();
    ch47.mass = {23400.0, 6800.0, 50000.0};
    ch47.propulsion = {1.0, 0.0, 1.5, 0.0};
    auto ch47_state =
        variety_state(AircraftId::Ch47, powered_lift_of_identity(AircraftId::Ch47, ch47), ch47);
    ch47_state.position_ft = {0.0, 500.0, 0.0};
    ch47_state.powered.rotor_speed_ratio = 1.0;
    ch47_state.powered.collective_position = 0.5;
    auto ah64 = ah64_state(500.0);
    ah64.powered.collective_position = 0.5;
    auto av8 = lift_state(AircraftId::Av8, 500.0, 4000.0);
    av8.powered.nozzle_fraction = 0.5;
    av8.powered.nozzle_command = 0.5;
    auto v22 = lift_state(AircraftId::V22, 500.0, 6000.0);
    v22.powered.rotor_speed_ratio = 1.0;
    v22.powered.collective_position = 0.5;
    using Law = void (*)(step::PoweredTick&, const powered::params::PoweredLift&,
                         const kerv_sim::models::config::Configuration&);
    struct Case {
        const char* name;
        kerv_sim::flight::state::FlightState state;
        Law law;
    };
    const Case cases[] = {
        {"helicopter", ah64,
         [](step::PoweredTick& t, const powered::params::PoweredLift& l,
            const kerv_sim::models::config::Configuration& c) {
             powered::helicopter::helicopter_law(t, *powered::rotor::single_rotor_inputs(l, c));
         }},
        {"tandem", ch47_state,
         [](step::PoweredTick& t, const powered::params::PoweredLift& l,
            const kerv_sim::models::config::Configuration& c) {
             powered::tandem::tandem_law(t, *powered::rotor::tandem_rotor_inputs(l, c));
         }},
        {"tiltrotor", v22, tiltrotor_tick},
        {"jet without lift engines", av8, jet_tick},
        {"jet with lift engines", lift_state(AircraftId::Yak141, 500.0, 4000.0), jet_tick},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ground::FlatGroundAtZero flat;
        auto through_step = c.state;
        input::GroundMemo memo;
        gear_contact::GearContact contact;
        for (int i = 0; i < 3; ++i)
            law_tick(through_step, flat, memo, contact, {0.1, 0.0, 0.0},
                     [](step::PoweredTick& t, const powered::params::PoweredLift& l,
                        const kerv_sim::models::config::Configuration& cfg) {
                         step::powered_step_with(t.state, l, cfg, t.controls, t.tick_sample,
                                                 t.ground_wind_term, t.report, t.ground, t.contact,
                                                 t.afterburner_lit, t.fuel_flow_lbs_per_second);
                     });
        auto direct = c.state;
        input::GroundMemo direct_memo;
        gear_contact::GearContact direct_contact;
        for (int i = 0; i < 3; ++i)
            law_tick(direct, flat, direct_memo, direct_contact, {0.1, 0.0, 0.0}, c.law);
        EXPECT_FALSE(through_step.destroyed);
        EXPECT_EQ(encoded_state_hash(through_step), encoded_state_hash(direct));
        EXPECT_EQ(through_step.report.telemetry, direct.report.telemetry);
    }
}

TEST(PoweredStep, OneGLimitsOfTheRotorReport) {
    auto c = ah64_configuration();
    c.aerodynamics.envelopes = {{2, {{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}}},
                                level_envelope(40.0, 300.0)};
    // Below the top, at it and above it (looked up at the top).
    EXPECT_EQ(step::one_g_speed_limits(c, 1000.0), (std::array<double, 2>{40.0, 300.0}));
    EXPECT_EQ(step::one_g_speed_limits(c, 90000.0), (std::array<double, 2>{40.0, 300.0}));
    // Below the envelope's floor: the fallback.
    EXPECT_EQ(step::one_g_speed_limits(c, -9000.0), (std::array<double, 2>{200.0, 600.0}));
    c.aerodynamics.envelopes.pop_back();
    EXPECT_THROW(step::one_g_speed_limits(c, 1000.0), std::logic_error);
}

} // namespace
