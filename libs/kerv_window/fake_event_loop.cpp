#include "kerv_window/fake_event_loop.hpp"

#include <algorithm>
#include <utility>

namespace kerv_window {

void FakeEventLoop::post(WindowId window, WindowEvent event) {
  pending_.push_back({clock_.now(), window, std::move(event)});
}

void FakeEventLoop::post_at(Instant at, WindowId window, WindowEvent event) {
  pending_.push_back({at, window, std::move(event)});
}

std::expected<std::shared_ptr<Window>, WindowError>
FakeEventLoop::create_window(const WindowAttributes& attributes) {
  if (window_failure_) {
    WindowError error{std::move(*window_failure_)};
    window_failure_.reset();
    return std::unexpected(std::move(error));
  }
  auto window = std::make_shared<FakeWindow>(static_cast<WindowId>(windows_.size() + 1), attributes);
  windows_.push_back(window);
  return window;
}

void FakeEventLoop::request_redraw(WindowId window) {
  if (std::find(redraws_.begin(), redraws_.end(), window) == redraws_.end()) {
    redraws_.push_back(window);
  }
}

FakeEventLoop::Stop FakeEventLoop::run(AppHandler& handler, std::size_t max_turns) {
  if (exited_) {
    return Stop::Exited;
  }
  if (!resumed_) {
    resumed_ = true;
    handler.resumed(*this);
  }
  for (std::size_t turn = 0; turn < max_turns; ++turn) {
    ++turns_;
    // Events due now, in the order posted.
    std::deque<Pending> later;
    while (!pending_.empty() && !exit_requested_) {
      Pending next = std::move(pending_.front());
      pending_.pop_front();
      if (next.at > clock_.now()) {
        later.push_back(std::move(next));
        continue;
      }
      handler.window_event(*this, next.window, next.event);
    }
    for (auto& p : pending_) {
      later.push_back(std::move(p));
    }
    pending_ = std::move(later);
    const auto redraws = std::exchange(redraws_, {});
    for (const WindowId window : redraws) {
      if (exit_requested_) {
        break;
      }
      handler.window_event(*this, window, RedrawRequested{});
    }
    if (!exit_requested_) {
      handler.about_to_wait(*this);
    }
    if (exit_requested_) {
      handler.exiting(*this);
      exited_ = true;
      return Stop::Exited;
    }
    const bool work_waiting = !redraws_.empty() || std::any_of(pending_.begin(), pending_.end(),
                                                               [&](const Pending& p) {
                                                                 return p.at <= clock_.now();
                                                               });
    switch (flow_.kind) {
    case ControlFlow::Kind::Poll:
      break;
    case ControlFlow::Kind::WaitUntil:
      wake_ups_.push_back(flow_.deadline);
      if (!work_waiting) {
        Instant wake = flow_.deadline;
        for (const Pending& p : pending_) {
          wake = std::min(wake, p.at);
        }
        clock_.advance_to(wake);
      }
      break;
    case ControlFlow::Kind::Wait:
      if (!work_waiting) {
        if (pending_.empty()) {
          return Stop::Idle;
        }
        Instant wake = pending_.front().at;
        for (const Pending& p : pending_) {
          wake = std::min(wake, p.at);
        }
        clock_.advance_to(wake);
      }
      break;
    }
  }
  return Stop::TurnLimit;
}

} // namespace kerv_window
