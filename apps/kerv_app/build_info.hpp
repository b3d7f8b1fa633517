#pragma once
// The build's identity, fixed when the program is built.

#include <string_view>

namespace kerv_app::build_info {

inline constexpr std::string_view kVersion = "0.2.1";

#ifndef KERV_COMMIT
#define KERV_COMMIT "0000000000000000000000000000000000000000"
#endif
inline constexpr std::string_view kCommit = KERV_COMMIT;

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view kArchitecture = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view kArchitecture = "aarch64";
#else
inline constexpr std::string_view kArchitecture = "unknown";
#endif

#if defined(_WIN32)
inline constexpr std::string_view kOs = "windows";
#elif defined(__linux__)
inline constexpr std::string_view kOs = "linux";
#else
inline constexpr std::string_view kOs = "unknown";
#endif

// The target triple, as "x86_64-unknown-linux-gnu".
inline constexpr std::string_view target() {
#if defined(__x86_64__) || defined(_M_X64)
#if defined(_WIN32) && defined(_MSC_VER)
    return "x86_64-pc-windows-msvc";
#elif defined(_WIN32)
    return "x86_64-pc-windows-gnu";
#elif defined(__linux__)
    return "x86_64-unknown-linux-gnu";
#else
    return "x86_64-unknown-unknown";
#endif
#elif defined(__aarch64__) || defined(_M_ARM64)
#if defined(_WIN32)
    return "aarch64-pc-windows-msvc";
#elif defined(__linux__)
    return "aarch64-unknown-linux-gnu";
#else
    return "aarch64-unknown-unknown";
#endif
#else
    return "unknown-unknown-unknown";
#endif
}

} // namespace kerv_app::build_info
