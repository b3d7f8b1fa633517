#include "kerv_input/recording.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kerv_input::recording;
using kerv_input::pilot::FlightAxis;
using kerv_input::pilot::PilotCommand;
using kerv_input::pilot::Switch;
namespace cmd = kerv_input::pilot::command;
namespace lift = kerv_input::pilot::lift;

std::expected<std::vector<PilotInput>, TapeError> read(std::string_view text) {
    std::istringstream in{std::string(text)};
    return read_input_tape(in);
}

bool accepted(std::string_view text) {
    return read(text).has_value();
}

// Record lines with the four lift groups left out (they are optional on a line).
std::string tape(std::string_view header, const std::vector<std::string>& records) {
    std::string text = std::string(header) + "\n";
    for (const auto& r : records)
        text += r + "\n";
    return text;
}

TEST(PilotTape, HeaderAndTickNumbering) {
    EXPECT_EQ(read("kerv-pilot 3\n").value(), std::vector<PilotInput>{});
    EXPECT_EQ(read("kerv-pilot 2").value(), std::vector<PilotInput>{});
    EXPECT_EQ(read(""), std::unexpected(invalid_tape_error()));
    EXPECT_FALSE(accepted("kerv-pilot 4\n"));
    EXPECT_FALSE(accepted("kerv-pilot  3 x\n"));
    EXPECT_TRUE(accepted("  kerv-pilot 3 \r\n 1 0 0 0 0 - \r\n+2 0 0 0 0 -"));
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {"2 0 0 0 0 -"})));
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {"1 0 0 0 0 -", "1 0 0 0 0 -"})));
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {"1 0 0 0 0 -", "3 0 0 0 0 -"})));
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {"1 0 0 0 0 -", ""})));
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {"-1 0 0 0 0 -"})));
    EXPECT_FALSE(accepted("kerv-pilot 3\n1 0 0 0 \xff -\n"));
}

TEST(PilotTape, Tokens) {
    struct Case {
        std::string_view tokens;
        bool v3;
        bool v1;
    };
    const std::vector<Case> cases{
        {"set:gear:1", true, true},
        {"set:gear:true", false, false},
        {"set:gear:01", false, false},
        {"toggle:waypoint-autopilot", true, true},
        {"toggle:hover-hold", true, false},
        {"set:hover-hold:0", true, false},
        {"lift-command:trim-set", true, false},
        {"trim:roll:-0.5", true, false},
        {"trim:roll:1.5", false, false},
        {"trim:yaw:0.5", false, false},
        {"trim:2:0.5", false, false},
        {"lift-command:stability-level=attitude", true, false},
        {"lift-command:stability-level=3", false, false},
        {"lift-command:nozzle-preset-vertical", true, false},
        {"toggle:eject", false, false},
        {"toggle:gear:1", false, false},
        {"eject neutral-vector", true, true},
        {"throttle:1", true, true},
        {"throttle:1.5", false, false},
        {"adjust:-1e-3", true, true},
        {"axis-set:vector-yaw:-1", true, true},
        {"axis-set:conversion:-0.5", false, false},
        {"axis-set:vector-pitch-step:0.5", false, false},
        {"axis-adjust:collective:0.5", true, true},
        {"axis-adjust:flaps:0.5", false, false},
        {"lift:vector-pitch:0.5:1", true, true},
        {"lift:vector-pitch:0.5:- lift:vector-pitch:0:-", false, false},
        {"lift:vector-yaw:0:-1", true, true},
        {"lift:collective:0:-0.1", false, false},
        {"lift:collective:2:-", false, false},
        {"lift:pedal:0:-", false, false},
        {"bogus", false, false},
        {"throttle:", false, false},
    };
    for (const auto& c : cases) {
        const std::string line = "1 0 0 0 0 - " + std::string(c.tokens);
        EXPECT_EQ(accepted(tape("kerv-pilot 3", {line})), c.v3) << c.tokens;
        EXPECT_EQ(accepted(tape("kerv-pilot 1", {line})), c.v1) << c.tokens;
    }
    const auto records = read(tape("kerv-pilot 3", {"1 0 0 0 0 - set:gear:1"})).value();
    EXPECT_EQ(records[0].commands, (std::vector<PilotCommand>{cmd::Set{Switch::Gear, true}}));
    // Fixed values and the token count.
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {"1 1.5 0 0 0 -"})));
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {"1 0 0 0 0 1.5"})));
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {"1 0 0 0 nan -"})));
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {"1 0 0 0 0"})));
    std::string many = "1 0 0 0 0 -";
    for (int i = 0; i < 260; ++i)
        many += " eject";
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {many}))); // 266 tokens but 260 commands
}

