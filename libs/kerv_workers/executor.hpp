#pragma once
// Executors: run a batch of independent items on a pool of worker threads or serially on the
// calling thread, with the same result either way.
//
// A pooled executor builds its pool on the first batch it dispatches. The pool is a task arena
// with `threads` worker threads named "kerv-worker-0" to "kerv-worker-<threads-1>" and one more
// slot, reserved for a thread outside every pool that hands it a batch: that thread works on
// the batch while it waits rather than idling. A step may itself run a batch, on the same
// executor (split further in place) or on another one (handed over while the step's own pool
// goes on with other work), so nested batches do not deadlock. An exception thrown by a step
// reaches the caller of the batch.

#include "kerv_workers/frame_gate.hpp"
#include "kerv_workers/worker_count.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kerv_workers {

// "kerv-worker-" followed by the index.
std::string worker_thread_name(std::size_t index);

namespace detail {

// A non-owning reference to a callable taking a half-open index range.
class PieceRef {
public:
    template <class F>
    explicit PieceRef(F& piece)
        : context_(static_cast<void*>(std::addressof(piece))),
          call_([](void* context, std::size_t begin, std::size_t end) {
              (*static_cast<F*>(context))(begin, end);
          }) {}

    void operator()(std::size_t begin, std::size_t end) const { call_(context_, begin, end); }

private:
    void* context_;
    void (*call_)(void*, std::size_t, std::size_t);
};

} // namespace detail

// A started thread pool.
class Pool {
public:
    // Starts a pool of `threads` worker threads; throws when it cannot be started.
    explicit Pool(std::uint32_t threads);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    std::uint32_t threads() const { return threads_; }

    // Splits [0, length) into contiguous pieces by repeated halving and runs each piece on
    // whichever thread of the pool takes it (a batch handed over by a step of another pool
    // that this pool does not take up promptly runs on that step's thread instead); returns
    // when all pieces are done. The first exception a piece throws is rethrown here.
    void run(std::size_t length, detail::PieceRef piece);

private:
    struct Impl;
    struct Handoff;
    std::uint32_t threads_;
    std::unique_ptr<Impl> impl_;
};

// Starts the pool of a pooled executor; throws (any exception) when it cannot. Tests replace
// it to exercise a failed start.
using PoolStarter = std::function<std::unique_ptr<Pool>(std::uint32_t threads)>;

class Executor {
public:
    // Every batch runs on the calling thread.
    static Executor serial();
    // A pool of `threads` (1 to kMaxWorkers) threads, built on first use; with a gate, batches
    // dispatch only while the gate is open. `starter` defaults to starting a real pool.
    static Executor pooled(std::uint32_t threads, std::shared_ptr<FrameGate> gate = nullptr,
                           PoolStarter starter = nullptr);

    Executor(Executor&&) noexcept;
    Executor& operator=(Executor&&) noexcept;
    ~Executor();

    bool is_serial() const { return threads_ == 0; }
    // The pool's thread count; 0 for a serial executor.
    std::uint32_t threads() const { return threads_; }
    const std::shared_ptr<FrameGate>& gate() const { return gate_; }
    // Whether the pool exists now (never builds it).
    bool pool_started() const;

private:
    struct Slot;
    Executor(std::uint32_t threads, std::shared_ptr<FrameGate> gate, PoolStarter starter);
    friend Pool* executor_pool(const Executor& executor);

    std::uint32_t threads_ = 0;
    std::shared_ptr<FrameGate> gate_;
    std::unique_ptr<Slot> slot_;
};

// The executors the process's configuration gives: an explicit count gives an ungated pool of
// that many threads; a default count gives at most 4 threads held back by `gate`; 0 is serial.
Executor make_frame_executor(WorkerCount count, std::shared_ptr<FrameGate> gate);
// A pool of the count's threads, never gated; serial for 0.
Executor make_background_executor(WorkerCount count);

// The process-wide frame executor, built on the first call.
const Executor& frame_executor();
// A new executor for the caller, with its own pool.
Executor background_executor();

// The executor's pool, built on first use; null when serial or when the pool could not start.
Pool* executor_pool(const Executor& executor);

// Whether a batch of `length` items goes to the pool: never for a serial executor, a batch
// shorter than max(min_batch, 2), or a gated executor whose gate is closed. May build the pool.
bool should_dispatch(const Executor& executor, std::size_t length, std::size_t min_batch);

namespace detail {

Pool* dispatch_pool(const Executor& executor, std::size_t length, std::size_t min_batch);

template <class Items>
concept IndexedItems = std::ranges::random_access_range<Items> && std::ranges::sized_range<Items>;

template <class Items> decltype(auto) item_at(Items& items, std::size_t index) {
    return std::ranges::begin(items)[static_cast<std::ranges::range_difference_t<Items>>(index)];
}

} // namespace detail

// Calls step(index, item) once for every item, with exclusive access to that item; returns
// when all are done. Steps must write nothing but their own item.
template <detail::IndexedItems Items, class Step>
requires std::invocable<Step&, std::size_t, std::ranges::range_reference_t<Items>>
void executor_for_each(const Executor& executor, Items&& items, std::size_t min_batch,
                       Step&& step) {
    const auto length = static_cast<std::size_t>(std::ranges::size(items));
    Pool* pool = detail::dispatch_pool(executor, length, min_batch);
    if (pool == nullptr) {
        for (std::size_t i = 0; i < length; ++i)
            std::invoke(step, i, detail::item_at(items, i));
        return;
    }
    auto piece = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            std::invoke(step, i, detail::item_at(items, i));
    };
    pool->run(length, detail::PieceRef(piece));
}

// One result of map(item) per item, in the order of the items.
template <class Items, class Map,
          class Result = std::remove_cvref_t<
              std::invoke_result_t<Map&, std::ranges::range_reference_t<const Items>>>>
requires detail::IndexedItems<const Items> &&
    (!std::is_void_v<Result>)std::vector<Result> executor_collect(const Executor& executor,
                                                                  const Items& items,
                                                                  std::size_t min_batch,
                                                                  Map&& map) {
    const auto length = static_cast<std::size_t>(std::ranges::size(items));
    Pool* pool = detail::dispatch_pool(executor, length, min_batch);
    std::vector<Result> results;
    if (pool == nullptr) {
        results.reserve(length);
        for (std::size_t i = 0; i < length; ++i)
            results.push_back(std::invoke(map, detail::item_at(items, i)));
        return results;
    }
    // Pieces finish out of order, so each result goes straight to its own place. vector<bool>
    // packs bits and cannot take concurrent writes; such results go through optional slots.
    if constexpr (std::is_default_constructible_v<Result> && std::is_move_assignable_v<Result> &&
                  !std::is_same_v<Result, bool>) {
        results.resize(length);
        auto piece = [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                results[i] = std::invoke(map, detail::item_at(items, i));
        };
        pool->run(length, detail::PieceRef(piece));
    } else {
        std::vector<std::optional<Result>> slots(length);
        auto piece = [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                slots[i].emplace(std::invoke(map, detail::item_at(items, i)));
        };
        pool->run(length, detail::PieceRef(piece));
        results.reserve(length);
        for (auto& slot : slots)
            results.push_back(std::move(*slot));
    }
    return results;
}

} // namespace kerv_workers
