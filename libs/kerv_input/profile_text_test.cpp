#include "kerv_input/profile_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace kerv_input::profile_text;
namespace cmd = kerv_input::pilot::command;
namespace lift = kerv_input::pilot::lift;
using kerv_input::pilot::FlightAxis;
using kerv_input::pilot::Switch;

std::string with_header(std::string_view body) {
    return "kerv-input 1\n" + std::string(body);
}

std::string error_of(std::string_view text) {
    const auto result = parse_input_profile(text);
    return result.has_value() ? std::string("(accepted)") : result.error();
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(InputProfile, DefaultProfileTextAndRoundTrip) {
    const std::string_view text = default_profile_text();
    EXPECT_EQ(text.size(), 2808u);
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines.front(), "kerv-input 1");

    const auto profile = parse_input_profile(text);
    ASSERT_TRUE(profile.has_value()) << profile.error();
    ASSERT_EQ(profile->bindings.size(), 63u);
    EXPECT_EQ(profile->bindings[61].device, "mouse");
    EXPECT_EQ(profile->bindings[62].control, "wheel:down");
    EXPECT_EQ(profile->bindings[0].calibration, (Calibration{-1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(profile->bindings[0].priority, 100);
    EXPECT_EQ(profile->bindings[13].action, (BindingAction{PilotCommand{cmd::NeutralVector{}}}));
    EXPECT_EQ(profile->bindings[53].mode.kind, BindingMode::Kind::HoldState); // Tab fire-gun
    for (std::size_t i = 0; i < 61; ++i)
        EXPECT_EQ(profile->bindings[i].device, "keyboard");

    const auto written = format_input_profile(*profile);
    ASSERT_TRUE(written.has_value()) << written.error();
    const auto again = parse_input_profile(*written);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *profile);
    EXPECT_EQ(format_input_profile(*again).value(), *written);
    // Every bind line carries the whole calibration and the priority.
    for (const auto& line : lines_of(*written)) {
        if (!line.starts_with("bind "))
            continue;
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 11) << line;
    }
}

TEST(InputProfile, EveryDirectiveRoundTrips) {
    const std::string text = with_header(R"(# comment line
rumble on
gamepad-defaults on
mouse-look off
mouse-invert on
mouse-sensitivity 2.5e0
head-tracker udp:+5000
head-tracker off
head-scale -2 0.1
alias stick pad-01
alias another pad-02
modifier * button:5
modifier stick axis:3>0.5
modifier * button:5
disable keyboard Ctrl-q
disable replay-mouse wheel:up
bind stick button:1+button:2 gear switch
bind * axis:1 throttle unit 0 0.5 1 0 1 -1 -3
bind * axis:2>0.25+button:4 eject tap
bind keyboard F1 key:Ctrl-Alt-Shift-F12 long
bind mouse wheel:up throttle-rate delta -1 0 1 0.5 2 0.5 7
bind * button:7 vector-yaw=-0.5 position=-3
bind * button:8 collective-step=0.125 release
bind * button:9 trim-centre press
bind * button:10 throttle=0.75 press
bind * axis:5 vector-yaw trigger-negative -1 -0.25 1 0.1 0.5 0.5 1
bind * axis:6 sight-x axis
bind keyboard Tab fire hold
bind keyboard Alt-x page-+3 press
bind keyboard Alt-y instrument-6-control-4 press
bind keyboard Alt-z throttle-preset=burner follow-me-not-a-mode
)");
    // The last line has an unknown mode.
    EXPECT_EQ(error_of(text), "input profile line 32: unknown binding mode");

    std::string good = text.substr(0, text.rfind("bind keyboard Alt-z"));
    good += "bind keyboard Alt-z throttle-preset=burner press\n";
    const auto profile = parse_input_profile(good);
    ASSERT_TRUE(profile.has_value()) << profile.error();
    EXPECT_TRUE(profile->rumble);
    EXPECT_TRUE(profile->gamepad_defaults);
    EXPECT_FALSE(profile->mouse_look);
    EXPECT_TRUE(profile->mouse_invert);
    EXPECT_EQ(profile->mouse_sensitivity, 2.5);
    EXPECT_EQ(profile->head_tracker, (HeadTracker{false, 5000})); // off keeps the port
    EXPECT_EQ(profile->head_scale, (std::pair<double, double>{-2.0, 0.1}));
    EXPECT_EQ(profile->aliases.size(), 2u);
    EXPECT_EQ(profile->modifiers.size(), 2u); // the repeated pair is not added again
    EXPECT_EQ(profile->disabled.size(), 2u);
    ASSERT_EQ(profile->bindings.size(), 15u);
    EXPECT_EQ(profile->bindings[1].priority, -3);
    EXPECT_EQ(profile->bindings[5].mode, (BindingMode{BindingMode::Kind::Position, -3}));
    EXPECT_EQ(profile->bindings[5].action,
              (BindingAction{PilotCommand{cmd::SetAxis{FlightAxis::VectorYaw, -0.5}}}));

    const auto written = format_input_profile(*profile);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_NE(written->find("head-tracker off\n"), std::string::npos);
    EXPECT_NE(written->find("mouse-sensitivity 2.5\n"), std::string::npos);
    const auto again = parse_input_profile(*written);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *profile);
    EXPECT_EQ(format_input_profile(*again).value(), *written);
}

