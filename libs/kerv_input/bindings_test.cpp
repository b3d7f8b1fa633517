#include "kerv_input/bindings.hpp"

#include "kerv_codec/checksum.hpp"
#include "kerv_input/recording.hpp"
#include "kerv_input/text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace kerv_input::bindings;
using kerv_input::pilot::PilotCommand;
using kerv_input::pilot::Switch;
using kerv_input::profile_text::action_text;
using kerv_input::profile_text::parse_input_profile;
namespace cmd = kerv_input::pilot::command;
namespace lift = kerv_input::pilot::lift;

InputBindings make(std::string_view body) {
    const auto profile = parse_input_profile("kerv-input 1\n" + std::string(body));
    EXPECT_TRUE(profile.has_value()) << profile.error();
    return new_input_bindings(profile.value_or(InputProfile{}));
}

void feed(InputBindings& b, std::string_view device, std::string_view control, double value,
          bool baseline = false) {
    feed_control_reading(b, {std::string(device), std::string(control), value, baseline});
}

// Event texts: the action's profile word, with the forms that have none spelled out.
std::string describe(const InputEvent& event) {
    std::string text = event.device + " ";
    if (const auto* pilot = std::get_if<PilotCommand>(&event.action)) {
        if (const auto* set = std::get_if<cmd::Set>(pilot))
            return text + "set:" + std::string(kerv_input::profile_text::switch_text(set->which)) +
                   (set->on ? ":1" : ":0");
        if (const auto* adjust = std::get_if<cmd::AdjustThrottle>(pilot))
            return text + "adjust:" + kerv_input::text::format_decimal(adjust->change);
    }
    return text + action_text(event.action);
}

std::vector<std::string> drain(InputBindings& b) {
    std::vector<std::string> out;
    for (const auto& event : take_input_events(b))
        out.push_back(describe(event));
    return out;
}

using Texts = std::vector<std::string>;

TEST(LiveBindings, ControlsHeldAtLoadOrByBaselineFireOnlyAfterRelease) {
    auto b = make("bind keyboard a eject press\nbind keyboard r eject release\n");
    feed(b, "keyboard", "a", 1); // held while the profile loaded
    feed(b, "keyboard", "a", 1);
    EXPECT_TRUE(drain(b).empty());
    feed(b, "keyboard", "a", 0);
    feed(b, "keyboard", "a", 1);
    feed(b, "keyboard", "a", 1);
    EXPECT_EQ(drain(b), Texts{"keyboard eject"});

    feed(b, "keyboard", "r", 1, true); // a baseline of a pressed control
    EXPECT_FALSE(b.states.at({1, "keyboard"}).engaged);
    feed(b, "keyboard", "r", 0);
    EXPECT_TRUE(drain(b).empty());
    feed(b, "keyboard", "r", 1);
    feed(b, "keyboard", "r", 0);
    EXPECT_EQ(drain(b), Texts{"keyboard eject"});
}

TEST(LiveBindings, TapAndLongPressTiming) {
    auto b = make("bind keyboard t zoom-in tap\nbind keyboard t zoom-out long\n");
    const auto hold_for = [&](int ticks) {
        feed(b, "keyboard", "t", 1);
        for (int i = 0; i < ticks; ++i)
            sample_bindings(b, 0);
        feed(b, "keyboard", "t", 0);
        return drain(b);
    };
    feed(b, "keyboard", "t", 0);
    EXPECT_EQ(hold_for(59), Texts{"keyboard zoom-in"});
    EXPECT_EQ(hold_for(60), Texts{"keyboard zoom-out"});
    EXPECT_EQ(hold_for(200), Texts{"keyboard zoom-out"}); // once, however long
    EXPECT_EQ(hold_for(0), Texts{"keyboard zoom-in"});
}