// Every command kind with awkward numbers, negative zeros included.
PilotInput busy_record() {
    PilotInput in;
    in.throttle = 0.1 + 0.2;
    in.lever_positions = {1.0, -0.0, std::nullopt, 5e-324};
    in.lever_rates = {-0.0, 1e-7, -1.0, 0.3333333333333333};
    in.pitch = -0.0;
    in.roll = 1.0;
    in.yaw = -0.123456789012345;
    in.throttle_rate = 2.2250738585072014e-308;
    in.commands = {
        cmd::Eject{},
        cmd::Toggle{Switch::HoverHold},
        cmd::Set{Switch::Jammer, false},
        cmd::Throttle{-0.0},
        cmd::AdjustThrottle{-1.0},
        cmd::SetAxis{FlightAxis::VectorYaw, -0.5},
        cmd::AdjustAxis{FlightAxis::Collective, 0.01},
        cmd::NeutralVector{},
        cmd::Lift{kerv_input::pilot::set_stability(kerv_input::pilot::StabilityLevel::Attitude)},
        cmd::Lift{lift::CycleStability{}},
        cmd::Lift{lift::TrimSet{}},
        cmd::Lift{kerv_input::pilot::trim_adjust(kerv_input::pilot::TrimAxis::Pedal, -0.0)},
        cmd::Lift{lift::TrimCentre{}},
        cmd::Lift{lift::NozzleStep{true}},
        cmd::Lift{lift::NozzlePreset{.vertical = false}},
    };
    return in;
}

// Equality that tells -0 from 0.
void expect_same_bits(double a, double b) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b));
}

TEST(PilotTape, WrittenRecordsReadBackBitForBit) {
    const PilotInput in = busy_record();
    std::ostringstream out;
    out << kTapeHeader << "\n";
    ASSERT_TRUE(write_tape_record(out, 1, in).has_value());
    ASSERT_TRUE(write_tape_record(out, 2, PilotInput{}).has_value());
    EXPECT_NE(out.str().find("\n2 0 0 0 0 - lift:vector-pitch:0:- lift:vector-yaw:0:- "),
              std::string::npos);
    const auto back = read(out.str());
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    const PilotInput& r = (*back)[0];
    EXPECT_EQ(r, in);
    expect_same_bits(r.pitch, -0.0);
    expect_same_bits(r.lever_rates[0], -0.0);
    expect_same_bits(*r.lever_positions[1], -0.0);
    expect_same_bits(std::get<cmd::Throttle>(r.commands[3]).value, -0.0);
    expect_same_bits(std::get<lift::TrimAdjust>(std::get<cmd::Lift>(r.commands[11]).action).change,
                     -0.0);
    EXPECT_EQ((*back)[1], PilotInput{});
}

