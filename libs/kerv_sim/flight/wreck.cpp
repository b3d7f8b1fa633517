#include "kerv_sim/flight/wreck.hpp"

#include "kerv_sim/math.hpp"
#include "kerv_sim/noise.hpp"

namespace kerv_sim::flight::wreck {
namespace {

using geometry::Vec3;
using geometry::vec3_dot;

// Every division by 120 of the step is this multiplication.
constexpr double kPerTick = 1.0 / 120.0;
// 32.174 ft/s² over one tick.
constexpr double kGravityPerTick = 0.26811666666666667;
constexpr double kRateLimit = 3.0;

std::uint32_t nonzero(std::uint32_t x) { return x == 0 ? 1u : x; }

double clamp_rate(double r) { return math::clamp_data(r, -kRateLimit, kRateLimit); }

} // namespace

Wreck seeded_noise(std::uint32_t id, std::uint64_t tick, const std::array<double, 3>& base_rates) {
    const std::uint32_t seed = id ^ static_cast<std::uint32_t>(tick) ^
                               static_cast<std::uint32_t>(tick >> 32) ^ noise::kWreckSeedTag;
    const std::uint32_t h1 = nonzero(noise::lowbias32(seed));
    const std::uint32_t h2 = nonzero(noise::lowbias32(h1 ^ noise::kWreckRateTag));
    const std::uint32_t h3 = nonzero(noise::lowbias32(h1 ^ noise::kWreckExplosionTag));
    const std::uint32_t x1 = noise::xorshift32(h2);
    const std::uint32_t x2 = noise::xorshift32(x1);
    const std::uint32_t x3 = noise::xorshift32(x2);
    const std::array<double, 3> n{noise::unit_sample(x1), noise::unit_sample(x2),
                                  noise::unit_sample(x3)};
    Wreck w;
    for (int i = 0; i < 3; ++i)
        w.angular_rates[i] = clamp_rate(base_rates[i] + 0.6 * n[i]);
    w.bias = n;
    w.explosion_rng = h3;
    return w;
}

bool wreck_poll_due(std::uint64_t ticks) {
    if (ticks == 0)
        return false;
    if (ticks <= 600)
        return ticks % 120 == 0;
    return ticks % 600 == 0;
}

bool wreck_advance(Wreck& wreck, Vec3& position_ft, Vec3& velocity_fps, geometry::Basis& basis) {
    if (wreck.phase != static_cast<std::uint8_t>(WreckPhase::Falling))
        return false;
    if (wreck.ticks != UINT64_MAX)
        ++wreck.ticks;

    // Airflow: full effect at 400 ft/s, double at 800 ft/s and above.
    const double speed = math::sqrt(vec3_dot(velocity_fps, velocity_fps));
    const double q = math::clamp_data(speed / 400.0, 0.0, 2.0);
    const Vec3 d = geometry::vec3_normalize(velocity_fps);
    const geometry::Basis old = basis;
    const Vec3 mis = geometry::vec3_cross(old.forward, d);

    // Engine terms with the fuel this tick began with.
    const double asym = aircraft_systems::handling::engine_asymmetry_moment(wreck.power);
    const double thrust = aircraft_systems::handling::engine_thrust_total(wreck.power);

    auto& r = wreck.angular_rates;
    const auto& b = wreck.bias;
    r[0] = clamp_rate(r[0] + (q * vec3_dot(mis, old.right) + 0.9 * q * b[0] - 0.6 * r[0]) * kPerTick);
    r[1] = clamp_rate(r[1] + (q * vec3_dot(mis, old.up) + 0.9 * q * b[1] + asym - 0.6 * r[1]) *
                                 kPerTick);
    r[2] = clamp_rate(r[2] + (q * vec3_dot(mis, old.forward) + 0.9 * q * b[2] - 0.6 * r[2]) *
                                 kPerTick);

    Vec3 theta{};
    for (int i = 0; i < 3; ++i)
        theta[i] = r[0] * kPerTick * old.right[i] + r[1] * kPerTick * old.up[i] +
                   r[2] * kPerTick * old.forward[i];
    basis = geometry::basis_rotate_axis_angle(old, theta);

    // Drag against the axes the wreck had at the start of the tick; sideways and vertical drag
    // are 15 and 20 times the drag along the nose.
    const double v_r = vec3_dot(velocity_fps, old.right);
    const double v_u = vec3_dot(velocity_fps, old.up);
    const double v_f = vec3_dot(velocity_fps, old.forward);
    const double k_r = math::fmin_keep(math::fabs(v_r) * 0.0018 * kPerTick, 0.5);
    const double k_u = math::fmin_keep(math::fabs(v_u) * 0.0024 * kPerTick, 0.5);
    const double k_f = math::fmin_keep(math::fabs(v_f) * 0.00012 * kPerTick, 0.5);
    const Vec3 gravity{0.0, -kGravityPerTick, 0.0};
    for (int i = 0; i < 3; ++i)
        velocity_fps[i] = velocity_fps[i] - k_r * v_r * old.right[i] - k_u * v_u * old.up[i] -
                          k_f * v_f * old.forward[i] + thrust * kPerTick * basis.forward[i] +
                          gravity[i];
    for (int i = 0; i < 3; ++i)
        position_ft[i] += velocity_fps[i] * kPerTick;
    wreck.power.fuel_seconds = math::fmax_keep(wreck.power.fuel_seconds - kPerTick, 0.0);
    return true;
}

std::optional<WreckPhase> wreck_conclude(Wreck& wreck, Vec3& position_ft, Vec3& velocity_fps,
                                         double ground_height_ft) {
    if (position_ft[1] <= ground_height_ft) {
        position_ft[1] = ground_height_ft;
        velocity_fps = {0.0, 0.0, 0.0};
        wreck.angular_rates = {0.0, 0.0, 0.0};
        wreck.phase = static_cast<std::uint8_t>(WreckPhase::Grounded);
        return WreckPhase::Grounded;
    }
    if (wreck_poll_due(wreck.ticks)) {
        if (wreck.polls != UINT32_MAX)
            ++wreck.polls;
        wreck.explosion_rng = noise::xorshift32(wreck.explosion_rng);
        // A 5 % chance per check.
        if (wreck.explosion_rng % 100u <= 4u) {
            velocity_fps = {0.0, 0.0, 0.0};
            wreck.phase = static_cast<std::uint8_t>(WreckPhase::Exploded);
            return WreckPhase::Exploded;
        }
    }
    return std::nullopt;
}

std::uint8_t wreck_step_code(std::optional<WreckPhase> reached) {
    if (!reached)
        return 3;
    return *reached == WreckPhase::Grounded ? 1 : 2;
}

} // namespace kerv_sim::flight::wreck
