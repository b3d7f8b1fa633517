#include "kerv_sim/native/step.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model.hpp"

namespace kerv_sim::native::step {

kerv_formats::FormatResult<std::int32_t>
native_ground_clearance(const flight::input::GroundSample& sample, std::int32_t altitude_f8) {
    KERV_TRY(const std::int32_t height_f8,
             kerv_formats::flight_model::to_native_fixed8(sample.height_ft));
    if (!(std::int64_t{height_f8} + 256 < std::int64_t{altitude_f8}))
        return kerv_formats::resource::invalid_data(
            kerv_formats::flight_model::tick::kTerrainContact);
    return height_f8;
}

} // namespace kerv_sim::native::step
