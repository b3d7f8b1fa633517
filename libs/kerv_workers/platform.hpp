#pragma once
// The few operating-system calls of the worker facility.

#include <cstdint>
#include <string>

namespace kerv_workers::platform {

// The number of processors this process may run on, or 1 when it cannot be determined.
std::uint64_t available_processors();

// Names the calling thread for debuggers and profilers (best effort; failures are ignored).
void set_current_thread_name(const std::string& name);

} // namespace kerv_workers::platform
