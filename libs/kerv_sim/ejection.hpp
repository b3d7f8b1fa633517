#pragma once
// The seat and parachute of one ejected crew member.

#include <array>
#include <cstdint>

namespace kerv_sim::ejection {

enum class PilotPhase : std::uint8_t {
    Seat = 0,
    Freefall = 1,
    Inflating = 2,
    Parachute = 3,
    Landed = 4,
    Impact = 5,
};

// Members in declared order, which is also their checkpoint order.
struct EjectionSeat {
    // x east, y up, z north.
    std::array<double, 3> position_ft{};
    std::array<double, 3> velocity_fps{};
    // Given at ejection, for the seat and parachute art.
    double heading_rad = 0.0;
    std::uint64_t ticks = 0;
    // `ticks` when the parachute began to open.
    std::uint64_t chute_tick = 0;
    PilotPhase state = PilotPhase::Seat;

    bool operator==(const EjectionSeat&) const = default;
};

} // namespace kerv_sim::ejection
