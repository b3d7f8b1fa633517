#include "kerv_app/key_names.hpp"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "kerv_window/sdl_event_loop.hpp"

namespace kerv_app {
namespace {

// Names as the window system delivers the keys: from SDL scancodes.
TEST(KeyNames, NamesOfScancodes) {
  struct Case {
    SDL_Scancode scancode;
    std::string_view name;
  };
  const Case cases[] = {
      {SDL_SCANCODE_Z, "z"},
      {SDL_SCANCODE_A, "a"},
      {SDL_SCANCODE_0, "0"},
      {SDL_SCANCODE_7, "7"},
      {SDL_SCANCODE_KP_5, "Numpad5"},
      {SDL_SCANCODE_KP_PLUS, "="},
      {SDL_SCANCODE_EQUALS, "="},
      {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
      {SDL_SCANCODE_KP_MINUS, "-"},
      {SDL_SCANCODE_KP_DIVIDE, "/"},
      {SDL_SCANCODE_KP_0, "Insert"},
      {SDL_SCANCODE_KP_2, "ArrowDown"},
      {SDL_SCANCODE_KP_9, "PageUp"},
      {SDL_SCANCODE_KP_PERIOD, "Delete"},
      {SDL_SCANCODE_KP_ENTER, "Enter"},
      {SDL_SCANCODE_BACKSLASH, "\\"},
      {SDL_SCANCODE_APOSTROPHE, "'"},
      {SDL_SCANCODE_GRAVE, "Backquote"},
      {SDL_SCANCODE_SPACE, "Space"},
      {SDL_SCANCODE_F1, "F1"},
      {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_name(kerv_window::physical_key_from_sdl_scancode(c.scancode)), c.name)
        << "scancode " << int{c.scancode};
  }
}

TEST(KeyNames, UnidentifiedKeyKeepsItsName) {
  EXPECT_EQ(key_name(kerv_window::UnidentifiedKey{"Q"}), "Q");
}

} // namespace
} // namespace kerv_app
