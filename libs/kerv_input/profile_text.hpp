#pragma once
// The text binding profile "kerv-input 1": which device control drives which action, how, and
// the player's mouse, head-tracking, rumble and gamepad settings; its reader and writer, the
// action and mode vocabulary, the control-chord rules and the built-in default profile.

#include "kerv_input/pilot.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kerv_input::profile_text {

using pilot::FlightAxis;
using pilot::LiftCommand;
using pilot::PilotCommand;
using pilot::Switch;

// Continuous actions, in their index order.
enum class ControlAxis : std::uint8_t {
    Pitch,
    Roll,
    Yaw,
    Throttle,
    ThrottleRate,
    VectorPitch,
    VectorPitchRate,
    VectorYaw,
    VectorYawRate,
    Conversion,
    ConversionRate,
    Collective,
    CollectiveRate,
    LookX,
    LookY,
    HeadYaw,
    HeadPitch,
    TrimPitchRate,
    TrimRollRate,
    TrimPedalRate,
    SightX,
    SightY,
};
inline constexpr std::size_t kControlAxisCount = 22;

// A named interface command, stored as its word ("zoom-in", "key:Ctrl-F1", "page-3").
struct UiCommand {
    std::string word;
    bool operator==(const UiCommand&) const = default;
};

// What a binding drives: an axis, a pilot command or an interface command.
using BindingAction = std::variant<ControlAxis, PilotCommand, UiCommand>;

struct BindingMode {
    enum class Kind : std::uint8_t {
        Axis,
        Unit,
        Hold,      // with a direction
        Trigger,   // with a direction
        HoldState, // "hold"
        Press,
        Release,
        Tap,
        Long,
        Switch,
        Follow,
        Position, // with n
        Delta,
    };
    Kind kind = Kind::Press;
    // The direction (+1 or -1) of Hold and Trigger, n of Position, 0 otherwise.
    std::int32_t value = 0;
    bool operator==(const BindingMode&) const = default;
};

struct Calibration {
    double min = -1;
    double center = 0;
    double max = 1;
    double deadzone = 0.08;
    double curve = 1;
    double scale = 1;
    bool operator==(const Calibration&) const = default;
};

struct Binding {
    std::string device;
    std::string control;
    BindingAction action;
    BindingMode mode;
    Calibration calibration;
    std::int32_t priority = 10;
    bool operator==(const Binding&) const = default;
};

struct HeadTracker {
    bool udp = true; // off keeps the last port
    std::uint16_t port = 4242;
    bool operator==(const HeadTracker&) const = default;
};

using DeviceControl = std::pair<std::string, std::string>;

struct InputProfile {
    std::vector<Binding> bindings;
    std::vector<DeviceControl> modifiers;
    std::map<std::string, std::string> aliases;
    std::set<DeviceControl> disabled;
    double mouse_sensitivity = 1;
    std::pair<double, double> head_scale{1, 1};
    HeadTracker head_tracker;
    bool rumble = false;
    bool gamepad_defaults = false;
    bool mouse_look = true;
    bool mouse_invert = false;
    bool operator==(const InputProfile&) const = default;
};

inline constexpr std::size_t kMaxProfileBytes = 262'144;
inline constexpr std::size_t kMaxBindings = 1024;
inline constexpr std::size_t kMaxModifiers = 64;
inline constexpr std::size_t kMaxAliases = 64;
inline constexpr std::size_t kMaxDisabled = 512;

std::expected<InputProfile, std::string> parse_input_profile(std::string_view text);
std::expected<std::string, std::string> format_input_profile(const InputProfile& profile);

std::expected<BindingAction, std::string> parse_binding_action(std::string_view word);
std::string action_text(const BindingAction& action);
std::string mode_text(const BindingMode& mode);
std::optional<std::string> lift_action_text(const LiftCommand& command);

bool calibration_is_valid(const Calibration& calibration);

bool validate_control_chord(std::string_view device, std::string_view control);
struct PlusParts {
    std::vector<std::string_view> modifiers;
    std::string_view main;
};
PlusParts split_plus(std::string_view control);
std::size_t condition_base(std::string_view part);
std::optional<double> evaluate_control_condition(std::string_view part, double value);

// The switch of a `Pilot` `Toggle` action.
std::optional<Switch> toggled_switch(const BindingAction& action);

// Names shared with the pilot input tape.
std::string_view control_axis_text(ControlAxis axis);
std::string_view switch_text(Switch value);
std::string_view flight_axis_text(FlightAxis axis);
std::string_view trim_axis_text(pilot::TrimAxis axis);
std::optional<Switch> switch_from_text(std::string_view word);
std::optional<FlightAxis> flight_axis_from_text(std::string_view word);
std::optional<pilot::TrimAxis> trim_axis_from_text(std::string_view word);
std::optional<LiftCommand> lift_command_from_text(std::string_view word);

// The fixed interface command words (108).
const std::vector<std::string_view>& fixed_command_words();

// The built-in default profile text.
std::string_view default_profile_text();

} // namespace kerv_input::profile_text
