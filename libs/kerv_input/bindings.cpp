#include "kerv_input/bindings.hpp"

#include "kerv_codec/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <variant>

namespace kerv_input::bindings {

namespace {

using Kind = profile_text::BindingMode::Kind;
using profile_text::Calibration;
using profile_text::UiCommand;
namespace cmd = pilot::command;

constexpr std::uint32_t saturating_increment(std::uint32_t n) {
    return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1;
}

const ControlAxis* axis_of(const Binding& binding) {
    return std::get_if<ControlAxis>(&binding.action);
}

bool drives_axis(const Binding& binding, ControlAxis axis) {
    const ControlAxis* a = axis_of(binding);
    return a != nullptr && *a == axis;
}

const std::string* ui_word_of(const Binding& binding) {
    const auto* ui = std::get_if<UiCommand>(&binding.action);
    return ui != nullptr ? &ui->word : nullptr;
}

std::optional<Switch> toggled_switch(const Binding& binding) {
    return profile_text::toggled_switch(binding.action);
}

double clamp_unit(double x, double lo, double hi) {
    return std::fmin(std::fmax(x, lo), hi);
}

double sign_of(double x) {
    return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0);
}

// Lever value: 0..1 across min..max, turned round by a negative scale.
double unit_value(const Calibration& c, double v) {
    if (!std::isfinite(v))
        return 0;
    double t = clamp_unit((v - c.min) / (c.max - c.min), 0, 1);
    if (c.scale < 0)
        t = 1 - t;
    return t;
}

double shaped(double magnitude, const Calibration& c) {
    return std::pow(std::fmax(magnitude - c.deadzone, 0.0) / (1 - c.deadzone), c.curve);
}

double axis_value(const Calibration& c, double v) {
    if (!std::isfinite(v))
        return 0;
    const double n =
        v >= c.center ? (v - c.center) / (c.max - c.center) : (v - c.center) / (c.center - c.min);
    const double clamped = clamp_unit(n, -1, 1);
    return shaped(std::fabs(clamped), c) * sign_of(clamped) * c.scale;
}

double trigger_value(const Calibration& c, double v, std::int32_t direction) {
    if (!std::isfinite(v))
        return 0;
    return std::fabs(c.scale) * shaped(unit_value(c, v), c) * static_cast<double>(direction);
}

// The calibrated value of a reading for the modes that calibrate.
double calibrated(const Binding& binding, double v) {
    switch (binding.mode.kind) {
    case Kind::Axis:
        return axis_value(binding.calibration, v);
    case Kind::Unit:
        return unit_value(binding.calibration, v);
    case Kind::Trigger:
        return trigger_value(binding.calibration, v, binding.mode.value);
    default:
        return v;
    }
}

// Bindings that still act while the flight's input is suspended (menus, pause, lighting).
bool acts_while_suspended(const Binding& binding) {
    const std::string* word = ui_word_of(binding);
    if (word == nullptr)
        return false;
    static constexpr std::array<std::string_view, 11> kWords{
        "menu",           "pause",           "flood-dim",
        "flood-brighten", "instruments-dim", "instruments-brighten",
        "key:Ctrl-i",     "key:Ctrl-h",      "key:Shift-[",
        "key:Shift-]",    "key:Ctrl-Shift-f"};
    if (word->starts_with("menu-"))
        return true;
    return std::find(kWords.begin(), kWords.end(), *word) != kWords.end();
}

bool binding_active(const InputBindings& b, const Binding& binding) {
    if (!b.enabled)
        return false;
    return !b.suspended || acts_while_suspended(binding);
}

bool has_condition(std::string_view part) {
    return part.find_first_of("<=>") != std::string_view::npos;
}

std::vector<std::string_view> plus_parts(std::string_view control) {
    auto split = profile_text::split_plus(control);
    split.modifiers.push_back(split.main);
    return split.modifiers;
}

void fire(InputBindings& b, std::string_view device, BindingAction action) {
    b.events.push_back(InputEvent{std::string(device), std::move(action)});
}

bool is_chord(const std::string& control) {
    return control.find('+') != std::string::npos;
}

double controller_value(const InputBindings& b, std::string_view device, std::string_view control) {
    const auto it = b.controller_values.find({std::string(device), std::string(control)});
    return it == b.controller_values.end() ? 0.0 : it->second;
}

// The chord texts (bindings of a matching device) whose main control is `main`, in text order.
std::set<std::string> chords_of(const InputBindings& b, std::string_view device,
                                std::string_view main) {
    std::set<std::string> chords;
    for (const auto& binding : b.profile.bindings) {
        if (!is_chord(binding.control) || !device_matches(b.profile, binding.device, device))
            continue;
        if (profile_text::split_plus(binding.control).main == main)
            chords.insert(binding.control);
    }
    return chords;
}

std::string select_chord(const InputBindings& b, std::string_view device, std::string_view main) {
    std::string selected(main);
    std::size_t selected_parts = 0;
    for (const auto& chord : chords_of(b, device, main)) {
        const auto split = profile_text::split_plus(chord);
        bool held = true;
        for (const auto modifier : split.modifiers)
            if (controller_value(b, device, modifier) == 0)
                held = false;
        const std::size_t parts = split.modifiers.size() + 1;
        // Chords come in text order, so the first of the longest is the byte-wise smallest.
        if (held && parts > selected_parts) {
            selected = chord;
            selected_parts = parts;
        }
    }
    return selected;
}

void apply(InputBindings& b, std::string_view device, std::string_view control, double value,
           bool baseline) {
    apply_control_reading(b,
                          InputReading{std::string(device), std::string(control), value, baseline});
}

void chord_step(InputBindings& b, std::string_view device, std::string_view control, double value,
                bool baseline) {
    const std::string dev(device);
    b.controller_values[{dev, std::string(control)}] = value;

    std::set<std::string> mains;
    for (const auto& binding : b.profile.bindings) {
        if (!is_chord(binding.control) || !device_matches(b.profile, binding.device, device))
            continue;
        const auto parts = plus_parts(binding.control);
        if (std::find(parts.begin(), parts.end(), control) != parts.end())
            mains.insert(std::string(parts.back()));
    }
    for (const auto& main : mains) {
        const std::string selected = select_chord(b, device, main);
        const auto key = DeviceControl{dev, main};
        const auto active = b.active_chords.find(key);
        const std::string& current = active == b.active_chords.end() ? main : active->second;
        if (selected == current)
            continue;
        const double main_value = controller_value(b, device, main);
        apply(b, device, main, selected == main ? main_value : 0.0, true);
        for (const auto& chord : chords_of(b, device, main))
            apply(b, device, chord, selected == chord ? main_value : 0.0, true);
        b.active_chords[key] = selected;
    }

    bool is_main = false;
    for (const auto& binding : b.profile.bindings)
        if (is_chord(binding.control) && device_matches(b.profile, binding.device, device) &&
            profile_text::split_plus(binding.control).main == control)
            is_main = true;
    if (is_main) {
        const auto active = b.active_chords.find({dev, std::string(control)});
        const std::string target =
            active == b.active_chords.end() ? std::string(control) : active->second;
        apply(b, device, target, value, baseline);
    } else {
        apply(b, device, control, value, baseline);
    }
}

// A bare-control binding that a profile modifier of the device claims.
bool claimed_by_modifier(const InputBindings& b, const Binding& binding, std::string_view device) {
    for (const auto& [mod_device, mod_control] : b.profile.modifiers) {
        if (!device_matches(b.profile, mod_device, device))
            continue;
        if (mod_control == binding.control)
            return true;
        if (binding.mode.kind == Kind::Position &&
            mod_control == binding.control + "=" + std::to_string(binding.mode.value))
            return true;
    }
    return false;
}

void act_axis(InputBindings& b, const Binding& binding, BindingState& s, double value, bool first,
              bool quiet, bool active) {
    (void)b;
    const bool unit = binding.mode.kind == Kind::Unit;
    const double cv = calibrated(binding, value);
    if (s.armed) {
        const bool vector_yaw = drives_axis(binding, ControlAxis::VectorYaw);
        const double threshold =
            std::fabs(binding.calibration.scale) * (vector_yaw ? 0.04 : 0.02) - 1e-9;
        if (quiet || std::fabs(cv - s.arm_reference) < threshold) {
            s.output = 0;
            s.engaged = false;
            return;
        }
        s.armed = false;
        s.engaged = true;
    }
    const bool near = std::fabs(cv) <= 0.02;
    if (first) {
        s.previous_output = cv;
        s.engaged = near || unit;
        s.picked_up = false;
    } else {
        s.previous_output = s.output;
    }
    if (!active) {
        s.output = 0;
        s.engaged = false;
    } else if (unit || near) {
        s.engaged = true;
        s.output = cv;
    } else {
        s.output = s.engaged ? cv : 0;
    }
}

void act(InputBindings& b, const Binding& binding, BindingState& s, std::string_view device,
         double value, double old, bool first, bool quiet, bool active) {
    switch (binding.mode.kind) {
    case Kind::Axis:
    case Kind::Unit:
        act_axis(b, binding, s, value, first, quiet, active);
        return;
    case Kind::Hold:
    case Kind::HoldState:
        if (quiet) {
            s.engaged = value == 0;
            s.output = 0;
        } else if (value == 0) {
            s.engaged = true;
            s.output = 0;
        } else if (active && s.engaged) {
            if (binding.mode.kind == Kind::Hold) {
                s.output = static_cast<double>(binding.mode.value);
            } else {
                s.output = 1;
                if (const auto sw = toggled_switch(binding); sw.has_value())
                    b.held_switches.insert(*sw);
            }
        }
        return;
    case Kind::Trigger: {
        const double cv = calibrated(binding, value);
        if (quiet) {
            s.engaged = cv == 0;
            s.output = 0;
        } else if (cv != 0) {
            if (active && s.engaged)
                s.output = cv;
        } else {
            s.engaged = true;
            s.output = 0;
        }
        return;
    }
    case Kind::Tap:
    case Kind::Long:
        if (quiet) {
            s.engaged = value == 0;
            s.output = 0;
            s.ticks = 0;
        } else if (value != 0) {
            if (s.engaged && s.output == 0) {
                s.output = 1;
                s.ticks = 0;
                s.engaged = false;
            }
        } else {
            if (binding.mode.kind == Kind::Tap && s.output == 1 && s.ticks <= 59)
                fire(b, device, binding.action);
            s.output = 0;
            s.ticks = 0;
            s.engaged = true;
        }
        return;
    case Kind::Switch:
    case Kind::Follow: {
        const auto sw = toggled_switch(binding);
        if (!active || !sw.has_value())
            return;
        const bool changed = value != old && !first;
        if (changed || (binding.mode.kind == Kind::Follow && first))
            fire(b, device, pilot::PilotCommand{cmd::Set{*sw, value != 0}});
        return;
    }
    case Kind::Press:
    case Kind::Release:
    case Kind::Position: {
        const bool position = binding.mode.kind == Kind::Position;
        const double n = static_cast<double>(binding.mode.value);
        const bool pressed = position ? value == n : value != 0;
        const bool was = position ? old == n : old != 0;
        if (quiet) {
            s.engaged = !pressed;
        } else if (pressed != was && s.engaged) {
            const bool fires = binding.mode.kind == Kind::Release ? !pressed : pressed;
            if (fires)
                fire(b, device, binding.action);
        }
        if (!pressed)
            s.engaged = true;
        return;
    }
    case Kind::Delta: {
        if (quiet)
            return;
        const auto truncated = kerv_codec::sat_cast<std::int32_t>(value);
        const std::int32_t steps = std::clamp<std::int32_t>(truncated, -32, 32);
        const double scale = binding.calibration.scale;
        if (drives_axis(binding, ControlAxis::ThrottleRate)) {
            fire(b, device,
                 pilot::PilotCommand{
                     cmd::AdjustThrottle{static_cast<double>(steps) * 0.01 * scale}});
        } else if (static_cast<double>(steps) * scale > 0) {
            for (std::int32_t i = 0; i < std::abs(steps); ++i)
                fire(b, device, binding.action);
        }
        return;
    }
    }
}

} // namespace

