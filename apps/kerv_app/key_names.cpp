#include "kerv_app/key_names.hpp"

#include "kerv_codec/text.hpp"

namespace kerv_app {

namespace {

using kerv_window::KeyCode;

// Keys whose name is not their standard code name.
const char* renamed(KeyCode code) {
  switch (code) {
  case KeyCode::Backslash:
    return "\\";
  case KeyCode::BracketLeft:
    return "[";
  case KeyCode::BracketRight:
    return "]";
  case KeyCode::Comma:
    return ",";
  case KeyCode::Equal:
  case KeyCode::NumpadAdd:
    return "=";
  case KeyCode::Minus:
  case KeyCode::NumpadSubtract:
    return "-";
  case KeyCode::Period:
    return ".";
  case KeyCode::Quote:
    return "'";
  case KeyCode::Semicolon:
    return ";";
  case KeyCode::Slash:
  case KeyCode::NumpadDivide:
    return "/";
  case KeyCode::Numpad0:
    return "Insert";
  case KeyCode::Numpad1:
    return "End";
  case KeyCode::Numpad2:
    return "ArrowDown";
  case KeyCode::Numpad3:
    return "PageDown";
  case KeyCode::Numpad4:
    return "ArrowLeft";
  case KeyCode::Numpad6:
    return "ArrowRight";
  case KeyCode::Numpad7:
    return "Home";
  case KeyCode::Numpad8:
    return "ArrowUp";
  case KeyCode::Numpad9:
    return "PageUp";
  case KeyCode::NumpadDecimal:
    return "Delete";
  case KeyCode::NumpadEnter:
    return "Enter";
  default:
    return nullptr;
  }
}

} // namespace

std::string key_name(const kerv_window::PhysicalKey& key) {
  if (const auto* unidentified = std::get_if<kerv_window::UnidentifiedKey>(&key)) {
    return unidentified->name;
  }
  const KeyCode code = std::get<KeyCode>(key);
  std::string name(kerv_window::key_code_name(code));
  if (name.starts_with("Key")) {
    return kerv_codec::text::ascii_lower(std::string_view(name).substr(3));
  }
  if (name.starts_with("Digit")) {
    return name.substr(5);
  }
  if (const char* other = renamed(code)) {
    return other;
  }
  return name;
}

} // namespace kerv_app
