#pragma once
// A little-endian byte buffer for building retail-format fixtures in tests.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kerv_test_support {

class ByteBuilder {
public:
    ByteBuilder& u8(std::uint8_t value);
    ByteBuilder& u16(std::uint16_t value);
    ByteBuilder& u32(std::uint32_t value);
    ByteBuilder& u64(std::uint64_t value);
    ByteBuilder& bytes(std::span<const std::uint8_t> data);
    // The characters of the text, without a terminator.
    ByteBuilder& text(std::string_view data);
    // The text padded with zero bytes (or cut) to exactly `width` bytes.
    ByteBuilder& fixed_text(std::string_view data, std::size_t width);
    ByteBuilder& zeros(std::size_t count);
    // Zero bytes up to the next multiple of `alignment`.
    ByteBuilder& align(std::size_t alignment);

    // Overwrite a field written earlier.
    void patch_u16(std::size_t offset, std::uint16_t value);
    void patch_u32(std::size_t offset, std::uint32_t value);

    std::size_t size() const { return data_.size(); }
    const std::vector<std::uint8_t>& data() const { return data_; }
    std::vector<std::uint8_t> take() { return std::move(data_); }

private:
    std::vector<std::uint8_t> data_;
};

std::vector<std::uint8_t> to_bytes(std::string_view text);

// Little-endian stores into bytes already there.
void store_u16_le(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value);
void store_u32_le(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value);

} // namespace kerv_test_support
