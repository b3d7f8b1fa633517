#include "kerv_app/panic.hpp"

#include "kerv_app/shell_platform.hpp"

#include <utility>

namespace kerv_app::panic {

Panic::Panic(const std::string& message, std::source_location location, std::string backtrace)
    : std::logic_error(message), location_(location), backtrace_(std::move(backtrace)) {}

void panic(const std::string& message, std::source_location location) {
    throw Panic(message, location, shell_platform::capture_backtrace());
}

namespace {

std::string location_text(const std::source_location& location) {
    return std::string(location.file_name()) + ":" + std::to_string(location.line()) + ":" +
           std::to_string(location.column());
}

} // namespace

PanicInfo describe_exception(std::exception_ptr error) {
    PanicInfo info;
    try {
        std::rethrow_exception(std::move(error));
    } catch (const Panic& raised) {
        info.payload = raised.what();
        info.location = location_text(raised.location());
        info.backtrace = raised.backtrace();
        return info;
    } catch (const std::exception& raised) {
        info.payload = raised.what();
    } catch (...) {
    }
    info.backtrace = shell_platform::capture_backtrace();
    return info;
}

PoisonMutex::Guard::Guard(PoisonMutex* mutex)
    : mutex_(mutex), exceptions_(std::uncaught_exceptions()) {}

PoisonMutex::Guard::~Guard() {
    if (mutex_ != nullptr)
        mutex_->release(std::uncaught_exceptions() > exceptions_);
}

PoisonMutex::Guard::Guard(Guard&& other) noexcept
    : mutex_(std::exchange(other.mutex_, nullptr)), exceptions_(other.exceptions_) {}

PoisonMutex::Locked PoisonMutex::lock() {
    return acquire(std::nullopt);
}

PoisonMutex::Locked PoisonMutex::try_lock() {
    return acquire(std::chrono::milliseconds(0));
}

PoisonMutex::Locked PoisonMutex::try_lock_for(std::chrono::milliseconds wait) {
    return acquire(wait);
}

PoisonMutex::Locked PoisonMutex::acquire(std::optional<std::chrono::milliseconds> wait) {
    std::unique_lock lock(mutex_);
    if (held_ && owner_ == std::this_thread::get_id())
        return {LockStatus::Busy, Guard()};
    const auto free = [this] { return !held_; };
    if (!wait)
        released_.wait(lock, free);
    else if (!released_.wait_for(lock, *wait, free))
        return {LockStatus::Busy, Guard()};
    held_ = true;
    owner_ = std::this_thread::get_id();
    return {poisoned_.load() ? LockStatus::Poisoned : LockStatus::Acquired, Guard(this)};
}

void PoisonMutex::release(bool poison) {
    {
        std::lock_guard lock(mutex_);
        if (poison)
            poisoned_.store(true);
        held_ = false;
        owner_ = std::thread::id();
    }
    released_.notify_one();
}

} // namespace kerv_app::panic
