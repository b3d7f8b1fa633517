#include "kerv_test_support/resource_usage.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace kerv_test_support {

namespace {

std::uint64_t minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_minflt);
}

} // namespace

std::uint64_t page_faults_during(const std::function<void()>& work) {
    const std::uint64_t before = minor_faults();
    work();
    return minor_faults() - before;
}

std::uint64_t page_bytes() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

} // namespace kerv_test_support