TEST(InputProfile, SizeLimitIsCheckedBeforeAnyLine) {
    std::string text = with_header("#");
    text += std::string(kMaxProfileBytes - text.size() - 1, 'x') + "\n";
    ASSERT_EQ(text.size(), kMaxProfileBytes);
    EXPECT_TRUE(parse_input_profile(text).has_value());
    // One byte more is refused before the (bad) first line is looked at.
    EXPECT_EQ(error_of("bogus\n" + text.substr(5)), "input profile exceeds 256 KiB");
    EXPECT_EQ(error_of(text + " "), "input profile exceeds 256 KiB");
}

TEST(InputProfile, HeaderRulesAndLineNumbers) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases{
        {"", "missing input profile version"},
        {"# only a comment\n\n   \n", "missing input profile version"},
        {"kerv-input 2\n", "input profile line 1: expected kerv-input 1"},
        {"\n# c\nkerv-input 1 extra\n", "input profile line 3: expected kerv-input 1"},
        {"kerv-input 1 # comment\r\nrumble on\r\n", "(accepted)"},
        {"kerv-input 1\n# c\nbind keyboard a bogus press\n",
         "input profile line 3: unknown action bogus"},
        {"# c\nkerv-input 1\nbind keyboard a bogus press",
         "input profile line 3: unknown action bogus"},
        {"kerv-input 1\nbind keyboard a nope press\n", "input profile line 2: unknown action nope"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(InputProfile, DirectiveMessages) {
    struct Case {
        std::string_view line;
        std::string_view error; // without the line prefix; empty when accepted
    };
    const std::vector<Case> cases{
        {"rumble yes", "invalid profile directive or limit exceeded"},
        {"gamepad-defaults 1", "invalid profile directive or limit exceeded"},
        {"mouse-look yes", "expected on or off"},
        {"mouse-invert 0", "expected on or off"},
        {"mouse-look on off", "invalid profile directive or limit exceeded"},
        {"mouse-sensitivity 0.1", ""},
        {"mouse-sensitivity 5", ""},
        {"mouse-sensitivity 0.09", "mouse sensitivity must be 0.1..5"},
        {"mouse-sensitivity nan", "mouse sensitivity must be 0.1..5"},
        {"head-tracker udp:1023", "head tracker must be off or udp:PORT (1024..65535)"},
        {"head-tracker udp:65536", "head tracker must be off or udp:PORT (1024..65535)"},
        {"head-tracker udp:1024", ""},
        {"head-tracker udp:65535", ""},
        {"head-tracker udp:", "head tracker must be off or udp:PORT (1024..65535)"},
        {"head-tracker on", "head tracker must be off or udp:PORT (1024..65535)"},
        {"head-scale -2 3", ""},
        {"head-scale 0.05 1", "head scale must be 0.1..3, negative to invert"},
        {"head-scale 1 -3.5", "head scale must be 0.1..3, negative to invert"},
        {"disable pad-1 button:1", "invalid profile directive or limit exceeded"},
        {"disable keyboard a", ""},
        {"modifier keyboard a+b", "invalid modifier control"},
        {"modifier * a+b", "invalid modifier control"},
        {"modifier * >1", "invalid modifier control"},
        {"modifier * axis:1>x", "invalid modifier control"},
        {"unknown 1", "invalid profile directive or limit exceeded"},
        {"bind keyboard a eject", "invalid profile directive or limit exceeded"},
        {"bind keyboard a bogus bogus 1", "unknown action bogus"},
        {"bind keyboard a eject bogus 1", "unknown binding mode"},
        {"bind keyboard a eject position=", "bad position"},
        {"bind keyboard a eject position=2147483648", "bad position"},
        {"bind keyboard a eject press 1", "expected min center max deadzone curve scale priority"},
        {"bind keyboard a eject press -1 0 1 0 1 1 10 extra",
         "expected min center max deadzone curve scale priority"},
        {"bind keyboard a eject press -1 0 1 0 1 x 10", "invalid calibration"},
        {"bind keyboard a eject press -1 0 1 0 1 1 1.5", "invalid priority"},
        {"bind keyboard a eject press -1 0 1 0.95 1 1 10", "invalid calibration bounds"},
        {"bind keyboard a eject press 0 0 1 0 1 1 10", "invalid calibration bounds"},
        {"bind keyboard a fire press", "fire and fire-gun require hold behavior"},
        {"bind keyboard a fire-gun hold", ""},
        {"bind keyboard a+b eject press", "invalid control or modifier chord"},
        {"bind * a+b+c+d eject press", "invalid control or modifier chord"},
        {"bind * a+a eject press", "invalid control or modifier chord"},
        {"bind * axis:1<0.5+b eject press", ""},
        {"bind * axis:1=-2+b eject press", ""},
        {"bind * axis:1=1.5+b eject press", "invalid control or modifier chord"},
        {"bind keyboard a throttle axis", "mode incompatible with action"},
        {"bind keyboard a throttle unit", ""},
        {"bind keyboard a pitch unit", "mode incompatible with action"},
        {"bind keyboard a zoom-in hold", "mode incompatible with action"},
        {"bind keyboard a drone-boost hold", ""},
        {"bind keyboard a gear hold", ""},
        {"bind keyboard a gear switch", ""},
        {"bind keyboard a eject follow", "mode incompatible with action"},
        {"bind keyboard a pitch press", "mode incompatible with action"},
        {"bind keyboard a zoom-in delta", ""},
        {"bind keyboard a throttle-rate delta", ""},
        {"bind keyboard a eject delta", "mode incompatible with action"},
        {"bind keyboard a throttle-rate trigger-positive", ""},
    };
    for (const auto& c : cases) {
        const std::string expected =
            c.error.empty() ? "(accepted)" : "input profile line 2: " + std::string(c.error);
        EXPECT_EQ(error_of(with_header(std::string(c.line) + "\n")), expected) << c.line;
    }
}

TEST(InputProfile, CountLimits) {
    std::string aliases;
    for (int i = 0; i < 64; ++i)
        aliases += "alias a" + std::to_string(i) + " pad\n";
    EXPECT_EQ(error_of(with_header(aliases + "alias a1 pad\n")),
              "input profile line 66: invalid profile directive or limit exceeded");
    EXPECT_EQ(error_of(with_header(aliases + "alias new pad\n")),
              "input profile line 66: invalid profile directive or limit exceeded");
    EXPECT_EQ(error_of(with_header("alias a pad\nalias a pad2\n")),
              "input profile line 3: duplicate alias");

    std::string binds;
    for (int i = 0; i < 1024; ++i)
        binds += "bind keyboard k" + std::to_string(i) + " eject press\n";
    EXPECT_TRUE(parse_input_profile(with_header(binds)).has_value());
    EXPECT_EQ(error_of(with_header(binds + "bind keyboard z not-an-action press\n")),
              "input profile line 1026: invalid profile directive or limit exceeded");

    std::string modifiers;
    for (int i = 0; i < 64; ++i)
        modifiers += "modifier * b" + std::to_string(i) + "\n";
    EXPECT_EQ(error_of(with_header(modifiers + "modifier * a+b\n")),
              "input profile line 66: invalid profile directive or limit exceeded");

    std::string disabled;
    for (int i = 0; i < 512; ++i)
        disabled += "disable keyboard k" + std::to_string(i) + "\n";
    EXPECT_EQ(error_of(with_header(disabled + "disable keyboard k0\n")),
              "input profile line 514: invalid profile directive or limit exceeded");
}

TEST(InputProfile, Actions) {
    struct Case {
        std::string_view word;
        std::string_view error; // empty when accepted
    };
    const std::vector<Case> cases{
        {"key:a", ""},
        {"key:Ctrl-Alt-Shift-F12", ""},
        {"key:Shift-[", ""},
        {"key:Alt-Ctrl-a", "invalid keyboard shortcut action"},
        {"key:F13", "invalid keyboard shortcut action"},
        {"key:F0", "invalid keyboard shortcut action"},
        {"key:Ctrl-", "invalid keyboard shortcut action"},
        {"key:\xC3\xA9", "invalid keyboard shortcut action"},
        {"key:PageDown", ""},
        {"vector-pitch=1", ""},
        {"vector-pitch=1.01", "invalid lift control"},
        {"vector-yaw=-1", ""},
        {"conversion=-0.1", "invalid lift control"},
        {"collective-step=-1", ""},
        {"collective-step=inf", "invalid lift control"},
        {"vector-pitch=", "invalid lift control"},
        {"throttle=0.5", ""},
        {"throttle=2", "invalid throttle"},
        {"throttle-preset=1", ""},
        {"throttle-preset=burner", ""},
        {"throttle-preset=fast", "invalid throttle preset"},
        {"throttle-step=-0.1", ""},
        {"throttle-step=0", "invalid throttle step"},
        {"page-0", ""},
        {"page-+9", ""},
        {"page-10", "unknown action page-10"},
        {"instrument-6", ""},
        {"instrument-7", "unknown action instrument-7"},
        {"control-4", ""},
        {"instrument-1-control-5", "unknown action instrument-1-control-5"},
        {"hover-hold", ""},
        {"stability-level=damper", ""},
        {"stability-level=2", "unknown action stability-level=2"},
        {"stability-level=3", "unknown action stability-level=3"},
        {"nozzle-preset-up", "unknown action nozzle-preset-up"},
        {"trim-set", ""},
        {"Eject", "unknown action Eject"},
    };
    for (const auto& c : cases) {
        const auto action = parse_binding_action(c.word);
        if (c.error.empty())
            EXPECT_TRUE(action.has_value()) << c.word << ": " << action.error();
        else
            EXPECT_EQ(action.has_value() ? "(accepted)" : action.error(), c.error) << c.word;
    }
    EXPECT_EQ(parse_binding_action("hover-hold").value(),
              (BindingAction{PilotCommand{cmd::Toggle{Switch::HoverHold}}}));
    EXPECT_EQ(parse_binding_action("nozzle-step-down").value(),
              (BindingAction{PilotCommand{cmd::Lift{lift::NozzleStep{true}}}}));
    EXPECT_EQ(parse_binding_action("collective-step=-1").value(),
              (BindingAction{PilotCommand{cmd::AdjustAxis{FlightAxis::Collective, -1}}}));
}

// The lift command words name the byte and flag values the flight step reads.
TEST(InputProfile, LiftWordsGiveTheFlightStepsValues) {
    const std::vector<std::pair<std::string_view, LiftCommand>> cases{
        {"stability-level=off", lift::SetStability{.level = 0}},
        {"stability-level=damper", lift::SetStability{.level = 1}},
        {"stability-level=attitude", lift::SetStability{.level = 2}},
        {"nozzle-step-up", lift::NozzleStep{.down = false}},
        {"nozzle-step-down", lift::NozzleStep{.down = true}},
        {"nozzle-preset-forward", lift::NozzlePreset{.vertical = false}},
        {"nozzle-preset-vertical", lift::NozzlePreset{.vertical = true}},
    };
    for (const auto& [word, command] : cases) {
        EXPECT_EQ(parse_binding_action(word).value(),
                  (BindingAction{PilotCommand{cmd::Lift{command}}}))
            << word;
        EXPECT_EQ(lift_action_text(command), std::string(word));
    }
    EXPECT_EQ(trim_axis_from_text("pedal"), kerv_input::pilot::TrimAxis::Pedal);
    EXPECT_EQ(kerv_input::pilot::trim_adjust(kerv_input::pilot::TrimAxis::Pedal, 0.5),
              (lift::TrimAdjust{.axis = 2, .change = 0.5}));
    EXPECT_EQ(trim_axis_from_text("yaw"), std::nullopt);
    // Stability bytes beyond attitude have no word.
    EXPECT_EQ(lift_action_text(lift::SetStability{.level = 3}), std::nullopt);
    EXPECT_EQ(lift_action_text(lift::SetStability{.level = 255}), std::nullopt);
}

TEST(InputProfile, FixedWordsAllParseAndNameThemselves) {
    const auto& words = fixed_command_words();
    EXPECT_EQ(words.size(), 108u);
    EXPECT_EQ(std::set<std::string_view>(words.begin(), words.end()).size(), 108u);
    for (const auto word : words) {
        const auto action = parse_binding_action(word);
        ASSERT_TRUE(action.has_value()) << word;
        EXPECT_EQ(*action, (BindingAction{UiCommand{std::string(word)}}));
        EXPECT_EQ(action_text(*action), word);
    }
}

TEST(InputProfile, ActionsWithoutTextFormCannotBeWritten) {
    const std::vector<PilotCommand> commands{
        cmd::Set{Switch::Gear, true},
        cmd::AdjustThrottle{0.1},
        cmd::Lift{kerv_input::pilot::trim_adjust(kerv_input::pilot::TrimAxis::Roll, 0.1)},
        cmd::Lift{lift::SetStability{.level = 3}},
        cmd::Toggle{static_cast<Switch>(kerv_input::pilot::kSwitchCount)},
        cmd::SetAxis{static_cast<FlightAxis>(kerv_input::pilot::kFlightAxisCount), 0.5},
    };
    for (const auto& command : commands) {
        EXPECT_EQ(action_text(BindingAction{command}), "unsupported");
        InputProfile profile;
        profile.bindings.push_back({"keyboard",
                                    "a",
                                    BindingAction{PilotCommand{cmd::Eject{}}},
                                    {BindingMode::Kind::Press, 0},
                                    {},
                                    10});
        profile.bindings.push_back(
            {"keyboard", "b", BindingAction{command}, {BindingMode::Kind::Press, 0}, {}, 10});
        const auto written = format_input_profile(profile);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), "input profile line 10: unknown action unsupported");
    }
    // A profile value that the reader refuses is not written either.
    InputProfile profile;
    profile.head_tracker.port = 80;
    EXPECT_FALSE(format_input_profile(profile).has_value());
    // Names that the line form would cut or split are not written as something else.
    for (const auto& [device, control] : std::vector<DeviceControl>{
             {"keyboard", "a#b"}, {"keyboard", "a b"}, {"mouse", "x\tz"}}) {
        InputProfile named;
        named.disabled.emplace(device, control);
        EXPECT_FALSE(format_input_profile(named).has_value()) << control;
        InputProfile aliased;
        aliased.aliases.emplace(control, device);
        EXPECT_FALSE(format_input_profile(aliased).has_value()) << control;
    }
    EXPECT_EQ(lift_action_text(lift::TrimAdjust{}), std::nullopt);
}