InputBindings new_input_bindings(InputProfile profile) {
    InputBindings b;
    b.profile = std::move(profile);
    return b;
}

bool device_matches(const InputProfile& profile, std::string_view field, std::string_view device) {
    if (field == device)
        return true;
    if (field == "*")
        return device != "mouse" && device != "keyboard";
    const auto alias = profile.aliases.find(std::string(field));
    return alias != profile.aliases.end() && alias->second == device;
}

void feed_control_reading(InputBindings& b, const InputReading& reading) {
    if (reading.device == "mouse" || reading.device == "keyboard" ||
        !std::isfinite(reading.value)) {
        apply_control_reading(b, reading);
        return;
    }
    std::set<std::string> conditions;
    const auto collect = [&](std::string_view field, std::string_view control) {
        if (!device_matches(b.profile, field, reading.device))
            return;
        for (const auto part : plus_parts(control))
            if (has_condition(part) &&
                part.substr(0, profile_text::condition_base(part)) == reading.control)
                conditions.insert(std::string(part));
    };
    for (const auto& binding : b.profile.bindings)
        collect(binding.device, binding.control);
    for (const auto& [device, control] : b.profile.modifiers)
        collect(device, control);

    chord_step(b, reading.device, reading.control, reading.value, reading.baseline);

    for (const auto& condition : conditions) {
        const double value =
            profile_text::evaluate_control_condition(condition, reading.value).value_or(0.0);
        // A condition acts as a virtual button that changes only when the comparison flips;
        // one never seen counts as released.
        if (!reading.baseline && controller_value(b, reading.device, condition) == value)
            continue;
        chord_step(b, reading.device, condition, value, reading.baseline);
    }
}

