#include "kerv_sim/flight/powered/sas.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using namespace kerv_sim::flight::powered::sas;
namespace params = kerv_sim::flight::powered::params;
using kerv_sim::flight::powered::PoweredState;
using kerv_sim::flight::powered::rotor::RotorAirData;

constexpr double kDeg = 3.141592653589793 / 180.0;
constexpr double kKnot = 1.68781;

params::PoweredLift lift_of(params::PoweredLiftKind kind, params::RotorLayout layout) {
    params::PoweredLift l;
    l.kind = kind;
    l.targets.hover_rates_degrees_per_second = {90.0, 45.0, 90.0};
    if (kind != params::PoweredLiftKind::VectorJet) {
        l.rotor.emplace();
        l.rotor->layout = layout;
    }
    return l;
}

const params::PoweredLift kHelicopter =
    lift_of(params::PoweredLiftKind::Helicopter, params::Single{});
const params::PoweredLift kTandem = lift_of(params::PoweredLiftKind::Helicopter, params::Tandem{});
const params::PoweredLift kJet = lift_of(params::PoweredLiftKind::VectorJet, params::Single{});

RotorAirData air_at_knots(double knots) {
    return RotorAirData{knots * kKnot, 0.0, 0.0};
}

TEST(StabilityAugmentation, OffPassesTheClampedInputs) {
    for (const params::PoweredLift& lift : {kHelicopter, kJet, kTandem}) {
        PoweredState hold;
        hold.hold_heading_rad = 2.0;
        const SasOutput out = stability_augmentation(
            lift, StabilityLevel::Off, hold, {1.5, -2.0, 0.3},
            Attitude{0.2, 0.4, 1.1, {0.5, -0.3, 0.2}}, RotorAirData{150.0, 0.1, 0.4});
        EXPECT_EQ(out.correction, (Controls{}));
        EXPECT_EQ(out.augmented, (Controls{1.0, -1.0, 0.3}));
        EXPECT_EQ(out.inputs, (Controls{1.5, -2.0, 0.3}));
        EXPECT_EQ(out.tandem_schedule, 0.0);
        EXPECT_EQ(out.level, StabilityLevel::Off);
        EXPECT_EQ(hold.hold_heading_rad, 1.1);
    }
}

TEST(StabilityAugmentation, HeadingHoldFadesOutBy45Knots) {
    const Attitude attitude{0.0, 0.0, 1.0, {}};
    const double held = 1.05;
    struct Case {
        double knots;
        double pedal;
        bool holds;
    };
    for (const Case c : {Case{20.0, 0.03, true}, Case{44.0, 0.0, true}, Case{45.0, 0.0, false},
                         Case{30.0, 0.2, false}}) {
        PoweredState hold;
        hold.hold_heading_rad = held;
        const SasOutput out =
            stability_augmentation(kHelicopter, StabilityLevel::Attitude, hold, {0.0, 0.0, c.pedal},
                                   attitude, air_at_knots(c.knots));
        if (!c.holds) {
            EXPECT_EQ(hold.hold_heading_rad, attitude.heading_rad) << c.knots;
            EXPECT_EQ(out.correction[2], 0.0) << c.knots;
            continue;
        }
        EXPECT_EQ(hold.hold_heading_rad, held);
        const double s = std::fmin(std::fmax((c.knots - 35.0) / 10.0, 0.0), 1.0);
        const double blend = s * s * (3.0 - 2.0 * s);
        EXPECT_NEAR(out.correction[2], 0.05 * (1.0 - blend) / (30.0 * kDeg), 1e-12) << c.knots;
    }
    // The pedals off their trim release the hold even in the band around centre.
    PoweredState hold;
    hold.trim[2] = 0.2;
    hold.hold_heading_rad = held;
    stability_augmentation(kHelicopter, StabilityLevel::Attitude, hold, {0.0, 0.0, 0.0}, attitude,
                           air_at_knots(10.0));
    EXPECT_EQ(hold.hold_heading_rad, attitude.heading_rad);
}

TEST(StabilityAugmentation, BankErrorTakesTheShorterWay) {
    struct Case {
        double hold_deg, bank_deg, error_deg;
    };
    for (const Case c : {Case{170.0, -170.0, -20.0}, Case{-170.0, 170.0, 20.0},
                         Case{170.0, -175.0, -15.0}, Case{10.0, -5.0, 15.0}}) {
        PoweredState hold;
        hold.hold_bank_rad = c.hold_deg * kDeg;
        const SasOutput out =
            stability_augmentation(kHelicopter, StabilityLevel::Attitude, hold, {},
                                   Attitude{0.0, c.bank_deg * kDeg, 0.0, {}}, air_at_knots(80.0));
        const double expected = std::fmax(std::fmin(c.error_deg / 45.0, 0.35), -0.35);
        EXPECT_NEAR(out.correction[1], expected, 1e-12) << c.hold_deg << " " << c.bank_deg;
    }
}

