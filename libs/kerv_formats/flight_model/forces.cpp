// Lift, drag, weight components, body-velocity integration and envelope speeds of the native
// flight model, in the retail integer arithmetic.

#include "kerv_codec/numeric.hpp"
#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"

#include <algorithm>
#include <cmath>

namespace kerv_formats::flight_model {

using detail::abs32;
using detail::add32;
using detail::mul32;
using detail::neg32;
using detail::sub32;
using detail::to_i16;
using resource::invalid_data;

namespace {

constexpr std::string_view kNonpositiveStall = "nonpositive native lift stall speed";

// Clamps an acceleration to -(deceleration * 256)..(acceleration * 256).
std::int64_t clamp_acceleration(std::int64_t a, const AxisLimits& limits) {
    return std::clamp<std::int64_t>(a, -std::int64_t{limits.deceleration} * 256,
                                    std::int64_t{limits.acceleration} * 256);
}

std::int32_t clamp_to_range(std::int64_t v, const AxisLimits& limits) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::int64_t{limits.minimum} * 256,
                                                              std::int64_t{limits.maximum} * 256));
}

} // namespace

std::int32_t native_drag(const DragInputs& in, const DragProfile& drag,
                         const Deployables& deployables) {
    const std::int32_t base =
        std::max(std::max(mul32(in.speed_percent, in.drag_factor) / 200, in.glide), 16);

    const std::int32_t load = abs32(in.load_f8);
    std::int32_t extra = load > 256 ? mul32(sub32(load, 256), in.pull_drag) / 256 : 0;
    if (!deployables.on_ground) {
        extra = add32(extra, mul32(abs32(in.slip_offset), drag.rudder) / 256);
        extra = add32(extra, mul32(mul32(abs32(in.latch_s >> 8), drag.flaps), 6) / 20);
        extra = add32(extra, mul32(mul32(abs32(in.latch_t >> 8), drag.flaps), 4) / 40);
        if (deployables.gear)
            extra = add32(extra, drag.gear);
    }

    std::int32_t result = mul32(base, in.full_thrust);
    std::int32_t sum = extra;
    if (deployables.flaps)
        sum = add32(sum, drag.flaps);
    if (deployables.air_brakes)
        sum = add32(sum, drag.airbrake);
    if (deployables.bay)
        sum = add32(sum, drag.bay);
    if (sum != 0)
        result = add32(result, mul32(mul32(in.speed_percent, in.weight) / 100, sum));

    if (deployables.on_ground) {
        if (deployables.gear) {
            const std::int32_t braking = deployables.air_brakes ? 50 : 20;
            result = add32(result, mul32(mul32(braking, drag.wheel) / 100, in.weight));
        } else {
            result = add32(result, mul32(in.weight, 384));
        }
    }
    return result;
}

FormatResult<std::int32_t> native_lift(const LiftInputs& in, const Deployables& deployables) {
    if (in.stall_speed_fps < 1)
        return invalid_data(kNonpositiveStall);
    const std::int32_t speed = in.forward_f8 >> 8;
    if (speed < in.minimum_speed_fps)
        return 0;

    std::int32_t k = 256;
    if (deployables.flaps) {
        std::int32_t flaps = in.flaps_lift;
        if (deployables.gear) {
            flaps = to_i16(mul32(in.speed_percent, in.flaps_lift) / 100);
            if (deployables.on_ground)
                flaps >>= 1;
        }
        k = flaps + 256;
    }
    const std::int32_t taper_speed = add32(in.stall_speed_fps, std::min(in.stall_speed_fps, 146));
    std::int32_t j = mul32(k, in.commanded_load) / 256;
    if (taper_speed > speed) {
        const std::int64_t tapered = std::int64_t{speed} * j / taper_speed;
        if (!detail::fits_i32(tapered))
            return invalid_data(detail::kQuotientOverflow);
        j = std::max(static_cast<std::int32_t>(tapered), 160);
    }
    return mul32(j, in.weight);
}

