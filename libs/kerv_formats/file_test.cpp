#include "kerv_formats/file.hpp"

#include "kerv_test_support/archives.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace kerv_formats;
using namespace kerv_formats::file;
using kerv_test_support::TempFile;

TEST(File, OpenFailuresKeepTheSystemKind) {
    const TempFile present(std::vector<std::uint8_t>{1});
    auto missing = open_file_for_reading(present.path().string() + ".absent");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
    EXPECT_NE(missing.error().os_code, 0);
    EXPECT_FALSE(missing.error().text().empty());
}

TEST(File, ExactReadsAtOffsets) {
    const TempFile temp(std::vector<std::uint8_t>{10, 11, 12, 13, 14});
    auto file = open_file_for_reading(temp.path());
    ASSERT_TRUE(file.has_value()) << file.error().text();
    EXPECT_EQ(file_length(*file).value(), 5u);

    std::array<std::uint8_t, 2> two{};
    ASSERT_TRUE(read_exact_at(*file, 3, two).has_value());
    EXPECT_EQ(two, (std::array<std::uint8_t, 2>{13, 14}));
    EXPECT_TRUE(read_exact_at(*file, 5, std::span<std::uint8_t>()).has_value());

    // A read that runs past the end is a short read; up-to reads report what arrived.
    std::array<std::uint8_t, 3> three{};
    auto short_read = read_exact_at(*file, 3, three);
    ASSERT_FALSE(short_read.has_value());
    EXPECT_EQ(short_read.error().kind, ErrorKind::UnexpectedEof);
    EXPECT_EQ(read_up_to_at(*file, 3, three).value(), 2u);
    EXPECT_EQ(read_up_to_at(*file, 100, three).value(), 0u);
    EXPECT_FALSE(read_exact_at(*file, ~std::uint64_t{0}, two).has_value());
}

TEST(SharedFile, AThrowUnderTheLockPoisonsEveryLaterRead) {
    const TempFile temp(std::vector<std::uint8_t>{1, 2, 3, 4});
    SharedFile shared(std::move(open_file_for_reading(temp.path()).value()));
    std::array<std::uint8_t, 4> out{};
    ASSERT_TRUE(shared.read_exact_at(0, out, "lock poisoned").has_value());

    EXPECT_THROW(shared.with_lock("lock poisoned",
                                  [](const File&) -> FormatResult<void> {
                                      throw std::logic_error("failure while reading");
                                  }),
                 std::logic_error);
    EXPECT_TRUE(shared.poisoned());
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto again = shared.read_exact_at(0, out, "lock poisoned");
        ASSERT_FALSE(again.has_value());
        EXPECT_EQ(again.error().kind, ErrorKind::Other);
        EXPECT_EQ(again.error().text(), "lock poisoned");
    }
}

} // namespace
