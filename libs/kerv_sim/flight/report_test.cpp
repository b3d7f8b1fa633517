#include "kerv_sim/flight/report.hpp"

#include <gtest/gtest.h>

namespace {

using kerv_sim::flight::report::StepReadout;
using kerv_sim::flight::report::StepReport;

TEST(StepReport, ResetValues) {
    const StepReport reset;
    EXPECT_FALSE(reset.jolt_applied || reset.jolt_event || reset.hover || reset.telemetry ||
                 reset.throttle_capture || reset.ai_command || reset.controls);
    EXPECT_EQ(reset.ground_contact, kerv_sim::flight::report::GroundContact{});
    EXPECT_EQ(reset.ground_contact.code, 9u);
    EXPECT_EQ(reset.ground_contact.detail, kerv_sim::flight::report::ContactDetail{});
    EXPECT_EQ(reset.ground_contact.lift_off, 0.0);
    EXPECT_EQ(reset.ground_contact.strike, 0);
    EXPECT_EQ(reset.tick, 0u);
    EXPECT_EQ(reset.rebound, 0);
    EXPECT_EQ(reset.step_outcome, 2);

    const StepReadout readout;
    EXPECT_EQ(readout.departure_stage, 5);
    EXPECT_EQ(readout.tick, 0u);
    EXPECT_EQ(readout.load_factor, 0.0);
    EXPECT_EQ(readout.research_counter, 0u);
}

} // namespace
