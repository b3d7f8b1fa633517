#include "kerv_sim/flight/powered/helicopter.hpp"

#include "kerv_sim/flight/powered/step_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace kerv_sim::flight;
using namespace kerv_sim::flight::test;

TEST(HelicopterLaw, Experiment) {
    auto s = ah64_state(100.0);
    s.powered.stability_level = 2;
    set_hover_trim(s);
    ground::FlatGroundAtZero flat;
    input::GroundMemo memo;
    gear_contact::GearContact contact;
    for (int i = 0; i < 1200; ++i) {
        s.tick += 1;
        step_once(s, flat, memo, contact);
        if (i % 100 == 0)
            std::printf("%d alt %.3f v %.3f %.3f %.3f hpb %.4f %.4f %.4f rr %.4f coll %.4f\n", i,
                        s.position_ft[1], s.velocity_fps[0], s.velocity_fps[1], s.velocity_fps[2],
                        s.heading_rad, s.pitch_rad, s.bank_rad, s.powered.rotor_speed_ratio,
                        s.powered.collective_position);
    }
}

} // namespace
