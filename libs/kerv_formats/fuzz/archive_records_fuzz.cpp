// The readers that walk QXLIB archives by name on arbitrary archive files: the aircraft profile
// loader (aircraft, weapon and equipment records closed over their references) and the surface
// selection (unit, static object and parked aircraft records and their shapes).

#include "kerv_formats/aircraft_profile.hpp"
#include "kerv_formats/lib.hpp"
#include "kerv_formats/surface_set.hpp"
#include "scratch_file.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace kf = kerv_formats;
    static const kerv_fuzz::ScratchFile scratch("archive", ".lib");
    auto archive = kerv_fuzz::open_scratch_archive(scratch, data, size);
    if (!archive)
        return 0;
    const std::array<kf::lib::LibArchive, 1> archives{std::move(*archive)};
    // An archive with an odd number of entries goes to the aircraft profile loader (for the
    // aircraft whose records it holds, else the first, every combat record closed over), one
    // with an even number to the surface selection.
    if (archives[0].entries().size() % 2 == 1) {
        std::vector<kf::aircraft::AircraftId> identities;
        for (const kf::aircraft::AircraftId id : kf::aircraft::all_aircraft_ids())
            if (archives[0].entries().contains(std::string(kf::aircraft::aircraft_pt_resource(id))))
                identities.push_back(id);
        if (identities.empty())
            identities.push_back(kf::aircraft::all_aircraft_ids().front());
        (void)kf::aircraft_profile::load_aircraft_profile(archives, identities, true);
    } else {
        const kf::surface_set::LibArchiveSource source(archives);
        (void)kf::surface_set::select_surface_units(source);
    }
    return 0;
}