TEST(LiveBindings, ControllersThroughStarKeepTheirOwnStatesAndSources) {
    auto b = make("bind * axis:0 pitch axis -1 0 1 0 1 1 10\n"
                  "bind pad-c axis:0 pitch axis -1 0 1 0 1 1 50\n");
    feed(b, "pad-a", "axis:0", 0);
    feed(b, "pad-b", "axis:0", 0);
    EXPECT_EQ(b.states.size(), 2u);
    feed(b, "pad-a", "axis:0", 0.5);
    EXPECT_EQ(action_value(b, ControlAxis::Pitch, 0), 0.5);
    feed(b, "pad-b", "axis:0", -0.75); // moved second: the tie keeps pad-a
    EXPECT_EQ(action_value(b, ControlAxis::Pitch, 0), 0.5);
    EXPECT_EQ(b.axis_sources.at(ControlAxis::Pitch), (StateKey{0, "pad-a"}));
    feed(b, "pad-a", "axis:0", 0.0005); // back inside 0.001
    EXPECT_EQ(action_value(b, ControlAxis::Pitch, 0), -0.75);
    EXPECT_EQ(b.axis_sources.at(ControlAxis::Pitch), (StateKey{0, "pad-b"}));
    feed(b, "pad-c", "axis:0", 0);
    feed(b, "pad-c", "axis:0", 0.25); // higher priority takes over at once
    EXPECT_EQ(action_value(b, ControlAxis::Pitch, 0), 0.25);
    EXPECT_EQ(axis_source_binding(b, ControlAxis::Pitch)->priority, 50);
}

TEST(LiveBindings, ChordTakesTheMainButtonWithoutFiringOnSelection) {
    auto b = make("bind * button:1 zoom-in press\n"
                  "bind * button:1 fire hold\n"
                  "bind * button:2+button:1 zoom-out press\n");
    feed(b, "pad", "button:1", 0, true);
    feed(b, "pad", "button:2", 0, true);
    feed(b, "pad", "button:1", 1);
    EXPECT_EQ(drain(b), Texts{"pad zoom-in"});
    EXPECT_TRUE(action_held(b, "fire"));

    feed(b, "pad", "button:2", 1); // modifier held while the main button is down
    EXPECT_FALSE(action_held(b, "fire"));
    EXPECT_EQ(b.active_chords.at({"pad", "button:1"}), "button:2+button:1");
    EXPECT_TRUE(drain(b).empty());

    feed(b, "pad", "button:1", 0);
    feed(b, "pad", "button:1", 1); // the next fresh press goes to the chord only
    EXPECT_EQ(drain(b), Texts{"pad zoom-out"});
    EXPECT_FALSE(action_held(b, "fire"));

    feed(b, "pad", "button:2", 0); // back to the bare button, still down: nothing fires
    EXPECT_TRUE(drain(b).empty());
    feed(b, "pad", "button:1", 0);
    feed(b, "pad", "button:1", 1);
    EXPECT_EQ(drain(b), Texts{"pad zoom-in"});
}

TEST(LiveBindings, ConditionActsAsAVirtualButton) {
    auto b = make("bind * axis:0>0.5 gear follow\n");
    for (const double v : {0.4, 0.6, 0.7, 0.2})
        feed(b, "pad", "axis:0", v);
    EXPECT_EQ(drain(b), (Texts{"pad set:gear:1", "pad set:gear:0"}));
    EXPECT_EQ(b.controller_values.at({"pad", "axis:0>0.5"}), 0.0);
}

TEST(LiveBindings, DeltaSteps) {
    auto b = make("bind mouse w zoom-in delta\n"
                  "bind mouse v zoom-in delta -1 0 1 0 1 -1 10\n"
                  "bind mouse t throttle-rate delta -1 0 1 0 1 0.5 10\n");
    for (const auto* control : {"w", "v", "t"})
        feed(b, "mouse", control, 0); // first readings only record
    EXPECT_TRUE(drain(b).empty());
    feed(b, "mouse", "w", 3.9);
    EXPECT_EQ(drain(b).size(), 3u);
    feed(b, "mouse", "w", -3.9);
    EXPECT_TRUE(drain(b).empty());
    feed(b, "mouse", "v", 3.9);
    EXPECT_TRUE(drain(b).empty());
    feed(b, "mouse", "v", -3.9);
    EXPECT_EQ(drain(b).size(), 3u);
    for (const double v : {100.0, 0.5, -1e300, -2.0})
        feed(b, "mouse", "t", v);
    EXPECT_EQ(drain(b), (Texts{"mouse adjust:0.16", "mouse adjust:0", "mouse adjust:-0.16",
                               "mouse adjust:-0.01"}));
}

