#include "kerv_window/sdl_event_loop.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <utility>
#include <map>
#include <vector>

namespace kerv_window {

namespace {

struct ScancodeKey {
  SDL_Scancode scancode;
  KeyCode code;
};

// clang-format off
constexpr ScancodeKey kScancodeKeys[] = {
  {SDL_SCANCODE_GRAVE, KeyCode::Backquote}, {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash},
  {SDL_SCANCODE_NONUSHASH, KeyCode::Backslash}, {SDL_SCANCODE_LEFTBRACKET, KeyCode::BracketLeft},
  {SDL_SCANCODE_RIGHTBRACKET, KeyCode::BracketRight}, {SDL_SCANCODE_COMMA, KeyCode::Comma},
  {SDL_SCANCODE_0, KeyCode::Digit0}, {SDL_SCANCODE_1, KeyCode::Digit1}, {SDL_SCANCODE_2, KeyCode::Digit2},
  {SDL_SCANCODE_3, KeyCode::Digit3}, {SDL_SCANCODE_4, KeyCode::Digit4}, {SDL_SCANCODE_5, KeyCode::Digit5},
  {SDL_SCANCODE_6, KeyCode::Digit6}, {SDL_SCANCODE_7, KeyCode::Digit7}, {SDL_SCANCODE_8, KeyCode::Digit8},
  {SDL_SCANCODE_9, KeyCode::Digit9}, {SDL_SCANCODE_EQUALS, KeyCode::Equal},
  {SDL_SCANCODE_NONUSBACKSLASH, KeyCode::IntlBackslash}, {SDL_SCANCODE_INTERNATIONAL1, KeyCode::IntlRo},
  {SDL_SCANCODE_INTERNATIONAL3, KeyCode::IntlYen},
  {SDL_SCANCODE_A, KeyCode::KeyA}, {SDL_SCANCODE_B, KeyCode::KeyB}, {SDL_SCANCODE_C, KeyCode::KeyC},
  {SDL_SCANCODE_D, KeyCode::KeyD}, {SDL_SCANCODE_E, KeyCode::KeyE}, {SDL_SCANCODE_F, KeyCode::KeyF},
  {SDL_SCANCODE_G, KeyCode::KeyG}, {SDL_SCANCODE_H, KeyCode::KeyH}, {SDL_SCANCODE_I, KeyCode::KeyI},
  {SDL_SCANCODE_J, KeyCode::KeyJ}, {SDL_SCANCODE_K, KeyCode::KeyK}, {SDL_SCANCODE_L, KeyCode::KeyL},
  {SDL_SCANCODE_M, KeyCode::KeyM}, {SDL_SCANCODE_N, KeyCode::KeyN}, {SDL_SCANCODE_O, KeyCode::KeyO},
  {SDL_SCANCODE_P, KeyCode::KeyP}, {SDL_SCANCODE_Q, KeyCode::KeyQ}, {SDL_SCANCODE_R, KeyCode::KeyR},
  {SDL_SCANCODE_S, KeyCode::KeyS}, {SDL_SCANCODE_T, KeyCode::KeyT}, {SDL_SCANCODE_U, KeyCode::KeyU},
  {SDL_SCANCODE_V, KeyCode::KeyV}, {SDL_SCANCODE_W, KeyCode::KeyW}, {SDL_SCANCODE_X, KeyCode::KeyX},
  {SDL_SCANCODE_Y, KeyCode::KeyY}, {SDL_SCANCODE_Z, KeyCode::KeyZ},
  {SDL_SCANCODE_MINUS, KeyCode::Minus}, {SDL_SCANCODE_PERIOD, KeyCode::Period},
  {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote}, {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon},
  {SDL_SCANCODE_SLASH, KeyCode::Slash},
  {SDL_SCANCODE_LALT, KeyCode::AltLeft}, {SDL_SCANCODE_RALT, KeyCode::AltRight},
  {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace}, {SDL_SCANCODE_CAPSLOCK, KeyCode::CapsLock},
  {SDL_SCANCODE_APPLICATION, KeyCode::ContextMenu}, {SDL_SCANCODE_LCTRL, KeyCode::ControlLeft},
  {SDL_SCANCODE_RCTRL, KeyCode::ControlRight}, {SDL_SCANCODE_RETURN, KeyCode::Enter},
  {SDL_SCANCODE_LGUI, KeyCode::SuperLeft}, {SDL_SCANCODE_RGUI, KeyCode::SuperRight},
  {SDL_SCANCODE_LSHIFT, KeyCode::ShiftLeft}, {SDL_SCANCODE_RSHIFT, KeyCode::ShiftRight},
  {SDL_SCANCODE_SPACE, KeyCode::Space}, {SDL_SCANCODE_TAB, KeyCode::Tab},
  {SDL_SCANCODE_INTERNATIONAL4, KeyCode::Convert}, {SDL_SCANCODE_INTERNATIONAL2, KeyCode::KanaMode},
  {SDL_SCANCODE_LANG1, KeyCode::Lang1}, {SDL_SCANCODE_LANG2, KeyCode::Lang2},
  {SDL_SCANCODE_LANG3, KeyCode::Lang3}, {SDL_SCANCODE_LANG4, KeyCode::Lang4},
  {SDL_SCANCODE_LANG5, KeyCode::Lang5}, {SDL_SCANCODE_INTERNATIONAL5, KeyCode::NonConvert},
  {SDL_SCANCODE_DELETE, KeyCode::Delete}, {SDL_SCANCODE_END, KeyCode::End},
  {SDL_SCANCODE_HELP, KeyCode::Help}, {SDL_SCANCODE_HOME, KeyCode::Home},
  {SDL_SCANCODE_INSERT, KeyCode::Insert}, {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},
  {SDL_SCANCODE_PAGEUP, KeyCode::PageUp}, {SDL_SCANCODE_DOWN, KeyCode::ArrowDown},
  {SDL_SCANCODE_LEFT, KeyCode::ArrowLeft}, {SDL_SCANCODE_RIGHT, KeyCode::ArrowRight},
  {SDL_SCANCODE_UP, KeyCode::ArrowUp}, {SDL_SCANCODE_NUMLOCKCLEAR, KeyCode::NumLock},
  {SDL_SCANCODE_KP_0, KeyCode::Numpad0}, {SDL_SCANCODE_KP_1, KeyCode::Numpad1},
  {SDL_SCANCODE_KP_2, KeyCode::Numpad2}, {SDL_SCANCODE_KP_3, KeyCode::Numpad3},
  {SDL_SCANCODE_KP_4, KeyCode::Numpad4}, {SDL_SCANCODE_KP_5, KeyCode::Numpad5},
  {SDL_SCANCODE_KP_6, KeyCode::Numpad6}, {SDL_SCANCODE_KP_7, KeyCode::Numpad7},
  {SDL_SCANCODE_KP_8, KeyCode::Numpad8}, {SDL_SCANCODE_KP_9, KeyCode::Numpad9},
  {SDL_SCANCODE_KP_PLUS, KeyCode::NumpadAdd}, {SDL_SCANCODE_KP_BACKSPACE, KeyCode::NumpadBackspace},
  {SDL_SCANCODE_KP_CLEAR, KeyCode::NumpadClear}, {SDL_SCANCODE_KP_CLEARENTRY, KeyCode::NumpadClearEntry},
  {SDL_SCANCODE_KP_COMMA, KeyCode::NumpadComma}, {SDL_SCANCODE_KP_PERIOD, KeyCode::NumpadDecimal},
  {SDL_SCANCODE_KP_DIVIDE, KeyCode::NumpadDivide}, {SDL_SCANCODE_KP_ENTER, KeyCode::NumpadEnter},
  {SDL_SCANCODE_KP_EQUALS, KeyCode::NumpadEqual}, {SDL_SCANCODE_KP_HASH, KeyCode::NumpadHash},
  {SDL_SCANCODE_KP_MEMADD, KeyCode::NumpadMemoryAdd}, {SDL_SCANCODE_KP_MEMCLEAR, KeyCode::NumpadMemoryClear},
  {SDL_SCANCODE_KP_MEMRECALL, KeyCode::NumpadMemoryRecall}, {SDL_SCANCODE_KP_MEMSTORE, KeyCode::NumpadMemoryStore},
  {SDL_SCANCODE_KP_MEMSUBTRACT, KeyCode::NumpadMemorySubtract},
  {SDL_SCANCODE_KP_MULTIPLY, KeyCode::NumpadMultiply}, {SDL_SCANCODE_KP_LEFTPAREN, KeyCode::NumpadParenLeft},
  {SDL_SCANCODE_KP_RIGHTPAREN, KeyCode::NumpadParenRight}, {SDL_SCANCODE_KP_MINUS, KeyCode::NumpadSubtract},
  {SDL_SCANCODE_ESCAPE, KeyCode::Escape}, {SDL_SCANCODE_PRINTSCREEN, KeyCode::PrintScreen},
  {SDL_SCANCODE_SCROLLLOCK, KeyCode::ScrollLock}, {SDL_SCANCODE_PAUSE, KeyCode::Pause},
  {SDL_SCANCODE_AC_BACK, KeyCode::BrowserBack}, {SDL_SCANCODE_AC_BOOKMARKS, KeyCode::BrowserFavorites},
  {SDL_SCANCODE_AC_FORWARD, KeyCode::BrowserForward}, {SDL_SCANCODE_AC_HOME, KeyCode::BrowserHome},
  {SDL_SCANCODE_AC_REFRESH, KeyCode::BrowserRefresh}, {SDL_SCANCODE_AC_SEARCH, KeyCode::BrowserSearch},
  {SDL_SCANCODE_AC_STOP, KeyCode::BrowserStop}, {SDL_SCANCODE_EJECT, KeyCode::Eject},
  {SDL_SCANCODE_COMPUTER, KeyCode::LaunchApp1}, {SDL_SCANCODE_CALCULATOR, KeyCode::LaunchApp2},
  {SDL_SCANCODE_MAIL, KeyCode::LaunchMail}, {SDL_SCANCODE_AUDIOPLAY, KeyCode::MediaPlayPause},
  {SDL_SCANCODE_MEDIASELECT, KeyCode::MediaSelect}, {SDL_SCANCODE_AUDIOSTOP, KeyCode::MediaStop},
  {SDL_SCANCODE_AUDIONEXT, KeyCode::MediaTrackNext}, {SDL_SCANCODE_AUDIOPREV, KeyCode::MediaTrackPrevious},
  {SDL_SCANCODE_POWER, KeyCode::Power}, {SDL_SCANCODE_SLEEP, KeyCode::Sleep},
  {SDL_SCANCODE_VOLUMEDOWN, KeyCode::AudioVolumeDown}, {SDL_SCANCODE_MUTE, KeyCode::AudioVolumeMute},
  {SDL_SCANCODE_VOLUMEUP, KeyCode::AudioVolumeUp},
  {SDL_SCANCODE_AGAIN, KeyCode::Again}, {SDL_SCANCODE_COPY, KeyCode::Copy}, {SDL_SCANCODE_CUT, KeyCode::Cut},
  {SDL_SCANCODE_FIND, KeyCode::Find}, {SDL_SCANCODE_PASTE, KeyCode::Paste}, {SDL_SCANCODE_SELECT, KeyCode::Select},
  {SDL_SCANCODE_UNDO, KeyCode::Undo}, {SDL_SCANCODE_STOP, KeyCode::Abort},
  {SDL_SCANCODE_F1, KeyCode::F1}, {SDL_SCANCODE_F2, KeyCode::F2}, {SDL_SCANCODE_F3, KeyCode::F3},
  {SDL_SCANCODE_F4, KeyCode::F4}, {SDL_SCANCODE_F5, KeyCode::F5}, {SDL_SCANCODE_F6, KeyCode::F6},
  {SDL_SCANCODE_F7, KeyCode::F7}, {SDL_SCANCODE_F8, KeyCode::F8}, {SDL_SCANCODE_F9, KeyCode::F9},
  {SDL_SCANCODE_F10, KeyCode::F10}, {SDL_SCANCODE_F11, KeyCode::F11}, {SDL_SCANCODE_F12, KeyCode::F12},
  {SDL_SCANCODE_F13, KeyCode::F13}, {SDL_SCANCODE_F14, KeyCode::F14}, {SDL_SCANCODE_F15, KeyCode::F15},
  {SDL_SCANCODE_F16, KeyCode::F16}, {SDL_SCANCODE_F17, KeyCode::F17}, {SDL_SCANCODE_F18, KeyCode::F18},
  {SDL_SCANCODE_F19, KeyCode::F19}, {SDL_SCANCODE_F20, KeyCode::F20}, {SDL_SCANCODE_F21, KeyCode::F21},
  {SDL_SCANCODE_F22, KeyCode::F22}, {SDL_SCANCODE_F23, KeyCode::F23}, {SDL_SCANCODE_F24, KeyCode::F24},
};
// clang-format on

std::uint32_t modifier_bits(SDL_Keymod mod) {
  std::uint32_t bits = 0;
  if ((mod & KMOD_SHIFT) != 0) {
    bits |= kShift;
  }
  if ((mod & KMOD_CTRL) != 0) {
    bits |= kControl;
  }
  if ((mod & KMOD_ALT) != 0) {
    bits |= kAlt;
  }
  if ((mod & KMOD_GUI) != 0) {
    bits |= kSuper;
  }
  return bits;
}

std::string sdl_error() {
  const char* text = SDL_GetError();
  return text != nullptr && *text != '\0' ? std::string(text) : std::string("unknown SDL error");
}

class SdlWindow final : public Window {
public:
  explicit SdlWindow(SDL_Window* window) : window_(window) {}
  ~SdlWindow() override { SDL_DestroyWindow(window_); }
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  WindowId id() const override { return SDL_GetWindowID(window_); }
  void set_title(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    return {static_cast<std::uint32_t>(std::max(width, 0)),
            static_cast<std::uint32_t>(std::max(height, 0))};
  }
  void set_fullscreen(bool fullscreen) override {
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  bool fullscreen() const override {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }
  NativeWindow native() const override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
      return {NativeWindow::Kind::Xlib, info.info.x11.display,
              static_cast<std::uint64_t>(info.info.x11.window)};
    }
    return {};
  }

private:
  SDL_Window* window_;
};

class SdlLoop final : public EventLoopControl {
public:
  std::expected<std::shared_ptr<Window>, WindowError>
  create_window(const WindowAttributes& attributes) override {
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (attributes.resizable) {
      flags |= SDL_WINDOW_RESIZABLE;
    }
    if (attributes.fullscreen) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* raw = SDL_CreateWindow(
        attributes.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
        static_cast<int>(attributes.inner_width), static_cast<int>(attributes.inner_height), flags);
    if (raw == nullptr) {
      return std::unexpected(WindowError{"window could not be created: " + sdl_error()});
    }
    if (attributes.min_inner_width > 0 || attributes.min_inner_height > 0) {
      SDL_SetWindowMinimumSize(raw, static_cast<int>(attributes.min_inner_width),
                               static_cast<int>(attributes.min_inner_height));
    }
    return std::make_shared<SdlWindow>(raw);
  }
  void request_redraw(WindowId window) override {
    if (std::find(redraws_.begin(), redraws_.end(), window) == redraws_.end()) {
      redraws_.push_back(window);
    }
  }
  void set_control_flow(ControlFlow flow) override { flow_ = flow; }
  ControlFlow control_flow() const override { return flow_; }
  void exit() override { exit_ = true; }
  bool exiting() const override { return exit_; }
  Instant now() const override { return std::chrono::steady_clock::now(); }

