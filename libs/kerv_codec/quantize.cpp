#include "kerv_codec/quantize.hpp"

#include "kerv_codec/numeric.hpp"

#include <cmath>

namespace kerv_codec::quantize {

using numeric::sat_cast;

std::optional<std::uint32_t> quantize_unit(double x, std::uint32_t steps) {
    if (steps == 0 || std::isnan(x) || x < 0.0 || x > 1.0)
        return std::nullopt;
    return sat_cast<std::uint32_t>(std::round(x * static_cast<double>(steps)));
}

std::optional<std::uint64_t> quantize_fraction_bits(double x, std::uint32_t bits) {
    if (bits < 1 || bits > 52 || !std::isfinite(x))
        return std::nullopt;
    const double fraction = x - std::floor(x);
    const double scale = static_cast<double>(std::uint64_t{1} << bits);
    const std::uint64_t q = sat_cast<std::uint64_t>(std::round(fraction * scale));
    return q & ((std::uint64_t{1} << bits) - 1);
}

std::optional<std::int32_t> quantize_signed_unit(double x, std::int32_t steps) {
    if (steps <= 0 || std::isnan(x) || std::fabs(x) > 1.0)
        return std::nullopt;
    return sat_cast<std::int32_t>(std::round(x * static_cast<double>(steps)));
}

} // namespace kerv_codec::quantize
