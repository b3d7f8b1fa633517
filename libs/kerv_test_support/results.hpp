#pragma once
// Reading a reader's result in a test.

#include "kerv_formats/resource.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kerv_test_support {

// The message of a failed result, which must be of kind InvalidData (the kind of every check of
// retail data); "<ok>" when the read succeeded.
template <class T> std::string error_of(const kerv_formats::FormatResult<T>& result) {
    if (result.has_value())
        return "<ok>";
    EXPECT_EQ(result.error().kind, kerv_formats::ErrorKind::InvalidData);
    return result.error().message;
}

// Fails the test unless the read failed with InvalidData and exactly this message.
template <class T>
void expect_invalid(const kerv_formats::FormatResult<T>& result, const std::string& message) {
    ASSERT_FALSE(result.has_value()) << "expected: " << message;
    EXPECT_EQ(result.error().kind, kerv_formats::ErrorKind::InvalidData);
    EXPECT_EQ(result.error().text(), message);
}

} // namespace kerv_test_support
