#pragma once
// The pilot's input of one tick: its discrete commands, which are the simulation's own pilot
// actions, the names that their text forms give to the simulation's byte fields, and the
// per-tick record that the live bindings sample and the input tape stores.

#include "kerv_sim/flight/input.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kerv_input::pilot {

// Two-state aircraft controls, in their stored order.
using Switch = kerv_sim::flight::input::Switch;
inline constexpr std::size_t kSwitchCount = 12;

// The four levers of powered-lift and vectoring aircraft.
using FlightAxis = kerv_sim::flight::input::VectorAxis;
inline constexpr std::size_t kFlightAxisCount = 4;

// Powered-lift commands; the variant index is the stored discriminant.
namespace lift = kerv_sim::flight::input::lift;
using LiftCommand = kerv_sim::flight::input::LiftAction;

// The values of `lift::SetStability::level` and `lift::TrimAdjust::axis`, which the
// simulation stores as bytes, by the names of their text forms.
enum class StabilityLevel : std::uint8_t { Off, Damper, Attitude };
enum class TrimAxis : std::uint8_t { Pitch, Roll, Pedal };
inline constexpr std::size_t kTrimAxisCount = 3;

constexpr lift::SetStability set_stability(StabilityLevel level) {
    return lift::SetStability{.level = std::to_underlying(level)};
}
constexpr lift::TrimAdjust trim_adjust(TrimAxis axis, double change) {
    return lift::TrimAdjust{.axis = std::to_underlying(axis), .change = change};
}
// The named trim axis of a byte; none for a byte outside the names.
constexpr std::optional<TrimAxis> trim_axis_of(std::uint8_t axis) {
    if (axis >= kTrimAxisCount)
        return std::nullopt;
    return static_cast<TrimAxis>(axis);
}

// Discrete pilot commands; the variant index is the stored discriminant (0..8).
namespace command {
using kerv_sim::flight::input::AdjustAxis;
using kerv_sim::flight::input::AdjustThrottle;
using kerv_sim::flight::input::Eject;
using kerv_sim::flight::input::Lift;
using kerv_sim::flight::input::NeutralVector;
using kerv_sim::flight::input::Set;
using kerv_sim::flight::input::SetAxis;
using kerv_sim::flight::input::Throttle;
using kerv_sim::flight::input::Toggle;
} // namespace command

using PilotCommand = kerv_sim::flight::input::PilotAction;

// The pilot's input of one tick. Optional values are absent when no control sets them; the
// lever arrays follow FlightAxis order.
struct PilotInput {
    std::optional<double> throttle;
    std::array<std::optional<double>, kFlightAxisCount> lever_positions{};
    std::vector<PilotCommand> commands;
    double pitch = 0;
    double roll = 0;
    double yaw = 0;
    double throttle_rate = 0;
    std::array<double, kFlightAxisCount> lever_rates{};

    bool operator==(const PilotInput&) const = default;
};

} // namespace kerv_input::pilot
