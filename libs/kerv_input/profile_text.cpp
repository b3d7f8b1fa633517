#include "kerv_input/profile_text.hpp"

#include "kerv_input/text.hpp"

#include <array>
#include <cmath>

namespace kerv_input::profile_text {

namespace {

using namespace std::string_view_literals;
using pilot::StabilityLevel;
using pilot::TrimAxis;
namespace cmd = pilot::command;
namespace lift = pilot::lift;

constexpr std::array<std::string_view, kControlAxisCount> kControlAxisTexts{
    "pitch",
    "roll",
    "yaw",
    "throttle",
    "throttle-rate",
    "vector-pitch",
    "vector-pitch-rate",
    "vector-yaw",
    "vector-yaw-rate",
    "conversion",
    "conversion-rate",
    "collective",
    "collective-rate",
    "look-x",
    "look-y",
    "head-yaw",
    "head-pitch",
    "trim-pitch-rate",
    "trim-roll-rate",
    "trim-pedal-rate",
    "sight-x",
    "sight-y",
};

constexpr std::array<std::string_view, pilot::kSwitchCount> kSwitchTexts{
    "gear",   "flaps",     "airbrake",           "hook",       "bay", "engine", "burner", "radar",
    "jammer", "autopilot", "waypoint-autopilot", "hover-hold",
};

constexpr std::array<std::string_view, pilot::kFlightAxisCount> kFlightAxisTexts{
    "vector-pitch", "vector-yaw", "conversion", "collective"};

constexpr std::array<std::string_view, pilot::kTrimAxisCount> kTrimAxisTexts{"pitch", "roll",
                                                                             "pedal"};

struct LiftText {
    std::string_view text;
    LiftCommand command;
};

const std::vector<LiftText>& lift_texts() {
    static const std::vector<LiftText> texts{
        {"stability-level=off", pilot::set_stability(StabilityLevel::Off)},
        {"stability-level=damper", pilot::set_stability(StabilityLevel::Damper)},
        {"stability-level=attitude", pilot::set_stability(StabilityLevel::Attitude)},
        {"stability-level", lift::CycleStability{}},
        {"trim-set", lift::TrimSet{}},
        {"trim-centre", lift::TrimCentre{}},
        {"nozzle-step-up", lift::NozzleStep{false}},
        {"nozzle-step-down", lift::NozzleStep{true}},
        {"nozzle-preset-forward", lift::NozzlePreset{.vertical = false}},
        {"nozzle-preset-vertical", lift::NozzlePreset{.vertical = true}},
    };
    return texts;
}

const std::string_view kLineError = "invalid profile directive or limit exceeded";

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.starts_with(prefix);
}

bool is_keyboard_or_mouse(std::string_view device) {
    return device == "mouse" || device == "keyboard" || device == "replay-mouse" ||
           device == "replay-keyboard";
}

// An unsigned decimal with an optional leading "+", within lo..hi.
bool small_number_in(std::string_view word, std::uint64_t lo, std::uint64_t hi) {
    const auto n = text::parse_u64(word);
    return n.has_value() && *n >= lo && *n <= hi;
}

bool is_keyboard_shortcut(std::string_view rest) {
    for (const auto prefix : {"Ctrl-"sv, "Alt-"sv, "Shift-"sv})
        if (starts_with(rest, prefix))
            rest.remove_prefix(prefix.size());
    if (rest.size() == 1)
        return static_cast<unsigned char>(rest[0]) < 0x80;
    static constexpr std::array<std::string_view, 11> kNamed{
        "Tab",     "Enter",     "Space",     "Escape",     "PageUp",   "PageDown",
        "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Backspace"};
    for (const auto name : kNamed)
        if (rest == name)
            return true;
    if (rest.size() >= 2 && rest[0] == 'F') {
        const std::string_view digits = rest.substr(1);
        for (const char c : digits)
            if (c < '0' || c > '9')
                return false;
        return small_number_in(digits, 1, 12);
    }
    return false;
}

bool is_interface_page_word(std::string_view word) {
    if (starts_with(word, "page-"))
        return small_number_in(word.substr(5), 0, 9);
    if (starts_with(word, "control-"))
        return small_number_in(word.substr(8), 1, 4);
    if (starts_with(word, "instrument-")) {
        const std::string_view rest = word.substr(11);
        if (small_number_in(rest, 1, 6))
            return true;
        const std::size_t at = rest.find("-control-");
        return at != std::string_view::npos && small_number_in(rest.substr(0, at), 1, 6) &&
               small_number_in(rest.substr(at + 9), 1, 4);
    }
    return false;
}

bool in_range(double x, double lo, double hi) {
    return std::isfinite(x) && x >= lo && x <= hi;
}

const ControlAxis* axis_of(const BindingAction& action) {
    return std::get_if<ControlAxis>(&action);
}

const std::string* ui_word_of(const BindingAction& action) {
    const auto* ui = std::get_if<UiCommand>(&action);
    return ui != nullptr ? &ui->word : nullptr;
}

bool is_pilot_toggle(const BindingAction& action) {
    return toggled_switch(action).has_value();
}

std::optional<BindingMode> parse_mode_word(std::string_view word, std::string& error) {
    using K = BindingMode::Kind;
    struct Named {
        std::string_view text;
        BindingMode mode;
    };
    static constexpr std::array<Named, 14> kModes{{
        {"axis", {K::Axis, 0}},
        {"unit", {K::Unit, 0}},
        {"positive", {K::Hold, 1}},
        {"negative", {K::Hold, -1}},
        {"trigger-positive", {K::Trigger, 1}},
        {"trigger-negative", {K::Trigger, -1}},
        {"hold", {K::HoldState, 0}},
        {"press", {K::Press, 0}},
        {"release", {K::Release, 0}},
        {"tap", {K::Tap, 0}},
        {"long", {K::Long, 0}},
        {"switch", {K::Switch, 0}},
        {"follow", {K::Follow, 0}},
        {"delta", {K::Delta, 0}},
    }};
    for (const auto& named : kModes)
        if (word == named.text)
            return named.mode;
    if (starts_with(word, "position=")) {
        const auto n = text::parse_i32(word.substr(9));
        if (!n.has_value()) {
            error = "bad position";
            return std::nullopt;
        }
        return BindingMode{K::Position, *n};
    }
    error = "unknown binding mode";
    return std::nullopt;
}

bool mode_allows(const BindingMode& mode, const BindingAction& action) {
    using K = BindingMode::Kind;
    const ControlAxis* axis = axis_of(action);
    const std::string* ui = ui_word_of(action);
    switch (mode.kind) {
    case K::Axis:
    case K::Hold:
    case K::Trigger:
        return axis != nullptr && *axis != ControlAxis::Throttle;
    case K::Unit:
        return axis != nullptr &&
               (*axis == ControlAxis::Throttle || *axis == ControlAxis::VectorPitch ||
                *axis == ControlAxis::Conversion || *axis == ControlAxis::Collective);
    case K::HoldState: {
        if (is_pilot_toggle(action))
            return true;
        if (ui == nullptr)
            return false;
        static constexpr std::array<std::string_view, 14> kHoldWords{
            "fire",        "fire-gun",      "drone-up",       "drone-down", "drone-left",
            "drone-right", "drone-forward", "drone-backward", "drone-look", "drone-boost",
            "sight-up",    "sight-down",    "sight-left",     "sight-right"};
        for (const auto w : kHoldWords)
            if (*ui == w)
                return true;
        return false;
    }
    case K::Switch:
    case K::Follow:
        return is_pilot_toggle(action);
    case K::Press:
    case K::Release:
    case K::Tap:
    case K::Long:
    case K::Position:
        return axis == nullptr;
    case K::Delta:
        return ui != nullptr || (axis != nullptr && *axis == ControlAxis::ThrottleRate);
    }
    return false;
}

std::string line_error(std::size_t line, std::string_view message) {
    return "input profile line " + std::to_string(line) + ": " + std::string(message);
}

// Reads one bind line (at least five words, the first "bind"); returns the message of its
// first failure.
std::expected<Binding, std::string> parse_bind_line(const std::vector<std::string_view>& words) {
    auto action = parse_binding_action(words[3]);
    if (!action.has_value())
        return std::unexpected(action.error());
    std::string error;
    const auto mode = parse_mode_word(words[4], error);
    if (!mode.has_value())
        return std::unexpected(error);
    Binding binding;
    binding.device = std::string(words[1]);
    binding.control = std::string(words[2]);
    binding.action = std::move(*action);
    binding.mode = *mode;
    if (words.size() == 12) {
        std::array<double, 6> numbers{};
        for (std::size_t i = 0; i < 6; ++i) {
            const auto x = text::parse_decimal(words[5 + i]);
            if (!x.has_value())
                return std::unexpected("invalid calibration");
            numbers[i] = *x;
        }
        binding.calibration = {numbers[0], numbers[1], numbers[2],
                               numbers[3], numbers[4], numbers[5]};
        const auto priority = text::parse_i32(words[11]);
        if (!priority.has_value())
            return std::unexpected("invalid priority");
        binding.priority = *priority;
    } else if (words.size() != 5) {
        return std::unexpected("expected min center max deadzone curve scale priority");
    }
    if (!calibration_is_valid(binding.calibration))
        return std::unexpected("invalid calibration bounds");
    if (const std::string* ui = ui_word_of(binding.action);
        ui != nullptr && (*ui == "fire" || *ui == "fire-gun") &&
        binding.mode.kind != BindingMode::Kind::HoldState)
        return std::unexpected("fire and fire-gun require hold behavior");
    if (!validate_control_chord(binding.device, binding.control))
        return std::unexpected("invalid control or modifier chord");
    if (!mode_allows(binding.mode, binding.action))
        return std::unexpected("mode incompatible with action");
    return binding;
}

std::optional<bool> on_off(std::string_view word) {
    if (word == "on")
        return true;
    if (word == "off")
        return false;
    return std::nullopt;
}

// Applies one directive line (its words) to the profile; returns the message of a failure.
std::optional<std::string> apply_directive(InputProfile& profile,
                                           const std::vector<std::string_view>& words) {
    const std::string_view head = words[0];
    if (words.size() == 2) {
        const std::string_view value = words[1];
        if (head == "rumble" || head == "gamepad-defaults") {
            const auto flag = on_off(value);
            if (!flag.has_value())
                return std::string(kLineError);
            (head == "rumble" ? profile.rumble : profile.gamepad_defaults) = *flag;
            return std::nullopt;
        }
        if (head == "mouse-look" || head == "mouse-invert") {
            const auto flag = on_off(value);
            if (!flag.has_value())
                return "expected on or off";
            (head == "mouse-look" ? profile.mouse_look : profile.mouse_invert) = *flag;
            return std::nullopt;
        }
        if (head == "mouse-sensitivity") {
            const auto x = text::parse_decimal(value);
            if (!x.has_value() || !in_range(*x, 0.1, 5))
                return "mouse sensitivity must be 0.1..5";
            profile.mouse_sensitivity = *x;
            return std::nullopt;
        }
        if (head == "head-tracker") {
            if (value == "off") {
                profile.head_tracker.udp = false;
                return std::nullopt;
            }
            if (starts_with(value, "udp:")) {
                const auto port = text::parse_u64(value.substr(4));
                if (port.has_value() && *port >= 1024 && *port <= 65535) {
                    profile.head_tracker = {true, static_cast<std::uint16_t>(*port)};
                    return std::nullopt;
                }
            }
            return "head tracker must be off or udp:PORT (1024..65535)";
        }
        return std::string(kLineError);
    }
    if (words.size() == 3) {
        const std::string device(words[1]);
        const std::string control(words[2]);
        if (head == "alias") {
            if (profile.aliases.size() >= kMaxAliases)
                return std::string(kLineError);
            if (!profile.aliases.emplace(device, control).second)
                return "duplicate alias";
            return std::nullopt;
        }
        if (head == "disable") {
            if (profile.disabled.size() >= kMaxDisabled || !is_keyboard_or_mouse(device))
                return std::string(kLineError);
            profile.disabled.emplace(device, control);
            return std::nullopt;
        }
        if (head == "modifier") {
            if (profile.modifiers.size() >= kMaxModifiers)
                return std::string(kLineError);
            if (control.find('+') != std::string::npos || !validate_control_chord(device, control))
                return "invalid modifier control";
            const DeviceControl pair{device, control};
            for (const auto& existing : profile.modifiers)
                if (existing == pair)
                    return std::nullopt;
            profile.modifiers.push_back(pair);
            return std::nullopt;
        }
        if (head == "head-scale") {
            const auto yaw = text::parse_decimal(words[1]);
            const auto pitch = text::parse_decimal(words[2]);
            const auto ok = [](const std::optional<double>& x) {
                return x.has_value() && in_range(std::fabs(*x), 0.1, 3);
            };
            if (!ok(yaw) || !ok(pitch))
                return "head scale must be 0.1..3, negative to invert";
            profile.head_scale = {*yaw, *pitch};
            return std::nullopt;
        }
        return std::string(kLineError);
    }
    if (words.size() >= 5 && head == "bind") {
        if (profile.bindings.size() >= kMaxBindings)
            return std::string(kLineError);
        auto binding = parse_bind_line(words);
        if (!binding.has_value())
            return binding.error();
        profile.bindings.push_back(std::move(*binding));
        return std::nullopt;
    }
    return std::string(kLineError);
}

} // namespace