TEST(InputProfile, CalibrationBounds) {
    const Calibration good{};
    EXPECT_TRUE(calibration_is_valid(good));
    const auto with = [&](auto change) {
        Calibration c = good;
        change(c);
        return calibration_is_valid(c);
    };
    EXPECT_FALSE(with([](Calibration& c) { c.center = c.min; }));
    EXPECT_FALSE(with([](Calibration& c) { c.center = c.max; }));
    EXPECT_FALSE(with([](Calibration& c) { c.deadzone = 0.95; }));
    EXPECT_TRUE(with([](Calibration& c) { c.deadzone = 0.9499; }));
    EXPECT_FALSE(with([](Calibration& c) { c.deadzone = -0.01; }));
    EXPECT_FALSE(with([](Calibration& c) { c.curve = 0.09; }));
    EXPECT_TRUE(with([](Calibration& c) { c.curve = 5; }));
    EXPECT_FALSE(with([](Calibration& c) { c.scale = -1.01; }));
    EXPECT_TRUE(with([](Calibration& c) { c.scale = -1; }));
    EXPECT_FALSE(with([](Calibration& c) { c.max = INFINITY; }));
    // Finite bounds whose span overflows.
    EXPECT_FALSE(with([](Calibration& c) {
        c.min = -1.7e308;
        c.max = 1.7e308;
    }));
}

