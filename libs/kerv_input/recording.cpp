#include "kerv_input/recording.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/utf8.hpp"
#include "kerv_input/profile_text.hpp"
#include "kerv_input/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>

namespace kerv_input::recording {

namespace {

namespace cmd = pilot::command;
namespace lift = pilot::lift;
using pilot::FlightAxis;
using pilot::Switch;

TapeError io_error() {
    return {TapeError::Kind::Io, std::make_error_code(std::io_errc::stream).message()};
}

bool within(double x, double lo, double hi) {
    return std::isfinite(x) && x >= lo && x <= hi;
}

double lever_low(std::size_t lever) {
    return lever == static_cast<std::size_t>(FlightAxis::VectorYaw) ? -1.0 : 0.0;
}

bool command_is_valid(const pilot::PilotCommand& command) {
    if (const auto* t = std::get_if<cmd::Throttle>(&command))
        return within(t->value, 0, 1);
    if (const auto* a = std::get_if<cmd::AdjustThrottle>(&command))
        return within(a->change, -1, 1);
    if (const auto* s = std::get_if<cmd::SetAxis>(&command))
        return within(s->value, lever_low(static_cast<std::size_t>(s->axis)), 1);
    if (const auto* a = std::get_if<cmd::AdjustAxis>(&command))
        return within(a->change, -1, 1);
    if (const auto* l = std::get_if<cmd::Lift>(&command))
        if (const auto* trim = std::get_if<lift::TrimAdjust>(&l->action))
            return within(trim->change, -1, 1);
    return true;
}

std::optional<Switch> switch_named(std::string_view name) {
    const auto action = profile_text::parse_binding_action(name);
    if (!action.has_value())
        return std::nullopt;
    return profile_text::toggled_switch(*action);
}

// Reads one command or lift-group token into the record; false when it is invalid.
bool read_token(std::string_view token, int version, PilotInput& record,
                std::array<bool, pilot::kFlightAxisCount>& levers_seen) {
    const auto parts = text::split_at(token, ':');
    const bool early = version < 3;
    const auto number = [](std::string_view word) { return text::parse_decimal(word); };
    switch (parts.size()) {
    case 4: {
        if (parts[0] != "lift")
            return false;
        const auto lever = profile_text::flight_axis_from_text(parts[1]);
        if (!lever.has_value())
            return false;
        const auto i = static_cast<std::size_t>(*lever);
        if (levers_seen[i])
            return false;
        levers_seen[i] = true;
        const auto rate = number(parts[2]);
        if (!rate.has_value())
            return false;
        record.lever_rates[i] = *rate;
        if (parts[3] != "-") {
            const auto position = number(parts[3]);
            if (!position.has_value())
                return false;
            record.lever_positions[i] = *position;
        }
        return true;
    }
    case 1:
        if (parts[0] == "eject") {
            record.commands.push_back(cmd::Eject{});
            return true;
        }
        if (parts[0] == "neutral-vector") {
            record.commands.push_back(cmd::NeutralVector{});
            return true;
        }
        return false;
    case 2: {
        if (parts[0] == "throttle" || parts[0] == "adjust") {
            const auto x = number(parts[1]);
            if (!x.has_value())
                return false;
            if (parts[0] == "throttle")
                record.commands.push_back(cmd::Throttle{*x});
            else
                record.commands.push_back(cmd::AdjustThrottle{*x});
            return true;
        }
        if (parts[0] == "toggle") {
            const auto sw = switch_named(parts[1]);
            if (!sw.has_value() || (early && *sw == Switch::HoverHold))
                return false;
            record.commands.push_back(cmd::Toggle{*sw});
            return true;
        }
        if (parts[0] == "lift-command") {
            const auto command = profile_text::lift_command_from_text(parts[1]);
            if (!command.has_value() || early)
                return false;
            record.commands.push_back(cmd::Lift{*command});
            return true;
        }
        return false;
    }
    case 3: {
        if (parts[0] == "set") {
            const auto sw = switch_named(parts[1]);
            if (!sw.has_value() || (early && *sw == Switch::HoverHold) ||
                (parts[2] != "0" && parts[2] != "1"))
                return false;
            record.commands.push_back(cmd::Set{*sw, parts[2] == "1"});
            return true;
        }
        if (parts[0] == "trim") {
            const auto axis = profile_text::trim_axis_from_text(parts[1]);
            const auto x = number(parts[2]);
            if (!axis.has_value() || !x.has_value() || early)
                return false;
            record.commands.push_back(cmd::Lift{pilot::trim_adjust(*axis, *x)});
            return true;
        }
        if (parts[0] == "axis-set" || parts[0] == "axis-adjust") {
            const bool set = parts[0] == "axis-set";
            const std::string word =
                std::string(parts[1]) + (set ? "=" : "-step=") + std::string(parts[2]);
            const auto action = profile_text::parse_binding_action(word);
            if (!action.has_value())
                return false;
            const auto* pilot = std::get_if<pilot::PilotCommand>(&*action);
            if (pilot == nullptr)
                return false;
            if (set && std::holds_alternative<cmd::SetAxis>(*pilot)) {
                record.commands.push_back(*pilot);
                return true;
            }
            if (!set && std::holds_alternative<cmd::AdjustAxis>(*pilot)) {
                record.commands.push_back(*pilot);
                return true;
            }
            return false;
        }
        return false;
    }
    default:
        return false;
    }
}

std::optional<PilotInput> read_record_line(std::string_view line, int version,
                                           std::uint64_t expected_tick) {
    const auto tokens = text::split_white_space(line);
    if (tokens.size() < 6 || tokens.size() > 266)
        return std::nullopt;
    const auto tick = text::parse_u64(tokens[0]);
    if (!tick.has_value() || *tick != expected_tick)
        return std::nullopt;
    PilotInput record;
    std::array<double*, 4> axes{&record.pitch, &record.roll, &record.yaw, &record.throttle_rate};
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const auto x = text::parse_decimal(tokens[1 + i]);
        if (!x.has_value())
            return std::nullopt;
        *axes[i] = *x;
    }
    if (tokens[5] != "-") {
        const auto throttle = text::parse_decimal(tokens[5]);
        if (!throttle.has_value())
            return std::nullopt;
        record.throttle = *throttle;
    }
    std::array<bool, pilot::kFlightAxisCount> levers_seen{};
    for (std::size_t i = 6; i < tokens.size(); ++i)
        if (!read_token(tokens[i], version, record, levers_seen))
            return std::nullopt;
    if (!validate_pilot_input(record))
        return std::nullopt;
    return record;
}

std::string command_token(const pilot::PilotCommand& command) {
    using profile_text::flight_axis_text;
    using profile_text::switch_text;
    const auto num = [](double x) { return text::format_decimal(x); };
    if (std::holds_alternative<cmd::Eject>(command))
        return "eject";
    if (const auto* t = std::get_if<cmd::Toggle>(&command))
        return "toggle:" + std::string(switch_text(t->which));
    if (const auto* s = std::get_if<cmd::Set>(&command))
        return "set:" + std::string(switch_text(s->which)) + (s->on ? ":1" : ":0");
    if (const auto* t = std::get_if<cmd::Throttle>(&command))
        return "throttle:" + num(t->value);
    if (const auto* a = std::get_if<cmd::AdjustThrottle>(&command))
        return "adjust:" + num(a->change);
    if (const auto* s = std::get_if<cmd::SetAxis>(&command))
        return "axis-set:" + std::string(flight_axis_text(s->axis)) + ":" + num(s->value);
    if (const auto* a = std::get_if<cmd::AdjustAxis>(&command))
        return "axis-adjust:" + std::string(flight_axis_text(a->axis)) + ":" + num(a->change);
    if (std::holds_alternative<cmd::NeutralVector>(command))
        return "neutral-vector";
    const auto& lift_command = std::get<cmd::Lift>(command).action;
    if (const auto* trim = std::get_if<lift::TrimAdjust>(&lift_command))
        return "trim:" +
               std::string(profile_text::trim_axis_text(static_cast<pilot::TrimAxis>(trim->axis))) +
               ":" + num(trim->change);
    return "lift-command:" + profile_text::lift_action_text(lift_command).value_or("");
}

bool enums_in_range(const pilot::PilotCommand& command) {
    // Switches and levers outside their enumerations, and trim axis and stability level bytes
    // outside their names, have no token.
    const auto sw_ok = [](Switch s) { return static_cast<std::size_t>(s) < pilot::kSwitchCount; };
    const auto axis_ok = [](FlightAxis a) {
        return static_cast<std::size_t>(a) < pilot::kFlightAxisCount;
    };
    if (const auto* t = std::get_if<cmd::Toggle>(&command))
        return sw_ok(t->which);
    if (const auto* s = std::get_if<cmd::Set>(&command))
        return sw_ok(s->which);
    if (const auto* s = std::get_if<cmd::SetAxis>(&command))
        return axis_ok(s->axis);
    if (const auto* a = std::get_if<cmd::AdjustAxis>(&command))
        return axis_ok(a->axis);
    if (const auto* l = std::get_if<cmd::Lift>(&command)) {
        if (const auto* trim = std::get_if<lift::TrimAdjust>(&l->action))
            return pilot::trim_axis_of(trim->axis).has_value();
        return profile_text::lift_action_text(l->action).has_value();
    }
    return true;
}

} // namespace

