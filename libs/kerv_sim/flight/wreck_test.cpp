#include "kerv_sim/flight/wreck.hpp"

#include "kerv_sim/flight/test_fixtures.hpp"
#include "kerv_sim/noise.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kerv_sim::flight::test::bits;
using kerv_sim::geometry::Basis;
using kerv_sim::geometry::Vec3;
using namespace kerv_sim::flight::wreck;

struct Flat {
    double height = 0.0;
    double operator()(double, double) const { return height; }
};

// A falling body far above flat ground, moving as given.
struct Body {
    Wreck wreck;
    Vec3 position{0.0, 100000.0, 0.0};
    Vec3 velocity{};
    Basis basis;

    std::optional<WreckPhase> step(double ground = -1e9) {
        return step_wreck(wreck, position, velocity, basis, Flat{ground});
    }
};

TEST(SeededNoise, PureAndIdentityDependent) {
    const Wreck a = seeded_noise(0, 1234, {0.1, -0.2, 0.3});
    const Wreck b = seeded_noise(0, 1234, {0.1, -0.2, 0.3});
    EXPECT_EQ(a, b);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bits(a.angular_rates[i]), bits(b.angular_rates[i]));
    const Wreck other = seeded_noise(1, 1234, {0.1, -0.2, 0.3});
    EXPECT_NE(a.angular_rates, other.angular_rates);
    EXPECT_NE(a.explosion_rng, 0u);
    EXPECT_EQ(a.phase, 0);
    EXPECT_EQ(a.ticks, 0u);
    EXPECT_EQ(a.polls, 0u);
    EXPECT_EQ(a.power, kerv_sim::aircraft_systems::handling::Power{});
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(a.bias[i], -1.0);
        EXPECT_LE(a.bias[i], 1.0);
        EXPECT_EQ(a.angular_rates[i], (std::array<double, 3>{0.1, -0.2, 0.3})[i] + 0.6 * a.bias[i]);
    }
    // Rates stay within 3 whatever the base.
    const Wreck big = seeded_noise(7, 99, {2.9, -2.9, 50.0});
    for (double r : big.angular_rates) {
        EXPECT_LE(r, 3.0);
        EXPECT_GE(r, -3.0);
    }
    EXPECT_EQ(big.angular_rates[2], 3.0);
}

TEST(SeededNoise, HashPieces) {
    using namespace kerv_sim::noise;
    EXPECT_EQ(lowbias32(0), 0u);
    EXPECT_EQ(xorshift32(1), 270369u);
    EXPECT_EQ(xorshift32(0), 0u);
    // Tags are four letters read little-endian.
    EXPECT_EQ(tag("WRKS"), 0x534b5257u);
}

TEST(WreckStep, OneStepFromRest) {
    Body b;
    b.wreck = seeded_noise(0, 0, {0.0, 0.0, 0.0});
    b.position = {0.0, 1000.0, 0.0};
    EXPECT_EQ(b.step(), std::nullopt);
    EXPECT_EQ(b.velocity, (Vec3{0.0, -0.26811666666666667, 0.0}));
    EXPECT_EQ(bits(b.position[1]), bits(999.9977656944444));
    EXPECT_EQ(b.wreck.ticks, 1u);
}

TEST(WreckStep, AirflowFactorStopsAtTwo) {
    // Flying sideways, the airflow turns the nose with a strength that grows with speed up to
    // 800 ft/s: 800 and 1200 ft/s give the same rate change.
    const auto yaw_rate_after_one_step = [](double speed) {
        Body b;
        b.velocity = {speed, 0.0, 0.0};
        b.step();
        return b.wreck.angular_rates[1];
    };
    EXPECT_EQ(bits(yaw_rate_after_one_step(800.0)), bits(yaw_rate_after_one_step(1200.0)));
    EXPECT_NE(yaw_rate_after_one_step(400.0), yaw_rate_after_one_step(800.0));
    EXPECT_NE(yaw_rate_after_one_step(400.0), 0.0);
}

TEST(WreckStep, RatesStayWithinThree) {
    Body b;
    b.wreck.angular_rates = {3.0, -3.0, 3.0};
    b.wreck.bias = {1.0, -1.0, 1.0};
    b.wreck.power = {{500.0, 0.0, 0.0, 0.0}, 2, 100.0};
    b.velocity = {900.0, 300.0, 100.0};
    for (int k = 0; k < 500; ++k) {
        b.step();
        for (double r : b.wreck.angular_rates) {
            ASSERT_LE(r, 3.0);
            ASSERT_GE(r, -3.0);
        }
    }
}

TEST(WreckStep, SettlesAtTheGround) {
    struct Case {
        double start_y;
        double ground;
    };
    // Exactly at the ground after the move, and starting below it.
    const double after_one = 1000.0 + -0.26811666666666667 * (1.0 / 120.0);
    for (const Case c : {Case{1000.0, after_one}, Case{10.0, 50.0}}) {
        Body b;
        b.wreck.angular_rates = {1.0, 1.0, 1.0};
        b.position = {5.0, c.start_y, 7.0};
        EXPECT_EQ(b.step(c.ground), WreckPhase::Grounded);
        EXPECT_EQ(b.position[1], c.ground);
        EXPECT_EQ(b.velocity, (Vec3{0.0, 0.0, 0.0}));
        EXPECT_EQ(b.wreck.angular_rates, (std::array<double, 3>{0.0, 0.0, 0.0}));
        EXPECT_EQ(b.wreck.phase, 1);
    }
}

