#pragma once
// The autopilot and hover-hold record every flight state carries: the engaged mode, its targets
// and the state of the control laws that fly it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kerv_sim::flight::autopilot {

enum class AutopilotMode : std::uint8_t {
    Off = 0,
    // Heading and altitude hold.
    Autopilot = 1,
    // Steer to the current waypoint, hold altitude.
    Waypoint = 2,
    HoverHold = 3,
    // Entered only by the gunship orbit logic.
    Orbit = 4,
};

struct Waypoint {
    double x_ft = 0.0;
    double z_ft = 0.0;
    std::uint32_t number = 0;

    bool operator==(const Waypoint&) const = default;
};

struct HoverPoint {
    double x_ft = 0.0;
    double z_ft = 0.0;

    bool operator==(const HoverPoint&) const = default;
};

// The gunship orbit's data.
struct OrbitBlock {
    std::array<double, 3> previous_target{};
    std::array<double, 3> centre{};
    double radius_ft = 0.0;
    double height_ft = 0.0;
    double speed_fps = 0.0;
    double reference_range_ft = 0.0;
    double settle_seconds = 0.0;

    bool operator==(const OrbitBlock&) const = default;
};

// Fields in declared order.
struct Autopilot {
    std::optional<Waypoint> waypoint;
    std::optional<HoverPoint> hover_position;
    // Throttle lever value seen when the hold began.
    std::optional<double> throttle_reference;
    // Hover height above the ground (ground height plus gear height).
    double hold_height_ft = 0.0;
    // Integrators and references of the rotorcraft control laws; cleared on reset.
    std::vector<double> controller;
    double speed_target_fps = 0.0;
    bool hold_initialised = false;
    bool speed_target_set = false;
    OrbitBlock orbit;
    // 0 searching, 1 orbiting, 2 none.
    std::uint8_t orbit_state = 2;
    double heading_target_rad = 0.0;
    double altitude_target_ft = 0.0;
    AutopilotMode mode = AutopilotMode::Off;

    bool operator==(const Autopilot&) const = default;
};

} // namespace kerv_sim::flight::autopilot
