#include "kerv_import/multiplayer_assets.hpp"

#include "kerv_formats/pic.hpp"
#include "kerv_formats/ui.hpp"
#include "kerv_formats/ui/dialog.hpp"

#include <algorithm>
#include <array>

namespace kerv_app::hud {

namespace {

constexpr std::array<std::string_view, 61> kAssets{
    "MODEM3.PIC",   "NETIPX3.PIC",  "PANEL.PIC",    "EDGETL.PIC",   "EDGETR.PIC",   "EDGEBL.PIC",
    "EDGEBR.PIC",   "EDGELR.PIC",   "EDGETB.PIC",   "LISTLFT.PIC",  "LISTMID.PIC",  "LISTRT.PIC",
    "LISTHI.PIC",   "EDITL.PIC",    "EDITM.PIC",    "EDITR.PIC",    "PAGEBOX.PIC",  "CHECK00.PIC",
    "CHECK01.PIC",  "CHECK02.PIC",  "CHECK03.PIC",  "CHECK04.PIC",  "CHECK05.PIC",  "CHECK06.PIC",
    "PANELFND.PIC", "FONTDFT.PIC",  "FONTDFD.PIC",  "MPFONT.PIC",   "WHEELFNT.PIC", "ACTDFD0L.PIC",
    "ACTDFD0M.PIC", "ACTDFD0R.PIC", "ACTDFLD.PIC",  "MPSTATUS.PIC", "MC.PIC",
    "NEWNET.DLG",   "NETNEW.DLG",   "NETJOIN.DLG",  "NETTCP.DLG",   "NETCEDT.DLG",  "NETEDT.DLG",
    "NETBEDT.DLG",  "CALLSIGN.DLG", "EDITSIGN.DLG", "MODEM.DLG",    "MC_DELAY.DLG", "MC_DIST.DLG",
    "MC_DLG.DLG",   "MC_KILLS.DLG", "MC_KILLT.DLG", "MC_LIVES.DLG", "MC_NAME.DLG",  "MC_NAT2.DLG",
    "MC_NAT.DLG",   "MC_NATF.DLG",  "MC_SCR.DLG",   "MC_TIME.DLG",  "MC_WETH.DLG",
    "CHOOSEM.MNU",  "MULTI.MNU",    "MC_MENU.MNU"};

constexpr std::array<std::string_view, 6> kAlsoMembers{
    "SLIDETOP.PIC", "SLIDEMID.PIC", "SLIDEBOT.PIC", "KERV_CHAT_V1", "KERV_SOURCE_V1",
    "KERV_MULTIPLAYER_V1"};

// The decoder's message, or nothing when the bytes decode as the name's kind.
std::optional<std::string> decode_error(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    if (name.ends_with(".PIC")) {
        if (auto picture = kerv_formats::pic::decode_pic(bytes); !picture)
            return picture.error().message;
    } else if (name.ends_with(".DLG")) {
        if (auto dialog = kerv_formats::ui::dialog::read_dialog(bytes); !dialog)
            return dialog.error().message;
    } else if (auto menu = kerv_formats::ui::load_menu(bytes); !menu) {
        return menu.error().message;
    }
    return std::nullopt;
}

} // namespace

std::span<const std::string_view> multiplayer_asset_names() { return kAssets; }

bool is_multiplayer_asset(std::string_view name) {
    return std::find(kAssets.begin(), kAssets.end(), name) != kAssets.end() ||
           std::find(kAlsoMembers.begin(), kAlsoMembers.end(), name) != kAlsoMembers.end();
}

std::optional<std::string> check_multiplayer_assets(const kerv_import::pack::AssetMap& map) {
    for (const std::string_view name : kAssets) {
        const auto found = map.find(std::string(name));
        if (found == map.end())
            return "cache missing multiplayer " + std::string(name) + "; re-import media";
        if (auto error = decode_error(name, found->second))
            return "multiplayer " + std::string(name) + ": " + *error;
    }
    return std::nullopt;
}

} // namespace kerv_app::hud
