#pragma once
// Texts quoted for messages: in double quotes, with quotes, backslashes and control characters
// escaped, so that a value typed by the user shows exactly and on one line.

#include <string>
#include <string_view>

namespace kerv_codec {

// `"text"`: \" \\ \n \r \t \0, other control characters as \u{hex}.
std::string debug_quoted_text(std::string_view text);

} // namespace kerv_codec
