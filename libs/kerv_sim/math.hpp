#pragma once
// The simulation's one door to transcendental functions and NaN-aware bounds.
//
// Every simulation function that needs sin, cos, exp, atan2, hypot, pow or sqrt calls them
// here, so that one place decides the bits the simulation sees on every platform (today the
// C library's; a project-owned implementation can replace these bodies without touching
// callers). Nothing that runs inside the tick includes <cmath> for these.
//
// The bounds helpers follow the rules the simulation is written against:
//   fmax_keep / fmin_keep   maximum and minimum that drop a NaN operand (a NaN only when both are)
//   clamp_checked           clamp with constant bounds; crossed or NaN bounds are a programming
//                           error (std::logic_error)
//   clamp_data              clamp with bounds that come from data: min(max(v, lo), hi), never
//                           throws; a NaN value stays NaN
//   sat_cast<T>             double to integer: truncates, saturates, NaN gives 0

#include "kerv_codec/numeric.hpp"

#include <cmath>
#include <stdexcept>

namespace kerv_sim::math {

inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;
// Standard gravity, ft/s^2.
inline constexpr double kGravity = 32.174;

inline double sin(double x) noexcept { return std::sin(x); }
inline double cos(double x) noexcept { return std::cos(x); }
inline double tan(double x) noexcept { return std::tan(x); }
inline double asin(double x) noexcept { return std::asin(x); }
inline double acos(double x) noexcept { return std::acos(x); }
inline double atan(double x) noexcept { return std::atan(x); }
inline double exp(double x) noexcept { return std::exp(x); }
inline double log(double x) noexcept { return std::log(x); }
inline double atan2(double y, double x) noexcept { return std::atan2(y, x); }
inline double hypot(double x, double y) noexcept { return std::hypot(x, y); }
inline double pow(double x, double y) noexcept { return std::pow(x, y); }
inline double sqrt(double x) noexcept { return std::sqrt(x); }

// Exact operations (IEEE requires the correctly rounded or exact result): no facade needed,
// but they live here too so simulation code has one include.
inline double fabs(double x) noexcept { return std::fabs(x); }
inline double floor(double x) noexcept { return std::floor(x); }
inline double ceil(double x) noexcept { return std::ceil(x); }
inline double trunc(double x) noexcept { return std::trunc(x); }
inline double round(double x) noexcept { return std::round(x); }
inline double fmod(double x, double y) noexcept { return std::fmod(x, y); }
inline double copysign(double x, double y) noexcept { return std::copysign(x, y); }
inline bool isfinite(double x) noexcept { return std::isfinite(x); }
inline bool isnan(double x) noexcept { return std::isnan(x); }

inline double fmax_keep(double a, double b) noexcept { return std::fmax(a, b); }
inline double fmin_keep(double a, double b) noexcept { return std::fmin(a, b); }

inline double clamp_checked(double v, double lo, double hi) {
    if (!(lo <= hi))
        throw std::logic_error("clamp_checked: lower bound above upper bound or NaN");
    if (v < lo)
        return lo;
    if (hi < v)
        return hi;
    return v;
}

inline double clamp_data(double v, double lo, double hi) noexcept {
    const double raised = v < lo ? lo : v;
    return hi < raised ? hi : raised;
}

using kerv_codec::numeric::sat_cast;

} // namespace kerv_sim::math