std::optional<Switch> toggled_switch(const BindingAction& action) {
    const auto* pilot = std::get_if<PilotCommand>(&action);
    if (pilot == nullptr)
        return std::nullopt;
    const auto* toggle = std::get_if<cmd::Toggle>(pilot);
    if (toggle == nullptr)
        return std::nullopt;
    return toggle->which;
}

std::string_view control_axis_text(ControlAxis axis) {
    return kControlAxisTexts.at(static_cast<std::size_t>(axis));
}
std::string_view switch_text(Switch value) {
    return kSwitchTexts.at(static_cast<std::size_t>(value));
}
std::string_view flight_axis_text(FlightAxis axis) {
    return kFlightAxisTexts.at(static_cast<std::size_t>(axis));
}
std::string_view trim_axis_text(TrimAxis axis) {
    return kTrimAxisTexts.at(static_cast<std::size_t>(axis));
}

std::optional<Switch> switch_from_text(std::string_view word) {
    for (std::size_t i = 0; i < kSwitchTexts.size(); ++i)
        if (word == kSwitchTexts[i])
            return static_cast<Switch>(i);
    return std::nullopt;
}

std::optional<FlightAxis> flight_axis_from_text(std::string_view word) {
    for (std::size_t i = 0; i < kFlightAxisTexts.size(); ++i)
        if (word == kFlightAxisTexts[i])
            return static_cast<FlightAxis>(i);
    return std::nullopt;
}