void apply_control_reading(InputBindings& b, const InputReading& reading) {
    if (!std::isfinite(reading.value)) {
        forget_device(b, reading.device);
        b.baselines_invalid = true;
        return;
    }
    const auto& bindings = b.profile.bindings;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const Binding& binding = bindings[i];
        if (b.suppressed.contains(i) || binding.control != reading.control ||
            !device_matches(b.profile, binding.device, reading.device))
            continue;
        if (!is_chord(binding.control) && claimed_by_modifier(b, binding, reading.device))
            continue;
        BindingState& s = b.states[{i, reading.device}];
        const double old = s.last_value;
        const bool first = !s.seen || reading.baseline;
        const bool active = binding_active(b, binding);
        const bool quiet = first || !active;
        s.last_value = reading.value;
        s.seen = true;
        act(b, binding, s, reading.device, reading.value, old, first, quiet, active);
    }
    if (b.events.size() > kMaxQueuedEvents) {
        b.events.clear();
        b.baselines_invalid = true;
    }
}

bool forget_device(InputBindings& b, std::string_view device) {
    static constexpr std::array<ControlAxis, 12> kFlightAxes{
        ControlAxis::Pitch,          ControlAxis::Roll,          ControlAxis::Yaw,
        ControlAxis::Throttle,       ControlAxis::VectorPitch,   ControlAxis::VectorPitchRate,
        ControlAxis::VectorYaw,      ControlAxis::VectorYawRate, ControlAxis::Conversion,
        ControlAxis::ConversionRate, ControlAxis::Collective,    ControlAxis::CollectiveRate};
    bool was_source = false;
    for (const auto axis : kFlightAxes) {
        const auto it = b.axis_sources.find(axis);
        if (it != b.axis_sources.end() && it->second.second == device)
            was_source = true;
    }
    std::erase_if(b.axis_sources, [&](const auto& e) { return e.second.second == device; });
    std::erase_if(b.controller_values, [&](const auto& e) { return e.first.first == device; });
    std::erase_if(b.states, [&](const auto& e) { return e.first.second == device; });
    std::erase_if(b.active_chords, [&](const auto& e) { return e.first.first == device; });
    return was_source;
}

