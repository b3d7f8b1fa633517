// Resource conversion on arbitrary bytes. The first byte picks the resource name (and so the
// analysis), the second the profile names the music record compares with; the rest is the
// resource. A record that is made must be one JSON object with every string closed and no raw
// control byte, and a music sample's WAV preview must have its exact size.
#include "kerv_extract/analysis.hpp"
#include "kerv_extract/records.hpp"
#include "kerv_extract/wav.hpp"
#include "kerv_formats/pcm.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 16> kNames = {
    "M_AIR.MUS", "XFI105B.11K", "AIR003.11K", "F18.PT",   "RAFALE.PT", "AIM9M.JT",
    "RADAR.SEE", "JAM.ECM",     "F18.SH",     "RAF.SH",   "TANK.GAS",  "UKR.T2",
    "UKR.MM",    "M1.M",        "MIG29.PT",   "OTHER.DAT",
};

constexpr std::array<std::string_view, 3> kProfileNames = {"AIR003.11K", "AIR012.11K",
                                                           "M_AIR.MUS"};

// Brackets balance outside strings, strings close, and no byte below 0x20 stands in a string.
bool well_formed_json(std::string_view text) {
    if (text == "null")
        return true;
    if (text.empty() || text.front() != '{' || text.back() != '}')
        return false;
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (in_string) {
            if (c < 0x20)
                return false;
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        if (depth < 0 || (depth == 0 && i + 1 != text.size()))
            return false;
    }
    return depth == 0 && !in_string;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string_view name = kNames[data[0] % kNames.size()];
    std::set<std::string> profile;
    for (std::size_t i = 0; i < kProfileNames.size(); ++i)
        if ((data[1] >> i) & 1)
            profile.emplace(kProfileNames[i]);
    const kerv_formats::Resource bytes(data + 2, size - 2);

    auto record = kerv_extract::analysis::convert_resource(name, bytes, profile);
    if (record && !well_formed_json(*record))
        __builtin_trap();

    // The resource's bytes as a name: every text the report holds goes through json_string.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!well_formed_json("{\"n\":" + kerv_extract::records::json_string(text) + "}"))
        __builtin_trap();

    if (kerv_extract::wav::wants_preview(name)) {
        auto sound = kerv_formats::pcm::read_pcm_sound(name, bytes);
        if (sound) {
            const std::size_t samples = sound->samples.size();
            const auto preview = kerv_extract::wav::pcm_to_wav(*sound);
            if (preview.size() != 44 + samples + samples % 2)
                __builtin_trap();
        }
    }
    return 0;
}