TEST(LiveBindings, FullQueueIsDroppedAndFlagged) {
    auto b = make("bind mouse w zoom-in delta\n");
    feed(b, "mouse", "w", 0);
    for (int i = 0; i < 32; ++i)
        feed(b, "mouse", "w", 32);
    EXPECT_EQ(b.events.size(), kMaxQueuedEvents);
    EXPECT_FALSE(b.baselines_invalid);
    feed(b, "mouse", "w", 1);
    EXPECT_TRUE(b.events.empty());
    EXPECT_TRUE(b.baselines_invalid);
}

TEST(LiveBindings, VanishedControllerIsForgotten) {
    auto b = make("bind * axis:0 pitch axis -1 0 1 0 1 1 10\n"
                  "bind * button:2+button:1 eject press\n");
    for (const auto* pad : {"pad", "other"}) {
        feed(b, pad, "axis:0", 0);
        feed(b, pad, "button:2", 1);
    }
    feed(b, "pad", "axis:0", 0.5);
    sample_bindings(b, 0);
    ASSERT_EQ(b.axis_sources.at(ControlAxis::Pitch).second, "pad");
    feed(b, "pad", "axis:0", NAN);
    EXPECT_TRUE(b.baselines_invalid);
    EXPECT_FALSE(b.axis_sources.contains(ControlAxis::Pitch));
    for (const auto& [key, state] : b.states)
        EXPECT_EQ(key.second, "other");
    for (const auto& [key, value] : b.controller_values)
        EXPECT_EQ(key.first, "other");
    EXPECT_EQ(b.active_chords.size(), 1u);
    EXPECT_FALSE(b.states.empty());

    feed(b, "other", "axis:0", 0.5);
    sample_bindings(b, 0);
    EXPECT_TRUE(forget_device(b, "other"));
    EXPECT_FALSE(forget_device(b, "other"));
    EXPECT_TRUE(b.states.empty());
}

TEST(LiveBindings, CaptureFlagsChooseWhatActs) {
    auto b = make("bind keyboard p pause press\nbind keyboard g gear press\n");
    feed(b, "keyboard", "p", 0);
    feed(b, "keyboard", "g", 0);
    set_input_capture(b, true, true);
    feed(b, "keyboard", "p", 1);
    feed(b, "keyboard", "g", 1);
    EXPECT_EQ(drain(b), Texts{"keyboard pause"});
    feed(b, "keyboard", "p", 0);
    feed(b, "keyboard", "g", 0);
    set_input_capture(b, false, false);
    feed(b, "keyboard", "p", 1);
    feed(b, "keyboard", "g", 1);
    EXPECT_TRUE(drain(b).empty());
}

TEST(LiveBindings, LookupsSkipSuppressedBindings) {
    auto b = make("bind * axis:0>0.5+button:1 gear press\nbind * axis:1 look-x axis\n");
    EXPECT_TRUE(drives_flight_action(b, "pad", "button:1"));
    EXPECT_FALSE(drives_flight_action(b, "pad", "axis:1"));
    EXPECT_TRUE(has_binding(b, "pad", "axis:1"));
    EXPECT_FALSE(has_binding(b, "mouse", "axis:1"));
    b.suppressed.insert(0);
    EXPECT_FALSE(drives_flight_action(b, "pad", "button:1"));
}

