#include "kerv_formats/resource.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

using namespace kerv_formats::resource;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

void expect_invalid(const FormatError& error, const char* message) {
    EXPECT_EQ(error.kind, ErrorKind::InvalidData);
    EXPECT_EQ(error.text(), message);
}

TEST(ResourceSlice, BoundsAndOverflowOrder) {
    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    const Resource res(bytes);

    auto empty_at_end = resource_slice(res, 4, 0);
    ASSERT_TRUE(empty_at_end.has_value());
    EXPECT_TRUE(empty_at_end->empty());

    auto middle = resource_slice(res, 1, 2);
    ASSERT_TRUE(middle.has_value());
    EXPECT_EQ((*middle)[0], 2);
    EXPECT_EQ(middle->size(), 2u);

    expect_invalid(resource_slice(res, 5, 0).error(), "resource truncated");
    expect_invalid(resource_slice(res, 2, 3).error(), "resource truncated");
    // The overflow check comes first, even on an empty resource.
    expect_invalid(resource_slice(Resource{}, 1, kMax).error(), "offset overflow");
    expect_invalid(resource_slice(res, kMax, 1).error(), "offset overflow");
    EXPECT_TRUE(resource_slice(Resource{}, 0, 0).has_value());
}

TEST(ResourceReads, LittleEndianFieldsAtTheEdges) {
    const std::array<std::uint8_t, 6> bytes{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};
    const Resource res(bytes);

    EXPECT_EQ(read_u16_le_at(res, 0).value(), 0x1234);
    EXPECT_EQ(read_u16_le_at(res, 4).value(), 0x9ABC);
    expect_invalid(read_u16_le_at(res, 5).error(), "resource truncated");
    expect_invalid(read_u16_le_at(res, kMax - 1).error(), "offset overflow");
    expect_invalid(read_u16_le_at(Resource{}, kMax - 1).error(), "offset overflow");
    expect_invalid(read_u16_le_at(res, kMax - 2).error(), "resource truncated");

    EXPECT_EQ(read_u32_le_at(res, 0).value(), 0x56781234u);
    EXPECT_EQ(read_u32_le_at(res, 2).value(), 0x9ABC5678u);
    expect_invalid(read_u32_le_at(res, 3).error(), "resource truncated");
    expect_invalid(read_u32_le_at(res, kMax - 3).error(), "offset overflow");
    expect_invalid(read_u32_le_at(res, kMax - 4).error(), "resource truncated");
}

TEST(FormatErrors, MessagesAndOsErrors) {
    auto missing =
        make_format_error_owned(ErrorKind::NotFound, "missing resource " + std::string("f18.pt"));
    EXPECT_EQ(missing.kind, ErrorKind::NotFound);
    EXPECT_EQ(missing.text(), "missing resource f18.pt");

    auto os = make_os_error(std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(os.kind, ErrorKind::NotFound);
    EXPECT_NE(os.os_code, 0);
    EXPECT_FALSE(os.text().empty());
}

} // namespace
