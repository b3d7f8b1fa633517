#include "kerv_app/mission_intent.hpp"

#include "kerv_app/value_text.hpp"
#include "kerv_codec/debug_text.hpp"

namespace kerv_app::mission {

std::expected<MissionIntent, std::string> parse_mission_intent(std::string_view text) {
    std::string word(cli::trim_space(text));
    for (char& c : word) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (word == "free")
        return MissionIntent::Free;
    if (word == "cap")
        return MissionIntent::Cap;
    if (word == "intercept")
        return MissionIntent::Intercept;
    if (word == "escort")
        return MissionIntent::Escort;
    if (word == "self-defense" || word == "self_defense" || word == "selfdefense")
        return MissionIntent::SelfDefense;
    if (word == "hold")
        return MissionIntent::Hold;
    return std::unexpected("unknown AI mission preset " + kerv_codec::debug_quoted_text(text) +
                           "; expected free, cap, intercept, escort, self-defense, hold");
}

} // namespace kerv_app::mission