TEST(LiveBindings, CalibrationShapes) {
    struct Case {
        const char* line; // binding on pad axis:0
        double rest;      // first reading, at rest
        double value;
        double expected;
    };
    const double shaped = (0.4 / 0.9) * (0.4 / 0.9) * 0.5;
    const std::vector<Case> cases{
        // Off-centre axis with deadzone, curve and an inverting half scale.
        {"pitch axis -1 0.2 1 0.1 2 -0.5 10", 0.2, 0.6, -shaped},
        {"pitch axis -1 0.2 1 0.1 2 -0.5 10", 0.2, -0.4, shaped},
        {"pitch axis -1 0.2 1 0.1 2 -0.5 10", 0.2, 5.0, -0.5},
        {"pitch axis -1 0.2 1 0.1 2 -0.5 10", 0.2, 0.28, 0.0},
        // A lever inverted by a negative scale, whose size is not used.
        {"collective unit 0 0.5 2 0.3 3 -0.1 10", 2.0, 0.5, 0.75},
        {"collective unit 0 0.5 2 0.3 3 -0.1 10", 2.0, -7.0, 1.0},
        // A trigger driving the axis one way.
        {"roll trigger-negative -1 0 1 0.2 1 0.5 10", -1.0, 0.6, -0.375},
        {"roll trigger-negative -1 0 1 0.2 1 0.5 10", -1.0, -0.5, -0.03125},
        {"roll trigger-negative -1 0 1 0.2 1 0.5 10", -1.0, -0.7, 0.0},
    };
    for (const auto& c : cases) {
        auto b = make(std::string("bind * axis:0 ") + c.line + "\n");
        feed(b, "pad", "axis:0", c.rest);
        feed(b, "pad", "axis:0", c.value);
        const auto& binding = b.profile.bindings[0];
        const auto axis = std::get<ControlAxis>(binding.action);
        EXPECT_NEAR(action_value(b, axis, 0), c.expected, 1e-15) << c.line << " @ " << c.value;
    }
}

TEST(LiveBindings, ModifierControlsAreNotBoundAlone) {
    auto b = make("modifier * button:5\n"
                  "modifier * hat:0=4\n"
                  "bind * button:5 zoom-in press\n"
                  "bind * hat:0 zoom-out position=4\n"
                  "bind * hat:0 eject position=2\n"
                  "bind * button:5+button:6 laze press\n");
    for (const auto* control : {"button:5", "button:6", "hat:0"})
        feed(b, "pad", control, 0);
    feed(b, "pad", "button:5", 1);
    feed(b, "pad", "hat:0", 4);
    feed(b, "pad", "hat:0", 2);
    feed(b, "pad", "button:6", 1);
    EXPECT_EQ(drain(b), (Texts{"pad eject", "pad laze"}));
}

// ---- action values and the per-tick sample ----

TEST(FlightSample, OpposedHoldKeysCancel) {
    auto b = make("bind keyboard n pitch negative\nbind keyboard m pitch positive\n");
    feed(b, "keyboard", "n", 0);
    feed(b, "keyboard", "m", 0);
    feed(b, "keyboard", "n", 1);
    feed(b, "keyboard", "m", 1);
    EXPECT_EQ(action_value(b, ControlAxis::Pitch, 0.3), 0.0);
    EXPECT_FALSE(b.axis_sources.contains(ControlAxis::Pitch));
    feed(b, "keyboard", "m", 0);
    EXPECT_EQ(action_value(b, ControlAxis::Pitch, 0.3), -1.0);
}

TEST(FlightSample, FallbacksWithoutSources) {
    auto b = make("");
    EXPECT_EQ(action_value(b, ControlAxis::Throttle, 0.37), 0.37);
    EXPECT_EQ(action_value(b, ControlAxis::Pitch, 0.37), 0.0);
    const auto sample = sample_bindings(b, 0.37);
    EXPECT_EQ(sample.input, kerv_input::pilot::PilotInput{});
}

TEST(FlightSample, ThrottleLeverIsPickedUp) {
    auto b = make("bind * axis:3 throttle unit 0 0.5 1 0 1 1 10\n"
                  "bind keyboard r throttle-rate positive\n");
    feed(b, "keyboard", "r", 0);
    feed(b, "pad", "axis:3", 0.2);
    EXPECT_EQ(sample_bindings(b, 0.8).input.throttle, std::nullopt);
    feed(b, "pad", "axis:3", 0.5);
    EXPECT_EQ(sample_bindings(b, 0.8).input.throttle, std::nullopt);
    feed(b, "pad", "axis:3", 0.77); // within 0.04
    EXPECT_EQ(sample_bindings(b, 0.8).input.throttle, 0.77);
    feed(b, "pad", "axis:3", 0.6);
    EXPECT_EQ(sample_bindings(b, 0.77).input.throttle, 0.6);

    feed(b, "keyboard", "r", 1); // a rate control takes the throttle over
    const auto rate = sample_bindings(b, 0.3);
    EXPECT_EQ(rate.input.throttle, std::nullopt);
    EXPECT_EQ(rate.input.throttle_rate, 1.0);
    feed(b, "keyboard", "r", 0);
    EXPECT_EQ(sample_bindings(b, 0.3).input.throttle, std::nullopt); // lever at 0.6
    feed(b, "pad", "axis:3", 0.1);                                   // crosses 0.3
    EXPECT_EQ(sample_bindings(b, 0.3).input.throttle, 0.1);
}