TapeError invalid_tape_error() {
    return {TapeError::Kind::InvalidData, "invalid pilot input tape"};
}

bool validate_pilot_input(const PilotInput& in) {
    for (const double x : {in.pitch, in.roll, in.yaw, in.throttle_rate})
        if (!within(x, -1, 1))
            return false;
    for (const double x : in.lever_rates)
        if (!within(x, -1, 1))
            return false;
    if (in.throttle.has_value() && !within(*in.throttle, 0, 1))
        return false;
    for (std::size_t i = 0; i < in.lever_positions.size(); ++i)
        if (in.lever_positions[i].has_value() && !within(*in.lever_positions[i], lever_low(i), 1))
            return false;
    if (in.commands.size() > kMaxTapeCommands)
        return false;
    for (const auto& command : in.commands)
        if (!command_is_valid(command))
            return false;
    return true;
}

std::expected<std::vector<PilotInput>, TapeError> read_input_tape(std::istream& in) {
    std::array<char, 8192> buffer{};
    std::size_t buffered = 0;
    std::size_t position = 0;
    bool at_end = false;
    // Fills the buffer when empty; false at the end of input.
    const auto fill = [&]() -> std::expected<bool, TapeError> {
        if (position < buffered)
            return true;
        if (at_end)
            return false;
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.bad())
            return std::unexpected(io_error());
        buffered = static_cast<std::size_t>(in.gcount());
        position = 0;
        if (buffered < buffer.size())
            at_end = true;
        return buffered > 0;
    };

    std::vector<PilotInput> records;
    std::size_t total = 0;
    int version = 0;
    std::string line;
    while (true) {
        // One line with its line feed, reading no more than one byte past the limit.
        line.clear();
        bool ended = false;
        while (!ended && line.size() <= kMaxTapeLineBytes) {
            auto more = fill();
            if (!more.has_value())
                return std::unexpected(more.error());
            if (!*more)
                break;
            const std::size_t room = kMaxTapeLineBytes + 1 - line.size();
            const std::size_t available = std::min(buffered - position, room);
            const char* start = buffer.data() + position;
            const void* feed = std::memchr(start, '\n', available);
            const std::size_t take =
                feed == nullptr
                    ? available
                    : static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1;
            line.append(start, take);
            position += take;
            ended = feed != nullptr;
        }
        if (line.size() > kMaxTapeLineBytes)
            return std::unexpected(invalid_tape_error());
        if (line.empty()) {
            if (version == 0)
                return std::unexpected(invalid_tape_error());
            return records;
        }
        total += line.size();
        if (total > kMaxTapeBytes || !kerv_codec::is_valid_utf8(line))
            return std::unexpected(invalid_tape_error());
        const std::string_view trimmed = kerv_codec::text::trim_white_space(line);
        if (version == 0) {
            if (trimmed == "kerv-pilot 1")
                version = 1;
            else if (trimmed == "kerv-pilot 2")
                version = 2;
            else if (trimmed == "kerv-pilot 3")
                version = 3;
            else
                return std::unexpected(invalid_tape_error());
            continue;
        }
        if (records.size() >= kMaxTapeRecords)
            return std::unexpected(invalid_tape_error());
        auto record = read_record_line(trimmed, version, records.size() + 1);
        if (!record.has_value())
            return std::unexpected(invalid_tape_error());
        records.push_back(std::move(*record));
    }
}

