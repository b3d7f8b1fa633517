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

} // namespace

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
