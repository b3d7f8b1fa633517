#include "kerv_app/threads.hpp"

#include "kerv_app/failure_report.hpp"
#include "kerv_app/session_log.hpp"
#include "kerv_app/shell_platform.hpp"

#include <charconv>
#include <system_error>

namespace kerv_app::threads {

namespace {

// Plain storage without a destructor that touches shared state.
thread_local std::optional<std::string> t_name;

} // namespace

void name_current_thread(const std::string& name) {
    t_name = name;
    shell_platform::set_os_thread_name(name);
}

std::optional<std::string> current_thread_name() {
    return t_name;
}

ThreadHandle::~ThreadHandle() {
    if (thread_.joinable())
        thread_.detach();
}

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        if (thread_.joinable())
            thread_.detach();
        name_ = std::move(other.name_);
        thread_ = std::move(other.thread_);
        state_ = std::move(other.state_);
    }
    return *this;
}

bool ThreadHandle::finished() const {
    if (!state_)
        return true;
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

bool ThreadHandle::wait_until(std::chrono::steady_clock::time_point deadline) const {
    if (!state_)
        return true;
    std::unique_lock lock(state_->mutex);
    return state_->done_changed.wait_until(lock, deadline, [this] { return state_->done; });
}

bool ThreadHandle::join() {
    if (thread_.joinable())
        thread_.join();
    if (!state_)
        return true;
    std::lock_guard lock(state_->mutex);
    return !state_->panicked;
}

void ThreadHandle::detach() {
    if (thread_.joinable())
        thread_.detach();
}

std::expected<ThreadHandle, std::string> spawn_named_thread(std::string name,
                                                            std::function<void()> body) {
    ThreadHandle handle;
    handle.name_ = name;
    handle.state_ = std::make_shared<ThreadHandle::State>();
    try {
        handle.thread_ = std::thread(
            [name = std::move(name), body = std::move(body), state = handle.state_]() noexcept {
                bool panicked = false;
                try {
                    name_current_thread(name);
                    body();
                } catch (...) {
                    panicked = true;
                    diagnostics::report_panic(std::current_exception());
                }
                {
                    std::lock_guard lock(state->mutex);
                    state->done = true;
                    state->panicked = panicked;
                }
                state->done_changed.notify_all();
            });
    } catch (const std::system_error& error) {
        return std::unexpected(std::string(error.what()));
    }
    return handle;
}

void join_background_threads(std::vector<ThreadHandle>& handles, std::chrono::milliseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    for (ThreadHandle& handle : handles) {
        if (handle.wait_until(deadline)) {
            handle.join();
            continue;
        }
        char seconds[32];
        const auto end =
            std::to_chars(seconds, seconds + sizeof seconds,
                          std::chrono::duration<double>(budget).count(), std::chars_format::fixed)
                .ptr;
        diagnostics::log(diagnostics::Level::Warn, "kerv_app::threads",
                         "Background thread \"" + handle.name() + "\" did not finish within " +
                             std::string(seconds, end) + " s; it is left running");
        handle.detach();
    }
    handles.clear();
}

} // namespace kerv_app::threads
