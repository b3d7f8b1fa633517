#include "kerv_app/preview_modes.hpp"

#include "kerv_app/value_text.hpp"

#include <array>

namespace kerv_app::cockpit {

bool is_gunsight_preview_mode(std::string_view word) {
    static constexpr std::array<std::string_view, 19> kWords{
        "free",  "pinned", "tracked",   "outside", "range",       "close",         "mask",
        "nolos", "empty",  "returning", "gimbal",  "gimbal-text", "gimbal-bitmap", "zoom1",
        "zoom2", "zoom3",  "zoom4",     "zoom5",   "zoom6"};
    for (const std::string_view known : kWords) {
        if (word == known)
            return true;
    }
    if (word.starts_with("bloom"))
        return cli::read_f64(word.substr(5)).has_value();
    return false;
}

bool is_targeting_preview_mode(std::string_view word) {
    static constexpr std::array<std::string_view, 20> kWords{
        "lase",         "lase-off", "lase-mask",  "lase-mask-range", "lase-mask-terrain",
        "lase-pin",     "ready",    "slew",       "limit",           "tti",
        "impact",       "buddy",    "both",       "buddy-nosight",   "flir",
        "flir-tracked", "seeker",   "seeker-gbu", "seeker-centre",   "seeker-static"};
    for (const std::string_view known : kWords) {
        if (word == known)
            return true;
    }
    if (!word.starts_with("seeker-ttg:"))
        return false;
    // WEAPON:COUNT:TIME
    const auto parts = cli::split_all(word.substr(11), ':');
    return parts.size() == 3 && !parts[0].empty() && cli::read_u32(parts[1]).has_value() &&
           cli::read_f64(parts[2]).has_value();
}

} // namespace kerv_app::cockpit
