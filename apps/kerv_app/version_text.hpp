#pragma once
// The texts that identify the build: the short title and the full line with the content code
// of the imported data and the commit.

#include <cstdint>
#include <optional>
#include <string>

namespace kerv_app::replay_screens {

// "Kerv - v0.2.1".
std::string version_title();

// The title, " (code XXXXXXXX, commit <commit>)"; without a content code, the empty content
// list's code and ", no imported content, commit ".
std::string version_line(std::optional<std::uint32_t> content_code, std::uint32_t empty_code);

} // namespace kerv_app::replay_screens
