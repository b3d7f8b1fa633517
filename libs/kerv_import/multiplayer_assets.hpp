#pragma once
// The retail menu assets the multiplayer screens need: a membership test and a check that
// each is present and decodes.

#include "kerv_import/pack.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kerv_app::hud {

// 35 pictures, 23 dialogs and 3 menus, in checking order.
std::span<const std::string_view> multiplayer_asset_names();
// The 61 names, the three slider pictures and the chat, source and multiplayer cache tags
// (exact, case-sensitive).
bool is_multiplayer_asset(std::string_view name);
// Nothing when every asset is present and decodes; else the first failure's message.
std::optional<std::string> check_multiplayer_assets(const kerv_import::pack::AssetMap& map);

} // namespace kerv_app::hud
