#include "kerv_sim/native/step.hpp"

#include "kerv_test_support/results.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kerv_sim::native::step;
using kerv_sim::flight::input::GroundMemo;
using kerv_sim::flight::input::GroundSample;
using kerv_test_support::error_of;

constexpr const char* kContact = "native research flight reached terrain contact; native "
                                 "surface/carrier producers are not connected";

TEST(NativeGroundCheck, RefusesOneFootOrLessAboveTheGround) {
    int calls = 0;
    const auto ground = [&](double, double) {
        ++calls;
        return GroundSample{100.0, 0.0, {}, true, false};
    };
    const struct {
        std::int32_t altitude_f8;
        std::string expected;
    } cases[] = {
        {101 * 256, kContact},   // exactly 1 ft above
        {101 * 256 + 1, "<ok>"}, // 1/256 ft higher
        {100 * 256, kContact},
        {-5 * 256, kContact},
    };
    for (const auto& c : cases) {
        GroundMemo memo;
        EXPECT_EQ(error_of(native_ground_check(memo, ground, {512, c.altitude_f8, -256})),
                  c.expected)
            << c.altitude_f8;
        // The memo holds the sample at the native position in feet.
        EXPECT_EQ(memo.x_ft, 2.0);
        EXPECT_EQ(memo.z_ft, -1.0);
    }
    GroundMemo memo;
    const auto ok = native_ground_check(memo, ground, {0, 200 * 256, 0});
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->height_f8, 25600);
    EXPECT_TRUE(ok->sample.surface_flag);
}

TEST(NativeGroundCheck, AHeightOutsideTheFixedPointRangeFails) {
    const auto ground = [](double, double) { return GroundSample{1e9, 0.0, {}, false, false}; };
    GroundMemo memo;
    const auto result = native_ground_check(memo, ground, {0, 0x7FFFFFFF, 0});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "native fixed8 input outside range");
}

TEST(NativeGround, TheTickSeesHeightsAndSurfaceFlagsThroughOneMemo) {
    int calls = 0;
    auto ground = [&](double x, double) {
        ++calls;
        return GroundSample{x > 0 ? 50.0 : 10.0, 0.0, {}, x > 0, false};
    };
    GroundMemo memo;
    NativeGround<decltype(ground)> queries(memo, ground);
    EXPECT_EQ(queries.height({0, 1000 * 256, 0}), 2560);
    const auto surface = queries.surface({0, 1000 * 256, 0});
    ASSERT_TRUE(surface.has_value());
    EXPECT_EQ(*surface, (kerv_formats::flight_model::tick::NativeSurface{2560, 0, 0, 0}));
    EXPECT_EQ(calls, 1);
    const auto water = queries.surface({256, 1000 * 256, 0});
    EXPECT_EQ(water->flag, 1);
    EXPECT_EQ(water->height_f8, 50 * 256);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(error_of(queries.height({256, 51 * 256, 0})), kContact);
}

} // namespace