std::expected<std::string, TapeError> format_tape_record(std::uint64_t tick,
                                                         const PilotInput& input) {
    if (tick < 1 || tick > kMaxTapeRecords || !validate_pilot_input(input))
        return std::unexpected(invalid_tape_error());
    for (const auto& command : input.commands)
        if (!enums_in_range(command))
            return std::unexpected(invalid_tape_error());
    std::string line = std::to_string(tick);
    for (const double x : {input.pitch, input.roll, input.yaw, input.throttle_rate})
        line += " " + text::format_decimal(x);
    line += " ";
    line += input.throttle.has_value() ? text::format_decimal(*input.throttle) : "-";
    for (std::size_t i = 0; i < pilot::kFlightAxisCount; ++i) {
        line += " lift:";
        line += profile_text::flight_axis_text(static_cast<FlightAxis>(i));
        line += ":" + text::format_decimal(input.lever_rates[i]) + ":";
        line += input.lever_positions[i].has_value()
                    ? text::format_decimal(*input.lever_positions[i])
                    : "-";
    }
    for (const auto& command : input.commands)
        line += " " + command_token(command);
    line += "\n";
    // A line the reader would refuse is never written.
    if (line.size() > kMaxTapeLineBytes)
        return std::unexpected(invalid_tape_error());
    return line;
}

std::expected<void, TapeError> write_tape_record(std::ostream& out, std::uint64_t tick,
                                                 const PilotInput& input) {
    auto line = format_tape_record(tick, input);
    if (!line.has_value())
        return std::unexpected(line.error());
    out.write(line->data(), static_cast<std::streamsize>(line->size()));
    if (!out)
        return std::unexpected(io_error());
    return {};
}

} // namespace kerv_input::recording
