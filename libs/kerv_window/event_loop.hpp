// The window and event-loop facade the game is written against: one handler called by the
// loop at resume, per window event, before it waits and when it exits; a control through
// which the handler creates windows, asks for redraws, sets the next wake-up and exits.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kerv_window/key_code.hpp"

namespace kerv_window {

using Instant = std::chrono::steady_clock::time_point;
using WindowId = std::uint32_t;

// Modifier bits as the game reads them.
enum ModifierBits : std::uint32_t {
  kShift = 0x4,
  kControl = 0x20,
  kAlt = 0x100,
  kSuper = 0x800,
};

enum class ElementState : std::uint8_t { Pressed, Released };
enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct KeyEvent {
  PhysicalKey physical_key;
  std::string logical_key; // the window system's name of the key under the current layout
  std::string text;        // text the key produced, empty when none
  ElementState state = ElementState::Pressed;
  bool repeat = false;
  bool synthetic = false;
};

struct Resized {
  std::uint32_t width = 0; // physical pixels
  std::uint32_t height = 0;
};
struct CloseRequested {};
struct Focused {
  bool focused = false;
};
struct KeyboardInput {
  KeyEvent event;
};
struct ModifiersChanged {
  std::uint32_t modifiers = 0;
};
struct CursorMoved {
  double x = 0;
  double y = 0;
};
struct CursorLeft {};
struct MouseWheel {
  bool pixel_delta = false; // else lines
  double x = 0;
  double y = 0;
};
struct MouseInput {
  ElementState state = ElementState::Pressed;
  MouseButton button = MouseButton::Left;
};
struct ScaleFactorChanged {
  double scale_factor = 1.0;
};
struct Occluded {
  bool occluded = false;
};
struct RedrawRequested {};

using WindowEvent =
    std::variant<Resized, CloseRequested, Focused, KeyboardInput, ModifiersChanged, CursorMoved,
                 CursorLeft, MouseWheel, MouseInput, ScaleFactorChanged, Occluded, RedrawRequested>;

struct WindowAttributes {
  std::string title;
  std::uint32_t inner_width = 960; // logical pixels
  std::uint32_t inner_height = 720;
  std::uint32_t min_inner_width = 0;
  std::uint32_t min_inner_height = 0;
  bool fullscreen = false; // borderless on the window's current monitor
  bool resizable = true;
};

struct WindowError {
  std::string message;
};

// The window system's handle of a window, for a GPU surface.
struct NativeWindow {
  enum class Kind : std::uint8_t { None, Xlib };
  Kind kind = Kind::None;
  void* display = nullptr;
  std::uint64_t window = 0;
};

class Window {
public:
  virtual ~Window() = default;
  virtual WindowId id() const = 0;
  virtual void set_title(const std::string& title) = 0;
  // Size of the drawable area in physical pixels.
  virtual std::pair<std::uint32_t, std::uint32_t> inner_size() const = 0;
  virtual void set_fullscreen(bool fullscreen) = 0;
  virtual bool fullscreen() const = 0;
  virtual NativeWindow native() const = 0;
};

// How the loop waits once the handler's about-to-wait step has run.
struct ControlFlow {
  enum class Kind : std::uint8_t { Wait, Poll, WaitUntil };
  Kind kind = Kind::Wait;
  Instant deadline{};

  static ControlFlow wait() { return {}; }
  static ControlFlow poll() { return {Kind::Poll, {}}; }
  static ControlFlow wait_until(Instant at) { return {Kind::WaitUntil, at}; }
};

class EventLoopControl {
public:
  virtual ~EventLoopControl() = default;
  virtual std::expected<std::shared_ptr<Window>, WindowError>
  create_window(const WindowAttributes& attributes) = 0;
  // A RedrawRequested event for the window at the loop's next turn (one per turn).
  virtual void request_redraw(WindowId window) = 0;
  virtual void set_control_flow(ControlFlow flow) = 0;
  virtual ControlFlow control_flow() const = 0;
  // Ends the loop after the current turn; the handler's exiting step runs last.
  virtual void exit() = 0;
  virtual bool exiting() const = 0;
  virtual Instant now() const = 0;
};

class AppHandler {
public:
  virtual ~AppHandler() = default;
  virtual void resumed(EventLoopControl& loop) = 0;
  virtual void window_event(EventLoopControl& loop, WindowId window, const WindowEvent& event) = 0;
  virtual void about_to_wait(EventLoopControl& /*loop*/) {}
  virtual void exiting(EventLoopControl& /*loop*/) {}
};

// Time as the loop sees it; tests replace it.
class Clock {
public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

class SteadyClock final : public Clock {
public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
};

} // namespace kerv_window
