#include "kerv_sim/flight/trace.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace kerv_sim::flight::trace;
using kerv_sim::flight::report::StepReport;
using kerv_sim::flight::report::Telemetry;

std::vector<int> kinds(const std::vector<TraceEntry>& entries) {
    std::vector<int> out;
    for (const auto& e : entries)
        out.push_back(static_cast<int>(trace_kind(e)));
    return out;
}

std::vector<int> kinds_of(const StepReport& report) {
    return kinds(record_flight_trace(report));
}

TEST(FlightTrace, KindsAreNumberedInTheirOrder) {
    const TraceKind order[] = {
        TraceKind::NotFlying,
        TraceKind::NativeStep,
        TraceKind::AutopilotSteering,
        TraceKind::AutopilotReleased,
        TraceKind::HydraulicsLost,
        TraceKind::ControlResponse,
        TraceKind::ThrottleHeld,
        TraceKind::RegionalDamage,
        TraceKind::RunwayWind,
        TraceKind::GroundHold,
        TraceKind::DeviceMoving,
        TraceKind::FuelStarved,
        TraceKind::EngineOff,
        TraceKind::EnginePowerReduced,
        TraceKind::AfterburnerBlocked,
        TraceKind::UnlimitedFuel,
        TraceKind::WeaponWeightsIgnored,
        TraceKind::NoOneGEnvelope,
        TraceKind::FlapStallSpeed,
        TraceKind::LowSpeedAuthority,
        TraceKind::OutsideEnvelope,
        TraceKind::FastSideGHold,
        TraceKind::LoadedLimits,
        TraceKind::ExtraG,
        TraceKind::LowSpeedGCeiling,
        TraceKind::FlapLift,
        TraceKind::WingDamaged,
        TraceKind::SpinLiftLoss,
        TraceKind::NativeFactors,
        TraceKind::SpinControlLoss,
        TraceKind::SpinEntered,
        TraceKind::SpinEnded,
        TraceKind::DepartureCleared,
        TraceKind::TrimBlend,
        TraceKind::Steering,
        TraceKind::GearDragOff,
        TraceKind::DeviceDragScaled,
        TraceKind::DragCapped,
        TraceKind::SpeedCapped,
        TraceKind::LiftOff,
        TraceKind::SurfaceDropped,
        TraceKind::Touchdown,
        TraceKind::UnsafeTouchdown,
        TraceKind::GroundStrike,
        TraceKind::Rolling,
        TraceKind::JoltReceived,
        TraceKind::JoltSpin,
        TraceKind::AiCommand,
        TraceKind::Rebound,
    };
    static_assert(std::size(order) == 49);
    for (std::size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(static_cast<std::size_t>(order[i]), i);
    // The entry's alternative carries the same number.
    EXPECT_EQ(trace_kind(TraceEntry(DeviceMoving{})), TraceKind::DeviceMoving);
    EXPECT_EQ(trace_kind(TraceEntry(DragCapped{})), TraceKind::DragCapped);
    EXPECT_EQ(trace_kind(TraceEntry(Rebound{})), TraceKind::Rebound);
}

TEST(FlightTrace, StepOutcome) {
    EXPECT_TRUE(record_flight_trace(StepReport{}).empty());
    const struct {
        std::uint8_t outcome;
        std::vector<int> kinds;
    } cases[] = {{0, {0}}, {1, {0}}, {2, {}}, {3, {0}}, {5, {1}}, {6, {}}, {7, {}}};
    for (const auto& c : cases) {
        StepReport report;
        report.step_outcome = c.outcome;
        const auto entries = record_flight_trace(report);
        EXPECT_EQ(kinds(entries), c.kinds) << int(c.outcome);
        if (c.kinds == std::vector<int>{0}) {
            EXPECT_EQ(std::get<NotFlying>(entries[0]).step_outcome, c.outcome);
        }
    }
}

TEST(FlightTrace, HoverControlsAndThrottle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    StepReport report;
    report.hover =
        kerv_sim::flight::report::HoverReport{std::nullopt, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}, 3, 9};
    EXPECT_TRUE(kinds_of(report).empty());
    report.hover->stick_after[2] = nan;
    report.hover->stick_before[2] = nan;
    report.hover->outcome = 8;
    const auto entries = record_flight_trace(report);
    EXPECT_EQ(kinds(entries), (std::vector<int>{2, 3}));
    EXPECT_EQ(std::get<AutopilotSteering>(entries[0]).mode_before, 3);
    EXPECT_EQ(std::get<AutopilotReleased>(entries[1]).outcome, 8);

    StepReport controls;
    controls.controls = kerv_sim::flight::report::ControlReport{
        {}, {}, 1.0, {1.0, 1.0, 1.0, 0.0, 0.0, 0.0}, {0, 0}};
    EXPECT_TRUE(kinds_of(controls).empty());
    controls.controls->control_damage_flags[1] = 1;
    EXPECT_EQ(kinds_of(controls), std::vector<int>{5});
    controls.controls->control_damage_flags[1] = 0;
    controls.controls->hydraulic_pressure = 0.5;
    EXPECT_EQ(kinds_of(controls), std::vector<int>{5});
    controls.controls->hydraulic_pressure = 0.0;
    EXPECT_EQ(kinds_of(controls), std::vector<int>{4});

    StepReport throttle;
    throttle.throttle_capture = kerv_sim::flight::report::ThrottleCapture{0.4, 0.1, true};
    EXPECT_EQ(record_flight_trace(throttle), (std::vector<TraceEntry>{ThrottleHeld{0.4, 0.1, 1}}));
}

