#include "kerv_sim/flight/powered/aero.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/flight/powered/bit_hash.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using namespace kerv_sim::flight::powered::aero;
using kerv_formats::aircraft::Envelope;
using kerv_formats::aircraft::EnvelopePoint;

constexpr double kDeg = 0.017453292519943295;

// A speed band from `low` to `high` between two altitudes.
Envelope band(std::int32_t g, double low, double high, double floor_ft = 0.0,
              double ceiling_ft = 40000.0) {
    return Envelope{g, {{low, floor_ft}, {low, ceiling_ft}, {high, ceiling_ft}, {high, floor_ft}}};
}

RelativeWind level_wind(double speed, double altitude = 10000.0) {
    return relative_wind(Basis{}, {0.0, 0.0, speed}, altitude);
}

AeroInputs jet_inputs(double weight, const LiftCapacity& lift) {
    AeroInputs in;
    in.load_factor_min = -3.0;
    in.load_factor_max = 7.0;
    in.wing = kJetWing;
    in.roll_rate_max_rad_per_second = 2.0;
    in.roll_acceleration_rad_per_second2 = 4.0;
    in.roll_deceleration_rad_per_second2 = 6.0;
    in.inertia = {5000.0, 20000.0, 24000.0};
    in.weight_lbs = weight;
    in.lift = lift;
    return in;
}

TEST(AeroWing, ConstantsOfBothWings) {
    const WingConstants jet{0.0,
                            0.3141592653589793,
                            0.06981317007977318,
                            2.0,
                            0.7,
                            0.4363323129985824,
                            0.5,
                            0.12,
                            0.35,
                            1.5,
                            0.6};
    const WingConstants tiltrotor{-0.03490658503988659,
                                  0.24434609527920614,
                                  0.05235987755982988,
                                  1.5,
                                  0.7,
                                  0.2617993877991494,
                                  0.6,
                                  0.25,
                                  0.2,
                                  1.2,
                                  0.6};
    EXPECT_EQ(kJetWing, jet);
    EXPECT_EQ(kTiltrotorWing, tiltrotor);
    // The angles are the degree figures as the doubles give them.
    EXPECT_EQ(kJetWing.stall_alpha_rad, 18.0 * kDeg);
    EXPECT_EQ(kTiltrotorWing.zero_lift_alpha_rad, -2.0 * kDeg);
    EXPECT_EQ(kTiltrotorWing.max_pitch_rate_rad_per_second, 15.0 * kDeg);
}

TEST(AeroWind, ComponentsAnglesAndDensity) {
    const RelativeWind still = relative_wind(Basis{}, {0.0, 0.0, 0.0}, 0.0);
    EXPECT_EQ(still.speed_fps, 0.0);
    EXPECT_EQ(still.beta_rad, 0.0);
    EXPECT_EQ(still.dynamic_pressure, 0.0);

    const RelativeWind w = relative_wind(Basis{}, {30.0, -40.0, 0.0}, 0.0);
    EXPECT_EQ(w.speed_fps, 50.0);
    EXPECT_EQ(w.right_fps, 30.0);
    EXPECT_EQ(w.up_fps, -40.0);
    EXPECT_EQ(w.alpha_rad, std::atan2(40.0, 0.0));
    EXPECT_EQ(w.beta_rad, std::asin(0.6));
    EXPECT_EQ(w.density_slug_ft3, kerv_sim::atmosphere::sea_level_air_density());

    // Outside the atmosphere's range the altitude is clamped; only NaN has no answer.
    EXPECT_EQ(aero_air_density(200000.0), aero_air_density(100000.0));
    EXPECT_EQ(aero_air_density(-5000.0), aero_air_density(-2000.0));
    EXPECT_EQ(aero_air_density(std::nan("")), 0.0023769);
}

TEST(AeroCoefficients, ZeroAirspeedGivesNoLiftAndTheStickSetsTheAngle) {
    const std::vector<Envelope> envelopes{band(1, 150.0, 600.0), band(3, 250.0, 600.0)};
    const RelativeWind still = level_wind(0.0);
    const LiftCapacity lift = aero_coefficients(envelopes, 10000.0, 20000.0, 0.0, still);
    EXPECT_EQ(lift.max_lift_lbs, 0.0);
    EXPECT_EQ(lift.stall_speed_fps, 150.0);

    // h = +-1 and u = 0: the low-speed sweep from the neutral angle alone.
    for (const double p : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
        AeroInputs in = jet_inputs(20000.0, lift);
        in.pitch_input = p;
        const AeroForces out = aero_forces(still, in);
        const double k = p < 0.0 ? kJetWing.neutral_alpha_rad : -kJetWing.neutral_alpha_rad;
        EXPECT_EQ(out.target_alpha_rad,
                  kJetWing.neutral_alpha_rad + (kJetWing.stall_alpha_rad + k) * p)
            << p;
        EXPECT_EQ(out.force, (Vec3{0.0, 0.0, 0.0})) << p;
        EXPECT_EQ(out.moment[0], 0.0) << "no roll moment without dynamic pressure";
    }
}