std::optional<TrimAxis> trim_axis_from_text(std::string_view word) {
    for (std::size_t i = 0; i < kTrimAxisTexts.size(); ++i)
        if (word == kTrimAxisTexts[i])
            return static_cast<TrimAxis>(i);
    return std::nullopt;
}

std::optional<LiftCommand> lift_command_from_text(std::string_view word) {
    for (const auto& entry : lift_texts())
        if (word == entry.text)
            return entry.command;
    return std::nullopt;
}

std::optional<std::string> lift_action_text(const LiftCommand& command) {
    for (const auto& entry : lift_texts())
        if (command == entry.command)
            return std::string(entry.text);
    return std::nullopt;
}

const std::vector<std::string_view>& fixed_command_words() {
    static const std::vector<std::string_view> words{"hud",
                                                     "fire",
                                                     "laze",
                                                     "menu",
                                                     "chaff",
                                                     "flare",
                                                     "pause",
                                                     "zoom-in",
                                                     "zoom-out",
                                                     "menu-up",
                                                     "menu-down",
                                                     "menu-left",
                                                     "menu-right",
                                                     "menu-accept",
                                                     "menu-back",
                                                     "restart",
                                                     "view-up",
                                                     "cockpit",
                                                     "drone-up",
                                                     "fire-gun",
                                                     "jettison",
                                                     "jettison-tanks",
                                                     "gun-lock",
                                                     "sight-tv",
                                                     "sight-up",
                                                     "incoming",
                                                     "bookmark",
                                                     "range-up",
                                                     "range-down",
                                                     "range-target",
                                                     "flood-dim",
                                                     "flood-brighten",
                                                     "instruments-dim",
                                                     "instruments-brighten",
                                                     "a-g-radar",
                                                     "radar-mode",
                                                     "designate",
                                                     "designate-previous",
                                                     "designate-visual",
                                                     "designate-centre",
                                                     "clear-designation",
                                                     "sight-pin",
                                                     "sight-pin-toggle",
                                                     "sight-nvg",
                                                     "sight-next",
                                                     "sight-whot",
                                                     "sight-bhot",
                                                     "sight-left",
                                                     "sight-down",
                                                     "sight-right",
                                                     "sight-zoom-in",
                                                     "sight-zoom-out",
                                                     "sight-polarity",
                                                     "sight-designate",
                                                     "view-back",
                                                     "view-wing",
                                                     "view-front",
                                                     "view-track",
                                                     "view-target",
                                                     "view-threat",
                                                     "view-fly-by",
                                                     "view-missile",
                                                     "view-external",
                                                     "view-target-player",
                                                     "view-target-track",
                                                     "store-view",
                                                     "center-look",
                                                     "drone-free",
                                                     "drone-left",
                                                     "drone-down",
                                                     "drone-look",
                                                     "drone-cycle",
                                                     "drone-right",
                                                     "drone-boost",
                                                     "drone-follow",
                                                     "drone-faster",
                                                     "drone-slower",
                                                     "drone-forward",
                                                     "drone-backward",
                                                     "master-arm",
                                                     "end-flight",
                                                     "weapon-next",
                                                     "weapon-previous",
                                                     "weapon-seeker-mode",
                                                     "weapon-group-next",
                                                     "weapon-group-toggle",
                                                     "damage-report",
                                                     "damage-player",
                                                     "damage-class",
                                                     "fail-station",
                                                     "console-chaff",
                                                     "console-flare",
                                                     "console-range",
                                                     "target-jammer",
                                                     "waypoint-next",
                                                     "waypoint-previous",
                                                     "nearest-ground",
                                                     "sensor-console",
                                                     "sensor-channel",
                                                     "sensor-infrared",
                                                     "sensor-history",
                                                     "instrument-next",
                                                     "instrument-previous",
                                                     "airport-nav",
                                                     "airport-next",
                                                     "airport-repeat",
                                                     "airport-cancel",
                                                     "airport-request-landing"};
    return words;
}

