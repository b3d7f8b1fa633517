#include "kerv_sim/flight/powered/jet.hpp"

#include <gtest/gtest.h>

namespace kerv_sim::flight::powered::jet {
namespace {

params::JetParameters jet_parameters() {
    params::JetParameters j;
    j.nozzle_range_degrees = 100.0;
    j.nozzle_rate_degrees_per_second = 100.0;
    j.spool_up_seconds = 0.8;
    j.spool_down_seconds = 0.6;
    return j;
}

TEST(JetLaw, NozzleBlendOfThePuffers) {
    struct Case {
        double degrees;
        double blend;
    };
    for (const Case c : {Case{-5.0, 0.0}, Case{0.0, 0.0}, Case{10.0, 0.0}, Case{15.0, 0.5},
                         Case{20.0, 1.0}, Case{90.0, 1.0}}) {
        EXPECT_EQ(nozzle_blend(c.degrees), c.blend) << c.degrees;
    }
}

TEST(JetLaw, MainEngineSpoolsUpSlowlyFromLowThrust) {
    const params::JetParameters j = jet_parameters();
    // From zero thrust three times the spool-up time, at full thrust once.
    EXPECT_EQ(main_spool_seconds(j, 0.0, 10000.0, 1.0, 20000.0), 3.0 * 0.8);
    EXPECT_EQ(main_spool_seconds(j, 20000.0, 21000.0, 1.0, 20000.0), 0.8);
    EXPECT_EQ(main_spool_seconds(j, 10000.0, 15000.0, 1.0, 20000.0), 1.5 * 0.8);
    // Thinner air: full thrust is less, so the same output is nearer to it.
    EXPECT_EQ(main_spool_seconds(j, 10000.0, 15000.0, 0.5, 20000.0), 0.8);
    // Spooling down, or holding, takes the spool-down time.
    EXPECT_EQ(main_spool_seconds(j, 10000.0, 5000.0, 1.0, 20000.0), 0.6);
    EXPECT_EQ(main_spool_seconds(j, 10000.0, 10000.0, 1.0, 20000.0), 0.6);
}

TEST(JetLaw, LiftEnginesKeepTheirStateBetweenStopAndStartAngles) {
    params::LiftEngines lift;
    lift.start_nozzle_degrees = 30.0;
    lift.stop_nozzle_degrees = 20.0;
    lift.stop_speed_kt = 200.0;
    const double slow = 100.0;
    struct Case {
        double nozzle;
        double spool;
        double demand;
    };
    for (const Case c : {Case{30.0, 0.0, 1.0}, Case{25.0, 0.5, 1.0}, Case{25.0, 0.0, 0.0},
                         Case{20.0, 1.0, 1.0}, Case{19.9, 1.0, 0.0}, Case{80.0, 0.0, 1.0}}) {
        EXPECT_EQ(lift_engine_demand(lift, true, slow, c.nozzle, c.spool), c.demand)
            << c.nozzle << " " << c.spool;
    }
    // At 200 kt and above, or with the engine stopped, they spool down.
    EXPECT_EQ(lift_engine_demand(lift, true, 200.0 * 1.68781, 90.0, 1.0), 0.0);
    EXPECT_EQ(lift_engine_demand(lift, true, 199.0 * 1.68781, 90.0, 1.0), 1.0);
    EXPECT_EQ(lift_engine_demand(lift, false, slow, 90.0, 1.0), 0.0);
}

} // namespace
} // namespace kerv_sim::flight::powered::jet