TEST(FlightSample, TrimRepeatsAfterAPause) {
    auto b = make("bind keyboard t trim-pitch-rate positive\n");
    feed(b, "keyboard", "t", 0);
    feed(b, "keyboard", "t", 1);
    std::vector<int> ticks;
    std::vector<double> steps;
    for (int tick = 1; tick <= 40; ++tick) {
        for (const auto& command : sample_bindings(b, 0).input.commands) {
            const auto& trim = std::get<lift::TrimAdjust>(std::get<cmd::Lift>(command).action);
            EXPECT_EQ(trim.axis, std::to_underlying(kerv_input::pilot::TrimAxis::Pitch));
            ticks.push_back(tick);
            steps.push_back(trim.change);
        }
    }
    EXPECT_EQ(ticks, (std::vector<int>{1, 25, 31, 37}));
    EXPECT_EQ(steps, (std::vector<double>{0.02, 0.005, 0.005, 0.005}));
    feed(b, "keyboard", "t", 0);
    sample_bindings(b, 0);
    EXPECT_EQ(b.trim_repeat[0], 0u);
}

TEST(FlightSample, HeldAndFollowedSwitches) {
    auto b = make("bind keyboard h airbrake hold\n"
                  "bind * switch:1 gear follow\n"
                  "bind * switch:2 gear follow -1 0 1 0.08 1 1 20\n");
    feed(b, "keyboard", "h", 0);
    feed(b, "pad", "switch:1", 1);
    feed(b, "pad", "switch:2", 0);
    drain(b);
    feed(b, "keyboard", "h", 1);
    auto commands = sample_bindings(b, 0).input.commands;
    EXPECT_EQ(commands, (std::vector<PilotCommand>{cmd::Set{Switch::Airbrake, true},
                                                   cmd::Set{Switch::Gear, false}}));
    feed(b, "keyboard", "h", 0);
    commands = sample_bindings(b, 0).input.commands;
    EXPECT_EQ(commands.front(), (PilotCommand{cmd::Set{Switch::Airbrake, false}}));
}

TEST(FlightSample, CaptureChangesAndRearming) {
    auto b = make("bind * axis:0 pitch axis -1 0 1 0 1 1 10\nbind mouse w zoom-in delta\n");
    feed(b, "pad", "axis:0", 0);
    feed(b, "pad", "axis:0", 0.6);
    feed(b, "mouse", "w", 0);
    feed(b, "mouse", "w", 2);
    EXPECT_EQ(sample_bindings(b, 0).input.pitch, 0.6);

    set_input_capture(b, false, true); // unchanged flags: nothing happens
    EXPECT_EQ(b.events.size(), 2u);
    EXPECT_EQ(action_value(b, ControlAxis::Pitch, 0), 0.6);

    set_input_capture(b, true, true);
    EXPECT_TRUE(b.events.empty());
    EXPECT_EQ(sample_bindings(b, 0).input, kerv_input::pilot::PilotInput{});
    set_input_capture(b, false, true);
    feed(b, "pad", "axis:0", 0.7);
    EXPECT_EQ(sample_bindings(b, 0).input.pitch, 0.0); // still deflected
    feed(b, "pad", "axis:0", 0.01);
    feed(b, "pad", "axis:0", 0.5);
    EXPECT_EQ(sample_bindings(b, 0).input.pitch, 0.5);

    rearm_axes(b, {ControlAxis::Pitch});
    feed(b, "pad", "axis:0", 0.515); // less than 0.02 away
    EXPECT_EQ(sample_bindings(b, 0).input.pitch, 0.0);
    feed(b, "pad", "axis:0", 0.53);
    EXPECT_EQ(sample_bindings(b, 0).input.pitch, 0.53);
}