std::expected<BindingAction, std::string> parse_binding_action(std::string_view word) {
    // 1. Keyboard shortcuts.
    if (starts_with(word, "key:")) {
        if (is_keyboard_shortcut(word.substr(4)))
            return UiCommand{std::string(word)};
        return std::unexpected("invalid keyboard shortcut action");
    }
    // 2. Axes, eject, neutral-vector and the lift commands.
    for (std::size_t i = 0; i < kControlAxisTexts.size(); ++i)
        if (word == kControlAxisTexts[i])
            return static_cast<ControlAxis>(i);
    if (word == "eject")
        return PilotCommand{cmd::Eject{}};
    if (word == "neutral-vector")
        return PilotCommand{cmd::NeutralVector{}};
    if (const auto lift = lift_command_from_text(word); lift.has_value())
        return PilotCommand{cmd::Lift{*lift}};
    // 3. Lever settings and steps.
    for (std::size_t i = 0; i < kFlightAxisTexts.size(); ++i) {
        const std::string_view name = kFlightAxisTexts[i];
        if (!starts_with(word, name))
            continue;
        const std::string_view rest = word.substr(name.size());
        const auto axis = static_cast<FlightAxis>(i);
        if (starts_with(rest, "=")) {
            const auto x = text::parse_decimal(rest.substr(1));
            const double lo = axis == FlightAxis::VectorYaw ? -1.0 : 0.0;
            if (!x.has_value() || !in_range(*x, lo, 1))
                return std::unexpected("invalid lift control");
            return PilotCommand{cmd::SetAxis{axis, *x}};
        }
        if (starts_with(rest, "-step=")) {
            const auto x = text::parse_decimal(rest.substr(6));
            if (!x.has_value() || !in_range(*x, -1, 1))
                return std::unexpected("invalid lift control");
            return PilotCommand{cmd::AdjustAxis{axis, *x}};
        }
    }
    // 4. Switch toggles.
    if (const auto s = switch_from_text(word); s.has_value())
        return PilotCommand{cmd::Toggle{*s}};
    // 5. Throttle settings.
    if (starts_with(word, "throttle=")) {
        const auto x = text::parse_decimal(word.substr(9));
        if (!x.has_value() || !in_range(*x, 0, 1))
            return std::unexpected("invalid throttle");
        return PilotCommand{cmd::Throttle{*x}};
    }
    // 6. Throttle presets and steps, kept as interface commands.
    if (starts_with(word, "throttle-preset=")) {
        const auto x = text::parse_decimal(word.substr(16));
        if ((x.has_value() && in_range(*x, 0, 1)) || word.ends_with("=burner"))
            return UiCommand{std::string(word)};
        return std::unexpected("invalid throttle preset");
    }
    if (starts_with(word, "throttle-step=")) {
        const auto x = text::parse_decimal(word.substr(14));
        if (x.has_value() && in_range(*x, -1, 1) && *x != 0)
            return UiCommand{std::string(word)};
        return std::unexpected("invalid throttle step");
    }
    // 7. Pages, instruments and controls.
    if (is_interface_page_word(word))
        return UiCommand{std::string(word)};
    // 8. Fixed command words.
    for (const auto fixed : fixed_command_words())
        if (word == fixed)
            return UiCommand{std::string(word)};
    return std::unexpected("unknown action " + std::string(word));
}

