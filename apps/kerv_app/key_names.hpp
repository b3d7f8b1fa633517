// The names under which keys are compared, bound and recorded.
#pragma once

#include <string>

#include "kerv_window/key_code.hpp"

namespace kerv_app {

// Letters and digits by their character ("a", "7"), punctuation by its character, the
// numeric keypad by the navigation key or main-keyboard character printed on it, other keys
// by their standard code name; an unidentified key by the name it came with.
std::string key_name(const kerv_window::PhysicalKey& key);

} // namespace kerv_app