TEST(InputProfile, ChordHelpers) {
    const auto split = split_plus("a+b+c");
    EXPECT_EQ(split.modifiers, (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(split.main, "c");
    EXPECT_TRUE(split_plus("solo").modifiers.empty());
    EXPECT_EQ(condition_base("axis:1>0.5"), 6u);
    EXPECT_EQ(condition_base("button:1"), 8u);

    struct Case {
        std::string_view part;
        double value;
        std::optional<double> result;
    };
    const std::vector<Case> cases{
        {"a<0.5", 0.4, 1.0},
        {"a<0.5", 0.5, 0.0},
        {"a>-1e-1", 0.0, 1.0},
        {"a=3", 3.0, 1.0},
        {"a=3", 3.5, 0.0},
        {"a=+3", 3.0, 1.0},
        {"a=3.0", 3.0, std::nullopt},
        {"a>", 1.0, std::nullopt},
        {"a>inf", 1.0, std::nullopt},
        {"a", 1.0, std::nullopt},
        {"a<1", NAN, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate_control_condition(c.part, c.value), c.result) << c.part;

    EXPECT_TRUE(validate_control_chord("pad", "axis:0>0.5+button:1+button:2"));
    EXPECT_FALSE(validate_control_chord("pad", ""));
    EXPECT_FALSE(validate_control_chord("pad", "a++b"));
    EXPECT_FALSE(validate_control_chord("mouse", ""));
    EXPECT_TRUE(validate_control_chord("replay-keyboard", "Ctrl-a"));
    EXPECT_FALSE(validate_control_chord("replay-keyboard", "a+b"));
}

} // namespace
