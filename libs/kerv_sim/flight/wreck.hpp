#pragma once
// The motion record of a destroyed airframe, its creation from seeded noise and its one step:
// the airframe tumbles with rates seeded from an identity and the tick of destruction, its
// engines push until their fuel time runs out, air drag acts along its body axes, and it comes
// to rest on the ground or explodes on one of a few fixed checks.
//
// The step is written once over the ground: it takes any callable `height(x_ft, z_ft) ->
// double`, asked once per step at the new position.

#include "kerv_sim/aircraft_systems/handling.hpp"
#include "kerv_sim/geometry.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace kerv_sim::flight::wreck {

// Fields in declared order.
struct Wreck {
    std::uint64_t ticks = 0;
    // Tumble rates about the right, up and forward body axes, rad/s, each in -3..3.
    std::array<double, 3> angular_rates{};
    // The engines' push while their fuel lasts.
    aircraft_systems::handling::Power power;
    // Constant tumble drive per axis, each in -1..1.
    std::array<double, 3> bias{};
    std::uint32_t polls = 0;
    // Xorshift state of the explosion checks; never 0 at creation.
    std::uint32_t explosion_rng = 0;
    // 0 falling, 1 settled on the ground, 2 exploded.
    std::uint8_t phase = 0;

    bool operator==(const Wreck&) const = default;
};

enum class WreckPhase : std::uint8_t {
    Falling = 0,
    Grounded = 1,
    Exploded = 2,
};

// A new falling wreck: rates, bias and explosion generator from the identity and the tick (the
// flight step passes identity 0), each rate the base rate plus 0.6 of its noise, within -3..3;
// counters and power zero. Pure: the same arguments give the same bits.
Wreck seeded_noise(std::uint32_t id, std::uint64_t tick, const std::array<double, 3>& base_rates);

// Explosion checks fall on ticks 120, 240, 360, 480 and 600, then on every multiple of 600.
bool wreck_poll_due(std::uint64_t ticks);

// The motion of one tick, up to the ground test: returns false (and changes nothing) unless the
// wreck is falling.
bool wreck_advance(Wreck& wreck, geometry::Vec3& position_ft, geometry::Vec3& velocity_fps,
                   geometry::Basis& basis);

// The end of the tick with the ground height at the new position: settling, or an explosion
// check when one is due.
std::optional<WreckPhase> wreck_conclude(Wreck& wreck, geometry::Vec3& position_ft,
                                         geometry::Vec3& velocity_fps, double ground_height_ft);

// One tick of a wreck: the phase it reached on this tick (Grounded or Exploded), or nothing while
// it keeps falling or when it had already come to its end (then nothing changes and the ground
// is not asked).
template <class Height>
std::optional<WreckPhase> step_wreck(Wreck& wreck, geometry::Vec3& position_ft,
                                     geometry::Vec3& velocity_fps, geometry::Basis& basis,
                                     const Height& height) {
    if (!wreck_advance(wreck, position_ft, velocity_fps, basis))
        return std::nullopt;
    return wreck_conclude(wreck, position_ft, velocity_fps, height(position_ft[0], position_ft[2]));
}

// The flight step's code of a step's result: 1 settled, 2 exploded, 3 still falling or already
// ended.
std::uint8_t wreck_step_code(std::optional<WreckPhase> reached);

template <class Height>
std::uint8_t wreck_step(Wreck& wreck, geometry::Vec3& position_ft, geometry::Vec3& velocity_fps,
                        geometry::Basis& basis, const Height& height) {
    return wreck_step_code(step_wreck(wreck, position_ft, velocity_fps, basis, height));
}

} // namespace kerv_sim::flight::wreck
