#pragma once
// Panics (programming errors) and the locks they poison. A panic is an exception derived from
// std::logic_error that carries where it was raised and a backtrace taken at that moment; it
// unwinds to the nearest thread boundary (a named thread's body or main), which reports it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>

namespace kerv_app::panic {

class Panic : public std::logic_error {
public:
    Panic(const std::string& message, std::source_location location, std::string backtrace);

    const std::source_location& location() const { return location_; }
    const std::string& backtrace() const { return backtrace_; }

private:
    std::source_location location_;
    std::string backtrace_;
};

// Raises a panic with the caller's location and a backtrace of this thread.
[[noreturn]] void panic(const std::string& message,
                        std::source_location location = std::source_location::current());

// What a thread boundary knows of a caught panic.
struct PanicInfo {
    std::optional<std::string> payload;  // absent: the thrown value carried no text
    std::optional<std::string> location; // "file:line:column"
    std::string backtrace;
};

// Describes a caught exception. A Panic brings its own location and backtrace; any other
// exception is described by its text with the backtrace of the catching thread.
PanicInfo describe_exception(std::exception_ptr error);

enum class LockStatus : std::uint8_t { Acquired, Busy, Poisoned };

// A mutex that is marked poisoned when a holder's guard is released while an exception
// unwinds through it. Its owner is known, so a thread that already holds it (a report raised
// while holding it) sees it busy instead of deadlocking.
class PoisonMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(PoisonMutex* mutex);
        ~Guard();
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        explicit operator bool() const { return mutex_ != nullptr; }

    private:
        PoisonMutex* mutex_ = nullptr;
        int exceptions_ = 0;
    };

    // The guard holds the mutex unless the status is Busy. A poisoned mutex is still taken.
    struct Locked {
        LockStatus status;
        Guard guard;
    };

    // Waits as long as it takes (Busy only when this thread holds it already).
    Locked lock();
    // Takes the mutex only when it is free at this instant.
    Locked try_lock();
    // Waits at most `wait`; Busy when it is still held (or held by this thread).
    Locked try_lock_for(std::chrono::milliseconds wait);

    bool poisoned() const { return poisoned_.load(); }

private:
    Locked acquire(std::optional<std::chrono::milliseconds> wait);
    void release(bool poison);

    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    std::thread::id owner_;
    std::atomic<bool> poisoned_{false};
};

} // namespace kerv_app::panic
