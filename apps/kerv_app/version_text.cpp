#include "kerv_app/version_text.hpp"

#include "kerv_app/build_info.hpp"

#include <cstdio>

namespace kerv_app::replay_screens {

std::string version_title() {
    return "Kerv - v" + std::string(build_info::kVersion);
}

std::string version_line(std::optional<std::uint32_t> content_code, std::uint32_t empty_code) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X",
                  static_cast<unsigned>(content_code.value_or(empty_code)));
    return version_title() + " (code " + code +
           (content_code ? ", commit " : ", no imported content, commit ") +
           std::string(build_info::kCommit) + ")";
}

} // namespace kerv_app::replay_screens
