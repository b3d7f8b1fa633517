#pragma once
// The records of the airframe path: the limits an airframe step finds for the load factor and
// speed, the drag figures it applies and the ground support it hands to the ground contact;
// and the per-tick routines that compute them and move or end the aircraft.

#include "kerv_sim/flight/envelope.hpp"
#include "kerv_sim/research.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kerv_sim::models::config {
struct Configuration;
}
namespace kerv_sim::flight::state {
struct FlightState;
}
namespace kerv_sim::flight::input {
struct GroundSample;
}
namespace kerv_sim::flight::gear_contact {
struct GearContact;
}

namespace kerv_sim::flight::airframe {

// Fields in declared order.
struct AirframeLimits {
    // (g, upper speed) of the envelope whose upper speed the aircraft exceeds; computed only
    // with a research adapter.
    std::optional<envelope::EnvelopeLimit> overspeed;
    bool pull_limited = false;
    // Meaningful only while `pull_limited` is set.
    double pull_limit_g = 0.0;
    double flap_stall_speed_fps = 0.0;
    double corner_speed_fps = 0.0;
    double corner_g = 0.0;
    double corner_fraction = 0.0;
    // Lower speed of the 1-G envelope at the altitude, 900 outside it.
    double stall_speed_fps = 0.0;
    // Upper speed of the 1-G envelope at the altitude, 1000 outside it.
    double upper_speed_fps = 0.0;
    double reference_stall_speed_fps = 0.0;
    double lift_ratio = 0.0;
    double fuel_loading = 0.0;
    double min_load_factor = 0.0;
    double max_load_factor = 0.0;
    double envelope_weight_scale = 0.0;
    double flap_position = 0.0;
    double raw_min_g = 0.0;
    double raw_max_g = 0.0;
    double loading_factor = 0.0;
    double scaled_max_g = 0.0;
    std::uint32_t envelopes_at_point = 0;
    // The altitude lies outside the 1-G envelope.
    bool outside_envelope = false;
    bool extra_g = false;

    bool operator==(const AirframeLimits&) const = default;
};

// Fields in declared order.
struct DragInputs {
    double weight_lbs = 0.0;
    double reference_speed_fps = 0.0;
    double thrust_lbs = 0.0;
    double thrust_lapse = 0.0;
    double load_share = 0.0;
    double load_factor = 0.0;
    double sideslip_drag_lbs = 0.0;
    // 0..100.
    double speed_percent = 0.0;
    double extra_drag_percent = 0.0;
    std::uint8_t gear_on_ground = 0;

    bool operator==(const DragInputs&) const = default;
};

// Fields in declared order.
struct DragBreakdown {
    double drag_lbs = 0.0;
    // Present with a research adapter: the drag that stops the aircraft within one tick.
    std::optional<double> speed_cap_lbs;
    double capped_drag_lbs = 0.0;
    double base_drag_lbs = 0.0;
    // Before the cap.
    double total_drag_lbs = 0.0;
    double clean_drag_lbs = 0.0;
    double load_drag_lbs = 0.0;
    double g_pull_drag_lbs = 0.0;
    double gear_drag_lbs = 0.0;
    double flaps_drag_lbs = 0.0;
    double airbrake_drag_lbs = 0.0;
    double sideslip_drag_lbs = 0.0;
    double extra_drag_percent = 0.0;
    double deployable_factor = 0.0;
    std::uint8_t gear_on_ground = 0;

    bool operator==(const DragBreakdown&) const = default;
};

// Fields in declared order.
struct GroundSupport {
    bool held = false;
    // The support's x and z velocity, ft/s.
    std::array<double, 2> velocity_fps{};
    // Handed on to the research model's ground contact.
    std::array<double, 2> handling{};
    // Where a held aircraft is placed (x and z).
    std::array<double, 3> point{};
    // The pitch input of the tick, handed on to the gear contact (the nose settles at 0 or less).
    double pitch_input = 0.0;

    bool operator==(const GroundSupport&) const = default;
};

// The load-factor limits the envelopes allow at the state's speed, altitude, fuel load and
// flaps. A configuration without a 1-G envelope is a programming error (std::logic_error).
AirframeLimits airframe_step(const state::FlightState& state,
                             const models::config::Configuration& config);

// The tick's drag split into its terms; with a research model the drag is capped at the force
// that stops the aircraft within one tick.
DragBreakdown drag_breakdown(const state::FlightState& state,
                             const models::config::Configuration& config, const DragInputs& inputs);

// The state's speed as a percentage (0..100) of `reference_fps` by the retail rule; a NaN
// reference, which that rule refuses, falls back to the plain ratio.
double native_speed_percent(const state::FlightState& state, double reference_fps);

// The aircraft meets the ground. Without a research model (`adapter` empty): at or below the
// ground height plus the gear clearance it bounces 1 ft clear climbing at 20 ft/s or more when
// crashes are switched off, else it is destroyed on the ground; the contact code is 8 either way.
// With one: the adapter goes back into the state and the gear contact runs with the support's
// wheel load, damping, point and pitch input; a held aircraft on its gear is then placed at the
// support point and moves with the support.
void ground_contact_step(state::FlightState& state, std::optional<research::ResearchState> adapter,
                         const models::config::Configuration& config,
                         const input::GroundSample& ground, const GroundSupport& support,
                         gear_contact::GearContact& contact);

// Ends the flight: destroyed, engine and afterburner off, motion zeroed, `text` posted to the
// cockpit messages.
void destroy_with_message(state::FlightState& state, std::string_view text);

// Moves the position by one 1/120 s tick of velocity; returns the position before the move.
std::array<double, 3> advance_position_120hz(state::FlightState& state);

// The engine power (ft lbf/s) reaching the rotors: 0 while the engine is stopped, else
// (density / sea-level density)^0.8 x `available_power` x the engine's power fraction (0 during
// a flameout) x the throttle clamped to 0..1.
double engine_power_available(const state::FlightState& state, double available_power);

} // namespace kerv_sim::flight::airframe