std::vector<InputEvent> take_input_events(InputBindings& b) {
    std::vector<InputEvent> out(std::make_move_iterator(b.events.begin()),
                                std::make_move_iterator(b.events.end()));
    b.events.clear();
    return out;
}

bool has_binding(const InputBindings& b, std::string_view device, std::string_view control) {
    const auto& bindings = b.profile.bindings;
    for (std::size_t i = 0; i < bindings.size(); ++i)
        if (!b.suppressed.contains(i) && bindings[i].control == control &&
            device_matches(b.profile, bindings[i].device, device))
            return true;
    return false;
}

bool drives_flight_action(const InputBindings& b, std::string_view device,
                          std::string_view control) {
    const auto& bindings = b.profile.bindings;
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const Binding& binding = bindings[i];
        if (b.suppressed.contains(i) || !device_matches(b.profile, binding.device, device))
            continue;
        const std::string_view last = profile_text::split_plus(binding.control).main;
        if (last.substr(0, profile_text::condition_base(last)) != control)
            continue;
        if (const ControlAxis* axis = axis_of(binding)) {
            switch (*axis) {
            case ControlAxis::LookX:
            case ControlAxis::LookY:
            case ControlAxis::HeadYaw:
            case ControlAxis::HeadPitch:
            case ControlAxis::SightX:
            case ControlAxis::SightY:
                continue;
            default:
                return true;
            }
        }
        if (std::holds_alternative<pilot::PilotCommand>(binding.action))
            return true;
        if (const std::string* word = ui_word_of(binding); *word == "fire" || *word == "fire-gun")
            return true;
    }
    return false;
}

