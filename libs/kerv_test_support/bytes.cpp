#include "kerv_test_support/bytes.hpp"

#include <stdexcept>

namespace kerv_test_support {

ByteBuilder& ByteBuilder::u8(std::uint8_t value) {
    data_.push_back(value);
    return *this;
}

ByteBuilder& ByteBuilder::u16(std::uint16_t value) {
    return u8(static_cast<std::uint8_t>(value)).u8(static_cast<std::uint8_t>(value >> 8));
}

ByteBuilder& ByteBuilder::u32(std::uint32_t value) {
    return u16(static_cast<std::uint16_t>(value)).u16(static_cast<std::uint16_t>(value >> 16));
}

ByteBuilder& ByteBuilder::u64(std::uint64_t value) {
    return u32(static_cast<std::uint32_t>(value)).u32(static_cast<std::uint32_t>(value >> 32));
}

ByteBuilder& ByteBuilder::bytes(std::span<const std::uint8_t> data) {
    data_.insert(data_.end(), data.begin(), data.end());
    return *this;
}

ByteBuilder& ByteBuilder::text(std::string_view data) {
    for (char c : data)
        data_.push_back(static_cast<std::uint8_t>(c));
    return *this;
}

ByteBuilder& ByteBuilder::fixed_text(std::string_view data, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        data_.push_back(i < data.size() ? static_cast<std::uint8_t>(data[i]) : 0);
    return *this;
}

ByteBuilder& ByteBuilder::zeros(std::size_t count) {
    data_.insert(data_.end(), count, 0);
    return *this;
}

ByteBuilder& ByteBuilder::align(std::size_t alignment) {
    while (alignment != 0 && data_.size() % alignment != 0)
        data_.push_back(0);
    return *this;
}

void ByteBuilder::patch_u16(std::size_t offset, std::uint16_t value) {
    if (offset + 2 > data_.size())
        throw std::out_of_range("patch_u16 past the end of the fixture");
    data_[offset] = static_cast<std::uint8_t>(value);
    data_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void ByteBuilder::patch_u32(std::size_t offset, std::uint32_t value) {
    patch_u16(offset, static_cast<std::uint16_t>(value));
    patch_u16(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

void store_u16_le(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void store_u32_le(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
    store_u16_le(out, at, static_cast<std::uint16_t>(value));
    store_u16_le(out, at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::vector<std::uint8_t> to_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

} // namespace kerv_test_support