FormatResult<std::array<std::int32_t, 3>>
native_weight_components(std::int32_t weight, std::int16_t sin_pitch, std::int16_t cos_pitch,
                         std::int16_t sin_bank, std::int16_t cos_bank) {
    const std::int64_t w = detail::shl32(weight, 8);
    const std::int64_t along = std::int64_t{sin_pitch} * w / 32767;
    const std::int64_t side = std::int64_t{mul32(cos_pitch, sin_bank) / 32767} * w / 32767;
    const std::int64_t down = std::int64_t{mul32(cos_pitch, cos_bank) / 32767} * w / 32767;
    if (!detail::fits_i32(along) || !detail::fits_i32(side) || !detail::fits_i32(down))
        return invalid_data(detail::kQuotientOverflow);
    return std::array<std::int32_t, 3>{neg32(static_cast<std::int32_t>(along)),
                                       static_cast<std::int32_t>(side),
                                       static_cast<std::int32_t>(down)};
}

FormatResult<std::int32_t> native_axis_velocity(std::int32_t velocity, std::int32_t acceleration,
                                                const AxisLimits& limits, bool decay,
                                                std::int16_t elapsed) {
    if (!limits.valid())
        return invalid_data("invalid native velocity limits");
    if (elapsed < 0)
        return invalid_data("negative native elapsed time");
    const std::int64_t a = clamp_acceleration(acceleration, limits);
    const std::int64_t b = (std::int64_t{elapsed} * a) >> 8;
    std::int64_t next = 0;
    if (!decay)
        next = velocity + b;
    else if (velocity >= 0)
        next = std::max<std::int64_t>(velocity - b, 0);
    else
        next = std::min<std::int64_t>(velocity + b, 0);
    return clamp_to_range(next, limits);
}

FormatResult<Velocity> native_velocity_limits(const Velocity& velocity, const NativeForces& forces,
                                              std::int32_t weight, VelocityLimits limits,
                                              bool quarter, bool grounded, std::int16_t elapsed) {
    if (weight < 32 || elapsed < 0)
        return invalid_data("invalid native weight/time");
    for (const AxisLimits& axis : limits) {
        if (!axis.valid())
            return invalid_data("invalid native velocity limits");
    }
    const std::int64_t dt = elapsed;
    Velocity v = velocity;

    // Side and down motion damps toward 0.
    for (std::int32_t* x : {&v.side, &v.down}) {
        const std::int32_t k = std::min(std::max(abs32(*x) / 2, 256), 16384);
        const std::int32_t step = (k * elapsed) >> 8;
        *x = *x >= 0 ? std::max(*x - step, 0) : std::min(*x + step, 0);
    }

    const std::int32_t mass = weight >> 5;
    const std::int64_t drag = clamp_acceleration(forces[0] / mass, limits[0]);
    const std::int64_t b = (dt * drag) >> 8;
    std::int64_t forward = v.forward;
    forward = forward >= 0 ? std::max<std::int64_t>(forward - b, 0)
                           : std::min<std::int64_t>(forward + b, 0);
    forward = clamp_to_range(forward, limits[0]);

    if (quarter)
        limits[0].acceleration = static_cast<std::int16_t>(limits[0].acceleration >> 2);
    KERV_TRY(const std::int32_t thrust, native_quotient(forces[1], mass));
    forward =
        clamp_to_range(forward + ((dt * clamp_acceleration(thrust, limits[0])) >> 8), limits[0]);
    v.forward = static_cast<std::int32_t>(forward);

    KERV_TRY(const std::int32_t side_a, native_quotient(forces[2], mass));
    KERV_TRY(v.side, native_axis_velocity(v.side, side_a, limits[1], false, elapsed));
    KERV_TRY(const std::int32_t down_a, native_quotient(forces[3], mass));
    KERV_TRY(v.down, native_axis_velocity(v.down, down_a, limits[2], false, elapsed));
    if (grounded && v.down >= 0)
        v.down = 0;
    return v;
}

