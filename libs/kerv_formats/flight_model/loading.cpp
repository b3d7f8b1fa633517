// Weight, loaded G limits and the loading split of the control axes, in the retail integer
// arithmetic.

#include "kerv_formats/flight_model/loading.hpp"

#include "kerv_codec/try.hpp"
#include "kerv_formats/flight_model/native_arith.hpp"

#include <algorithm>

namespace kerv_formats::flight_model::loading {

using detail::add32;
using detail::mul32;
using detail::neg32;
using detail::shl32;
using detail::sub32;
using detail::to_i16;
using resource::invalid_data;

namespace {

constexpr std::string_view kMissingRow = "missing loaded G row";

FormatResult<EnvelopeIntersections> row_at(std::span<const aircraft::Envelope> envelopes,
                                           std::int32_t level, const GRowInputs& in) {
    const aircraft::Envelope* row = aircraft::find_envelope(envelopes, level);
    if (row == nullptr)
        return invalid_data(kMissingRow);
    return native_envelope_intersections(*row, in.altitude_f8, in.quarter, in.structural_pair);
}

// Moves a limit at its row's level toward the next row outward (`step` -1 for the lowest,
// +1 for the highest) by how far the speed lies between the two rows' boundaries.
FormatResult<std::int32_t> refine(std::span<const aircraft::Envelope> envelopes,
                                  const GRowInputs& in, std::int32_t limit, std::int32_t step,
                                  std::int32_t v) {
    const std::int32_t level = static_cast<std::int16_t>(limit >> 8);
    if (level == (step < 0 ? in.from : in.to))
        return limit;
    const auto both_rows_exist = aircraft::find_envelope(envelopes, level) != nullptr &&
                                 aircraft::find_envelope(envelopes, level + step) != nullptr;
    if (!both_rows_exist)
        return invalid_data(kMissingRow);
    KERV_TRY(const EnvelopeIntersections here, row_at(envelopes, level, in));
    KERV_TRY(const EnvelopeIntersections next, row_at(envelopes, level + step, in));
    if (next.lower < v && v < next.upper)
        return limit;
    std::int32_t a = 0;
    std::int32_t b = 0;
    if (v >= next.upper) {
        a = here.upper;
        b = next.upper;
    }
    if (next.lower >= v) {
        a = here.lower;
        b = next.lower;
    }
    if (a == b)
        return limit;
    const std::int32_t span = sub32(b, a);
    const std::int32_t offset = step < 0 ? sub32(a, v) : sub32(v, a);
    KERV_TRY(const std::int32_t growth, native_quotient(shl32(offset, 8), span));
    return std::int32_t{to_i16(add32(limit, growth))};
}

} // namespace

FormatResult<WeightClamp> native_weight_clamp(std::int32_t empty_weight, std::int32_t max_weight,
                                              std::int32_t fuel_f8, std::int32_t payload,
                                              std::int32_t extra_weight, bool empty_only) {
    if (empty_only)
        return WeightClamp{empty_weight, 0, 0};
    const std::int32_t load = add32(fuel_f8 >> 8, payload);
    const std::int32_t total = add32(add32(empty_weight, extra_weight), load);
    if (total > max_weight)
        return WeightClamp{max_weight, 50, 50};
    const std::int32_t range = sub32(max_weight, empty_weight);
    if (range <= 0)
        return invalid_data("invalid native weight range");
    return WeightClamp{total, to_i16(mul32(load, 100) / range),
                       to_i16(mul32(extra_weight, 100) / range)};
}

FormatResult<std::array<LoadedAxis, 3>>
native_loading_split(std::array<LoadedAxis, 3> axes, std::int32_t g_pair, std::uint64_t word,
                     std::int32_t percent, std::int16_t factor) {
    const bool pooled = (word & 1u) != 0;
    const std::int32_t p1 = static_cast<std::int32_t>((word >> 8) & 0xFFu);
    const std::int32_t p2 = static_cast<std::int32_t>((word >> 16) & 0xFFu);
    const bool keep_first = ((word >> 24) & 1u) != 0;
    const std::int32_t n = to_i16(static_cast<std::int64_t>((word >> 32) & 0xFFFFu));
    const std::int32_t m = to_i16(static_cast<std::int64_t>((word >> 16) & 0xFFFFu));
    const std::int32_t low = to_i16(g_pair);
    const std::int32_t high = to_i16(g_pair >> 16);

    LoadedAxis& first = axes[0];
    LoadedAxis& second = axes[1];
    second.minimum = to_i16(low);
    second.maximum = to_i16(high);
    std::int32_t e = 0;
    std::int32_t d = 0;
    if (!pooled) {
        second.minimum = to_i16(neg32(low * (p1 - 100) / 100));
        second.maximum = to_i16(high * (100 - p1) / 100);
        if (!keep_first) {
            e = neg32(first.minimum * (p2 - 100) / 100);
            d = neg32((p2 - 100) * first.maximum / 100);
        }
    } else if (n / 2 < m) {
        e = first.minimum;
        d = first.maximum;
    } else {
        if (n / 2 == 0)
            return invalid_data(detail::kDivisionByZero);
        const std::int32_t h = std::clamp(m * 100 / (n / 2), 50, 75);
        second.minimum = to_i16(h * low / 100);
        second.maximum = to_i16(h * high / 100);
        e = h * first.minimum / 100;
        d = h * first.maximum / 100;
    }
    const std::int32_t k = add32(mul32(percent, factor) / -100, 100);
    first.minimum = to_i16(mul32(e, k) / 100);
    first.maximum = to_i16(mul32(d, k) / 100);
    return axes;
}

FormatResult<std::int32_t> native_loaded_g_rows(std::span<const aircraft::Envelope> envelopes,
                                                const GRowInputs& in) {
    if (in.to < in.from || in.to - in.from > 255)
        return invalid_data("invalid diagnostic G envelope range");
    const std::int32_t v = in.speed_f8 >> 8;
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    for (std::int32_t level = in.from; level <= in.to; ++level) {
        KERV_TRY(const EnvelopeIntersections row, row_at(envelopes, level, in));
        if (v >= row.lower && v < row.upper && v < row.structural) {
            highest = std::max(highest, level * 256);
            lowest = std::min(lowest, level * 256);
        }
    }
    KERV_TRY(lowest, refine(envelopes, in, lowest, -1, v));
    KERV_TRY(highest, refine(envelopes, in, highest, 1, v));

    const std::int32_t u = add32(mul32(in.factor, in.percent) / -100, 100);
    highest = mul32(highest, u) / 100;
    lowest = mul32(lowest, u) / 100;
    if (in.extend && in.extend_enabled) {
        highest = std::min(in.to * 256, add32(highest, 256));
        lowest = std::max(sub32(lowest, 256), in.from * 256);
    } else if (!in.extend && in.shrink) {
        highest = std::max(sub32(highest, 256), 512);
        lowest = add32(lowest, 256) < -512 ? add32(lowest, 256) : -512;
    }
    lowest = std::min(lowest, 0);
    highest = std::max(highest, 512);
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint16_t>(lowest)) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(highest)) << 16));
}

} // namespace kerv_formats::flight_model::loading
