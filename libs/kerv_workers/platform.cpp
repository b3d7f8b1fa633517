#include "kerv_workers/platform.hpp"

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

namespace kerv_workers::platform {

std::uint64_t available_processors() {
#if defined(__linux__)
    // The affinity mask is what this process may actually use (taskset, cgroup cpusets).
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<std::uint64_t>(count);
    }
#endif
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

void set_current_thread_name(const std::string& name) {
#ifdef _WIN32
    std::wstring wide(name.begin(), name.end()); // worker names are ASCII
    SetThreadDescription(GetCurrentThread(), wide.c_str());
#elif defined(__APPLE__)
    pthread_setname_np(name.c_str());
#else
    // Linux keeps 15 bytes; longer names are refused, so cut them.
    const std::string shortened = name.substr(0, 15);
    pthread_setname_np(pthread_self(), shortened.c_str());
#endif
}

} // namespace kerv_workers::platform
