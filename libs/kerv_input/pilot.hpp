#pragma once
// The pilot's input of one tick: its discrete commands and the enumerations they name, and the
// per-tick record that the live bindings sample and the input tape stores.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace kerv_input::pilot {

// Two-state aircraft controls, in their stored order.
enum class Switch : std::uint8_t {
    Gear,
    Flaps,
    Airbrake,
    Hook,
    Bay,
    Engine,
    Burner,
    Radar,
    Jammer,
    Autopilot,
    WaypointAutopilot,
    HoverHold,
};
inline constexpr std::size_t kSwitchCount = 12;

// The four levers of powered-lift and vectoring aircraft.
enum class FlightAxis : std::uint8_t { VectorPitch, VectorYaw, Conversion, Collective };
inline constexpr std::size_t kFlightAxisCount = 4;

enum class StabilityLevel : std::uint8_t { Off, Damper, Attitude };
enum class TrimAxis : std::uint8_t { Pitch, Roll, Pedal };
enum class NozzlePreset : std::uint8_t { Forward, Vertical };

// Powered-lift commands; the variant index is the stored discriminant.
namespace lift {
struct SetStability {
    StabilityLevel level{};
    bool operator==(const SetStability&) const = default;
};
struct CycleStability {
    bool operator==(const CycleStability&) const = default;
};
struct TrimSet {
    bool operator==(const TrimSet&) const = default;
};
struct TrimAdjust {
    TrimAxis axis{};
    double value = 0;
    bool operator==(const TrimAdjust&) const = default;
};
struct TrimCentre {
    bool operator==(const TrimCentre&) const = default;
};
struct NozzleStep {
    bool down = false;
    bool operator==(const NozzleStep&) const = default;
};
struct NozzlePreset {
    pilot::NozzlePreset preset{};
    bool operator==(const NozzlePreset&) const = default;
};
} // namespace lift

using LiftCommand =
    std::variant<lift::SetStability, lift::CycleStability, lift::TrimSet, lift::TrimAdjust,
                 lift::TrimCentre, lift::NozzleStep, lift::NozzlePreset>;

// Discrete pilot commands; the variant index is the stored discriminant (0..8).
namespace command {
struct Eject {
    bool operator==(const Eject&) const = default;
};
struct Toggle {
    Switch target{};
    bool operator==(const Toggle&) const = default;
};
struct Set {
    Switch target{};
    bool on = false;
    bool operator==(const Set&) const = default;
};
struct Throttle {
    double value = 0;
    bool operator==(const Throttle&) const = default;
};
struct AdjustThrottle {
    double value = 0;
    bool operator==(const AdjustThrottle&) const = default;
};
struct SetAxis {
    FlightAxis axis{};
    double value = 0;
    bool operator==(const SetAxis&) const = default;
};
struct AdjustAxis {
    FlightAxis axis{};
    double value = 0;
    bool operator==(const AdjustAxis&) const = default;
};
struct NeutralVector {
    bool operator==(const NeutralVector&) const = default;
};
struct Lift {
    LiftCommand command;
    bool operator==(const Lift&) const = default;
};
} // namespace command

using PilotCommand = std::variant<command::Eject, command::Toggle, command::Set, command::Throttle,
                                  command::AdjustThrottle, command::SetAxis, command::AdjustAxis,
                                  command::NeutralVector, command::Lift>;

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
