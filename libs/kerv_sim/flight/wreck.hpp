#pragma once
// The motion record of a destroyed airframe.

#include "kerv_sim/aircraft_systems/handling.hpp"

#include <array>
#include <cstdint>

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

} // namespace kerv_sim::flight::wreck
