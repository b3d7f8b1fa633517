// Feeds arbitrary bytes to the readers of placed things: surface units, static objects and
// parked aircraft, and to the lookups their callers make on a unit.

#include "kerv_formats/parked_aircraft.hpp"
#include "kerv_formats/static_object.hpp"
#include "kerv_formats/surface_unit.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace kf = kerv_formats;
    const kf::Resource bytes(data, size);
    if (auto unit = kf::surface_unit::read_nt_unit(bytes)) {
        (void)kf::surface_unit::alternate_shape_name(unit->obj_class, unit->shape);
        if (size > 0)
            (void)kf::static_object::surface_layout_row(data[0], unit->hardpoints.size());
    }
    (void)kf::static_object::read_ot_static(bytes);
    (void)kf::parked_aircraft::read_parked_aircraft(bytes);
    return 0;
}
