// The event loop over SDL2 (X11 here): windows, input translation, redraws and wake-ups.
#pragma once

#include <expected>

#include "kerv_window/event_loop.hpp"

namespace kerv_window {

// The physical key of an SDL scancode; an unknown scancode is unidentified with SDL's name.
PhysicalKey physical_key_from_sdl_scancode(int scancode);

// Starts SDL's video, runs the loop with `handler` until it exits, then closes every window
// and SDL. Fails before calling the handler when SDL cannot start.
std::expected<void, WindowError> run_sdl_event_loop(AppHandler& handler);

} // namespace kerv_window