TEST(WreckStep, EndedWrecksAreLeftAlone) {
    for (std::uint8_t phase : {1, 2}) {
        Body b;
        b.wreck.phase = phase;
        b.wreck.ticks = 17;
        b.velocity = {100.0, 0.0, 0.0};
        const Body before = b;
        bool asked = false;
        const auto ground = [&](double, double) {
            asked = true;
            return 0.0;
        };
        EXPECT_EQ(step_wreck(b.wreck, b.position, b.velocity, b.basis, ground), std::nullopt);
        EXPECT_EQ(wreck_step(b.wreck, b.position, b.velocity, b.basis, ground), 3);
        EXPECT_FALSE(asked);
        EXPECT_EQ(b.wreck, before.wreck);
        EXPECT_EQ(b.position, before.position);
        EXPECT_EQ(b.velocity, before.velocity);
        EXPECT_EQ(b.basis, before.basis);
    }
}

TEST(WreckStep, ResultCodes) {
    EXPECT_EQ(wreck_step_code(WreckPhase::Grounded), 1);
    EXPECT_EQ(wreck_step_code(WreckPhase::Exploded), 2);
    EXPECT_EQ(wreck_step_code(std::nullopt), 3);
}

TEST(WreckPoll, Schedule) {
    for (std::uint64_t t : {120, 240, 360, 480, 600, 1200, 1800, 6000})
        EXPECT_TRUE(wreck_poll_due(t)) << t;
    EXPECT_FALSE(wreck_poll_due(0));
    for (std::uint64_t t = 1; t < 120; ++t)
        EXPECT_FALSE(wreck_poll_due(t)) << t;
    for (std::uint64_t t : {720, 840, 1080, 1199, 1201})
        EXPECT_FALSE(wreck_poll_due(t)) << t;
}

TEST(WreckStep, ExplosionDraws) {
    struct Case {
        std::uint32_t seed;
        std::uint64_t explodes_at;
        std::uint32_t polls;
    };
    for (const Case c : {Case{0, 120, 1}, Case{1, 1200, 6}, Case{12345, 360, 3}}) {
        Body b;
        b.wreck.explosion_rng = c.seed;
        std::vector<std::uint32_t> draws;
        std::uint64_t exploded = 0;
        for (std::uint64_t k = 1; k <= 3000 && exploded == 0; ++k) {
            const std::uint32_t polls = b.wreck.polls;
            if (b.step() == WreckPhase::Exploded)
                exploded = k;
            if (b.wreck.polls != polls)
                draws.push_back(b.wreck.explosion_rng);
        }
        EXPECT_EQ(exploded, c.explodes_at) << c.seed;
        EXPECT_EQ(b.wreck.polls, c.polls);
        EXPECT_EQ(b.velocity, (Vec3{0.0, 0.0, 0.0}));
        EXPECT_EQ(b.wreck.phase, 2);
        if (c.seed == 1) {
            EXPECT_EQ(draws, (std::vector<std::uint32_t>{270369u, 67634689u, 2647435461u,
                                                         307599695u, 2398689233u, 745495504u}));
        }
    }
}

TEST(WreckStep, EnginePushWhileFuelLasts) {
    // 0.004 s of fuel: one more tick of thrust, then none.
    Body b;
    b.wreck.power = {{60.0, 0.0, 0.0, 0.0}, 1, 0.004};
    b.step();
    EXPECT_EQ(b.wreck.power.fuel_seconds, 0.0);
    EXPECT_EQ(b.velocity[2], 60.0 * (1.0 / 120.0));
    const double vz = b.velocity[2];
    b.step();
    EXPECT_LT(b.velocity[2], vz + 1e-12);
    // A single engine does not yaw the wreck at rest; an unequal twin does.
    EXPECT_EQ(b.wreck.angular_rates[1], 0.0);
    Body twin;
    twin.wreck.power = {{0.0, 60.0, 0.0, 0.0}, 2, 10.0};
    twin.step();
    EXPECT_NE(twin.wreck.angular_rates[1], 0.0);
}

TEST(WreckStep, EngineCountBeyondFourReadsFourSlots) {
    Body seven;
    seven.wreck.power = {{10.0, 20.0, 30.0, 40.0}, 7, 10.0};
    Body four;
    four.wreck.power = {{10.0, 20.0, 30.0, 40.0}, 4, 10.0};
    seven.step();
    four.step();
    EXPECT_EQ(bits(seven.wreck.angular_rates[1]), bits(four.wreck.angular_rates[1]));
    EXPECT_EQ(seven.velocity, four.velocity);
}

TEST(WreckStep, SameInputsSameBits) {
    const auto run = [] {
        Body b;
        b.wreck = seeded_noise(42, 987654321ull, {0.4, -0.3, 1.2});
        b.wreck.power = {{30.0, 25.0, 0.0, 0.0}, 2, 3.0};
        b.position = {100.0, 20000.0, -50.0};
        b.velocity = {650.0, -40.0, 220.0};
        std::vector<std::uint64_t> trail;
        const auto hill = [](double x, double z) { return 500.0 + 0.001 * x + 0.002 * z; };
        for (int k = 0; k < 4000; ++k) {
            const auto reached = step_wreck(b.wreck, b.position, b.velocity, b.basis, hill);
            for (const Vec3* v : {&b.position, &b.velocity, &b.basis.right, &b.basis.up,
                                  &b.basis.forward})
                for (double c : *v)
                    trail.push_back(bits(c));
            if (reached)
                break;
        }
        trail.push_back(b.wreck.phase);
        return trail;
    };
    EXPECT_EQ(run(), run());
}

} // namespace