TEST(StabilityAugmentation, RotorcraftCorrectionsStayWithinTheLevelLimit) {
    bool limited = false;
    for (const StabilityLevel level : {StabilityLevel::Damper, StabilityLevel::Attitude}) {
        const double limit = level == StabilityLevel::Damper ? 0.2 : 0.35;
        for (const double rate : {-6.0, -0.1, 0.0, 0.7, 6.0}) {
            for (const double input : {-1.0, 0.0, 0.8}) {
                PoweredState hold;
                hold.hold_pitch_rad = 0.4;
                hold.hold_bank_rad = -0.7;
                const Attitude attitude{-0.3, 0.9, 2.0, {rate, -rate, rate * 0.5}};
                const RotorAirData air{20.0, 0.3 * rate, 0.0};
                const SasOutput out = stability_augmentation(kHelicopter, level, hold,
                                                             {input, input, input}, attitude, air);
                for (const double c : out.correction) {
                    EXPECT_LE(std::fabs(c), limit + 1e-15);
                    limited = limited || std::fabs(c) == limit;
                }
                // A pedal trim moves the pedal channel at most to full travel.
                const SasOutput trimmed =
                    stability_augmentation(kHelicopter, level, hold, {input, input, input},
                                           attitude, RotorAirData{20.0, 0.3 * rate, 0.9});
                const double untrimmed = std::fmax(std::fmin(input + out.correction[2], 1.0), -1.0);
                EXPECT_LE(std::fabs(untrimmed + trimmed.correction[2] - out.correction[2]),
                          1.0 + 1e-15);
                EXPECT_LE(std::fabs(trimmed.augmented[2]), 1.0);
            }
        }
    }
    EXPECT_TRUE(limited);
}

TEST(StabilityAugmentation, JetCorrectionsAreNotLimitedInTotal) {
    PoweredState hold;
    const SasOutput out =
        stability_augmentation(kJet, StabilityLevel::Damper, hold, {0.0, 0.0, 0.0},
                               Attitude{0.0, 0.0, 0.0, {2.0, 3.0, -2.0}}, air_at_knots(0.0));
    // Pitch: minus the pitch rate over the full-stick pitch rate of 45 deg/s.
    EXPECT_NEAR(out.correction[0], -3.0 / (45.0 * kDeg), 1e-12);
    EXPECT_LT(out.correction[1], -1.0);
    EXPECT_GT(out.correction[2], 1.0);
    EXPECT_EQ(out.augmented, (Controls{-1.0, -1.0, 1.0}));
}

TEST(StabilityAugmentation, TandemSchedule) {
    struct Case {
        const params::PoweredLift* lift;
        StabilityLevel level;
        double knots, schedule;
    };
    for (const Case c : {Case{&kTandem, StabilityLevel::Damper, 90.0, 0.5},
                         Case{&kTandem, StabilityLevel::Attitude, 30.0, 0.0},
                         Case{&kTandem, StabilityLevel::Attitude, 200.0, 1.0},
                         Case{&kTandem, StabilityLevel::Off, 90.0, 0.0},
                         Case{&kHelicopter, StabilityLevel::Damper, 90.0, 0.0}}) {
        PoweredState hold;
        EXPECT_NEAR(
            stability_augmentation(*c.lift, c.level, hold, {}, Attitude{}, air_at_knots(c.knots))
                .tandem_schedule,
            c.schedule, 1e-12)
            << c.knots;
    }
}

TEST(AdjustAttitudeHold, MovesWithinLimits) {
    PoweredState hold;
    adjust_attitude_hold(hold, 0, 0.2);
    EXPECT_NEAR(hold.hold_pitch_rad, 10.0 * kDeg, 1e-15);
    adjust_attitude_hold(hold, 0, 1.0);
    EXPECT_EQ(hold.hold_pitch_rad, 0.5235987755982988);
    adjust_attitude_hold(hold, 1, -1.0);
    EXPECT_EQ(hold.hold_bank_rad, -0.7853981633974483);
    EXPECT_THROW(adjust_attitude_hold(hold, 2, 0.1), std::logic_error);
    EXPECT_THROW(adjust_attitude_hold(hold, -1, 0.1), std::logic_error);
}

