// Ground contact of a native tick in the retail integer arithmetic: the touchdown judgement,
// settling onto the ground and rolling on the wheels.

#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"

#include <algorithm>

namespace kerv_formats::flight_model {

using detail::add32;
using detail::mul32;
using detail::step_to;
using detail::sub32;
using resource::invalid_data;

FormatResult<ContactResult> native_contact_timing(const GroundState& state,
                                                  const ContactInputs& in) {
    if (in.elapsed < 0)
        return invalid_data("negative contact elapsed time");
    ContactResult out{state, false, false, 0};
    if (!in.in_contact)
        return out;
    GroundState& g = out.state;
    const std::int32_t dt = in.elapsed;
    const std::int32_t ground = in.ground_f8;
    out.active = true;

    out.code = 6;
    if (in.judging)
        out.code = native_departure_thresholds(in.limits, in.bank_f8, g.pitch_f8, in.forward_f8,
                                               in.side_f8, in.vertical_fps);
    if (in.judging && out.code == 0 && !in.refused) {
        out.touchdown = true;
        g.vertical = {0, 0};
        if (g.height_f8 > ground && ground > add32(g.height_f8, in.sink_term_f8)) {
            const std::int32_t settle = std::clamp(
                mul32(6, sub32(sub32(ground, in.sink_term_f8), g.height_f8)), 7680, 30720);
            g.settle_speed = std::max(g.settle_speed, settle);
        }
        g.touchdown_marker = 128;
    }
    g.highest = std::max(g.highest, in.seen);

    if (g.settle_speed > 0) {
        g.height_f8 = std::max(sub32(g.height_f8, mul32(g.settle_speed, dt) >> 8), ground);
        g.settle_speed =
            g.height_f8 > ground ? std::max(sub32(g.settle_speed, mul32(dt, 60)), 0) : 0;
    }

    if (in.wheels_down) {
        if (g.height_f8 < ground) {
            g.height_f8 = step_to(g.height_f8, ground, mul32(dt, 90));
        } else if (g.height_f8 > ground) {
            const std::int32_t d = sub32(in.first_angle, in.second_angle);
            std::int32_t drop = 0;
            if (d < -73)
                drop = 45 * dt;
            else if (d <= -45)
                drop = dt * (((-44 - d) * 45) / 29);
            g.height_f8 = std::max(sub32(g.height_f8, drop), ground);
        }
        const std::int32_t slope =
            detail::degrees_from_angle(-std::int32_t{static_cast<std::int16_t>(in.ground_angle)});
        g.pitch_f8 = step_to(g.pitch_f8, slope, mul32(dt, 180));
        g.further[0] = 0;
        g.further[1] = std::min(g.further[1], 0);
    }

    if ((out.code == 5 || out.code == 6) && in.crash)
        out.code = 7;
    return out;
}

} // namespace kerv_formats::flight_model