  void run(AppHandler& handler) {
    handler.resumed(*this);
    modifiers_ = modifier_bits(SDL_GetModState());
    while (!exit_) {
      SDL_Event event;
      if (wait_for_event(event)) {
        dispatch(handler, event);
        while (!exit_ && SDL_PollEvent(&event) == 1) {
          dispatch(handler, event);
        }
      }
      const auto redraws = std::exchange(redraws_, {});
      for (const WindowId window : redraws) {
        if (exit_) {
          break;
        }
        handler.window_event(*this, window, RedrawRequested{});
      }
      if (!exit_) {
        handler.about_to_wait(*this);
      }
    }
    handler.exiting(*this);
  }

private:
  // Waits as the control flow says; true when an event arrived.
  bool wait_for_event(SDL_Event& event) {
    if (!redraws_.empty() || flow_.kind == ControlFlow::Kind::Poll) {
      return SDL_PollEvent(&event) == 1;
    }
    if (flow_.kind == ControlFlow::Kind::WaitUntil) {
      const auto left = flow_.deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) {
        return SDL_PollEvent(&event) == 1;
      }
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      return SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(ms, 1 << 30))) == 1;
    }
    return SDL_WaitEvent(&event) == 1;
  }

  void send(AppHandler& handler, Uint32 window, WindowEvent event) {
    if (!exit_) {
      handler.window_event(*this, window, event);
    }
  }

  void dispatch(AppHandler& handler, const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
      dispatch_window(handler, event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const std::uint32_t mods = modifier_bits(static_cast<SDL_Keymod>(event.key.keysym.mod));
      if (mods != modifiers_) {
        modifiers_ = mods;
        send(handler, event.key.windowID, ModifiersChanged{mods});
      }
      KeyEvent key;
      key.physical_key = physical_key_from_sdl_scancode(event.key.keysym.scancode);
      key.logical_key = SDL_GetKeyName(event.key.keysym.sym);
      key.state = event.type == SDL_KEYDOWN ? ElementState::Pressed : ElementState::Released;
      key.repeat = event.key.repeat != 0;
      if (event.type == SDL_KEYDOWN) {
        // SDL reports the text a key produced as a separate event right behind the key.
        SDL_Event text;
        if (SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
          key.text = text.text.text;
        }
      }
      send(handler, event.key.windowID, KeyboardInput{std::move(key)});
      break;
    }
    case SDL_MOUSEMOTION:
      send(handler, event.motion.windowID, CursorMoved{double(event.motion.x), double(event.motion.y)});
      break;
    case SDL_MOUSEWHEEL:
      send(handler, event.wheel.windowID, MouseWheel{false, double(event.wheel.x), double(event.wheel.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseButton button = MouseButton::Other;
      switch (event.button.button) {
      case SDL_BUTTON_LEFT:
        button = MouseButton::Left;
        break;
      case SDL_BUTTON_RIGHT:
        button = MouseButton::Right;
        break;
      case SDL_BUTTON_MIDDLE:
        button = MouseButton::Middle;
        break;
      case SDL_BUTTON_X1:
        button = MouseButton::Back;
        break;
      case SDL_BUTTON_X2:
        button = MouseButton::Forward;
        break;
      default:
        break;
      }
      send(handler, event.button.windowID,
           MouseInput{event.type == SDL_MOUSEBUTTONDOWN ? ElementState::Pressed
                                                        : ElementState::Released,
                      button});
      break;
    }
    default:
      break;
    }
  }

  void dispatch_window(AppHandler& handler, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      SDL_Window* window = SDL_GetWindowFromID(event.windowID);
      int width = 0;
      int height = 0;
      if (window != nullptr) {
        SDL_GetWindowSizeInPixels(window, &width, &height);
      }
      send(handler, event.windowID,
           Resized{static_cast<std::uint32_t>(std::max(width, 0)),
                   static_cast<std::uint32_t>(std::max(height, 0))});
      break;
    }
    case SDL_WINDOWEVENT_CLOSE:
      send(handler, event.windowID, CloseRequested{});
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      send(handler, event.windowID, Focused{true});
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      send(handler, event.windowID, Focused{false});
      break;
    case SDL_WINDOWEVENT_LEAVE:
      send(handler, event.windowID, CursorLeft{});
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      send(handler, event.windowID, Occluded{true});
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      send(handler, event.windowID, Occluded{false});
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      request_redraw(event.windowID);
      break;
    default:
      break;
    }
  }

  std::vector<WindowId> redraws_;
  ControlFlow flow_;
  bool exit_ = false;
  std::uint32_t modifiers_ = 0;
};

} // namespace

PhysicalKey physical_key_from_sdl_scancode(int scancode) {
  for (const ScancodeKey& entry : kScancodeKeys) {
    if (entry.scancode == scancode) {
      return entry.code;
    }
  }
  const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
  return UnidentifiedKey{name != nullptr && *name != '\0' ? std::string(name)
                                                          : std::string("Unidentified")};
}

std::expected<void, WindowError> run_sdl_event_loop(AppHandler& handler) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return std::unexpected(WindowError{"the window system could not start: " + sdl_error()});
  }
  {
    SdlLoop loop;
    loop.run(handler);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last subsystem out closes SDL entirely, with its system-bus connection.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
    SDL_Quit();
  }
  return {};
}

} // namespace kerv_window