std::string action_text(const BindingAction& action) {
    if (const auto* axis = std::get_if<ControlAxis>(&action))
        return std::string(control_axis_text(*axis));
    if (const auto* ui = std::get_if<UiCommand>(&action))
        return ui->word;
    const auto& pilot = std::get<PilotCommand>(action);
    const std::string unsupported = "unsupported";
    const auto number = [](double x) {
        return std::isfinite(x) ? text::format_decimal(x) : std::string("nan");
    };
    if (std::holds_alternative<cmd::Eject>(pilot))
        return "eject";
    if (const auto* toggle = std::get_if<cmd::Toggle>(&pilot))
        return static_cast<std::size_t>(toggle->which) < kSwitchTexts.size()
                   ? std::string(switch_text(toggle->which))
                   : unsupported;
    if (const auto* throttle = std::get_if<cmd::Throttle>(&pilot))
        return "throttle=" + number(throttle->value);
    if (const auto* set = std::get_if<cmd::SetAxis>(&pilot))
        return static_cast<std::size_t>(set->axis) < kFlightAxisTexts.size()
                   ? std::string(flight_axis_text(set->axis)) + "=" + number(set->value)
                   : unsupported;
    if (const auto* step = std::get_if<cmd::AdjustAxis>(&pilot))
        return static_cast<std::size_t>(step->axis) < kFlightAxisTexts.size()
                   ? std::string(flight_axis_text(step->axis)) + "-step=" + number(step->change)
                   : unsupported;
    if (std::holds_alternative<cmd::NeutralVector>(pilot))
        return "neutral-vector";
    if (const auto* lift = std::get_if<cmd::Lift>(&pilot))
        return lift_action_text(lift->action).value_or(unsupported);
    return unsupported; // Set, AdjustThrottle
}

