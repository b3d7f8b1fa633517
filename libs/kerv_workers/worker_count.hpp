#pragma once
// How many worker threads the process may use, read once from KERV_WORKERS or derived from the
// processor count.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kerv_workers {

// No pool ever gets more threads than this.
inline constexpr std::uint32_t kMaxWorkers = 8;

struct WorkerCount {
    // 0 to kMaxWorkers; 0 means serial everywhere.
    std::uint32_t count = 0;
    // True when KERV_WORKERS supplied the count.
    bool is_explicit = false;

    bool operator==(const WorkerCount&) const = default;
};

// The count for the variable's text (absent when unset) on a machine with `processors`
// processors. Unset: processors - 3, below 2 becomes 0, at most 8. Set: an unsigned decimal
// number ("+" allowed in front, nothing else around it) within 64 bits, at most 8.
std::expected<std::uint32_t, std::string> parse_worker_count(std::optional<std::string_view> text,
                                                             std::uint64_t processors);

// The count the process uses for the raw value of KERV_WORKERS (absent when unset; on POSIX the
// value is bytes and may be invalid UTF-8), and the line for standard error, if any.
struct WorkerCountReading {
    WorkerCount count;
    std::optional<std::string> message;
};
WorkerCountReading evaluate_worker_count(std::optional<std::string_view> raw_value,
                                         std::uint64_t processors);

// The process's count: computed on the first call (thread-safe, its message printed once) and
// returned unchanged afterwards.
WorkerCount read_worker_count();

} // namespace kerv_workers