FormatResult<LiftStallOutput> native_lift_stall_step(const NativeSineTable& sine,
                                                     const LiftStallAirframe& airframe,
                                                     const LiftStallState& state) {
    const std::int16_t upper = airframe.upper_speed_fps;
    KERV_TRY(const std::int32_t percent,
             native_upper_speed_bound(state.velocity.forward, state.altitude_f8, upper));

    std::int32_t thrust_down = 0;
    std::int32_t thrust_forward = 0;
    if (state.fuel_f8 >= 1 && state.throttle >= 1) {
        const auto throttle =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(state.throttle) >> 8);
        const std::int32_t net = std::max(sub32(mul32(throttle, state.engine_power) / 100,
                                                mul32(state.velocity.forward >> 8, 128) / upper),
                                          0);
        const SinCos sc = native_sin_cos(sine, state.thrust_angle);
        thrust_down = mul32(mul32(sc.sin, net) / 32767, airframe.present_thrust);
        thrust_forward = mul32(mul32(sc.cos, net) / 32767, airframe.present_thrust);
    }

    const std::int32_t load = state.mode == 2 ? 256 : state.load_f8;
    const DragInputs drag_in{
        percent, airframe.drag_factor, airframe.full_thrust, state.glide,   state.weight,
        load,    airframe.pull_drag,   state.slip_offset,    state.latch_s, state.latch_t};
    const std::int32_t drag = native_drag(drag_in, airframe.drag, state.deployables);

    const LiftInputs lift_in{state.velocity.forward,
                             state.minimum_speed_fps,
                             state.lift_stall_speed_fps,
                             state.commanded_load,
                             percent,
                             state.weight,
                             airframe.flaps_lift};
    KERV_TRY(const std::int32_t lift, native_lift(lift_in, state.deployables));

    const SinCos pitch = native_sin_cos(sine, state.pitch);
    const SinCos bank = native_sin_cos(sine, static_cast<std::uint16_t>(0u - state.bank));
    KERV_TRY(const auto weight,
             native_weight_components(state.weight, pitch.sin, pitch.cos, bank.sin, bank.cos));

    LiftStallOutput out;
    out.drag = drag;
    out.forward_force = add32(thrust_forward, weight[0]); // weight[0] is minus the along part
    out.side_force = weight[1];
    out.down_force = sub32(add32(weight[2], thrust_down), lift);
    const NativeForces forces{out.drag, out.forward_force, out.side_force, out.down_force};
    const bool grounded = state.deployables.on_ground;
    KERV_TRY(out.velocity,
             native_velocity_limits(state.velocity, forces, state.weight, airframe.velocity,
                                    state.deployables.gear && grounded, grounded, state.elapsed));
    out.load_f8 = load;
    out.lift = lift;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Envelopes.

namespace {

struct IntPoint {
    std::int32_t speed = 0;
    std::int32_t altitude = 0;
};

bool whole_i32(double v) {
    return std::isfinite(v) && std::floor(v) == v && v >= -2147483648.0 && v <= 2147483647.0;
}

FormatResult<std::int32_t> segment_speed(const IntPoint& from, const IntPoint& to, std::int32_t h) {
    const std::int64_t rise = std::int64_t{to.altitude} - from.altitude;
    if (rise == 0)
        return invalid_data(detail::kDivisionByZero);
    // The product can pass 64 bits for extreme points; h lies between the two altitudes, so the
    // quotient is at most the speed difference and always fits.
    const std::int64_t q = kerv_codec::muldiv_i64(std::int64_t{h} - from.altitude,
                                                  std::int64_t{to.speed} - from.speed, rise);
    if (!detail::fits_i32(q))
        return invalid_data(detail::kQuotientOverflow);
    return add32(from.speed, static_cast<std::int32_t>(q));
}

} // namespace

