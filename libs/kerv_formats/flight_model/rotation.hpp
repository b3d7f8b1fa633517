#pragma once
// The retail rotation code: arctangent from the retail table, Q15 rotation matrices with the
// retail saturation, rotation of a body vector into world axes, and composition of an attitude
// with heading and pitch increments. Bit for bit as the retail flight model computes them.

#include "kerv_formats/flight_model.hpp"
#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>

namespace kerv_formats::flight_model::rotation {

// Three rows of three Q15 entries, row-major (entry 3 * row + column).
using RotationMatrix = std::array<std::int16_t, 9>;

// The angle of the Q15 vector (x, y) in binary angles, from the retail arctangent table; the
// retail constants make a right angle 16380 and a half turn 32760. (0, 0) gives 0.
std::uint16_t native_atan2(const NativeAtanTable& atan, std::int16_t y, std::int16_t x);

// The matrix of heading (about the vertical, second axis), pitch (about the first axis) and
// bank (about the third axis). A zero angle reads no table entry.
RotationMatrix native_rotation_matrix(const NativeSineTable& sine, std::uint16_t heading,
                                      std::uint16_t pitch, std::uint16_t bank);

// Rotates a body vector by the attitude's bank and heading and the given pitch (all fixed8
// degrees). "native matrix output overflow" when a component leaves 32 bits; -2147483648 is
// returned as -2147483647.
FormatResult<std::array<std::int32_t, 3>>
native_rotate_vector(const NativeSineTable& sine, const std::array<std::int32_t, 3>& vector,
                     const NativeAttitude& attitude, std::int32_t pitch_f8);

// Applies heading and pitch increments (binary angles) to a packed attitude (see
// pack_attitude) and returns the new packed attitude; zero increments return it unchanged.
std::uint64_t native_rotation(const NativeSineTable& sine, const NativeAtanTable& atan,
                              std::uint64_t attitude, std::uint16_t heading_increment,
                              std::uint16_t pitch_increment);

} // namespace kerv_formats::flight_model::rotation