PoweredState spinning(double ratio, double engine_output) {
    PoweredState p;
    p.rotor_speed_ratio = ratio;
    p.target_rotor_speed_ratio = 1.0;
    p.engine_output = engine_output;
    return p;
}

TEST(RotorSpeedUpdate, FloorAndCeilingOfTheRotorSpeed) {
    struct Case {
        std::array<bool, 2> no_floor;
        double ratio_after;
    };
    // A large deficit: the ratio falls to the floor, or to a standstill without one.
    for (const Case c : {Case{{false, false}, 0.85}, Case{{true, false}, 0.0},
                         Case{{false, true}, 0.0}, Case{{true, true}, 0.0}}) {
        PoweredState rotor = spinning(1.0, 0.0);
        const double r =
            rotor_speed_update(1e6, 1e4, rotor, RotorDrive{1e9, 1e6, 1.0 / 120.0, c.no_floor});
        EXPECT_EQ(r, c.ratio_after);
        EXPECT_EQ(rotor.rotor_speed_ratio, c.ratio_after);
    }
    // A large surplus stops at 1.5.
    PoweredState rotor = spinning(1.0, 1e12);
    EXPECT_EQ(rotor_speed_update(1e6, 1e4, rotor, RotorDrive{0.0, 1e6, 1.0 / 120.0, {true, true}}),
              1.5);
}

TEST(RotorSpeedUpdate, EngineOutputLagsTheGovernor) {
    // On speed: the governor asks for the power required.
    PoweredState rotor = spinning(1.0, 1000.0);
    rotor_speed_update(5e6, 1e7, rotor, RotorDrive{73000.0, 1e6, 1.0 / 120.0, {false, false}});
    EXPECT_NEAR(rotor.engine_output, 1000.0 + 72000.0 / 72.0, 1e-9);

    // The engine delivers no more than its limit.
    rotor = spinning(1.0, 1000.0);
    rotor_speed_update(5e6, 1e7, rotor, RotorDrive{73000.0, 1720.0, 1.0 / 120.0, {false, false}});
    EXPECT_NEAR(rotor.engine_output, 1010.0, 1e-9);

    // Below speed the governor asks for more: 5 x available power per unit of ratio.
    rotor = spinning(0.9, 0.0);
    rotor_speed_update(1000.0, 1e7, rotor, RotorDrive{0.0, 1e6, 0.6, {false, false}});
    EXPECT_NEAR(rotor.engine_output, 0.1 * 5.0 * 1000.0, 1e-9);

    // No power to give: at once to 0.
    rotor.engine_output = 5000.0;
    rotor_speed_update(1000.0, 1e7, rotor, RotorDrive{10.0, 0.0, 1.0 / 120.0, {false, false}});
    EXPECT_EQ(rotor.engine_output, 0.0);
    rotor.engine_output = 5000.0;
    rotor_speed_update(1000.0, 1e7, rotor,
                       RotorDrive{10.0, std::nan(""), 1.0 / 120.0, {false, false}});
    EXPECT_EQ(rotor.engine_output, 0.0);
    EXPECT_THROW(
        rotor_speed_update(1000.0, 1e7, rotor, RotorDrive{10.0, -1.0, 1.0 / 120.0, {false, false}}),
        std::logic_error);
}

TEST(SasGolden, SameBitsEveryRun) {
    const auto run = [] {
        PoweredState hold;
        hold.hold_pitch_rad = 0.05;
        hold.hold_bank_rad = -0.1;
        std::vector<double> out;
        for (int tick = 0; tick < 200; ++tick) {
            const double t = tick / 120.0;
            const Attitude attitude{0.02 * std::sin(t),
                                    0.3 * std::cos(2.0 * t),
                                    0.5 + 0.01 * t,
                                    {0.1 * std::sin(3.0 * t), -0.05, 0.02 * t}};
            const RotorAirData air{tick * 0.5, 0.01 * std::sin(t), 0.05};
            for (const params::PoweredLift* lift : {&kHelicopter, &kJet, &kTandem}) {
                const SasOutput o =
                    stability_augmentation(*lift, StabilityLevel::Attitude, hold,
                                           {0.1 * std::sin(t), 0.0, 0.02}, attitude, air);
                out.insert(out.end(), o.augmented.begin(), o.augmented.end());
                out.push_back(o.tandem_schedule);
                out.push_back(hold.hold_heading_rad);
            }
        }
        return out;
    };
    const std::vector<double> first = run();
    const std::vector<double> second = run();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(first[i]), std::bit_cast<std::uint64_t>(second[i]));
}

} // namespace
