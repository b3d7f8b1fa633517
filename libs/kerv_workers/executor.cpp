#include "kerv_workers/executor.hpp"

#include "kerv_workers/platform.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <stdexcept>

namespace kerv_workers {

std::string worker_thread_name(std::size_t index) {
    return "kerv-worker-" + std::to_string(index);
}

namespace {

// Worker threads are shared by all arenas of the process, and the scheduler caps their total
// at the processor count and shares them out when arenas ask for more. Raise the cap once so
// that every pool gets all its threads, as if each owned them: even on a small machine (an
// explicit KERV_WORKERS may ask for more threads than processors) and with several pools busy
// at once. A pool whose step waits for another pool then never waits for threads the
// scheduler gave away elsewhere.
constexpr std::size_t kPoolsAtFullStrength = 8;

void allow_full_pools() {
    static const tbb::global_control limit(
        tbb::global_control::max_allowed_parallelism,
        std::max<std::size_t>(static_cast<std::size_t>(tbb::info::default_concurrency()),
                              std::size_t{kMaxWorkers} * kPoolsAtFullStrength + 1));
}

// Names each worker thread after its slot whenever it enters the arena. Slot 0 is reserved for
// a thread outside the pool that hands in a batch; workers take slots 1..threads and are named
// from index 0. Worker threads serve whichever arena needs them, so a thread is renamed on
// every entry.
class WorkerNamer final : public tbb::task_scheduler_observer {
public:
    explicit WorkerNamer(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) {
        observe(true);
    }
    ~WorkerNamer() override { observe(false); }

    void on_scheduler_entry(bool is_worker) override {
        if (!is_worker)
            return;
        const int slot = tbb::this_task_arena::current_thread_index();
        if (slot >= 1)
            platform::set_current_thread_name(
                worker_thread_name(static_cast<std::size_t>(slot - 1)));
    }
};

// The pool whose piece the calling thread is running, if any. Set around every piece, so a
// step knows where it runs when it starts a batch of its own.
thread_local const Pool* t_running_pool = nullptr;

class RunningPool {
public:
    explicit RunningPool(const Pool* pool) : previous_(t_running_pool) { t_running_pool = pool; }
    ~RunningPool() { t_running_pool = previous_; }
    RunningPool(const RunningPool&) = delete;
    RunningPool& operator=(const RunningPool&) = delete;

private:
    const Pool* previous_;
};

// How long a step waits for another pool to take a batch it handed over before running the
// batch itself.
constexpr std::chrono::microseconds kHandoffGrace{1000};

} // namespace

// A batch that a step of one pool hands to another pool. It runs once, on whichever thread
// claims it first: a thread of the target pool taking it from the arena's queue, or the waiting
// thread itself when no one has taken it within a short grace period.
struct Pool::Handoff {
    std::function<void()> run;
    std::atomic<bool> claimed{false};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false; // guarded by mutex
    std::exception_ptr error;

    void try_run() {
        if (claimed.exchange(true))
            return;
        try {
            run();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    }

    void wait_done() {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done; });
    }
};

struct Pool::Impl {
    explicit Impl(std::uint32_t threads)
        : arena(static_cast<int>(threads) + 1, /*reserved_for_masters=*/1) {
        arena.initialize();
    }

    tbb::task_arena arena;
    WorkerNamer namer{arena};
};

Pool::Pool(std::uint32_t threads) : threads_(threads) {
    if (threads == 0 || threads > kMaxWorkers)
        throw std::invalid_argument("a pool needs 1 to 8 threads");
    allow_full_pools();
    impl_ = std::make_unique<Impl>(threads);
}

Pool::~Pool() = default;

void Pool::run(std::size_t length, detail::PieceRef piece) {
    const auto split_and_run = [this, length, piece] {
        // An isolated context: a batch finishes (or throws its own exception) even when the
        // batch whose step started it is being cancelled, so no caller sees partial results.
        tbb::task_group_context context(tbb::task_group_context::isolated);
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, length, 1),
            [this, piece](const tbb::blocked_range<std::size_t>& range) {
                const RunningPool running(this);
                piece(range.begin(), range.end());
            },
            tbb::auto_partitioner(), context);
    };

    const Pool* const caller_pool = t_running_pool;
    if (caller_pool == this) {
        // A step of this pool: split further within the pool's work stealing.
        split_and_run();
        return;
    }
    if (caller_pool == nullptr) {
        // A thread outside every pool joins through the reserved slot and works on the batch
        // until it is done (if another outside thread holds that slot, it waits instead).
        impl_->arena.execute(split_and_run);
        return;
    }

    // A step of another pool hands the batch over rather than joining this arena: joining
    // could leave two pools that nest into each other each waiting for a slot the other holds.
    // The pool's threads normally take it at once. Should none take it within the grace period
    // (all busy, or all waiting for other pools themselves), the waiting thread runs it in its
    // own pool, so a waiting thread can always finish its own batch.
    auto handoff = std::make_shared<Pool::Handoff>();
    handoff->run = split_and_run;
    impl_->arena.enqueue([handoff] { handoff->try_run(); });
    {
        std::unique_lock lock(handoff->mutex);
        handoff->finished.wait_for(lock, kHandoffGrace, [&] { return handoff->done; });
    }
    handoff->try_run();
    handoff->wait_done();
    if (handoff->error)
        std::rethrow_exception(handoff->error);
}

