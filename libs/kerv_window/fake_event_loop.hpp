// A scripted event loop and a hand-moved clock, for tests of handlers without a display.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "kerv_window/event_loop.hpp"

namespace kerv_window {

class FakeClock final : public Clock {
public:
  Instant now() const override { return now_; }
  void advance(std::chrono::nanoseconds by) { now_ += by; }
  void advance_to(Instant at) {
    if (at > now_) {
      now_ = at;
    }
  }

private:
  Instant now_{std::chrono::seconds(1000)};
};

// A window of the fake loop: records what the handler did to it.
class FakeWindow final : public Window {
public:
  FakeWindow(WindowId id, WindowAttributes attributes)
      : id_(id), attributes_(std::move(attributes)) {}
  WindowId id() const override { return id_; }
  void set_title(const std::string& title) override { attributes_.title = title; }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    return {attributes_.inner_width, attributes_.inner_height};
  }
  void set_fullscreen(bool fullscreen) override { attributes_.fullscreen = fullscreen; }
  bool fullscreen() const override { return attributes_.fullscreen; }
  NativeWindow native() const override { return {}; }
  const WindowAttributes& attributes() const { return attributes_; }
  void resize(std::uint32_t width, std::uint32_t height) {
    attributes_.inner_width = width;
    attributes_.inner_height = height;
  }

private:
  WindowId id_;
  WindowAttributes attributes_;
};

class FakeEventLoop final : public EventLoopControl {
public:
  enum class Stop : std::uint8_t { Exited, Idle, TurnLimit };

  explicit FakeEventLoop(FakeClock& clock) : clock_(clock) {}

  // Queues an event for the next turn, or for the first turn at or after `at`.
  void post(WindowId window, WindowEvent event);
  void post_at(Instant at, WindowId window, WindowEvent event);
  // Makes the next window creation fail with this message.
  void fail_next_window(std::string message) { window_failure_ = std::move(message); }

  // Runs turns: resumed once at the first run; then each turn delivers the due events,
  // then the redraws asked for, then about-to-wait, then waits as the control flow says (a
  // wait-until moves the clock to the deadline). Stops when the handler exits (after its
  // exiting step), when a plain wait finds nothing to do, or after `max_turns`.
  Stop run(AppHandler& handler, std::size_t max_turns = 1000);

  const std::vector<std::shared_ptr<FakeWindow>>& windows() const { return windows_; }
  // The wake-up deadlines the handler set, in order.
  const std::vector<Instant>& wake_ups() const { return wake_ups_; }
  std::size_t turns() const { return turns_; }

  std::expected<std::shared_ptr<Window>, WindowError>
  create_window(const WindowAttributes& attributes) override;
  void request_redraw(WindowId window) override;
  void set_control_flow(ControlFlow flow) override { flow_ = flow; }
  ControlFlow control_flow() const override { return flow_; }
  void exit() override { exit_requested_ = true; }
  bool exiting() const override { return exit_requested_; }
  Instant now() const override { return clock_.now(); }

private:
  struct Pending {
    Instant at;
    WindowId window;
    WindowEvent event;
  };

  FakeClock& clock_;
  std::deque<Pending> pending_;
  std::vector<WindowId> redraws_;
  std::vector<std::shared_ptr<FakeWindow>> windows_;
  std::vector<Instant> wake_ups_;
  std::optional<std::string> window_failure_;
  ControlFlow flow_;
  bool resumed_ = false;
  bool exit_requested_ = false;
  bool exited_ = false;
  std::size_t turns_ = 0;
};

} // namespace kerv_window