TEST(FlightSample, HeadPose) {
    auto none = make("bind * axis:0 pitch axis\n");
    EXPECT_EQ(bound_head_pose(none), std::nullopt);
    auto b = make("bind * axis:4 head-yaw axis -1 0 1 0 1 1 10\n");
    feed(b, "pad", "axis:4", 0);
    feed(b, "pad", "axis:4", 1);
    const auto pose = bound_head_pose(b);
    ASSERT_TRUE(pose.has_value());
    EXPECT_EQ((*pose)[0], static_cast<float>(std::numbers::pi));
    EXPECT_EQ((*pose)[1], 0.0f);
    set_input_capture(b, true, true);
    EXPECT_EQ(bound_head_pose(b), (std::array<float, 2>{0.0f, 0.0f}));
}

// A scripted session over the default profile and a controller: readings of every kind, with
// a sample each tick; the tape lines and events of the whole run are hashed.
std::uint64_t scripted_run() {
    std::string body(kerv_input::profile_text::default_profile_text().substr(13));
    body += "alias stick pad-1\n"
            "modifier * button:9\n"
            "bind stick axis:0 pitch axis\n"
            "bind * axis:1 roll axis -1 0 1 0.05 1.5 -1 10\n"
            "bind * axis:2 throttle unit -1 0 1 0 1 1 10\n"
            "bind * axis:3>0.5 gear follow\n"
            "bind * button:1 burner hold\n"
            "bind * button:9+button:1 radar switch\n"
            "bind * button:2 zoom-in tap\n"
            "bind * button:2 zoom-out long\n"
            "bind * axis:4 vector-yaw axis\n"
            "bind * axis:5 conversion unit\n"
            "bind * hat:0 eject position=4\n";
    auto b = make(body);
    struct Control {
        const char* device;
        const char* control;
        bool analogue;
    };
    const std::vector<Control> controls{
        {"keyboard", "flight-pitch", true},
        {"keyboard", "Ctrl-ArrowUp", false},
        {"keyboard", "Ctrl-ArrowLeft", false},
        {"keyboard", "0", false},
        {"keyboard", "Tab", false},
        {"mouse", "wheel:up", false},
        {"pad-1", "axis:0", true},
        {"pad-1", "axis:1", true},
        {"pad-2", "axis:2", true},
        {"pad-1", "axis:3", true},
        {"pad-1", "button:1", false},
        {"pad-1", "button:9", false},
        {"pad-2", "button:2", false},
        {"pad-2", "axis:4", true},
        {"pad-2", "axis:5", true},
        {"pad-1", "hat:0", false},
    };
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    const auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(seed >> 33);
    };
    std::string log;
    double throttle = 0.5;
    std::uint64_t tick = 0;
    for (int i = 0; i < 10'000; ++i) {
        const Control& c = controls[next() % controls.size()];
        double value = c.analogue ? static_cast<double>(next() % 2001) / 1000.0 - 1.0
                                  : static_cast<double>(next() % 3 == 0 ? 0 : next() % 6);
        if (next() % 997 == 0)
            value = NAN; // a device drops out now and then
        feed(b, c.device, c.control, value, next() % 50 == 0);
        if (i % 3 == 0) {
            set_input_capture(b, next() % 400 == 0, true);
            const auto sample = sample_bindings(b, throttle);
            if (sample.input.throttle.has_value())
                throttle = *sample.input.throttle;
            auto line = kerv_input::recording::format_tape_record(++tick, sample.input);
            EXPECT_TRUE(line.has_value());
            log += line.value_or("refused\n");
            log += std::to_string(std::bit_cast<std::uint32_t>(sample.look[0])) + " " +
                   std::to_string(std::bit_cast<std::uint32_t>(sample.look[1])) + "\n";
            for (const auto& event : take_input_events(b))
                log += describe(event) + "\n";
        }
    }
    return kerv_codec::fnv1a_64(
        std::span(reinterpret_cast<const std::uint8_t*>(log.data()), log.size()));
}

TEST(FlightSample, ScriptedSessionIsDeterministic) {
    const std::uint64_t first = scripted_run();
    EXPECT_EQ(scripted_run(), first);
    EXPECT_EQ(first, 0x7ecedd34034b5768ull);
}

} // namespace