std::string mode_text(const BindingMode& mode) {
    using K = BindingMode::Kind;
    switch (mode.kind) {
    case K::Axis:
        return "axis";
    case K::Unit:
        return "unit";
    case K::Hold:
        return mode.value < 0 ? "negative" : "positive";
    case K::Trigger:
        return mode.value < 0 ? "trigger-negative" : "trigger-positive";
    case K::HoldState:
        return "hold";
    case K::Press:
        return "press";
    case K::Release:
        return "release";
    case K::Tap:
        return "tap";
    case K::Long:
        return "long";
    case K::Switch:
        return "switch";
    case K::Follow:
        return "follow";
    case K::Position:
        return "position=" + std::to_string(mode.value);
    case K::Delta:
        return "delta";
    }
    return "unsupported";
}

bool calibration_is_valid(const Calibration& c) {
    for (const double x : {c.min, c.center, c.max, c.deadzone, c.curve, c.scale})
        if (!std::isfinite(x))
            return false;
    return std::isfinite(c.max - c.min) && c.min < c.center && c.center < c.max &&
           c.deadzone >= 0 && c.deadzone < 0.95 && c.curve >= 0.1 && c.curve <= 5 &&
           std::fabs(c.scale) <= 1;
}

PlusParts split_plus(std::string_view control) {
    const std::size_t last = control.rfind('+');
    if (last == std::string_view::npos)
        return {{}, control};
    return {text::split_at(control.substr(0, last), '+'), control.substr(last + 1)};
}

std::size_t condition_base(std::string_view part) {
    const std::size_t at = part.find_first_of("<=>");
    return at == std::string_view::npos ? part.size() : at;
}

