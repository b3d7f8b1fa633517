#include "kerv_window/key_code.hpp"

#include <array>

namespace kerv_window {

std::string_view key_code_name(KeyCode code) {
  static constexpr std::array<std::string_view, 0
#define KERV_KEY_COUNT(name) +1
                                                    KERV_KEY_CODES(KERV_KEY_COUNT)
#undef KERV_KEY_COUNT
                                  >
      names{
#define KERV_KEY_NAME(name) #name,
          KERV_KEY_CODES(KERV_KEY_NAME)
#undef KERV_KEY_NAME
      };
  const auto index = static_cast<std::size_t>(code);
  return index < names.size() ? names[index] : std::string_view("Unidentified");
}

} // namespace kerv_window