FormatResult<EnvelopeIntersections>
native_envelope_intersections(const aircraft::Envelope& envelope, std::int32_t altitude_f8,
                              bool quarter, std::uint32_t structural_pair) {
    const auto& points = envelope.points;
    if (points.size() < 2 || points.size() > 20)
        return invalid_data("envelope needs authored chains");
    std::vector<IntPoint> chain;
    chain.reserve(points.size());
    for (const auto& p : points) {
        if (!whole_i32(p.speed) || !whole_i32(p.altitude_ft))
            return invalid_data("envelope needs authored chains");
        chain.push_back(
            {static_cast<std::int32_t>(p.speed), static_cast<std::int32_t>(p.altitude_ft)});
    }

    std::size_t top = 0;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (chain[i].altitude >= chain[top].altitude)
            top = i;
    }
    const std::int32_t h = altitude_f8 >> 8;

    EnvelopeIntersections out;
    if (chain[top].altitude < h) {
        out.lower = chain[top].speed;
        out.upper = chain[top].speed;
    } else {
        std::size_t lower_segment = chain.size();
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            if (chain[i].altitude <= h && chain[i + 1].altitude >= h) {
                lower_segment = i;
                break;
            }
        }
        std::size_t upper_segment = chain.size();
        for (std::size_t i = top; i + 1 < chain.size(); ++i) {
            if (chain[i].altitude >= h && chain[i + 1].altitude <= h) {
                upper_segment = i;
                break;
            }
        }
        if (lower_segment == chain.size())
            return invalid_data("no lower native envelope intersection");
        if (upper_segment == chain.size())
            return invalid_data("no upper native envelope intersection");
        KERV_TRY(out.lower, segment_speed(chain[lower_segment], chain[lower_segment + 1], h));
        KERV_TRY(out.upper, segment_speed(chain[upper_segment], chain[upper_segment + 1], h));
        if (quarter && envelope.g >= -1 && envelope.g <= 1)
            out.lower = sub32(out.lower, out.lower >> 2);
    }

    const std::int32_t low = to_i16(structural_pair & 0xFFFFu);
    const std::int32_t high = to_i16(structural_pair >> 16);
    out.structural = altitude_f8 > 9215999 ? high : low + mul32(high - low, h) / 36000;
    return out;
}

FormatResult<EnvelopeClassification>
native_1g_envelope(std::span<const aircraft::Envelope> envelopes, std::uint32_t structural_pair,
                   std::int32_t load_f8, std::int32_t altitude_f8, std::int32_t speed_f8,
                   bool quarter, std::uint32_t options) {
    const aircraft::Envelope* one_g = aircraft::find_envelope(envelopes, 1);
    if (one_g == nullptr)
        return invalid_data("missing native 1G envelope");
    if (one_g->points.empty())
        return invalid_data("empty native 1G envelope");

    EnvelopeClassification out;
    out.reference_speed = kerv_codec::sat_cast<std::int32_t>(one_g->points.front().speed);
    const std::int32_t g = load_f8 >> 8;
    const std::int32_t v = speed_f8 >> 8;

    const auto classify = [&](std::int64_t level) -> FormatResult<std::uint8_t> {
        const aircraft::Envelope* envelope = aircraft::find_envelope(envelopes, level);
        if (envelope == nullptr)
            return std::uint8_t{1};
        KERV_TRY(const EnvelopeIntersections cut,
                 native_envelope_intersections(*envelope, altitude_f8, quarter, structural_pair));
        if (v < cut.lower)
            return std::uint8_t{1};
        if (v >= cut.structural)
            return std::uint8_t{3};
        return static_cast<std::uint8_t>(v < cut.upper ? 0 : 2);
    };

    std::int64_t adjust = 0;
    if ((options & (1u << 5)) != 0)
        adjust = load_f8 >= 512 ? -1 : (load_f8 < -256 ? 1 : 0);
    KERV_TRY(out.class_a, classify(std::int64_t{g} + adjust));
    KERV_TRY(out.class_b, classify(load_f8 > 255 ? std::min(g, 2) : 0));

    const aircraft::Envelope* present = aircraft::find_envelope(envelopes, g);
    if (present == nullptr)
        return invalid_data("missing native severity/clean envelopes");
    KERV_TRY(const EnvelopeIntersections severity,
             native_envelope_intersections(*present, altitude_f8, quarter, structural_pair));
    KERV_TRY(const EnvelopeIntersections clean,
             native_envelope_intersections(*one_g, altitude_f8, quarter, structural_pair));
    out.severity_speed = std::max(severity.lower, 1);
    out.clean_speed = std::max(clean.lower, 1);
    return out;
}

} // namespace kerv_formats::flight_model
