#pragma once
// What the flight step takes from its caller besides the flight state: the aircraft's input
// for the tick, with the rule by which the step sanitises it, and access to the ground beneath
// it, through a one-entry memo so that repeated samples at one point within a step ask the
// ground once.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace kerv_sim::flight::input {

// Two-state controls of the aircraft. Gear to Jammer are one byte each in the flight state;
// the last three select the autopilot modes, which the step routes itself.
enum class Switch : std::uint8_t {
    Gear = 0,
    Flaps = 1,
    Airbrake = 2,
    Hook = 3,
    Bay = 4,
    Engine = 5,
    Burner = 6,
    Radar = 7,
    Jammer = 8,
    Autopilot = 9,
    WaypointAutopilot = 10,
    HoverHold = 11,
};

// The four powered-lift inputs, each a fraction 0..1.
enum class VectorAxis : std::uint8_t {
    VectorPitch = 0,
    VectorYaw = 1,
    Conversion = 2,
    Collective = 3,
};

// Requests of powered-lift aircraft; the variant index is the tag.
namespace lift {
struct SetStability {
    // 0 off, 1 damper, 2 attitude.
    std::uint8_t level = 0;
    bool operator==(const SetStability&) const = default;
};
struct CycleStability {
    bool operator==(const CycleStability&) const = default;
};
struct TrimSet {
    bool operator==(const TrimSet&) const = default;
};
struct TrimAdjust {
    // 0 pitch, 1 roll, 2 yaw.
    std::uint8_t axis = 0;
    double change = 0.0;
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
    // Vertical when set, forward otherwise.
    bool vertical = false;
    bool operator==(const NozzlePreset&) const = default;
};
} // namespace lift

using LiftAction =
    std::variant<lift::SetStability, lift::CycleStability, lift::TrimSet, lift::TrimAdjust,
                 lift::TrimCentre, lift::NozzleStep, lift::NozzlePreset>;

struct Eject {
    bool operator==(const Eject&) const = default;
};
struct Toggle {
    Switch which = Switch::Gear;
    bool operator==(const Toggle&) const = default;
};
struct Set {
    Switch which = Switch::Gear;
    // On, down or out.
    bool on = false;
    bool operator==(const Set&) const = default;
};
struct Throttle {
    double value = 0.0;
    bool operator==(const Throttle&) const = default;
};
struct AdjustThrottle {
    double change = 0.0;
    bool operator==(const AdjustThrottle&) const = default;
};
struct SetAxis {
    VectorAxis axis = VectorAxis::VectorPitch;
    double value = 0.0;
    bool operator==(const SetAxis&) const = default;
};
struct AdjustAxis {
    VectorAxis axis = VectorAxis::VectorPitch;
    double change = 0.0;
    bool operator==(const AdjustAxis&) const = default;
};
struct NeutralVector {
    bool operator==(const NeutralVector&) const = default;
};
struct Lift {
    LiftAction action;
    bool operator==(const Lift&) const = default;
};

// A discrete request of the pilot; the variant index is its tag (Eject 0 ... Lift 8).
using PilotAction = std::variant<Eject, Toggle, Set, Throttle, AdjustThrottle, SetAxis, AdjustAxis,
                                 NeutralVector, Lift>;

// One aircraft's input for one tick. A default-constructed input is the cleared input.
struct FlightInput {
    // Positions: throttle, nozzle, conversion and collective 0..1, nozzle yaw -1..1.
    std::optional<double> throttle;
    std::optional<double> vector_pitch;
    std::optional<double> vector_yaw;
    std::optional<double> conversion;
    std::optional<double> collective;
    // In the order the pilot gave them.
    std::vector<PilotAction> actions;
    // Stick axes and rates, -1..1.
    double pitch = 0.0;
    double roll = 0.0;
    double yaw = 0.0;
    double throttle_rate = 0.0;
    double vector_pitch_rate = 0.0;
    double vector_yaw_rate = 0.0;
    double conversion_rate = 0.0;
    double collective_rate = 0.0;

    bool operator==(const FlightInput&) const = default;
};

// The sanitised copy: positions that are not finite become none, finite ones are clamped to
// their range; axes and rates that are not finite become 0, finite ones are clamped to -1..1.
// Actions are copied unchanged. Sanitising a sanitised input changes nothing.
FlightInput sanitized(const FlightInput& input);

// What lies under a point of the theater.
struct GroundSample {
    // Height of the surface that carries the aircraft, ft above sea level.
    double height_ft = 0.0;
    // 0 on a runway.
    double slope = 0.0;
    // Surface wind: x east, y up, z north, ft/s.
    std::array<double, 3> wind_fps{};
    // Water, or off the map.
    bool surface_flag = false;
    bool on_runway = false;

    bool operator==(const GroundSample&) const = default;
};

// The last ground sample taken in a step and where it was taken; empty at the start of every
// step.
struct GroundMemo {
    double x_ft = 0.0;
    double z_ft = 0.0;
    std::optional<GroundSample> sample;
};

// The ground at (x, z) through the memo: the memorised sample when the memo holds one taken at
// exactly these coordinates (bit for bit, so -0.0 differs from 0.0); otherwise the answer of
// `query(x, z)`, which the memo then keeps.
template <class Query>
GroundSample sample_ground(GroundMemo& memo, Query&& query, double x_ft, double z_ft) {
    if (memo.sample.has_value() &&
        std::bit_cast<std::uint64_t>(memo.x_ft) == std::bit_cast<std::uint64_t>(x_ft) &&
        std::bit_cast<std::uint64_t>(memo.z_ft) == std::bit_cast<std::uint64_t>(z_ft))
        return *memo.sample;
    GroundSample sample = std::forward<Query>(query)(x_ft, z_ft);
    memo.x_ft = x_ft;
    memo.z_ft = z_ft;
    memo.sample = sample;
    return sample;
}

} // namespace kerv_sim::flight::input
