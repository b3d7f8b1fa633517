#include "kerv_formats/flight_model.hpp"
#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kerv_formats::flight_model;
using kerv_formats::ErrorKind;
using kerv_formats::FormatResult;

using kerv_test_support::error_of;

ContactInputs touching() {
    ContactInputs in;
    in.in_contact = true;
    in.judging = true;
    in.limits = {200, 20, 15, 15, 10};
    in.forward_f8 = 150 * 256;
    in.vertical_fps = -5;
    in.ground_f8 = 1000 * 256;
    in.elapsed = 3;
    return in;
}

TEST(NativeContact, TouchdownWithinTheLimits) {
    GroundState g;
    g.height_f8 = 1000 * 256;
    g.vertical = {7, 8};
    const auto got = native_contact_timing(g, touching());
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->touchdown);
    EXPECT_TRUE(got->active);
    EXPECT_EQ(got->code, 0);
    EXPECT_EQ(got->state.vertical, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(got->state.touchdown_marker, 128);

    ContactInputs in = touching();
    in.refused = true;
    EXPECT_FALSE(native_contact_timing(g, in)->touchdown);
    EXPECT_EQ(native_contact_timing(g, in)->state.touchdown_marker, 0);
}

TEST(NativeContact, CodesAndCrash) {
    const GroundState g;
    struct Case {
        bool judging;
        std::int16_t vz;
        bool crash;
        std::uint8_t code;
    };
    const Case cases[] = {{true, -16, false, 5}, {true, -36, false, 6}, {false, 0, false, 6},
                          {true, -16, true, 7},  {false, 0, true, 7},   {true, 0, true, 0}};
    for (const Case& c : cases) {
        ContactInputs in = touching();
        in.judging = c.judging;
        in.vertical_fps = c.vz;
        in.crash = c.crash;
        const auto got = native_contact_timing(g, in);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->code, c.code) << c.judging << " " << c.vz << " " << c.crash;
        EXPECT_EQ(got->touchdown, c.code == 0);
    }
    ContactInputs in = touching();
    in.in_contact = false;
    GroundState moved;
    moved.settle_speed = 5000;
    EXPECT_EQ(*native_contact_timing(moved, in), (ContactResult{moved, false, false, 0}));
    in.elapsed = -1;
    EXPECT_EQ(error_of(native_contact_timing(moved, in)), "negative contact elapsed time");
}

TEST(NativeContact, SettlingAndRolling) {
    ContactInputs in = touching();
    in.judging = false;
    in.elapsed = 256;
    GroundState g;
    g.height_f8 = 1010 * 256;
    g.settle_speed = 2560; // 10 ft/s
    auto got = native_contact_timing(g, in);
    EXPECT_EQ(got->state.height_f8, 1000 * 256);
    EXPECT_EQ(got->state.settle_speed, 0);
    g.settle_speed = 1280; // 5 ft/s: still above, slowing, not below 0
    got = native_contact_timing(g, in);
    EXPECT_EQ(got->state.height_f8, 1005 * 256);
    EXPECT_EQ(got->state.settle_speed, 0);
    in.elapsed = 2;
    g.settle_speed = 30720;
    got = native_contact_timing(g, in);
    EXPECT_EQ(got->state.height_f8, 1010 * 256 - 240);
    EXPECT_EQ(got->state.settle_speed, 30720 - 120);
    g.settle_speed = 0;

    // On the wheels: below the ground rises toward it; above it sinks with the angle gap.
    in.wheels_down = true;
    in.elapsed = 2;
    g.height_f8 = 1000 * 256 - 500;
    g.further = {9, 9};
    got = native_contact_timing(g, in);
    EXPECT_EQ(got->state.height_f8, 1000 * 256 - 320);
    EXPECT_EQ(got->state.further, (std::array<std::int32_t, 2>{0, 0}));
    g.height_f8 = 1000 * 256 + 500;
    for (const auto& [d, drop] : {std::pair{-80, 90}, std::pair{-73, 90}, std::pair{-60, 48},
                                  std::pair{-45, 2}, std::pair{-44, 0}}) {
        in.first_angle = d;
        EXPECT_EQ(native_contact_timing(g, in)->state.height_f8, 1000 * 256 + 500 - drop) << d;
    }
    // The pitch follows the ground slope (stored as a negated binary angle).
    in.ground_angle = static_cast<std::uint16_t>(-1000);
    g.pitch_f8 = 0;
    EXPECT_EQ(native_contact_timing(g, in)->state.pitch_f8, 360);
}

} // namespace
