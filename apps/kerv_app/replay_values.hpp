#pragma once
// Values of the replay viewer's starting settings as the command line gives them: open panels,
// interface parts, the object looked at and the Escape menu page.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_app::replay_viewer {

enum class PanelKind : std::uint8_t { Thought, Telemetry, Guidance, Comms, Menu };

// Comma list, pieces trimmed, empty pieces skipped, order and duplicates kept.
std::expected<std::vector<PanelKind>, std::string> parse_replay_panels(std::string_view text);

struct ReplayUi {
    bool clean = false;
    bool labels = true;
    bool timer = true;
    bool comms = false;
    bool subtitles = true;
    bool trails = false;
    bool marks = true;
    bool banner = true;
    bool operator==(const ReplayUi&) const = default;
};

// Every part off but those listed; "none" and empty pieces change nothing.
std::expected<ReplayUi, std::string> parse_replay_ui_parts(std::string_view text);

enum class SubjectKind : std::uint8_t { Aircraft = 0, Weapon = 1, Ground = 2, None = 4 };

struct LookAt {
    SubjectKind kind = SubjectKind::None;
    std::uint32_t id = 0;
    bool operator==(const LookAt&) const = default;
};

// "KIND:ID", both parts trimmed.
std::expected<LookAt, std::string> parse_look_at_subject(std::string_view text);

// The starting settings of a watched replay.
struct ViewerSettings {
    std::optional<std::uint64_t> start_tick;
    std::optional<double> playback_speed;
    std::vector<PanelKind> open_panels;
    std::optional<std::uint32_t> followed_aircraft;
    LookAt look_at;
    ReplayUi ui;
    std::optional<std::uint8_t> starting_view;
    bool follow_drone = false;
    // 0 "?" to 6 "controls"; 7 none.
    std::uint8_t menu_page = 7;
    bool operator==(const ViewerSettings&) const = default;
};

} // namespace kerv_app::replay_viewer

namespace kerv_app::replay_screens {

// "?" 0, "pref" 1, "time" 2, "help" 3, "graphics" 4, "sound" 5, "controls" 6; exact.
std::expected<std::uint8_t, std::string> parse_replay_menu_page(std::string_view text);

} // namespace kerv_app::replay_screens