// ---- Action values and the per-tick sample ----

double action_value(InputBindings& b, ControlAxis axis, double fallback) {
    struct Candidate {
        std::size_t index;
        std::string device;
        std::int32_t priority;
        double value;
    };
    struct Group {
        double sum = 0;
        std::size_t index = std::numeric_limits<std::size_t>::max();
    };
    std::vector<Candidate> candidates;
    std::map<std::pair<std::string, std::int32_t>, Group> groups;
    const bool lever = axis == ControlAxis::VectorPitch || axis == ControlAxis::VectorYaw ||
                       axis == ControlAxis::Conversion || axis == ControlAxis::Collective;

    for (auto& [key, s] : b.states) {
        const Binding& binding = b.profile.bindings[key.first];
        if (!drives_axis(binding, axis) || !s.engaged)
            continue;
        if (binding.mode.kind == Kind::Hold || binding.mode.kind == Kind::Trigger) {
            Group& g = groups[{key.second, binding.priority}];
            g.sum += s.output;
            g.index = std::min(g.index, key.first);
            continue;
        }
        bool candidate = false;
        if (lever) {
            candidate = true;
        } else if (axis == ControlAxis::Throttle) {
            const double d = s.output - fallback;
            const double dp = s.previous_output - fallback;
            if (std::fabs(d) <= 0.04 || (d > 0 && dp < 0) || (d < 0 && dp > 0))
                s.picked_up = true;
            s.previous_output = s.output;
            candidate = s.picked_up;
        } else {
            candidate = std::fabs(s.output) > 0.001;
        }
        if (candidate)
            candidates.push_back({key.first, key.second, binding.priority, s.output});
    }
    for (const auto& [key, g] : groups)
        if (std::fabs(g.sum) > 0.001)
            candidates.push_back({g.index, key.first, key.second, clamp_unit(g.sum, -1, 1)});

    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        if (x.priority != y.priority)
            return x.priority > y.priority;
        if (x.index != y.index)
            return x.index < y.index;
        return x.device < y.device;
    });
    if (candidates.empty()) {
        b.axis_sources.erase(axis);
        return axis == ControlAxis::Throttle ? fallback : 0.0;
    }
    const Candidate& best = candidates.front();
    if (const auto source = b.axis_sources.find(axis); source != b.axis_sources.end()) {
        for (const auto& c : candidates)
            if (c.priority == best.priority && c.index == source->second.first &&
                c.device == source->second.second)
                return c.value;
    }
    b.axis_sources[axis] = {best.index, best.device};
    return best.value;
}

bool action_held(const InputBindings& b, std::string_view word) {
    if (b.suspended || !b.enabled)
        return false;
    for (const auto& [key, s] : b.states) {
        const Binding& binding = b.profile.bindings[key.first];
        const std::string* ui = ui_word_of(binding);
        if (s.engaged && s.output != 0 && binding.mode.kind == Kind::HoldState && ui != nullptr &&
            *ui == word)
            return true;
    }
    return false;
}

std::array<float, 2> action_axis_pair(InputBindings& b) {
    if (b.suspended || !b.enabled)
        return {0.0f, 0.0f};
    const double x = action_value(b, ControlAxis::LookX, 0);
    const double y = action_value(b, ControlAxis::LookY, 0);
    return {static_cast<float>(x), static_cast<float>(y)};
}

