#pragma once
// Questions the simulation asks of a flight model's envelope list: the speed above which an
// aircraft overspeeds, the load factor available at a speed, the lowest corner of the higher-G
// envelopes and the weight-scaled copy of an envelope; and the air density functions used with
// them. Where speeds are ranked, they rank by the IEEE total order.

#include "kerv_formats/aircraft.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace kerv_sim::flight::envelope {

using kerv_formats::aircraft::Envelope;

// An envelope's load factor with one of its speeds.
struct EnvelopeLimit {
    double g = 0.0;
    double speed_fps = 0.0;

    bool operator==(const EnvelopeLimit&) const = default;
};

// (g, maximum speed) of the envelope that limits the speed at this altitude, when `speed_fps`
// lies strictly above that maximum; otherwise none. Of the envelopes of 2 G and more that
// reach the altitude, the one with the largest maximum speed limits (equal maxima: the larger
// g, then the later one); without any, the first 1-G envelope.
std::optional<EnvelopeLimit> envelope_limits_at(std::span<const Envelope> envelopes,
                                                double altitude_ft, double speed_fps);

// (lowest speed m, g) of the envelope of 2 G or more that reaches the altitude with the
// smallest lowest speed strictly above `floor_fps` (ties: the first in the list).
struct HigherEnvelope {
    double min_speed_fps = 0.0;
    std::int32_t g = 0;

    bool operator==(const HigherEnvelope&) const = default;
};
std::optional<HigherEnvelope> higher_g_envelope_above(std::span<const Envelope> envelopes,
                                                      double altitude_ft, double floor_fps);

// The load factor available at a speed between the floor and the corner m of
// `higher_g_envelope_above`: 1 at the floor rising linearly to its g (at least 9 with
// `extra_g`); none without such an envelope or at and above m.
std::optional<double> available_load_factor(std::span<const Envelope> envelopes, double altitude_ft,
                                            double speed_fps, double floor_fps, bool extra_g);

// A copy whose low-speed side (the points up to the first highest point) has its speeds
// multiplied by `factor`, but never raised above the envelope's maximum speed at that height.
Envelope scale_envelope(const Envelope& envelope, double factor);

// kg/m^3 at an altitude clamped to -2000..100000 ft; NaN when the atmosphere refuses it.
double air_density(double altitude_ft);

// air_density(a) / air_density(b) within 0..1; 1 when the quotient is not finite.
double density_ratio(double a_ft, double b_ft);

} // namespace kerv_sim::flight::envelope
