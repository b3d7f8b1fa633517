#include "kerv_sim/flight/envelope.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using kerv_formats::aircraft::Envelope;
using kerv_formats::aircraft::EnvelopePoint;
using namespace kerv_sim::flight::envelope;
using kerv_sim::flight::test::bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A rectangle of speeds low..high from sea level to 30000 ft.
Envelope box(std::int32_t g, double low, double high) {
    return {g, {{low, 0.0}, {high, 0.0}, {high, 30000.0}, {low, 30000.0}}};
}

TEST(EnvelopeQueries, EmptyListGivesNothing) {
    const std::vector<Envelope> none;
    EXPECT_EQ(envelope_limits_at(none, 1000.0, 5000.0), std::nullopt);
    EXPECT_EQ(available_load_factor(none, 1000.0, 100.0, 0.0, true), std::nullopt);
    EXPECT_EQ(higher_g_envelope_above(none, 1000.0, 0.0), std::nullopt);
}

TEST(EnvelopeLimitsAt, FastestHigherGEnvelopeLimits) {
    const std::vector<Envelope> list{box(1, 150, 900), box(3, 250, 800), box(5, 300, 800),
                                     box(4, 300, 700)};
    // Equal maxima: the larger g.
    EXPECT_EQ(envelope_limits_at(list, 1000.0, 800.5), (EnvelopeLimit{5.0, 800.0}));
    EXPECT_EQ(envelope_limits_at(list, 1000.0, 800.0), std::nullopt);
    // Above every higher-G envelope only the 1-G one remains.
    EXPECT_EQ(envelope_limits_at(list, 35000.0, 5000.0), std::nullopt);
    const std::vector<Envelope> level{box(1, 150, 900), box(2, 300, 500)};
    EXPECT_EQ(envelope_limits_at(level, 1000.0, 600.0), (EnvelopeLimit{2.0, 500.0}));
    // No higher-G envelope reaches 35000 ft: the first 1-G envelope limits, the second never.
    const std::vector<Envelope> tall{{1, {{150, 0}, {900, 0}, {900, 40000}, {150, 40000}}},
                                     {1, {{150, 0}, {400, 0}, {400, 40000}, {150, 40000}}},
                                     box(2, 300, 500)};
    EXPECT_EQ(envelope_limits_at(tall, 35000.0, 901.0), (EnvelopeLimit{1.0, 900.0}));
    EXPECT_EQ(envelope_limits_at(tall, 35000.0, 900.0), std::nullopt);
    // A first 1-G envelope that misses the altitude gives nothing at any speed.
    const std::vector<Envelope> low_only{box(1, 150, 900), box(1, 100, 200)};
    EXPECT_EQ(envelope_limits_at(low_only, 35000.0, 1e9), std::nullopt);
    EXPECT_EQ(envelope_limits_at(low_only, 1000.0, kNaN), std::nullopt);
}

TEST(HigherGEnvelopeAbove, SmallestLowestSpeedAboveTheFloorTiesToTheFirst) {
    const std::vector<Envelope> list{box(1, 100, 900), box(6, 350, 800), box(3, 250, 800),
                                     box(4, 250, 700), box(2, 200, 900)};
    EXPECT_EQ(higher_g_envelope_above(list, 1000.0, 200.0), (HigherEnvelope{250.0, 3}));
    EXPECT_EQ(higher_g_envelope_above(list, 1000.0, 199.0), (HigherEnvelope{200.0, 2}));
    EXPECT_EQ(higher_g_envelope_above(list, 1000.0, 350.0), std::nullopt);
    EXPECT_EQ(higher_g_envelope_above(list, 31000.0, 0.0), std::nullopt);
}

