#pragma once
// Named threads. Every thread of the application is started through spawn_named_thread, whose
// body boundary reports a panic (or any other exception) through the panic hook and ends only
// that thread, so no exception ever leaves a std::thread.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kerv_app::threads {

// Names the calling thread: the full name for failure reports, and the system's name.
void name_current_thread(const std::string& name);
// The calling thread's name as given, or nothing for a thread that was never named.
std::optional<std::string> current_thread_name();

// A started thread. Dropping a handle that was not joined lets the thread run on.
class ThreadHandle {
public:
    ThreadHandle() = default;
    ~ThreadHandle();
    ThreadHandle(ThreadHandle&&) noexcept = default;
    ThreadHandle& operator=(ThreadHandle&& other) noexcept;
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;

    const std::string& name() const { return name_; }
    bool joinable() const { return thread_.joinable(); }
    // True once the body has returned or its panic was reported.
    bool finished() const;
    // Waits until `deadline` at most for the body to end; true when it has.
    bool wait_until(std::chrono::steady_clock::time_point deadline) const;
    // Waits for the thread; true when its body returned, false when it panicked.
    bool join();
    void detach();

private:
    friend std::expected<ThreadHandle, std::string> spawn_named_thread(std::string,
                                                                       std::function<void()>);
    struct State {
        mutable std::mutex mutex;
        std::condition_variable done_changed;
        bool done = false;
        bool panicked = false;
    };

    std::string name_;
    std::thread thread_;
    std::shared_ptr<State> state_;
};

// Starts `body` on a new thread named `name`; the error is the platform's refusal.
std::expected<ThreadHandle, std::string> spawn_named_thread(std::string name,
                                                            std::function<void()> body);

// Joins the handles in order, waiting for all of them together at most `budget`. A thread
// still running when the budget is spent is left to run on, and a WARN line names it.
void join_background_threads(std::vector<ThreadHandle>& handles, std::chrono::milliseconds budget);

} // namespace kerv_app::threads
