// Runs the surface selection over a handful of resources cut from arbitrary bytes: the input is
// split at 0xFF bytes, and the parts take fixed names in turn (a template, a theater map, unit,
// static object and aircraft records, a shape, a weapon record and a "&" name).

#include "kerv_formats/surface_set.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ss = kerv_formats::surface_set;
    constexpr std::array<std::string_view, 8> kNames = {
        "~QTAAA.M", "UKR.MM", "ZSU23.NT", "DEST.OT", "B747.PT", "ZSU23.SH", "ZSU23.JT", "&ART"};
    ss::ResourceMapSource::Resources resources;
    std::size_t part = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && part < kNames.size(); ++i) {
        if (i == size || data[i] == 0xFF) {
            resources[std::string(kNames[part])].assign(data + start, data + i);
            ++part;
            start = i + 1;
        }
    }
    const ss::ResourceMapSource source(resources);
    if (const auto selection = ss::select_surface_units(source))
        (void)ss::surface_record_count(*selection, ss::SurfaceRecordKind::Nt);
    return 0;
}