// A researched step's telemetry in which nothing stands out.
Telemetry quiet_telemetry() {
    Telemetry t;
    auto& limits = t.limits.airframe;
    limits.lift_ratio = 1.0;
    limits.envelopes_at_point = 1;
    limits.loading_factor = 1.0;
    limits.scaled_max_g = 7.5;
    t.envelope.flap_factor = 1.0;
    t.envelope.stall_factor = 1.0;
    t.engine.engine_running = 1;
    t.engine.power_fraction = 1.0;
    t.engine.status_code = 7;
    t.native_factors.lambda = 1.0;
    return t;
}

TEST(FlightTrace, TelemetryFindings) {
    using Edit = std::function<void(Telemetry&)>;
    const struct {
        const char* name;
        Edit edit;
        std::vector<int> kinds;
    } cases[] = {
        {"quiet", [](Telemetry&) {}, {}},
        {"control damage", [](Telemetry& t) { t.damage.control_damage[2] = 0.1; }, {7}},
        {"crosswind",
         [](Telemetry& t) {
             t.crosswind.crosswind = 3.0;
             t.crosswind.assessment.emplace();
         },
         {8}},
        {"crosswind without assessment", [](Telemetry& t) { t.crosswind.crosswind = 3.0; }, {}},
        {"ground hold", [](Telemetry& t) { t.holds.ground_hold = 1; }, {9}},
        // Gear commanded down at 0.4 and held; flaps commanded up and retracted.
        {"gear held",
         [](Telemetry& t) {
             t.deployments[0] = {0.4, 0, 1};
         },
         {10}},
        {"gear held by status 1",
         [](Telemetry& t) {
             t.deployments[0] = {0.4, 1, 1};
         },
         {10}},
        {"gear free to move",
         [](Telemetry& t) {
             t.deployments[0] = {0.4, 2, 1};
         },
         {}},
        {"gear down",
         [](Telemetry& t) {
             t.deployments[0] = {1.0, 0, 1};
         },
         {}},
        {"hook held out",
         [](Telemetry& t) {
             t.deployments[3] = {0.5, 0, 0};
         },
         {10}},
        {"fuel starved",
         [](Telemetry& t) {
             t.engine.fuel_exhausted = 1;
             t.engine.engine_running = 0;
         },
         {11}},
        {"engine off", [](Telemetry& t) { t.engine.engine_running = 0; }, {12}},
        {"power reduced", [](Telemetry& t) { t.engine.power_fraction = 0.5; }, {13}},
        {"no afterburner thrust", [](Telemetry& t) { t.engine.status_code = 3; }, {14}},
        {"unlimited fuel",
         [](Telemetry& t) {
             t.engine.unlimited_fuel = 1;
             t.engine.fuel_flow_lbs_per_second = 2.0;
         },
         {15}},
        {"weights ignored",
         [](Telemetry& t) {
             t.weights_ignored = true;
             t.masses.payload_lbs = 100.0;
         },
         {16}},
        {"no level envelope",
         [](Telemetry& t) { t.limits.airframe.outside_envelope = true; },
         {17}},
        {"flap stall", [](Telemetry& t) { t.limits.airframe.stall_speed_fps = 1.0; }, {18}},
        {"low speed", [](Telemetry& t) { t.limits.airframe.lift_ratio = 0.5; }, {19}},
        {"outside envelope", [](Telemetry& t) { t.limits.airframe.envelopes_at_point = 0; }, {20}},
        {"fast side",
         [](Telemetry& t) {
             t.limits.airframe.overspeed = {{5.0, 800.0}};
         },
         {21}},
        {"loaded", [](Telemetry& t) { t.limits.airframe.loading_factor = 1.25; }, {22}},
        {"extra g", [](Telemetry& t) { t.limits.airframe.extra_g = true; }, {23}},
        {"extra g at 9",
         [](Telemetry& t) {
             t.limits.airframe.extra_g = true;
             t.limits.airframe.scaled_max_g = 9.0;
         },
         {}},
        {"ceiling", [](Telemetry& t) { t.limits.airframe.pull_limited = true; }, {24}},
        {"flap lift", [](Telemetry& t) { t.envelope.flap_factor = 1.1; }, {25}},
        {"wing damaged", [](Telemetry& t) { t.envelope.wing_damaged = true; }, {26}},
        {"spin lift loss", [](Telemetry& t) { t.envelope.stall_factor = 0.9; }, {27}},
        {"native factors", [](Telemetry& t) { t.native_factors.applied = true; }, {28}},
        {"spin control loss", [](Telemetry& t) { t.native_factors.lambda = 0.5; }, {29}},
        {"research ran quietly", [](Telemetry& t) { t.research.result.emplace(); }, {}},
        {"spin entered", [](Telemetry& t) { t.research.result.emplace().entered = 1; }, {30}},
        {"spin ended", [](Telemetry& t) { t.research.result.emplace().stopped = 0; }, {31}},
        {"departure cleared",
         [](Telemetry& t) {
             auto& r = t.research.result.emplace();
             r.was_reset = 1;
             r.previous_stage = 2;
         },
         {32}},
        {"reset of a calm state",
         [](Telemetry& t) { t.research.result.emplace().was_reset = 1; },
         {}},
        {"trim blend", [](Telemetry& t) { t.trim_blend.applied = true; }, {33}},
        {"steering", [](Telemetry& t) { t.turn.steering = -0.0001; }, {34}},
        {"gear drag off",
         [](Telemetry& t) {
             t.drag.gear_on_ground = 1;
             t.deployments[0] = {1.0, 0, 1};
         },
         {35}},
        {"drag capped",
         [](Telemetry& t) {
             t.drag.speed_cap_lbs = 100.0;
             t.drag.total_drag_lbs = 150.0;
         },
         {37}},
        {"drag at the cap",
         [](Telemetry& t) {
             t.drag.speed_cap_lbs = 150.0;
             t.drag.total_drag_lbs = 150.0;
         },
         {}},
        {"drag without a cap", [](Telemetry& t) { t.drag.total_drag_lbs = 150.0; }, {}},
        {"speed capped", [](Telemetry& t) { t.speed_cap.capped = true; }, {38}},
        {"order",
         [](Telemetry& t) {
             t.speed_cap.capped = true;
             t.engine.status_code = 5;
             t.damage.control_damage[0] = 0.5;
             t.deployments[2] = {0.3, 0, 1};
         },
         {7, 10, 14, 38}},
    };
    for (const auto& c : cases) {
        StepReport report;
        report.step_outcome = 6;
        report.telemetry = quiet_telemetry();
        c.edit(*report.telemetry);
        EXPECT_EQ(kinds_of(report), c.kinds) << c.name;
    }
}

