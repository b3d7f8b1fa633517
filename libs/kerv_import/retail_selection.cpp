#include "kerv_import/retail_selection.hpp"

#include "kerv_formats/codepage.hpp"
#include "kerv_formats/lib.hpp"
#include "kerv_import/aircraft_files.hpp"

#include <algorithm>
#include <array>

namespace kerv_import::retail_selection {

namespace {

using kerv_formats::aircraft::AircraftId;

constexpr std::array<std::string_view, 18> kOrdnanceScreenFiles{
    "&ARMWPN.5K",   "&ARMBLLT.5K",  "&ARMDRIP.11K", "QUIKMIS3.PIC", "QUIKMISS.DLG", "QUICK14.DLG",
    "QM_MENU.MNU",  "LOADORD.DLG",  "ARMPLANE.MNU", "ORD_AIR3.PIC", "FNTWPNB.PIC",  "FNTWPNY.PIC",
    "ARMFONT.PIC",  "SMLFONT.PIC",  "PANELFNT.PIC", "ROCKER00.PIC", "DIAL00.PIC",   "DIAL04.PIC"};

constexpr std::array<std::string_view, 9> kScores{
    "M_NORMAL.MUS", "M_AIR.MUS", "M_DANGER.MUS", "M_DECK.MUS", "M_LAUNCH.MUS",
    "M_HOME.MUS",   "M_EJECT.MUS", "M_SUCC.MUS", "M_VALK.MUS"};

// The reviewed samples the scores name that the numbered patterns below do not cover.
constexpr std::array<std::string_view, 12> kReviewedSamples{
    "XFI204CA.11K", "XFI204CB.11K", "XFI107B.11K", "XFI105B.11K", "AIR37A.11K", "AIR14A.11K",
    "XFI109B.11K",  "XFI104B.11K",  "AIR48A.11K",  "AIR26A.11K",  "AIR39A.11K", "FINAL6.11K"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool numbered_sample(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem) || !name.ends_with(".11K"))
        return false;
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - 4);
    return !digits.empty() && digits.size() <= 3 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr auto kReviewed = [] {
    std::array<AircraftId, kerv_formats::aircraft::kAircraftIdCount - 1> ids{};
    std::size_t out = 0;
    for (std::size_t i = 0; i < kerv_formats::aircraft::kAircraftIdCount; ++i)
        if (static_cast<AircraftId>(i) != AircraftId::Faxx)
            ids[out++] = static_cast<AircraftId>(i);
    return ids;
}();

} // namespace

bool is_ordnance_screen_resource(std::string_view name) {
    return name.ends_with(".PT") || name.ends_with(".JT") ||
           (name.starts_with("$") && name.ends_with(".PIC")) || listed(kOrdnanceScreenFiles, name);
}

bool is_music_resource(std::string_view name) {
    const std::string upper = kerv_formats::lib::ascii_upper(name);
    return listed(kScores, upper) || listed(kReviewedSamples, upper) ||
           numbered_sample(upper, "AIR") || numbered_sample(upper, "VALK");
}

std::span<const AircraftId> reviewed_aircraft() { return kReviewed; }

std::span<const std::string_view> music_scores() { return kScores; }

std::string second_hud_picture_name(AircraftId id) {
    // "~F18H.PIC" gives the HUD code "F18".
    std::string_view picture = kerv_app::assets::aircraft_hud_picture_name(id);
    picture.remove_prefix(1);
    picture.remove_suffix(5);
    return "~" + std::string(picture) + "_P.PIC";
}

std::vector<std::string> read_retail_text_lines(std::span<const std::uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0x1A});
    const std::string text =
        kerv_formats::codepage::decode_code_page_text(bytes.first(static_cast<std::size_t>(end - bytes.begin())));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find('\n', start);
        const bool last = stop == std::string::npos;
        if (last)
            stop = text.size();
        std::string line = text.substr(start, stop - start);
        if (!last && !line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = stop + 1;
    }
    return lines;
}

} // namespace kerv_import::retail_selection
