#include "kerv_workers/frame_gate.hpp"

#include <limits>

namespace kerv_workers {

namespace {

constexpr std::uint64_t kHeavyTickNs = 8'333'333; // 1/120 s, rounded down
constexpr double kHeavyTimeScale = 1.000000001;
constexpr std::uint64_t kOpenForNs = 1'000'000'000;
constexpr std::uint64_t kMaxNs = std::numeric_limits<std::uint64_t>::max();

FrameGate::Clock monotonic_from_now() {
    const auto start = std::chrono::steady_clock::now();
    return [start]() -> std::uint64_t {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
        return ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
    };
}

} // namespace

bool is_heavy_frame(const FrameLoad& load) {
    const auto work = load.tick_work.count();
    const bool long_tick = work > 0 && static_cast<std::uint64_t>(work) > kHeavyTickNs;
    // A NaN time scale compares false and does not count.
    return long_tick || load.time_scale > kHeavyTimeScale || load.lagging;
}

FrameGate::FrameGate() : clock_(monotonic_from_now()) {}

FrameGate::FrameGate(Clock clock) : clock_(std::move(clock)) {}

void FrameGate::note_load(const FrameLoad& load) {
    if (is_heavy_frame(load))
        note_load_at(load, clock_());
}

bool FrameGate::is_open() const {
    return is_open_at(clock_());
}

void FrameGate::note_load_at(const FrameLoad& load, std::uint64_t elapsed_ns) {
    if (!is_heavy_frame(load))
        return;
    const std::uint64_t wanted =
        elapsed_ns > kMaxNs - kOpenForNs ? kMaxNs : elapsed_ns + kOpenForNs;
    // Raise to the later deadline only: a report that arrives late never shortens the window.
    std::uint64_t current = deadline_ns_.load(std::memory_order_relaxed);
    while (current < wanted &&
           !deadline_ns_.compare_exchange_weak(current, wanted, std::memory_order_release,
                                               std::memory_order_relaxed)) {
    }
}

bool FrameGate::is_open_at(std::uint64_t elapsed_ns) const {
    const std::uint64_t deadline = deadline_ns();
    return deadline != 0 && elapsed_ns < deadline;
}

const std::shared_ptr<FrameGate>& process_frame_gate() {
    static const std::shared_ptr<FrameGate> gate = std::make_shared<FrameGate>();
    return gate;
}

void note_frame_load(const FrameLoad& load) {
    // Light frames are the common case; they need neither the clock nor the gate.
    if (is_heavy_frame(load))
        process_frame_gate()->note_load(load);
}

} // namespace kerv_workers
