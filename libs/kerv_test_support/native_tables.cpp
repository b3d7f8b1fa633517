#include "kerv_test_support/native_tables.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kerv_test_support {

namespace {

void push_word(std::vector<std::uint8_t>& bytes, long value) {
    const auto word = static_cast<std::uint16_t>(value);
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

} // namespace

std::vector<std::uint8_t> native_sine_table_bytes() {
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < 321; ++k)
        push_word(bytes, std::lround(std::sin(2.0 * std::numbers::pi * k / 256.0) * 32767.0));
    return bytes;
}

std::vector<std::uint8_t> native_atan_table_bytes() {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 514; ++i)
        push_word(bytes, std::lround(std::atan(i / 512.0) * 16380.0 / (std::numbers::pi / 2.0)));
    return bytes;
}

kerv_formats::flight_model::NativeTables native_test_tables() {
    using namespace kerv_formats::flight_model;
    auto sine = native_sine_table_check(native_sine_table_bytes());
    auto atan = native_atan_table_check(native_atan_table_bytes());
    if (!sine || !atan)
        throw std::logic_error("test tables do not pass their checks");
    return NativeTables{*atan, *sine};
}

} // namespace kerv_test_support