TEST(AvailableLoadFactor, RisesFromOneAtTheFloor) {
    const std::vector<Envelope> list{box(1, 100, 900), box(5, 300, 800)};
    EXPECT_EQ(available_load_factor(list, 1000.0, 100.0, 100.0, false), 1.0);
    EXPECT_EQ(available_load_factor(list, 1000.0, 200.0, 100.0, false), 3.0);
    EXPECT_EQ(available_load_factor(list, 1000.0, 200.0, 100.0, true), 5.0);
    EXPECT_EQ(available_load_factor(list, 1000.0, 50.0, 100.0, false), 1.0);
    const double near = *available_load_factor(list, 1000.0, 299.999999, 100.0, false);
    EXPECT_LT(near, 5.0);
    EXPECT_GT(near, 4.99999);
    EXPECT_GT(*available_load_factor(list, 1000.0, 299.999999, 100.0, true), 8.9999);
    EXPECT_EQ(available_load_factor(list, 1000.0, 300.0, 100.0, true), std::nullopt);
    EXPECT_EQ(available_load_factor(list, 1000.0, 200.0, 300.0, false), std::nullopt);
    // Above 9 G the extra-G switch changes nothing.
    const std::vector<Envelope> strong{box(12, 300, 800)};
    EXPECT_EQ(available_load_factor(strong, 1000.0, 200.0, 100.0, true), 6.5);
}

TEST(ScaleEnvelope, RaisesTheLowSpeedSideUpToTheMaximum) {
    // Low side up to the peak (index 2), then the high-speed side.
    const Envelope e{1, {{150, 0}, {180, 10000}, {200, 20000}, {250, 10000}, {260, 0}}};
    EXPECT_EQ(scale_envelope(e, 1.0), e);
    const Envelope doubled = scale_envelope(e, 2.0);
    EXPECT_EQ(doubled.points, (std::vector<EnvelopePoint>{
                                  {260, 0}, {250, 10000}, {200, 20000}, {250, 10000}, {260, 0}}));
    const Envelope slight = scale_envelope(e, 1.1);
    EXPECT_EQ(slight.points[0].speed, 150 * 1.1);
    EXPECT_EQ(slight.points[3].speed, 250.0);
    const Envelope halved = scale_envelope(e, 0.5);
    EXPECT_EQ(halved.points[0].speed, 75.0);
    EXPECT_EQ(halved.points[2].speed, 100.0);
    EXPECT_EQ(halved.points[4].speed, 260.0);
    // A NaN altitude is passed over when finding the peak; all-NaN scales nothing.
    const Envelope gap{2, {{150, 0}, {200, kNaN}, {200, 20000}, {300, 0}}};
    EXPECT_EQ(scale_envelope(gap, 0.5).points[2].speed, 100.0);
    EXPECT_EQ(scale_envelope(gap, 0.5).points[3].speed, 300.0);
    const Envelope blank{2, {{150, kNaN}, {200, kNaN}}};
    EXPECT_EQ(scale_envelope(blank, 0.5).points[0].speed, 150.0);
    EXPECT_EQ(scale_envelope(Envelope{3, {}}, 2.0), (Envelope{3, {}}));
}

TEST(AirDensity, RatiosStayWithinOne) {
    EXPECT_EQ(density_ratio(0.0, 0.0), 1.0);
    EXPECT_LT(density_ratio(40000.0, 0.0), 1.0);
    EXPECT_EQ(density_ratio(0.0, 40000.0), 1.0);
    EXPECT_EQ(density_ratio(kNaN, 0.0), 1.0);
    EXPECT_TRUE(std::isnan(air_density(kNaN)));
    EXPECT_EQ(air_density(250000.0), air_density(100000.0));
    EXPECT_EQ(air_density(-9000.0), air_density(-2000.0));
}

TEST(EnvelopeDeterminism, RunTwiceGivesTheSameBits) {
    const auto run = [] {
        const std::vector<Envelope> list{box(1, 150, 900), box(5, 300, 800), box(7, 333.3, 760)};
        const Envelope scaled = scale_envelope(
            {1, {{150.5, 0}, {180.25, 10000}, {200, 20000}, {250, 10000}, {260, 0}}}, 1.37);
        return std::vector<std::uint64_t>{
            bits(*available_load_factor(list, 2500.0, 211.125, 123.5, false)),
            bits(available_load_factor(list, 2500.0, 211.125, 123.5, true).value()),
            bits(envelope_limits_at(list, 2500.0, 850.0)->speed_fps),
            bits(scaled.points[0].speed),
            bits(scaled.points[1].speed),
            bits(air_density(12345.0)),
            bits(density_ratio(40000.0, 0.0)),
        };
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    EXPECT_EQ(first[0], bits(2.9858356940509916));
    EXPECT_EQ(first[5], bits(0.8414300369568035));
    EXPECT_EQ(first[6], bits(0.24712600362525777));
}

} // namespace
