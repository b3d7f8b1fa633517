#include "kerv_app/replay_values.hpp"

#include "kerv_app/value_text.hpp"

#include <array>

namespace kerv_app::replay_viewer {

std::expected<std::vector<PanelKind>, std::string> parse_replay_panels(std::string_view text) {
    static constexpr std::array<std::string_view, 5> kNames{"thought", "telemetry", "guidance",
                                                            "comms", "menu"};
    std::vector<PanelKind> panels;
    for (const std::string_view raw : cli::split_all(text, ',')) {
        const std::string_view piece = cli::trim_space(raw);
        if (piece.empty())
            continue;
        bool known = false;
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (piece == kNames[i]) {
                panels.push_back(static_cast<PanelKind>(i));
                known = true;
            }
        }
        if (!known)
            return std::unexpected("unknown replay panel " + std::string(piece) +
                                   ": use thought, telemetry, guidance, comms or menu");
    }
    return panels;
}

std::expected<ReplayUi, std::string> parse_replay_ui_parts(std::string_view text) {
    ReplayUi ui{false, false, false, false, false, false, false, false};
    for (const std::string_view raw : cli::split_all(text, ',')) {
        const std::string_view piece = cli::trim_space(raw);
        if (piece.empty() || piece == "none")
            continue;
        if (piece == "labels")
            ui.labels = true;
        else if (piece == "timer")
            ui.timer = true;
        else if (piece == "comms")
            ui.comms = true;
        else if (piece == "subtitles")
            ui.subtitles = true;
        else if (piece == "trails")
            ui.trails = true;
        else if (piece == "marks")
            ui.marks = true;
        else if (piece == "banner")
            ui.banner = true;
        else
            return std::unexpected("unknown replay interface part " + std::string(piece) +
                                   ": use labels, timer, trails, marks, banner, comms or "
                                   "subtitles");
    }
    return ui;
}

std::expected<LookAt, std::string> parse_look_at_subject(std::string_view text) {
    const auto refused = [&] {
        return std::unexpected(std::string(text) +
                               " is not an object: use aircraft:ID, ground:ID or weapon:ID");
    };
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return refused();
    const auto id = cli::read_u32(cli::trim_space(text.substr(colon + 1)));
    if (!id)
        return refused();
    const std::string_view kind = cli::trim_space(text.substr(0, colon));
    if (kind == "aircraft")
        return LookAt{SubjectKind::Aircraft, *id};
    if (kind == "weapon")
        return LookAt{SubjectKind::Weapon, *id};
    if (kind == "ground")
        return LookAt{SubjectKind::Ground, *id};
    return refused();
}

} // namespace kerv_app::replay_viewer

namespace kerv_app::replay_screens {

std::expected<std::uint8_t, std::string> parse_replay_menu_page(std::string_view text) {
    static constexpr std::array<std::string_view, 7> kPages{"?",        "pref",  "time",    "help",
                                                            "graphics", "sound", "controls"};
    for (std::size_t i = 0; i < kPages.size(); ++i) {
        if (text == kPages[i])
            return static_cast<std::uint8_t>(i);
    }
    return std::unexpected("unknown replay menu page " + std::string(text) +
                           ": use ?, pref, time, help, graphics, sound or controls");
}

} // namespace kerv_app::replay_screens
