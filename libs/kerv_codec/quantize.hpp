#pragma once
// Quantizers from floats to the bounded integers of the compact encodings. Each refuses an
// input outside its domain (absent result) instead of clamping it; callers that may stray
// clamp to the domain first. Halfway cases round away from zero.

#include <cstdint>
#include <optional>

namespace kerv_codec::quantize {

// x in [0, 1] to 0..steps; absent for steps 0, NaN or x outside [0, 1].
std::optional<std::uint32_t> quantize_unit(double x, std::uint32_t steps);

// The fractional part of x (x - floor(x), so -0.25 gives 0.75) in `bits` bits (1..52); a
// fraction that rounds up to a whole turn wraps to 0. Absent for other widths or a non-finite x.
std::optional<std::uint64_t> quantize_fraction_bits(double x, std::uint32_t bits);

// x in [-1, 1] to -steps..steps; absent for steps <= 0, NaN or |x| > 1.
std::optional<std::int32_t> quantize_signed_unit(double x, std::int32_t steps);

} // namespace kerv_codec::quantize

namespace kerv_codec {
using quantize::quantize_fraction_bits;
using quantize::quantize_signed_unit;
using quantize::quantize_unit;
} // namespace kerv_codec