struct Executor::Slot {
    PoolStarter starter;
    std::once_flag once;
    std::unique_ptr<Pool> pool;
    std::atomic<Pool*> ready{nullptr};

    Pool* get(std::uint32_t threads) {
        std::call_once(once, [&] {
            std::string failure;
            try {
                pool = starter ? starter(threads) : std::make_unique<Pool>(threads);
                if (!pool)
                    failure = "no pool was returned";
            } catch (const std::exception& error) {
                failure = error.what();
            } catch (...) {
                failure = "unknown error";
            }
            if (!failure.empty() || !pool) {
                pool.reset();
                // One write, so the line is not split by other threads' output.
                std::cerr << ("kerv-workers: could not start workers: " + failure +
                              "; staying serial\n");
            }
            ready.store(pool.get(), std::memory_order_release);
        });
        return pool.get();
    }
};

Executor::Executor(std::uint32_t threads, std::shared_ptr<FrameGate> gate, PoolStarter starter)
    : threads_(threads), gate_(std::move(gate)) {
    if (threads_ > 0) {
        slot_ = std::make_unique<Slot>();
        slot_->starter = std::move(starter);
    }
}

Executor::Executor(Executor&&) noexcept = default;
Executor& Executor::operator=(Executor&&) noexcept = default;
Executor::~Executor() = default;

Executor Executor::serial() {
    return Executor(0, nullptr, nullptr);
}

Executor Executor::pooled(std::uint32_t threads, std::shared_ptr<FrameGate> gate,
                          PoolStarter starter) {
    if (threads == 0 || threads > kMaxWorkers)
        throw std::invalid_argument("a pooled executor needs 1 to 8 threads");
    return Executor(threads, std::move(gate), std::move(starter));
}

bool Executor::pool_started() const {
    return slot_ != nullptr && slot_->ready.load(std::memory_order_acquire) != nullptr;
}

Executor make_frame_executor(WorkerCount count, std::shared_ptr<FrameGate> gate) {
    if (count.count == 0)
        return Executor::serial();
    if (count.is_explicit)
        return Executor::pooled(std::min(count.count, kMaxWorkers));
    return Executor::pooled(std::min(count.count, std::uint32_t{4}), std::move(gate));
}

Executor make_background_executor(WorkerCount count) {
    if (count.count == 0)
        return Executor::serial();
    return Executor::pooled(std::min(count.count, kMaxWorkers));
}

const Executor& frame_executor() {
    static const Executor executor = [] {
        const WorkerCount count = read_worker_count();
        // Only the gated configuration needs the gate; don't create it otherwise.
        return make_frame_executor(
            count, count.count > 0 && !count.is_explicit ? process_frame_gate() : nullptr);
    }();
    return executor;
}

Executor background_executor() {
    return make_background_executor(read_worker_count());
}

Pool* executor_pool(const Executor& executor) {
    if (executor.slot_ == nullptr)
        return nullptr;
    return executor.slot_->get(executor.threads_);
}

namespace detail {

Pool* dispatch_pool(const Executor& executor, std::size_t length, std::size_t min_batch) {
    if (executor.is_serial())
        return nullptr;
    if (length < std::max<std::size_t>(min_batch, 2))
        return nullptr;
    if (executor.gate() && !executor.gate()->is_open())
        return nullptr;
    return executor_pool(executor);
}

} // namespace detail

bool should_dispatch(const Executor& executor, std::size_t length, std::size_t min_batch) {
    return detail::dispatch_pool(executor, length, min_batch) != nullptr;
}

} // namespace kerv_workers

// The scheduler keeps a small record for each observer; when an observer is removed while a
// worker thread still refers to that record, the scheduler never frees it (40 bytes per pool
// released). That is the scheduler's own bookkeeping, so the leak checker is told to ignore
// allocations made inside its observer registration, and nothing else.
#if defined(__SANITIZE_ADDRESS__)
#define KERV_WORKERS_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KERV_WORKERS_LEAK_CHECKED 1
#endif
#endif
#ifdef KERV_WORKERS_LEAK_CHECKED
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:tbb::detail::r1::observe\n";
}
#endif
