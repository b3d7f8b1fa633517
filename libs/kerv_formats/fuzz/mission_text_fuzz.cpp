// The retail text readers on arbitrary bytes: mission texts (.MT), map layouts and their
// metadata. The first byte picks the name a layout is read under.
#include "kerv_formats/mission.hpp"
#include "kerv_formats/mission_text.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const kerv_formats::Resource text(data + 1, size - 1);
    const char* names[] = {"UKR.MM", "kurile.m", "~TVIET2.MM", "bad name"};
    (void)kerv_formats::mission_text::read_mission_text(text);
    const auto layout = kerv_formats::mission::read_mission_layout(names[data[0] % 4], text);
    if (layout) {
        for (const auto& placement : layout->placements) {
            if (placement.nationality.has_value() != placement.resolved_nationality.has_value() ||
                placement.resolved_nationality.value_or(0) > 255)
                __builtin_trap();
        }
    }
    const auto metadata = kerv_formats::mission::read_mission_metadata(text);
    if (metadata && metadata->placements.size() > kerv_formats::mission::kMaxTmapPlacements)
        __builtin_trap();
    return 0;
}
