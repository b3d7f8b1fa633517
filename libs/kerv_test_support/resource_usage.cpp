#include "kerv_test_support/resource_usage.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kerv_test_support {

namespace {

#ifdef _WIN32
// Windows counts soft and hard faults together; the tests bound the sum the same way.
std::uint64_t minor_faults() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) == 0)
        return 0;
    return static_cast<std::uint64_t>(counters.PageFaultCount);
}
#else
std::uint64_t minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_minflt);
}
#endif

#if defined(__linux__)
// The resident-memory high-water mark (VmHWM) in bytes, or nothing where it cannot be read.
std::optional<std::uint64_t> resident_peak() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) {
            std::istringstream fields(line.substr(6));
            std::uint64_t kib = 0;
            if (fields >> kib)
                return kib * 1024;
        }
    return std::nullopt;
}

// Resets the high-water mark to the current resident size.
bool reset_resident_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}
#endif

} // namespace

std::optional<std::uint64_t> resident_growth_during(const std::function<void()>& work) {
#if defined(__linux__)
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    const bool reset = reset_resident_peak();
    const auto before = resident_peak();
    work();
    const auto after = resident_peak();
    if (!reset || !before || !after)
        return std::nullopt;
    return *after > *before ? *after - *before : 0;
#else
    work();
    return std::nullopt;
#endif
}

std::uint64_t page_faults_during(const std::function<void()>& work) {
    const std::uint64_t before = minor_faults();
    work();
    return minor_faults() - before;
}

std::uint64_t page_bytes() {
#ifdef _WIN32
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize > 0 ? static_cast<std::uint64_t>(info.dwPageSize) : 4096;
#else
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
#endif
}

} // namespace kerv_test_support