std::optional<double> evaluate_control_condition(std::string_view part, double value) {
    const std::size_t base = condition_base(part);
    if (base == 0 || base == part.size())
        return std::nullopt;
    const char op = part[base];
    const std::string_view operand = part.substr(base + 1);
    if (op == '=') {
        const auto n = text::parse_i32(operand);
        if (!n.has_value())
            return std::nullopt;
        return value == static_cast<double>(*n) ? 1.0 : 0.0;
    }
    const auto x = text::parse_decimal(operand);
    if (!x.has_value() || !std::isfinite(*x))
        return std::nullopt;
    const bool holds = op == '<' ? value < *x : value > *x;
    return holds ? 1.0 : 0.0;
}

bool validate_control_chord(std::string_view device, std::string_view control) {
    if (is_keyboard_or_mouse(device))
        return !control.empty() && control.find('+') == std::string_view::npos;
    const auto parts = text::split_at(control, '+');
    if (parts.size() > 3)
        return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        const std::size_t base = condition_base(part);
        if (base == 0)
            return false;
        if (base != part.size() && !evaluate_control_condition(part, 0.0).has_value())
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (parts[j] == part)
                return false;
    }
    return true;
}

std::expected<InputProfile, std::string> parse_input_profile(std::string_view text) {
    if (text.size() > kMaxProfileBytes)
        return std::unexpected("input profile exceeds 256 KiB");
    InputProfile profile;
    bool have_header = false;
    std::size_t line_number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++line_number;
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = next;
        if (next != end && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const auto words = text::split_white_space(line);
        if (words.empty())
            continue;
        if (!have_header) {
            if (words.size() != 2 || words[0] != "kerv-input" || words[1] != "1")
                return std::unexpected(line_error(line_number, "expected kerv-input 1"));
            have_header = true;
            continue;
        }
        if (auto error = apply_directive(profile, words); error.has_value())
            return std::unexpected(line_error(line_number, *error));
    }
    if (!have_header)
        return std::unexpected("missing input profile version");
    return profile;
}

std::expected<std::string, std::string> format_input_profile(const InputProfile& profile) {
    using namespace std::string_literals;
    // Numbers that are not finite are written so that the read-back refuses them.
    const auto number = [](double x) {
        return std::isfinite(x) ? text::format_decimal(x) : std::string("nan");
    };
    const auto flag = [](bool on) { return on ? "on" : "off"; };
    std::string out = "kerv-input 1\n";
    out += "rumble "s + flag(profile.rumble) + "\n";
    out += "gamepad-defaults "s + flag(profile.gamepad_defaults) + "\n";
    out += "mouse-look "s + flag(profile.mouse_look) + "\n";
    out += "mouse-sensitivity " + number(profile.mouse_sensitivity) + "\n";
    out += "mouse-invert "s + flag(profile.mouse_invert) + "\n";
    if (profile.head_tracker.udp)
        out += "head-tracker udp:" + std::to_string(profile.head_tracker.port) + "\n";
    else // the port is kept through an off line, for a later switch back on
        out += "head-tracker udp:" + std::to_string(profile.head_tracker.port) +
               "\nhead-tracker off\n";
    out += "head-scale " + number(profile.head_scale.first) + " " +
           number(profile.head_scale.second) + "\n";
    for (const auto& [name, device] : profile.aliases)
        out += "alias " + name + " " + device + "\n";
    for (const auto& [device, control] : profile.modifiers)
        out += "modifier " + device + " " + control + "\n";
    for (const auto& [device, control] : profile.disabled)
        out += "disable " + device + " " + control + "\n";
    for (const auto& b : profile.bindings) {
        const auto& c = b.calibration;
        out += "bind " + b.device + " " + b.control + " " + action_text(b.action) + " " +
               mode_text(b.mode);
        for (const double x : {c.min, c.center, c.max, c.deadzone, c.curve, c.scale})
            out += " " + number(x);
        out += " " + std::to_string(b.priority) + "\n";
    }
    auto check = parse_input_profile(out);
    if (!check.has_value())
        return std::unexpected(check.error());
    // A name holding white space or "#" reads back as something else.
    if (*check != profile)
        return std::unexpected("input profile does not read back as written");
    return out;
}