TEST(FlightTrace, TelemetryPayloads) {
    StepReport report;
    report.step_outcome = 7;
    report.telemetry = quiet_telemetry();
    Telemetry& t = *report.telemetry;
    t.deployments[0] = {0.4, 0, 1};
    t.engine = {0.8, 0.95, 1.5, 9000.0, 0.9, 1.0, 8100.0, 3, 1, 0, 0, 0};
    t.drag.speed_cap_lbs = 100.0;
    t.drag.total_drag_lbs = 150.0;
    t.drag.deployable_factor = 0.5;
    t.deployments[1] = {0.25, 2, 1};
    const auto entries = record_flight_trace(report);
    ASSERT_EQ(kinds(entries), (std::vector<int>{10, 14, 36, 37}));
    EXPECT_EQ(std::get<DeviceMoving>(entries[0]), (DeviceMoving{0.4, 0, 1, 0}));
    EXPECT_EQ(std::get<AfterburnerBlocked>(entries[1]), (AfterburnerBlocked{0.8, 0.95, 3}));
    EXPECT_EQ(std::get<DeviceDragScaled>(entries[2]).deployable_factor, 0.5);
    EXPECT_EQ(std::get<DragCapped>(entries[3]), (DragCapped{100.0, 150.0}));
}

TEST(FlightTrace, GroundContactAndOutsidePushes) {
    const struct {
        std::uint32_t code;
        std::vector<int> kinds;
    } cases[] = {{0, {41, 44}}, {1, {41, 44}}, {7, {41, 44}}, {2, {44}}, {3, {}},
                 {4, {40}},     {5, {39}},     {6, {42}},     {8, {43}}, {9, {}}};
    for (const auto& c : cases) {
        StepReport report;
        report.ground_contact.code = c.code;
        report.ground_contact.detail.touchdown.grade = 100;
        EXPECT_EQ(kinds_of(report), c.kinds) << c.code;
    }
    StepReport touchdown;
    touchdown.ground_contact.code = 1;
    touchdown.ground_contact.detail.touchdown.grade = 50;
    touchdown.ground_contact.detail.flags = {1, 0, 1};
    const auto entries = record_flight_trace(touchdown);
    EXPECT_EQ(std::get<Touchdown>(entries[0]).touchdown.grade, 50u);
    EXPECT_EQ(std::get<Rolling>(entries[1]).detail, touchdown.ground_contact.detail);

    StepReport pushed;
    pushed.jolt_event = kerv_sim::flight::report::JoltEvent{{0.1, 0.2, 0.3}, 15.0, 1.0};
    pushed.jolt_applied = std::array<double, 3>{0.5, 0.6, 0.7};
    pushed.ai_command = kerv_sim::flight::report::AiCommand{{1, 2, 3, 4}, 1};
    pushed.rebound = 1;
    pushed.step_outcome = 3;
    EXPECT_EQ(kinds_of(pushed), (std::vector<int>{0, 46, 45, 47, 48}));
}

