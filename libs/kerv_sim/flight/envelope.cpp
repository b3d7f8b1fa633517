#include "kerv_sim/flight/envelope.hpp"

#include "kerv_sim/atmosphere.hpp"
#include "kerv_sim/math.hpp"
#include "kerv_sim/order.hpp"

#include <bit>
#include <cstddef>
#include <limits>
#include <utility>

namespace kerv_sim::flight::envelope {

namespace {

using order::total_order_key;

std::optional<std::pair<double, double>> bounds_at(const Envelope& envelope, double altitude_ft) {
    return kerv_formats::aircraft::envelope_bounds(envelope.points, altitude_ft);
}

// Calls `visit(envelope, min, max)` for each envelope of 2 G or more that reaches the altitude,
// in list order.
template <class Visit>
void each_higher_g_at(std::span<const Envelope> envelopes, double altitude_ft, Visit&& visit) {
    for (const Envelope& e : envelopes) {
        if (e.g < 2)
            continue;
        if (const auto bounds = bounds_at(e, altitude_ft))
            visit(e, bounds->first, bounds->second);
    }
}

} // namespace

std::optional<EnvelopeLimit> envelope_limits_at(std::span<const Envelope> envelopes,
                                                double altitude_ft, double speed_fps) {
    std::optional<EnvelopeLimit> limit;
    each_higher_g_at(envelopes, altitude_ft, [&](const Envelope& e, double, double max) {
        const double g = static_cast<double>(e.g);
        if (limit) {
            const std::int64_t key = total_order_key(max);
            const std::int64_t best = total_order_key(limit->speed_fps);
            if (key < best || (key == best && g < limit->g))
                return;
        }
        limit = EnvelopeLimit{g, max};
    });
    if (!limit) {
        for (const Envelope& e : envelopes) {
            if (e.g != 1)
                continue;
            if (const auto bounds = bounds_at(e, altitude_ft))
                limit = EnvelopeLimit{1.0, bounds->second};
            break;
        }
    }
    if (limit && speed_fps > limit->speed_fps)
        return limit;
    return std::nullopt;
}

std::optional<HigherEnvelope> higher_g_envelope_above(std::span<const Envelope> envelopes,
                                                      double altitude_ft, double floor_fps) {
    std::optional<HigherEnvelope> found;
    each_higher_g_at(envelopes, altitude_ft, [&](const Envelope& e, double min, double) {
        if (!(min > floor_fps))
            return;
        if (!found || total_order_key(min) < total_order_key(found->min_speed_fps))
            found = HigherEnvelope{min, e.g};
    });
    return found;
}

std::optional<double> available_load_factor(std::span<const Envelope> envelopes, double altitude_ft,
                                            double speed_fps, double floor_fps, bool extra_g) {
    const auto corner = higher_g_envelope_above(envelopes, altitude_ft, floor_fps);
    if (!corner || speed_fps >= corner->min_speed_fps)
        return std::nullopt;
    const double t =
        math::clamp_data((speed_fps - floor_fps) / (corner->min_speed_fps - floor_fps), 0.0, 1.0);
    const double g = static_cast<double>(corner->g);
    const double top = extra_g ? math::fmax_keep(g, 9.0) : g;
    return 1.0 + (top - 1.0) * t;
}

Envelope scale_envelope(const Envelope& envelope, double factor) {
    Envelope scaled = envelope;
    if (envelope.points.empty())
        return scaled;
    double top = envelope.points.front().altitude_ft;
    for (const auto& p : envelope.points)
        top = math::fmax_keep(top, p.altitude_ft);
    std::optional<std::size_t> peak;
    for (std::size_t i = 0; i < envelope.points.size(); ++i) {
        if (envelope.points[i].altitude_ft == top) {
            peak = i;
            break;
        }
    }
    if (!peak)
        return scaled;
    for (std::size_t i = 0; i <= *peak; ++i) {
        const double speed = envelope.points[i].speed;
        const auto bounds = bounds_at(envelope, envelope.points[i].altitude_ft);
        const double raised = bounds ? math::fmax_keep(speed, bounds->second) : speed;
        scaled.points[i].speed = math::fmin_keep(raised, speed * factor);
    }
    return scaled;
}

double air_density(double altitude_ft) {
    const auto air =
        atmosphere::standard_atmosphere(math::clamp_data(altitude_ft, -2000.0, 100000.0));
    if (!air)
        return std::numeric_limits<double>::quiet_NaN();
    return air->pressure_pa / (air->temperature_k * 286.9);
}

double density_ratio(double a_ft, double b_ft) {
    const double ratio = air_density(a_ft) / air_density(b_ft);
    if (!math::isfinite(ratio))
        return 1.0;
    return math::clamp_data(ratio, 0.0, 1.0);
}

} // namespace kerv_sim::flight::envelope
