#include "kerv_window/fake_event_loop.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kerv_window {
namespace {

using namespace std::chrono_literals;

// Records every call, and does what the test's script asks at each.
class Recorder : public AppHandler {
public:
  void resumed(EventLoopControl& loop) override {
    calls.push_back("resumed");
    auto made = loop.create_window({.title = "t"});
    ASSERT_TRUE(made);
    window = (*made)->id();
    loop.request_redraw(window);
  }
  void window_event(EventLoopControl& loop, WindowId, const WindowEvent& event) override {
    if (std::holds_alternative<RedrawRequested>(event)) {
      calls.push_back("redraw");
      if (++redraws < redraws_wanted) {
        loop.request_redraw(window);
      }
    } else if (std::holds_alternative<CloseRequested>(event)) {
      calls.push_back("close");
      loop.exit();
    } else if (const auto* key = std::get_if<KeyboardInput>(&event)) {
      calls.push_back("key " + std::string(key_code_name(std::get<KeyCode>(key->event.physical_key))));
    }
  }
  void about_to_wait(EventLoopControl& loop) override {
    calls.push_back("wait");
    if (wake_every) {
      loop.set_control_flow(ControlFlow::wait_until(loop.now() + *wake_every));
    }
  }
  void exiting(EventLoopControl&) override { calls.push_back("exiting"); }

  std::vector<std::string> calls;
  WindowId window = 0;
  int redraws = 0;
  int redraws_wanted = 1;
  std::optional<std::chrono::milliseconds> wake_every;
};

TEST(FakeEventLoop, TurnOrderIsEventsThenRedrawThenWait) {
  FakeClock clock;
  FakeEventLoop loop(clock);
  Recorder app;
  loop.post(1, KeyboardInput{KeyEvent{KeyCode::KeyQ, "q", "q"}});
  EXPECT_EQ(loop.run(app), FakeEventLoop::Stop::Idle);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"resumed", "key KeyQ", "redraw", "wait"}));

  // A later run does not resume again; closing exits after the exiting step, and a loop that
  // has exited stays exited.
  loop.post(1, CloseRequested{});
  EXPECT_EQ(loop.run(app), FakeEventLoop::Stop::Exited);
  EXPECT_EQ(app.calls.back(), "exiting");
  EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "resumed"), 1);
  const auto before = app.calls.size();
  loop.post(1, CloseRequested{});
  EXPECT_EQ(loop.run(app), FakeEventLoop::Stop::Exited);
  EXPECT_EQ(app.calls.size(), before);
}

TEST(FakeEventLoop, RedrawRequestsCoalescePerTurn) {
  FakeClock clock;
  FakeEventLoop loop(clock);
  Recorder app;
  app.redraws_wanted = 3;
  loop.run(app);
  // Each redraw asks for the next one: one redraw per turn, three turns.
  EXPECT_EQ(app.redraws, 3);
  EXPECT_EQ(loop.turns(), 3u);
}

TEST(FakeEventLoop, WaitUntilMovesTheClockAndDeliversTimedEvents) {
  FakeClock clock;
  FakeEventLoop loop(clock);
  Recorder app;
  app.wake_every = 10ms;
  const Instant start = clock.now();
  loop.post_at(start + 25ms, 1, CloseRequested{});
  EXPECT_EQ(loop.run(app), FakeEventLoop::Stop::Exited);
  // Wakes at 10 and 20 ms; the close is due at 25 ms, before the 30 ms deadline.
  ASSERT_GE(loop.wake_ups().size(), 3u);
  EXPECT_EQ(loop.wake_ups()[0], start + 10ms);
  EXPECT_EQ(loop.wake_ups()[1], start + 20ms);
  EXPECT_EQ(clock.now(), start + 25ms);
}

TEST(FakeEventLoop, WindowCreationFailureIsReported) {
  FakeClock clock;
  FakeEventLoop loop(clock);
  loop.fail_next_window("no display");
  auto made = loop.create_window({});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message, "no display");
  EXPECT_TRUE(loop.create_window({.title = "x", .inner_width = 640, .inner_height = 480}));
  ASSERT_EQ(loop.windows().size(), 1u);
  EXPECT_EQ(loop.windows()[0]->inner_size(), std::make_pair(640u, 480u));
}

} // namespace
} // namespace kerv_window
