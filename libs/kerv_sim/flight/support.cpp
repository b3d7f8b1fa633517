#include "kerv_sim/flight/support.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_sim/math.hpp"

namespace kerv_sim::flight::support {

namespace fm = kerv_formats::flight_model;

kerv_formats::FormatResult<std::int32_t> radians_to_native_fixed8(double angle_rad) {
    return fm::to_native_fixed8(angle_rad * math::kDegreesPerRadian);
}

kerv_formats::FormatResult<fm::NativeTables>
native_tables_from_bytes(std::span<const std::uint8_t> sine_bytes,
                         std::span<const std::uint8_t> atan_bytes) {
    KERV_TRY(fm::NativeSineTable sine, fm::native_sine_table_check(sine_bytes));
    KERV_TRY(fm::NativeAtanTable atan, fm::native_atan_table_check(atan_bytes));
    return fm::NativeTables{atan, sine};
}

} // namespace kerv_sim::flight::support
