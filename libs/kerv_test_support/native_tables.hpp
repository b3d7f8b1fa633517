#pragma once
// Native flight tables made in code for tests: a Q15 sine table and an arctangent table of the
// sizes and units the native readers expect, computed from the standard library's sine and
// arctangent. Their values approximate the retail tables' roles, not their exact contents.

#include "kerv_formats/flight_model.hpp"

#include <cstdint>
#include <vector>

namespace kerv_test_support {

// 321 little-endian words: round(sin(2 pi k / 256) * 32767).
std::vector<std::uint8_t> native_sine_table_bytes();
// 514 little-endian words: round(atan(i / 512) * 16380 / (pi / 2)).
std::vector<std::uint8_t> native_atan_table_bytes();

// Both tables, read through the checks.
kerv_formats::flight_model::NativeTables native_test_tables();

} // namespace kerv_test_support
