#pragma once
// Golden values of simulation runs in tests. The simulation's transcendental functions come from
// the platform's maths library, whose last bits differ between the Linux and the Windows
// runtimes, so the literals hold where they were recorded (the Linux builds, sanitised and
// optimised). Elsewhere only the agreement of a test's own runs is checked.

#include <gtest/gtest.h>

namespace kerv_sim::test {

#if defined(_WIN32)
inline constexpr bool kGoldenPlatform = false;
#else
inline constexpr bool kGoldenPlatform = true;
#endif

} // namespace kerv_sim::test

// EXPECT_EQ(actual, expected) where the golden literals hold; a message can be streamed after it.
#define KERV_EXPECT_GOLDEN(actual, expected)                                                       \
    if (!::kerv_sim::test::kGoldenPlatform) {                                                      \
    } else                                                                                         \
        EXPECT_EQ(actual, expected)
