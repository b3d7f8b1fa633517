#pragma once
// Live bindings: the running form of an input profile. Control readings go in one at a time;
// each binding keeps a small state per reading device, controller chords and conditional
// controls are resolved, and discrete actions are queued as events. Continuous action values
// and the per-tick pilot input are read from the same state.

#include "kerv_input/pilot.hpp"
#include "kerv_input/profile_text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerv_input::bindings {

using pilot::PilotInput;
using pilot::Switch;
using profile_text::Binding;
using profile_text::BindingAction;
using profile_text::ControlAxis;
using profile_text::InputProfile;

struct InputReading {
    std::string device;
    std::string control;
    double value = 0;
    bool baseline = false; // records the control's state without firing anything
};

struct InputEvent {
    std::string device;
    BindingAction action;
    bool operator==(const InputEvent&) const = default;
};

struct BindingState {
    bool armed = false;
    double arm_reference = 0;
    double last_value = 0;
    double output = 0;
    double previous_output = 0;
    std::uint32_t ticks = 0;
    bool engaged = false;
    bool seen = false;
    bool picked_up = false;
};

using StateKey = std::pair<std::size_t, std::string>; // binding index, reading device
using DeviceControl = std::pair<std::string, std::string>;

inline constexpr std::size_t kMaxQueuedEvents = 1024;

struct InputBindings {
    InputProfile profile;
    std::deque<InputEvent> events;
    std::set<std::size_t> suppressed;
    std::map<StateKey, BindingState> states;
    std::map<ControlAxis, StateKey> axis_sources;
    std::set<Switch> held_switches;
    std::map<DeviceControl, double> controller_values;
    std::map<DeviceControl, std::string> active_chords;
    std::array<std::uint32_t, 3> trim_repeat{};
    bool suspended = false;
    bool enabled = true;
    bool baselines_invalid = false;
};

InputBindings new_input_bindings(InputProfile profile);

void feed_control_reading(InputBindings& bindings, const InputReading& reading);
void apply_control_reading(InputBindings& bindings, const InputReading& reading);
bool device_matches(const InputProfile& profile, std::string_view field, std::string_view device);
bool forget_device(InputBindings& bindings, std::string_view device);
std::vector<InputEvent> take_input_events(InputBindings& bindings);
bool has_binding(const InputBindings& bindings, std::string_view device, std::string_view control);
bool drives_flight_action(const InputBindings& bindings, std::string_view device,
                          std::string_view control);

// Action values and the per-tick sample.

double action_value(InputBindings& bindings, ControlAxis axis, double fallback);
bool action_held(const InputBindings& bindings, std::string_view word);
std::array<float, 2> action_axis_pair(InputBindings& bindings);
std::array<double, 2> sight_axis_pair(InputBindings& bindings);
// Yaw and pitch in radians, or nothing when no binding drives the head axes.
std::optional<std::array<float, 2>> bound_head_pose(InputBindings& bindings);
std::optional<Binding> axis_source_binding(const InputBindings& bindings, ControlAxis axis);

struct BindingSample {
    PilotInput input;
    std::array<float, 2> look{};
};
BindingSample sample_bindings(InputBindings& bindings, double throttle_setting);

void set_input_capture(InputBindings& bindings, bool suspended, bool enabled);
void rearm_axes(InputBindings& bindings, const std::vector<ControlAxis>& axes);
void reset_throttle_pickup(InputBindings& bindings);

} // namespace kerv_input::bindings