TEST(PilotTape, WriterRefusesWhatTheReaderWould) {
    std::ostringstream out;
    PilotInput bad;
    bad.throttle = 1.5;
    EXPECT_EQ(write_tape_record(out, 1, bad), std::unexpected(invalid_tape_error()));
    EXPECT_EQ(write_tape_record(out, 0, PilotInput{}), std::unexpected(invalid_tape_error()));
    EXPECT_EQ(write_tape_record(out, 432'001, PilotInput{}), std::unexpected(invalid_tape_error()));
    EXPECT_TRUE(format_tape_record(432'000, PilotInput{}).has_value());
    PilotInput many;
    many.commands.assign(257, cmd::Eject{});
    EXPECT_FALSE(format_tape_record(1, many).has_value());

    // A valid record whose line would pass the reader's line limit: 256 tiny lever settings
    // need over 300 digits each in plain decimal.
    PilotInput wide;
    wide.commands.assign(256, cmd::SetAxis{FlightAxis::Conversion, 5e-324});
    ASSERT_TRUE(validate_pilot_input(wide));
    EXPECT_EQ(write_tape_record(out, 1, wide), std::unexpected(invalid_tape_error()));
    EXPECT_TRUE(out.str().empty()); // nothing written for any refused record
    wide.commands.resize(90);
    const auto line = format_tape_record(1, wide);
    ASSERT_TRUE(line.has_value());
    EXPECT_LE(line->size(), kMaxTapeLineBytes);
    EXPECT_EQ(read("kerv-pilot 3\n" + *line).value().front(), wide);

    std::ostream broken(nullptr);
    const auto failed = write_tape_record(broken, 1, PilotInput{});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, TapeError::Kind::Io);
}

// The simulation keeps the stability level and the trim axis as bytes and the lever and switch
// as enumerations; values with no name in the tape are refused before anything is written.
TEST(PilotTape, WriterRefusesValuesWithoutNames) {
    const std::vector<PilotCommand> unnamed{
        cmd::Lift{lift::SetStability{.level = 3}},
        cmd::Lift{lift::SetStability{.level = 255}},
        cmd::Lift{lift::TrimAdjust{.axis = 3, .change = 0.1}},
        cmd::Toggle{static_cast<Switch>(kerv_input::pilot::kSwitchCount)},
        cmd::Set{static_cast<Switch>(kerv_input::pilot::kSwitchCount), true},
        cmd::SetAxis{static_cast<FlightAxis>(kerv_input::pilot::kFlightAxisCount), 0.5},
        cmd::AdjustAxis{static_cast<FlightAxis>(kerv_input::pilot::kFlightAxisCount), 0.5},
    };
    for (const auto& command : unnamed) {
        PilotInput in;
        in.commands = {cmd::Eject{}, command};
        EXPECT_TRUE(validate_pilot_input(in)) << command.index();
        std::ostringstream out;
        EXPECT_EQ(write_tape_record(out, 1, in), std::unexpected(invalid_tape_error()))
            << command.index();
        EXPECT_TRUE(out.str().empty());
    }
    // The last named values are written and read back.
    PilotInput named;
    named.commands = {cmd::Lift{lift::SetStability{.level = 2}},
                      cmd::Lift{lift::TrimAdjust{.axis = 2, .change = 0.1}}};
    const auto line = format_tape_record(1, named);
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find(" lift-command:stability-level=attitude trim:pedal:0.1\n"),
              std::string::npos);
    EXPECT_EQ(read("kerv-pilot 3\n" + *line).value().front(), named);
}

TEST(PilotTape, LineAndSizeLimits) {
    const std::string record = "1 0 0 0 0 -";
    const std::string exact = record + std::string(kMaxTapeLineBytes - record.size() - 1, ' ');
    EXPECT_TRUE(accepted(tape("kerv-pilot 3", {exact})));
    EXPECT_FALSE(accepted(tape("kerv-pilot 3", {exact + " "})));
    // The same limit holds for a last line without its line feed.
    EXPECT_FALSE(accepted("kerv-pilot 3\n" + exact + "  "));

    // More than 64 MiB in all, in lines that are each within the limit.
    std::string big = "kerv-pilot 3\n";
    const std::size_t lines = kMaxTapeBytes / kMaxTapeLineBytes + 1;
    for (std::size_t i = 1; i <= lines; ++i) {
        std::string line = std::to_string(i) + " 0 0 0 0 -";
        line.resize(kMaxTapeLineBytes - 1, ' ');
        big += line + "\n";
    }
    EXPECT_FALSE(accepted(big));
    big.resize(big.size() - 2 * kMaxTapeLineBytes);
    EXPECT_TRUE(accepted(big));
}

TEST(PilotTape, RecordCountLimit) {
    std::string text = "kerv-pilot 3\n";
    text.reserve(8'000'000);
    for (std::uint64_t i = 1; i <= kMaxTapeRecords; ++i)
        text += std::to_string(i) + " 0 0 0 0 -\n";
    const auto full = read(text);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), kMaxTapeRecords);
    text += std::to_string(kMaxTapeRecords + 1) + " 0 0 0 0 -\n";
    EXPECT_FALSE(accepted(text));
}

TEST(PilotTape, ReadFailureIsPassedOn) {
    std::istringstream in("kerv-pilot 3\n");
    in.setstate(std::ios::badbit);
    const auto result = read_input_tape(in);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, TapeError::Kind::Io);
}

} // namespace