TEST(AeroCoefficients, TableSpeedsRiseStrictlyInAscendingG) {
    // Listed out of order; the 3-G point (140) is no faster than the 2-G point (150) and is
    // skipped, the two 4-G envelopes keep their list order (the first wins).
    const std::vector<Envelope> envelopes{band(4, 200.0, 500.0), band(2, 150.0, 500.0),
                                          band(1, 100.0, 500.0), band(3, 140.0, 500.0),
                                          band(4, 190.0, 500.0), band(6, 300.0, 500.0)};
    struct Case {
        double speed;
        double g;
    };
    // 160 would interpolate from the 3-G point at 140 without the skip, 170 from a 4-G point
    // at 190 if the equal-g envelopes changed places.
    for (const Case c : {Case{50.0, 0.25}, Case{100.0, 1.0}, Case{125.0, 1.5}, Case{160.0, 2.4},
                         Case{170.0, 2.8}, Case{250.0, 5.0}, Case{600.0, 4.0 * 6.0}}) {
        const LiftCapacity lift =
            aero_coefficients(envelopes, 10000.0, 1000.0, 0.0, level_wind(c.speed));
        EXPECT_DOUBLE_EQ(lift.max_lift_lbs, 1000.0 * c.g) << c.speed;
    }
}

TEST(AeroCoefficients, FlapsLowerOnlyTheFirstPoint) {
    const std::vector<Envelope> envelopes{band(1, 100.0, 500.0), band(2, 150.0, 500.0)};
    const LiftCapacity lift = aero_coefficients(envelopes, 0.0, 1000.0, 2.0, level_wind(75.0, 0.0));
    // Flaps are clamped to 1: the first point moves to 75 ft/s.
    EXPECT_DOUBLE_EQ(lift.max_lift_lbs, 1000.0);
    EXPECT_EQ(lift.stall_speed_fps, 100.0);
    EXPECT_EQ(lift.stall_dynamic_pressure,
              0.5 * kerv_sim::atmosphere::sea_level_air_density() * (100.0 * 100.0));
}

TEST(AeroCoefficients, OutsideTheLevelEnvelopeTheNearestAltitudeServes) {
    // The stall speed rises with altitude up to a ceiling of 30000 ft.
    const Envelope level{1, {{100.0, 1000.0}, {160.0, 30000.0}, {300.0, 30000.0}, {500.0, 1000.0}}};
    const std::vector<Envelope> envelopes{level, band(3, 250.0, 400.0)};

    const RelativeWind high = level_wind(200.0, 35000.0);
    const LiftCapacity above = aero_coefficients(envelopes, 35000.0, 1000.0, 0.0, high);
    const double stall_below_ceiling =
        kerv_formats::aircraft::envelope_bounds(level.points, 29999.0)->first;
    EXPECT_EQ(above.stall_speed_fps, stall_below_ceiling);
    // A one-point table (the first lookup failed), scaled by the density ratio.
    const double n = (200.0 / stall_below_ceiling) * (200.0 / stall_below_ceiling);
    EXPECT_EQ(above.max_lift_lbs, 1000.0 * n * high.density_slug_ft3 / aero_air_density(29999.0));
    EXPECT_LT(above.max_lift_lbs, 1000.0 * n);

    const LiftCapacity below =
        aero_coefficients(envelopes, 0.0, 1000.0, 0.0, level_wind(50.0, 0.0));
    EXPECT_EQ(below.stall_speed_fps, 100.0);
    EXPECT_EQ(below.stall_dynamic_pressure, 0.5 * aero_air_density(1000.0) * (100.0 * 100.0));
}

