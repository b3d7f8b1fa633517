// The pull offset and turn rate as the flight report asks for them, expressed through the
// shared load-follow and rate-over-speed routines so that there is one implementation of each.

#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"

namespace kerv_formats::flight_model {

std::int32_t native_pull_offset_step(std::int32_t offset, std::int32_t load_f8, std::int16_t gpull,
                                     std::int16_t rate) {
    return native_load_follow(offset, load_f8, gpull, rate);
}

FormatResult<std::int32_t> native_turn_rate(std::int32_t load_f8, std::int32_t speed_fps) {
    return native_rate_over_speed(detail::to_i16(load_f8), speed_fps);
}

} // namespace kerv_formats::flight_model
