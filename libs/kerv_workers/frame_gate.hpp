#pragma once
// The frame gate: holds the default frame executor to serial work until a frame is heavy, then
// lets it dispatch for one second after the last heavy frame.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace kerv_workers {

// The report of one frame or one host pass.
struct FrameLoad {
    // Work time per tick.
    std::chrono::nanoseconds tick_work{0};
    // The simulation time scale in force.
    double time_scale = 1.0;
    // Set when the reporter fell behind.
    bool lagging = false;
};

// Longer than 1/120 s of work per tick, a time scale above 1, or a reporter that fell behind.
bool is_heavy_frame(const FrameLoad& load);

class FrameGate {
public:
    // Nanoseconds since the gate's start, read on every query.
    using Clock = std::function<std::uint64_t()>;

    // A closed gate timed by the monotonic clock from now.
    FrameGate();
    // A closed gate timed by `clock` (tests drive time by hand).
    explicit FrameGate(Clock clock);

    FrameGate(const FrameGate&) = delete;
    FrameGate& operator=(const FrameGate&) = delete;

    // Opens the gate until one second after now when `load` is heavy; never shortens it.
    void note_load(const FrameLoad& load);
    bool is_open() const;

    // The same with the time since start given explicitly.
    void note_load_at(const FrameLoad& load, std::uint64_t elapsed_ns);
    bool is_open_at(std::uint64_t elapsed_ns) const;

    // Nanoseconds after start until which gated work may dispatch; 0 while never opened.
    std::uint64_t deadline_ns() const { return deadline_ns_.load(std::memory_order_acquire); }
    std::uint64_t elapsed_ns() const { return clock_(); }

private:
    std::atomic<std::uint64_t> deadline_ns_{0};
    Clock clock_;
};

// The process's gate, created closed on first use.
const std::shared_ptr<FrameGate>& process_frame_gate();

// Reported by the frame driver once per frame and by the host thread once per pass.
void note_frame_load(const FrameLoad& load);

} // namespace kerv_workers