TEST(AeroCoefficients, WithoutALevelEnvelopeTheStallSpeedIs200) {
    for (const std::vector<Envelope>& envelopes :
         {std::vector<Envelope>{}, std::vector<Envelope>{band(2, 100.0, 500.0)},
          std::vector<Envelope>{Envelope{1, {}}, band(2, 100.0, 500.0)}}) {
        const LiftCapacity lift =
            aero_coefficients(envelopes, 5000.0, 1000.0, 0.0, level_wind(400.0, 5000.0));
        EXPECT_EQ(lift.stall_speed_fps, 200.0);
        EXPECT_DOUBLE_EQ(lift.max_lift_lbs, 1000.0 * 4.0) << "one point: (400 / 200)^2";
    }
    // A tiny stall speed is floored at 1 ft/s.
    const std::vector<Envelope> slow{band(1, 0.25, 500.0)};
    EXPECT_EQ(aero_coefficients(slow, 0.0, 1.0, 0.0, level_wind(2.0, 0.0)).stall_speed_fps, 1.0);
}

TEST(AeroForces, CommandedLoadFactorFollowsTheStick) {
    const LiftCapacity lift{50000.0, 50.0, 200.0};
    struct Case {
        double pitch;
        double n;
    };
    for (const Case c : {Case{1.0, 7.0}, Case{-1.0, -3.0}, Case{0.0, 1.0}, Case{0.5, 4.0},
                         Case{-0.5, -1.0}, Case{2.0, 7.0}}) {
        AeroInputs in = jet_inputs(10000.0, lift);
        in.pitch_input = c.pitch;
        EXPECT_EQ(aero_forces(level_wind(300.0), in).commanded_load_factor, c.n) << c.pitch;
    }
    AeroInputs crossed = jet_inputs(10000.0, lift);
    crossed.load_factor_min = 2.0;
    crossed.load_factor_max = 1.0;
    EXPECT_THROW(aero_forces(level_wind(300.0), crossed), std::logic_error);
    AeroInputs negative = jet_inputs(10000.0, lift);
    negative.roll_acceleration_rad_per_second2 = -1.0;
    negative.roll_input = 1.0;
    EXPECT_THROW(aero_forces(level_wind(300.0), negative), std::logic_error);
}

TEST(AeroForces, LiftFractionAlongTheCurve) {
    const double s = 18.0 * kDeg;
    struct Case {
        double x;
        double f;
    };
    for (const Case c :
         {Case{0.0, 0.0}, Case{0.5 * s, 0.5}, Case{s, 1.0}, Case{-s, 1.0},
          Case{s + 0.2617993877991494, 0.7}, Case{0.65, 0.7}, Case{0.7853981633974483, 0.7},
          Case{1.5707963267948966, 0.0}, Case{2.0, 0.0}, Case{-2.0, 0.0}}) {
        EXPECT_NEAR(lift_fraction(c.x, s), c.f, 1e-15) << c.x;
    }
    EXPECT_EQ(lift_fraction(s, s), 1.0);
    EXPECT_EQ(lift_fraction(0.7853981633974483, s), 0.7);
    EXPECT_EQ(lift_fraction(1.5707963267948966, s), 0.0);
    EXPECT_NEAR(lift_fraction(1.5707963267948966 - 0.7853981633974483 / 2.0, s), 0.35, 1e-15);
    EXPECT_EQ(lift_fraction(std::nan(""), s), 0.0);
}

TEST(AeroForces, LiftAlongTheFlightPathNormalAndSideForceAcross) {
    const LiftCapacity lift{40000.0, 50.0, 200.0};
    AeroInputs in = jet_inputs(10000.0, lift);
    in.side_force_rate = 0.5;
    // Nose up 9 degrees into a level flight path, sliding right at 20 ft/s.
    const Basis b = kerv_sim::geometry::rotation_from_euler(0.0, 9.0 * kDeg, 0.0);
    in.basis = b;
    const RelativeWind w = relative_wind(b, {20.0, 0.0, 300.0}, 10000.0);
    const AeroForces out = aero_forces(w, in);
    const double f = w.alpha_rad / kJetWing.stall_alpha_rad;
    // Lift is perpendicular to the air velocity without its sideways part: straight up here.
    EXPECT_EQ(out.force[2], 0.0);
    EXPECT_EQ(out.force[1], 40000.0 * f);
    EXPECT_LT(out.force[0], 0.0) << "the side force opposes the slide";
    EXPECT_EQ(out.load_factor, 40000.0 * f / 10000.0);

    // Along the wing the lift direction falls back to up; negative alpha gives negative lift.
    const RelativeWind sideways = relative_wind(Basis{}, {100.0, 0.0, 0.0}, 0.0);
    EXPECT_EQ(aero_forces(sideways, jet_inputs(10000.0, lift)).force[1], 0.0);
    const RelativeWind down = relative_wind(Basis{}, {0.0, 20.0, 300.0}, 0.0);
    EXPECT_LT(aero_forces(down, jet_inputs(10000.0, lift)).force[1], 0.0);
}