std::array<double, 2> sight_axis_pair(InputBindings& b) {
    if (b.suspended || !b.enabled)
        return {0.0, 0.0};
    const double x = action_value(b, ControlAxis::SightX, 0);
    const double y = action_value(b, ControlAxis::SightY, 0);
    return {x, y};
}

std::optional<std::array<float, 2>> bound_head_pose(InputBindings& b) {
    bool bound = false;
    for (std::size_t i = 0; i < b.profile.bindings.size(); ++i)
        if (!b.suppressed.contains(i) &&
            (drives_axis(b.profile.bindings[i], ControlAxis::HeadYaw) ||
             drives_axis(b.profile.bindings[i], ControlAxis::HeadPitch)))
            bound = true;
    if (!bound)
        return std::nullopt;
    if (b.suspended || !b.enabled)
        return std::array<float, 2>{0.0f, 0.0f};
    const double yaw = action_value(b, ControlAxis::HeadYaw, 0) * std::numbers::pi;
    const double pitch = action_value(b, ControlAxis::HeadPitch, 0) * (std::numbers::pi / 2);
    return std::array<float, 2>{static_cast<float>(yaw), static_cast<float>(pitch)};
}

std::optional<Binding> axis_source_binding(const InputBindings& b, ControlAxis axis) {
    const auto it = b.axis_sources.find(axis);
    if (it == b.axis_sources.end())
        return std::nullopt;
    return b.profile.bindings.at(it->second.first);
}

BindingSample sample_bindings(InputBindings& b, double throttle_setting) {
    BindingSample sample;
    if (b.suspended || !b.enabled)
        return sample;
    PilotInput& in = sample.input;

    // Tap and long presses count their ticks; a long press fires on reaching 60.
    for (auto& [key, s] : b.states) {
        const Binding& binding = b.profile.bindings[key.first];
        if ((binding.mode.kind != Kind::Tap && binding.mode.kind != Kind::Long) || s.output == 0)
            continue;
        const std::uint32_t before = s.ticks;
        s.ticks = saturating_increment(s.ticks);
        if (binding.mode.kind == Kind::Long && before == 59 && s.ticks == 60)
            fire(b, key.second, binding.action);
    }

    // A moving throttle-rate control owns the throttle; the levers must be picked up again.
    in.throttle_rate = action_value(b, ControlAxis::ThrottleRate, throttle_setting);
    double throttle = throttle_setting;
    if (in.throttle_rate != 0)
        reset_throttle_pickup(b);
    else
        throttle = action_value(b, ControlAxis::Throttle, throttle_setting);
    if (b.axis_sources.contains(ControlAxis::Throttle))
        in.throttle = throttle;

    for (const Switch sw : b.held_switches) {
        bool held = false;
        for (const auto& [key, s] : b.states) {
            const Binding& binding = b.profile.bindings[key.first];
            if (s.engaged && s.output != 0 && binding.mode.kind == Kind::HoldState &&
                toggled_switch(binding) == sw)
                held = true;
        }
        in.commands.push_back(cmd::Set{sw, held});
    }

    std::map<Switch, std::pair<std::int32_t, bool>> follow; // switch -> (priority, on)
    for (const auto& [key, s] : b.states) {
        const Binding& binding = b.profile.bindings[key.first];
        const auto sw = toggled_switch(binding);
        if (binding.mode.kind != Kind::Follow || !s.seen || !sw.has_value())
            continue;
        const auto it = follow.find(*sw);
        if (it == follow.end() || binding.priority > it->second.first)
            follow[*sw] = {binding.priority, s.last_value != 0};
    }
    for (const auto& [sw, entry] : follow)
        in.commands.push_back(cmd::Set{sw, entry.second});

    static constexpr std::array<std::pair<ControlAxis, pilot::TrimAxis>, pilot::kTrimAxisCount>
        kTrim{{
            {ControlAxis::TrimPitchRate, pilot::TrimAxis::Pitch},
            {ControlAxis::TrimRollRate, pilot::TrimAxis::Roll},
            {ControlAxis::TrimPedalRate, pilot::TrimAxis::Pedal},
        }};
    for (std::size_t k = 0; k < kTrim.size(); ++k) {
        const double v = action_value(b, kTrim[k].first, 0);
        if (v == 0) {
            b.trim_repeat[k] = 0;
            continue;
        }
        const std::uint32_t n = b.trim_repeat[k];
        b.trim_repeat[k] = saturating_increment(n);
        if (n == 0)
            in.commands.push_back(cmd::Lift{pilot::trim_adjust(kTrim[k].second, v * 0.02)});
        else if (n >= 24 && (n - 24) % 6 == 0)
            in.commands.push_back(cmd::Lift{pilot::trim_adjust(kTrim[k].second, v * 0.005)});
    }

    in.pitch = action_value(b, ControlAxis::Pitch, 0);
    in.roll = action_value(b, ControlAxis::Roll, 0);
    in.yaw = action_value(b, ControlAxis::Yaw, 0);

    static constexpr std::array<std::pair<ControlAxis, ControlAxis>, pilot::kFlightAxisCount>
        kLevers{{
            {ControlAxis::VectorPitchRate, ControlAxis::VectorPitch},
            {ControlAxis::VectorYawRate, ControlAxis::VectorYaw},
            {ControlAxis::ConversionRate, ControlAxis::Conversion},
            {ControlAxis::CollectiveRate, ControlAxis::Collective},
        }};
    for (std::size_t i = 0; i < kLevers.size(); ++i) {
        in.lever_rates[i] = action_value(b, kLevers[i].first, 0);
        const double position = action_value(b, kLevers[i].second, 0);
        if (b.axis_sources.contains(kLevers[i].second))
            in.lever_positions[i] = position;
    }

    sample.look = action_axis_pair(b);
    return sample;
}

