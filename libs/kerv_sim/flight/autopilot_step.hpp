#pragma once
// The per-tick law of the engaged autopilot mode: whether it may stay engaged, and the tick's
// stick commands of the fixed-wing law. The rotorcraft laws (hover hold, rotary autopilot) and
// the gunship orbit steering are handed in as `AutopilotLaws`: by default the AI control laws
// fly the rotorcraft, while the orbit steering throws `std::logic_error` until it is built.

#include "kerv_sim/flight/autopilot.hpp"
#include "kerv_sim/flight/input.hpp"
#include "kerv_sim/flight/state.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace kerv_sim::flight::autopilot {

// Why a step ended the mode; `Continue` keeps it. Every other outcome has already switched the
// mode off and the orbit state to none.
enum class AutopilotOutcome : std::uint8_t {
    Override = 3,
    Grounded = 4,
    ThrottleMoved = 5,
    NoEnginePower = 6,
    NoHydraulics = 7,
    TooSlow = 8,
    Continue = 9,
};

// What hover hold asks of the rotorcraft position law.
struct HoverTarget {
    double ground_height_ft = 0.0;
    std::optional<HoverPoint> position;
    double hold_height_ft = 0.0;
    double heading_rad = 0.0;
    double climb_limit_fps = 0.0;
    double descent_limit_fps = 0.0;
    double speed_limit_fps = 0.0;
    double attitude_limit_rad = 0.0;
};

// What the rotary autopilot asks of the rotorcraft attitude law.
struct HoldCommand {
    double bank_rad = 0.0;
    double climb_fps = 0.0;
    double speed_target_fps = 0.0;
    double attitude_limit_rad = 0.0;
    bool helicopter_configuration = false;
};

struct AutopilotLaws {
    std::function<void(Autopilot&, const state::FlightState&, const HoverTarget&,
                       input::FlightInput&)>
        hover;
    std::function<void(Autopilot&, const state::FlightState&, const HoldCommand&,
                       const std::array<double, 3>& wind_fps, input::FlightInput&)>
        hold;
    std::function<void(Autopilot&, const state::FlightState&, input::FlightInput&)> orbit;
};

// The hover and attitude control laws of the AI pilots, their memory kept in the record's
// `controller` and `hold_initialised`; the orbit steering throws `std::logic_error`, not being
// available yet.
AutopilotLaws default_autopilot_laws();

// One tick of the engaged mode on the state's autopilot record (the flight step hands in its
// copy). `controls` is the tick's sanitised input: the fixed-wing law writes its stick axes.
AutopilotOutcome autopilot_step(Autopilot& autopilot, const state::FlightState& state,
                                const input::GroundSample& ground, input::FlightInput& controls,
                                const AutopilotLaws& laws = default_autopilot_laws());

// The power lever, the other direct inputs, the engine and the hydraulics.
AutopilotOutcome autopilot_power_check(Autopilot& autopilot, const state::FlightState& state,
                                       const input::FlightInput& controls);

// The aileron command toward a bank angle, -1..1.
double roll_command_toward(const state::FlightState& state, double bank_rad);
// The elevator command toward a climb rate, -1..1.
double pitch_command_toward(const state::FlightState& state, double climb_fps);

// "HDG ALT", "WP 7", "WP --", "HOVER", "ORBIT", "SEARCH" or "".
std::string autopilot_mode_label(const Autopilot& autopilot);

// Offers one lift action of the tick to the autopilot; true when the autopilot took it.
bool autopilot_trim_action(Autopilot& autopilot, const input::LiftAction& action,
                           const state::FlightState& state);

// The point when both coordinates are finite.
std::optional<HoverPoint> finite_point_or_none(const std::optional<HoverPoint>& point);

// The cockpit text the flight step posts when a step ends with `TooSlow`.
inline constexpr const char* kTooSlowMessage = "Autopilot off: too slow";

} // namespace kerv_sim::flight::autopilot
