#include "kerv_sim/flight/codes.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using kerv_sim::flight::codes::afterburner_state_code;
using kerv_sim::flight::codes::departure_stage_code;
using kerv_sim::flight::powered::params::PoweredLift;
using kerv_sim::flight::powered::params::PoweredLiftKind;
using kerv_sim::flight::state::FlightState;
using kerv_sim::flight::test::exact_state;

// A state whose model is a variety model carrying a powered lift of `kind`, with a research
// state, flying at 10000 ft with 250 ft/s (the level envelope is 200..1000 ft/s).
FlightState lift_state(PoweredLiftKind kind) {
    FlightState s = exact_state();
    kerv_sim::models::variety::VarietyFlightModel model;
    model.id = kerv_formats::aircraft::AircraftId::V22;
    model.configuration = kerv_sim::models::variety::model_configuration(s.model);
    PoweredLift lift;
    lift.kind = kind;
    model.lift = std::make_shared<const PoweredLift>(lift);
    s.model = model;
    s.research = kerv_sim::research::ResearchState{};
    s.research->stage = 2;
    s.airspeed_fps = 250.0;
    return s;
}

TEST(DepartureStageCode, FirstMatchingRuleDecides) {
    using Edit = std::function<void(FlightState&)>;
    const auto at = [](double altitude, double airspeed) {
        return [=](FlightState& s) {
            s.position_ft[1] = altitude;
            s.airspeed_fps = airspeed;
        };
    };
    const struct {
        const char* name;
        std::function<FlightState()> make;
        Edit edit;
        std::uint8_t expected;
    } cases[] = {
        // No native or research state: the level envelope's lowest speed (200 ft/s).
        {"at the minimum", [] { return exact_state(); }, at(10000.0, 200.0), 5},
        {"below the minimum", [] { return exact_state(); }, at(10000.0, 199.99), 1},
        {"NaN airspeed", [] { return exact_state(); },
         at(10000.0, std::numeric_limits<double>::quiet_NaN()), 1},
        {"above the envelope", [] { return exact_state(); }, at(45000.0, 50.0), 5},
        // Ground 100 ft, clearance 8 ft.
        {"resting on the gear", [] { return exact_state(); }, at(108.0, 10.0), 5},
        {"just above the gear", [] { return exact_state(); }, at(108.00001, 10.0), 1},
        {"destroyed", [] { return exact_state(); },
         [](FlightState& s) {
             s.airspeed_fps = 10.0;
             s.destroyed = true;
         },
         5},
        // Research state: its stage, 0 read as 5, nothing on the ground.
        {"research stage", [] { return exact_state(); },
         [](FlightState& s) {
             s.airspeed_fps = 10.0;
             s.research = kerv_sim::research::ResearchState{};
             s.research->stage = 3;
         },
         3},
        {"research stage 0", [] { return exact_state(); },
         [](FlightState& s) {
             s.airspeed_fps = 10.0;
             s.research = kerv_sim::research::ResearchState{};
         },
         5},
        {"research on the ground", [] { return exact_state(); },
         [](FlightState& s) {
             s.research = kerv_sim::research::ResearchState{};
             s.research->stage = 3;
             s.research->on_ground = 1;
         },
         5},
        // Native mode: the native departure stage, else 5, whatever the airspeed.
        {"native stalled", [] { return exact_state(); },
         [](FlightState& s) {
             s.airspeed_fps = 10.0;
             s.native = kerv_sim::flight::state::NativeState{};
             s.native->block.emplace();
             s.native->block->departure_state.stage =
                 kerv_formats::flight_model::DepartureStage::Stalled;
         },
         2},
        {"native without its block", [] { return exact_state(); },
         [](FlightState& s) {
             s.airspeed_fps = 10.0;
             s.native = kerv_sim::flight::state::NativeState{};
         },
         5},
        // Hovering on lift.
        {"helicopter", [] { return lift_state(PoweredLiftKind::Helicopter); }, {}, 5},
        {"lift jet nozzles down", [] { return lift_state(PoweredLiftKind::VectorJet); },
         [](FlightState& s) { s.powered.nozzle_fraction = 0.51; }, 5},
        {"lift jet nozzles aft", [] { return lift_state(PoweredLiftKind::VectorJet); },
         [](FlightState& s) { s.powered.nozzle_fraction = 0.5; }, 2},
        {"tiltrotor at 78 degrees", [] { return lift_state(PoweredLiftKind::Tiltrotor); },
         [](FlightState& s) { s.powered.nacelle_fraction = 0.8; }, 5},
        {"tiltrotor at 48.75 degrees", [] { return lift_state(PoweredLiftKind::Tiltrotor); },
         [](FlightState& s) { s.powered.nacelle_fraction = 0.5; }, 2},
        {"helicopter without research", [] { return lift_state(PoweredLiftKind::Helicopter); },
         [](FlightState& s) {
             s.research.reset();
             s.airspeed_fps = 100.0;
         },
         1},
    };
    for (const auto& c : cases) {
        FlightState s = c.make();
        if (c.edit)
            c.edit(s);
        EXPECT_EQ(departure_stage_code(s, 100.0), c.expected) << c.name;
        EXPECT_EQ(departure_stage_code(s, 100.0), departure_stage_code(FlightState(s), 100.0));
    }
}

TEST(AfterburnerStateCode, WhyTheAfterburnerDoesNotBurn) {
    using Edit = std::function<void(FlightState&)>;
    const struct {
        const char* name;
        bool lift_jet;
        Edit edit;
        std::uint8_t expected;
    } cases[] = {
        {"burning", false, [](FlightState&) {}, 7},
        {"not selected", false, [](FlightState& s) { s.afterburner_selected = false; }, 7},
        {"engines stopped and dry", false,
         [](FlightState& s) {
             s.engine_running = false;
             s.fuel_lbs = 0.0;
         },
         0},
        {"damaged", false, [](FlightState& s) { s.systems.damage_counts[8] = 1; }, 1},
        {"flameout", false, [](FlightState& s) { s.systems.engine.flameout_seconds = 1.0; }, 2},
        {"no power", false, [](FlightState& s) { s.systems.engine.power_fraction = 0.0; }, 2},
        {"no fuel", false, [](FlightState& s) { s.fuel_lbs = 0.0; }, 4},
        {"tank fuel only", false,
         [](FlightState& s) {
             s.fuel_lbs = 0.0;
             s.systems.tank_fuel_lbs[3] = 1.0;
         },
         7},
        {"at the detent", false, [](FlightState& s) { s.throttle = 0.95; }, 5},
        {"lift jets in use", true, [](FlightState& s) { s.powered.nozzle_fraction = 0.2; }, 6},
        {"lift jets nearly aft", true,
         [](FlightState& s) { s.powered.nozzle_fraction = 0.19999999999999998; }, 7},
    };
    for (const auto& c : cases) {
        FlightState s = c.lift_jet ? lift_state(PoweredLiftKind::VectorJet) : exact_state();
        s.afterburner_selected = true;
        s.throttle = 1.0;
        c.edit(s);
        EXPECT_EQ(afterburner_state_code(s), c.expected) << c.name;
    }
    auto config = kerv_sim::flight::test::plain_configuration();
    config.propulsion.afterburner_thrust_lbf = 0.0;
    FlightState dry_burner = exact_state(config);
    dry_burner.afterburner_selected = true;
    dry_burner.throttle = 1.0;
    EXPECT_EQ(afterburner_state_code(dry_burner), 3);
}

} // namespace