void set_input_capture(InputBindings& b, bool suspended, bool enabled) {
    if (suspended == b.suspended && enabled == b.enabled)
        return;
    b.suspended = suspended;
    b.enabled = enabled;
    b.events.clear();
    b.axis_sources.clear();
    b.trim_repeat = {0, 0, 0};
    for (auto& [key, s] : b.states) {
        const Binding& binding = b.profile.bindings[key.first];
        const double v = s.last_value;
        bool would_engage = false;
        switch (binding.mode.kind) {
        case Kind::Axis:
            would_engage = std::fabs(axis_value(binding.calibration, v)) <= 0.02;
            break;
        case Kind::Unit:
            would_engage = true;
            break;
        case Kind::Trigger:
            would_engage = unit_value(binding.calibration, v) <= binding.calibration.deadzone;
            break;
        case Kind::Position:
            would_engage = v != static_cast<double>(binding.mode.value);
            break;
        default:
            would_engage = v == 0;
            break;
        }
        double output = 0;
        if (enabled) {
            s.engaged = would_engage;
            if (binding.mode.kind == Kind::Unit && !suspended)
                output = unit_value(binding.calibration, v);
        } else {
            s.engaged = false;
        }
        if (s.armed) {
            s.engaged = false;
            output = 0;
        }
        s.output = output;
        s.previous_output = output;
        s.picked_up = false;
        s.ticks = 0;
    }
}

void rearm_axes(InputBindings& b, const std::vector<ControlAxis>& axes) {
    for (const auto axis : axes)
        b.axis_sources.erase(axis);
    for (auto& [key, s] : b.states) {
        const Binding& binding = b.profile.bindings[key.first];
        const ControlAxis* axis = axis_of(binding);
        if ((binding.mode.kind != Kind::Axis && binding.mode.kind != Kind::Unit) ||
            axis == nullptr || std::find(axes.begin(), axes.end(), *axis) == axes.end())
            continue;
        s.armed = true;
        s.arm_reference = calibrated(binding, s.last_value);
        s.output = 0;
        s.engaged = false;
    }
}

void reset_throttle_pickup(InputBindings& b) {
    b.axis_sources.erase(ControlAxis::Throttle);
    for (auto& [key, s] : b.states) {
        if (!drives_axis(b.profile.bindings[key.first], ControlAxis::Throttle))
            continue;
        s.picked_up = false;
        s.previous_output = s.output;
    }
}

} // namespace kerv_input::bindings