TEST(FlightTrace, SameReportSameList) {
    StepReport report;
    report.step_outcome = 7;
    report.hover =
        kerv_sim::flight::report::HoverReport{0.5, {0.1, 0.2, 0.3}, {0.1, 0.25, 0.3}, 3, 4};
    report.telemetry = quiet_telemetry();
    report.telemetry->limits.airframe.overspeed = {{5.0, 812.5}};
    report.telemetry->damage.handling = {0.9, 0.8, 0.7, 0.01, -0.02, 0.6, 1.2};
    report.telemetry->damage.control_damage = {0.3, 0.0, 0.1};
    report.ground_contact.code = 2;
    report.jolt_applied = std::array<double, 3>{0.5, 0.6, 0.7};
    const StepReport copy = report;
    const auto first = record_flight_trace(report);
    EXPECT_EQ(first, record_flight_trace(copy));
    EXPECT_EQ(kinds(first), (std::vector<int>{2, 3, 7, 21, 44, 46}));
    EXPECT_EQ(std::get<RegionalDamage>(first[2]).values,
              (std::array<double, 13>{0.3, 0.0, 0.1, 0.9, 0.8, 0.7, 0.01, -0.02, 0.6, 1.2, 0.0, 0.0,
                                      0.0}));
}

} // namespace