TEST(AeroForces, OtherForcesCarryPartOfTheLoad) {
    // Full capacity equal to the weight: with no thrust along the lift direction the pitch law
    // steers to the stall angle (h = 1); with thrust carrying half, to half of it.
    const LiftCapacity lift{10000.0, 50.0, 200.0};
    AeroInputs in = jet_inputs(10000.0, lift);
    const RelativeWind w = level_wind(300.0);
    EXPECT_EQ(aero_forces(w, in).target_alpha_rad, kJetWing.stall_alpha_rad);
    in.other_force = {0.0, 5000.0, 0.0};
    EXPECT_EQ(aero_forces(w, in).target_alpha_rad, 0.5 * kJetWing.stall_alpha_rad);
    in.other_force = {0.0, 50000.0, 0.0};
    EXPECT_EQ(aero_forces(w, in).target_alpha_rad, 0.0);
    in.other_force = {0.0, -50000.0, 0.0};
    EXPECT_EQ(aero_forces(w, in).target_alpha_rad, kJetWing.stall_alpha_rad);
}

TEST(AeroForces, RollCommandAndLimits) {
    const LiftCapacity lift{40000.0, 50.0, 200.0};
    const RelativeWind w = level_wind(300.0);
    AeroInputs in = jet_inputs(10000.0, lift);
    in.roll_rate_max_rad_per_second = 10.0;
    in.roll_input = 1.0;
    // Full command against a stopped roll: the acceleration limit times the roll inertia.
    EXPECT_EQ(aero_forces(w, in).moment[0], 4.0 * 5000.0);
    // Rolling faster than commanded, same sense: the deceleration limit.
    in.body_rates = {20.0, 0.0, 0.0};
    EXPECT_EQ(aero_forces(w, in).moment[0], -6.0 * 5000.0);
    // Sideslip rolls against itself through the dihedral.
    AeroInputs slip = jet_inputs(10000.0, lift);
    const RelativeWind sw = relative_wind(Basis{}, {30.0, 0.0, 300.0}, 10000.0);
    const double q = sw.dynamic_pressure / 50.0;
    EXPECT_EQ(aero_forces(sw, slip).moment[0], 0.0 - 5000.0 * 0.35 * std::sin(sw.beta_rad) * q);
}

TEST(AeroForces, SameInputsSameBits) {
    const std::vector<Envelope> envelopes{band(1, 150.0, 600.0), band(2, 200.0, 600.0),
                                          band(4, 300.0, 600.0), band(7, 380.0, 600.0)};
    const auto run = [&] {
        kerv_sim::flight::test::BitHash hash;
        for (int i = 0; i < 40; ++i) {
            const Basis b =
                kerv_sim::geometry::rotation_from_euler(0.1 * i, 0.02 * i - 0.3, 0.05 * i - 0.8);
            const RelativeWind w =
                relative_wind(b, {3.0 * i - 40.0, 2.0 - 0.5 * i, 11.0 * i}, 500.0 * i);
            AeroInputs in =
                jet_inputs(15000.0, aero_coefficients(envelopes, 500.0 * i, 15000.0, 0.025 * i, w));
            in.wing = i % 2 == 0 ? kJetWing : kTiltrotorWing;
            in.basis = b;
            in.body_rates = {0.01 * i - 0.2, 0.1, -0.1};
            in.pitch_input = 0.05 * i - 1.0;
            in.roll_input = 1.0 - 0.05 * i;
            in.rudder = 0.2;
            in.rudder_gain = 0.5;
            in.side_force_rate = 0.3;
            in.other_force = {100.0, 1000.0 * i, -50.0};
            const AeroForces out = aero_forces(w, in);
            for (const Vec3& v : {out.moment, out.damping, out.force})
                hash.add(v);
            for (const double x : {out.load_factor, out.commanded_load_factor, out.target_alpha_rad,
                                   out.pressure_ratio, in.lift.max_lift_lbs})
                hash.add(x);
        }
        return hash.value();
    };
    const std::uint64_t first = run();
    EXPECT_EQ(first, run());
    EXPECT_EQ(first, 0xe4b04e2a96542212ull);
}

} // namespace