std::string_view default_profile_text() {
    static constexpr std::string_view kText =
        "kerv-input 1\n"
        "bind keyboard flight-pitch pitch axis -1 0 1 0 1 1 100\n"
        "bind keyboard flight-roll roll axis -1 0 1 0 1 1 100\n"
        "bind keyboard flight-yaw yaw axis -1 0 1 0 1 1 100\n"
        "bind keyboard flight-look-x look-x axis -1 0 1 0 1 1 100\n"
        "bind keyboard flight-look-y look-y axis -1 0 1 0 1 1 100\n"
        "bind keyboard Ctrl-ArrowUp vector-pitch-rate negative\n"
        "bind keyboard Ctrl-ArrowDown vector-pitch-rate positive\n"
        "bind keyboard Ctrl-ArrowLeft vector-yaw-rate negative\n"
        "bind keyboard Ctrl-ArrowRight vector-yaw-rate positive\n"
        "bind keyboard Ctrl-PageUp conversion-rate negative\n"
        "bind keyboard Ctrl-PageDown conversion-rate positive\n"
        "bind keyboard Ctrl-End collective-rate negative\n"
        "bind keyboard Ctrl-Home collective-rate positive\n"
        "bind keyboard 0 neutral-vector press\n"
        "bind keyboard z nozzle-step-up press\n"
        "bind keyboard x nozzle-step-down press\n"
        "bind keyboard Shift-z nozzle-preset-forward press\n"
        "bind keyboard Shift-x nozzle-preset-vertical press\n"
        "bind keyboard Ctrl-ArrowUp trim-pitch-rate negative\n"
        "bind keyboard Ctrl-ArrowDown trim-pitch-rate positive\n"
        "bind keyboard Ctrl-ArrowLeft trim-roll-rate negative\n"
        "bind keyboard Ctrl-ArrowRight trim-roll-rate positive\n"
        "bind keyboard 0 trim-centre press\n"
        "bind keyboard Ctrl-Alt-a hover-hold press\n"
        "bind keyboard Ctrl-Shift-a stability-level press\n"
        "bind keyboard Ctrl-7 weapon-group-next press\n"
        "bind keyboard Ctrl-8 weapon-group-toggle press\n"
        "bind keyboard Ctrl-9 sensor-console press\n"
        "bind keyboard Shift-k jettison-tanks press\n"
        "bind keyboard Ctrl-Shift-k jettison press\n"
        "bind keyboard \\ sight-designate press\n"
        "bind keyboard Shift-\\ sight-pin press\n"
        "bind keyboard p sight-pin-toggle press\n"
        "bind keyboard Shift-p gun-lock press\n"
        "bind keyboard Ctrl-Insert console-chaff press\n"
        "bind keyboard Ctrl-Delete console-flare press\n"
        "bind keyboard Shift-' sight-zoom-in press\n"
        "bind keyboard Shift-; sight-zoom-out press\n"
        "bind keyboard Ctrl-\\ sight-polarity press\n"
        "bind keyboard Shift-F5 sight-whot press\n"
        "bind keyboard Shift-F6 sight-bhot press\n"
        "bind keyboard Shift-F7 sight-tv press\n"
        "bind keyboard Shift-F8 sight-nvg press\n"
        "bind keyboard Ctrl-0 console-range press\n"
        "bind keyboard Alt-ArrowLeft sight-left hold\n"
        "bind keyboard Alt-ArrowRight sight-right hold\n"
        "bind keyboard Alt-ArrowUp sight-up hold\n"
        "bind keyboard Alt-ArrowDown sight-down hold\n"
        "bind keyboard Ctrl-r a-g-radar press\n"
        "bind keyboard Shift-r a-g-radar press\n"
        "bind keyboard Ctrl-l laze press\n"
        "bind keyboard / sight-next press\n"
        "bind keyboard Ctrl-m weapon-seeker-mode press\n"
        "bind keyboard Tab fire-gun hold\n"
        "bind keyboard Ctrl-x nearest-ground press\n"
        "bind keyboard Shift-e eject press\n"
        "bind keyboard n airport-nav press\n"
        "bind keyboard Shift-n airport-next press\n"
        "bind keyboard Shift-l airport-request-landing press\n"
        "bind keyboard Ctrl-Shift-r airport-repeat press\n"
        "bind keyboard Ctrl-Shift-c airport-cancel press\n"
        "bind mouse wheel:up zoom-in press\n"
        "bind mouse wheel:down zoom-out press\n";
    return kText;
}

} // namespace kerv_input::profile_text
